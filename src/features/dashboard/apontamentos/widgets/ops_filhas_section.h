#pragma once

#include "domain/models/production_records.h"
#include "features/dashboard/apontamentos/widgets/card_frame.h"
#include "features/dashboard/apontamentos/widgets/scroll_areas.h"

#include <QColor>
#include <QList>
#include <QWidget>

class ExpandableSection;
class QLabel;
class QVBoxLayout;
class ColorProgressBar;

// One child OP: its status icon and badge, code and description and, when it has a quantity to
// produce, its progress (percentage, bar and quantities) in the status colour.
class OpFilhaCard : public CardFrame {
    Q_OBJECT
public:
    explicit OpFilhaCard(const OrdemProducao &op, QWidget *parent = nullptr);

    // The status icon of a child OP: empty radio mark, refresh arrows, check, question mark.
    [[nodiscard]] static QString iconeStatus(const QString &status);

    [[nodiscard]] const OrdemProducao &op() const { return _op; }
    [[nodiscard]] QColor statusColor() const;
    [[nodiscard]] QString statusIcon() const { return iconeStatus(_op.status); }
    [[nodiscard]] QLabel *statusBadge() const { return _badge; }
    // Null when the card shows no progress lines.
    [[nodiscard]] ColorProgressBar *progressBar() const { return _bar; }

private:
    OrdemProducao _op;
    QLabel *_badge = nullptr;
    ColorProgressBar *_bar = nullptr;
};

// The child OPs of an OP in a collapsible section "Componentes - OPs Filhas (n)", collapsed at
// first, one OpFilhaCard each, scrolling within 500 pixels. An empty list shows nothing (the
// widget hides itself).
class OpsFilhasSection : public QWidget {
    Q_OBJECT
public:
    explicit OpsFilhasSection(const QList<OrdemProducao> &opsFilhas, QWidget *parent = nullptr);

    // Redraws for a new list; the section keeps its expanded state.
    void setOpsFilhas(const QList<OrdemProducao> &opsFilhas);

    [[nodiscard]] ExpandableSection *section() const { return _section; }
    [[nodiscard]] QList<OpFilhaCard *> cards() const;

private:
    CardFrame *_box;
    ExpandableSection *_section;
    BoundedScrollArea *_scroll;
};
