#pragma once

#include "core/state/data_source.h"
#include "domain/models/inspection_records.h"
#include "features/dashboard/apontamentos/widgets/card_frame.h"
#include "features/dashboard/apontamentos/widgets/scroll_areas.h"

#include <QColor>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class ExpandableSection;
class QPushButton;
class QVBoxLayout;
class StateContainer;

// The OP's recorded technical inspections (inspecoesPorOPProvider) in a collapsible section
// "Inspeções Técnicas": one expandable card per inspection with its result, inspector, quantity,
// observations and measured dimensions; below the list, always, "Nova Inspeção".
class InspecoesTecnicasListWidget : public CardFrame {
    Q_OBJECT
public:
    InspecoesTecnicasListWidget(StateContainer &container, int codOp,
                                std::function<void()> onNovaInspecao = {},
                                QWidget *parent = nullptr);

    // Watches another OP's inspections (0: no OP, an empty list).
    void setCodOp(int codOp);
    [[nodiscard]] int codOp() const { return _codOp; }
    void setOnNovaInspecao(std::function<void()> onNovaInspecao);

    // The result text: "A" Aprovado, "R" Reprovado, "C" Condicional (any case); absent
    // "Indefinido"; anything else (the full words too) as received.
    [[nodiscard]] static QString _getStatusTexto(const std::optional<QString> &status);
    // The result colour: green for A/APROVADO, red for R/REPROVADO, orange for C/CONDICIONAL
    // (any case), grey otherwise.
    [[nodiscard]] static QColor _getStatusColor(const std::optional<QString> &status);
    // An ISO-8601 date and time as local "dd/MM/yyyy HH:mm"; "-" when absent or empty; the text
    // unchanged when it does not read as a date.
    [[nodiscard]] static QString _formatarData(const std::optional<QString> &data);

    [[nodiscard]] ExpandableSection *section() const { return _section; }
    [[nodiscard]] QPushButton *novaInspecaoButton() const { return _novaInspecao; }

private:
    void rebuild();
    QWidget *_buildInspecaoCard(const InspecaoTecnicaCompleta &inspecao);
    QWidget *_buildCotaCard(const InspecaoCota &cota);
    void _buildInfoRow(QVBoxLayout *layout, const QString &label, const QString &value);

    StateContainer &_container;
    int _codOp;
    std::function<void()> _onNovaInspecao;
    Watch _watch;
    ExpandableSection *_section;
    BoundedScrollArea *_scroll;
    QPushButton *_novaInspecao;
    QSet<int> _expandidas; // inspections whose card is open, kept across reloads
};
