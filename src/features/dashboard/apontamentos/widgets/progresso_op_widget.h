#pragma once

#include "domain/models/production_records.h"
#include "features/dashboard/apontamentos/widgets/card_frame.h"
#include "features/dashboard/apontamentos/widgets/expandable_tile.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

class QLabel;
class QVBoxLayout;
class ColorProgressBar;

// The progress of an OP: the percentage with its colour, a bar, the totals (produced, to produce,
// remaining, scrap and, when given, this logging's quantity) and the other operators working on
// the OP in a collapsible section.
class ProgressoOPWidget : public CardFrame {
    Q_OBJECT
public:
    explicit ProgressoOPWidget(const ProgressoOP &progresso,
                               std::optional<int> qtdeNestaSessao = std::nullopt,
                               QWidget *parent = nullptr);

    // Redraws for new data; the other-operators section keeps its expanded state.
    void setProgresso(const ProgressoOP &progresso,
                      std::optional<int> qtdeNestaSessao = std::nullopt);

    // The colour of a percentage: ≥ 100 green, ≥ 75 blue, ≥ 50 orange, below 50 blue.
    [[nodiscard]] static QColor corProgresso(double percentual);
    // The percentage with one decimal and "%" ("33.3%").
    [[nodiscard]] static QString textoPercentual(double percentual);
    // The running loggings after the first one, one per operator name (the first met, in order).
    [[nodiscard]] static QList<ApontamentoAtivo> outrosOperadores(const ProgressoOP &progresso);

    [[nodiscard]] const ProgressoOP &progresso() const { return _progresso; }
    [[nodiscard]] QLabel *percentualBadge() const { return _badge; }
    [[nodiscard]] ColorProgressBar *progressBar() const { return _bar; }
    // The section of other operators, or null when there are none.
    [[nodiscard]] ExpandableTile *outrosOperadoresSection() const { return _outros; }

private:
    void rebuild();
    QWidget *_buildHeader(const QColor &cor);
    QWidget *_buildProgressBar(const QColor &cor);
    QWidget *_buildStats();
    QWidget *_buildStatItem(const QString &label, int value, const QColor &color,
                            const QString &icon);
    QWidget *_buildOutrosOperadores();

    ProgressoOP _progresso;
    std::optional<int> _qtdeNestaSessao;
    QVBoxLayout *_layout;
    QWidget *_content = nullptr;
    QLabel *_badge = nullptr;
    ColorProgressBar *_bar = nullptr;
    ExpandableTile *_outros = nullptr;
    bool _outrosExpanded = false;
};
