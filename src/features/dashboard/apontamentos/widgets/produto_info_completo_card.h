#pragma once

#include "domain/models/inspection_records.h"
#include "features/dashboard/apontamentos/widgets/card_frame.h"
#include "features/dashboard/apontamentos/widgets/expandable_tile.h"

#include <QString>
#include <optional>

class QLabel;
class QVBoxLayout;

// One bill-of-materials component on a dark card: the name (or code), the quantity with its
// unit ("UN" when none) and the loss percentage, and the remark when there is one.
class ComponenteBomCard : public CardFrame {
    Q_OBJECT
public:
    explicit ComponenteBomCard(const ComponenteBOM &componente, QWidget *parent = nullptr);

    // quantidade + " " + siglaUnidade, or "UN" without a unit.
    [[nodiscard]] static QString textoQuantidade(const ComponenteBOM &componente);
    [[nodiscard]] const ComponenteBOM &componente() const { return _componente; }

private:
    QWidget *_buildInfoChip(const QString &icon, const QString &label, const QString &value);

    ComponenteBOM _componente;
};

// The product sheet of the inspection form: a collapsible card "Detalhes do Produto" with the
// general data, production data, specified dimensions and the bill of materials. A row is shown
// only when its value is present.
class ProdutoInfoCompletoCard : public CardFrame {
    Q_OBJECT
public:
    explicit ProdutoInfoCompletoCard(const ProdutoInspecao &produto, QWidget *parent = nullptr);

    // A millimetre value with two decimals: 12.5 → "12.50 mm".
    [[nodiscard]] static QString textoMilimetros(double valor);

    [[nodiscard]] ExpandableTile *tile() const { return _tile; }
    [[nodiscard]] const ProdutoInspecao &produto() const { return _produto; }
    // The value of the row with this label, when the row is shown.
    [[nodiscard]] std::optional<QString> rowValue(const QString &label) const;

private:
    QWidget *_buildSectionTitle(const QString &title);
    void _buildInfoRow(QVBoxLayout *layout, const QString &label,
                       const std::optional<QString> &value);

    ProdutoInspecao _produto;
    ExpandableTile *_tile;
};
