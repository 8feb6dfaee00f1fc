#pragma once

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QSet>
#include <QWidget>
#include <vector>

class ImportarExcel;
#include "core/state/data_source.h"

class CardEntrance;
class MonthlyProductionChart;
class OpsFlowWidget;
class ProgressBySectionCard;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class StateContainer;

// The card shown enlarged in a dialog, if any.
enum class ExpandedCard { none, opsFlow, progressBySection };

// The office home at "/dashboard": a pinned title bar with the logo and the buttons of the
// office's jobs, above a scrolling body with the three statistics cards: OP status, progress by
// section and monthly production; one column below 1024 pixels of window width, two from 1024.
// The OP status and progress cards can be enlarged into a dialog; meanwhile the enlarged card and
// the monthly chart leave the page (they keep their widgets and data). The home keeps the
// production per department loaded while it exists.
class GerenciarOps : public QWidget {
    Q_OBJECT
public:
    explicit GerenciarOps(StateContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] QVBoxLayout *body() const { return _body; }
    // Adds a text button to the right of the title bar (in #2C3E50, medium weight).
    QPushButton *addTitleButton(const QString &text);
    // The spreadsheet import behind "Importar Excel".
    [[nodiscard]] ImportarExcel *importarExcel() const { return _importarExcel; }

    [[nodiscard]] ExpandedCard expandedCard() const { return _expandedCard; }
    [[nodiscard]] bool isTwoColumns() const { return _twoColumns; }
    [[nodiscard]] OpsFlowWidget *opsFlowCard() const { return _opsFlow; }
    [[nodiscard]] ProgressBySectionCard *progressCard() const { return _progress; }
    [[nodiscard]] MonthlyProductionChart *monthlyChart() const { return _monthly; }
    // The entrance wrapper of each card (shown / hidden, animating).
    [[nodiscard]] CardEntrance *opsFlowEntrance() const { return _opsFlowEntrance; }
    [[nodiscard]] CardEntrance *progressEntrance() const { return _progressEntrance; }
    [[nodiscard]] CardEntrance *monthlyEntrance() const { return _monthlyEntrance; }

    // Whether each card is shown for an enlarged card: OP status, progress, monthly chart.
    struct Visibility {
        bool opsFlow;
        bool progressBySection;
        bool monthly;
    };
    [[nodiscard]] static Visibility visibilityFor(ExpandedCard expanded);

    // Enlarges a card in a dialog until the dialog closes, however it closes.
    QCoro::Task<> _expand(ExpandedCard card);

    // True once the three cards show data: the OP status figures, the monthly production, the
    // sections and the OPs of every section of the progress card.
    [[nodiscard]] bool cardsFilled();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void _checkFilled();

    // Replaces the home by the logging flow (the home leaves the page stack).
    void _abrirApontamento();
    // Asks for a login with the permission "produto-BOM"; on success pushes the product page
    // over the home. A failed or cancelled login leaves the home as it was.
    QCoro::Task<> _abrirAcessoSistema();

    void _layoutColumns();
    void _applyVisibility(bool animate);

    StateContainer *_container;
    QHBoxLayout *_titleButtons;
    QScrollArea *_scroll;
    QVBoxLayout *_body;
    ImportarExcel *_importarExcel;
    ExpandedCard _expandedCard = ExpandedCard::none;
    Watch _departamentosWatch;
    OpsFlowWidget *_opsFlow;
    ProgressBySectionCard *_progress;
    MonthlyProductionChart *_monthly;
    CardEntrance *_opsFlowEntrance;
    CardEntrance *_progressEntrance;
    CardEntrance *_monthlyEntrance;
    QVBoxLayout *_left;
    QVBoxLayout *_right;
    QWidget *_rightHost;
    bool _twoColumns = false;
    bool _laidOut = false;
    // Start-up measurement: from the home's first frame to the cards filled (logged once).
    QElapsedTimer _sinceFirstFrame;
    bool _filledLogged = false;
    std::vector<Watch> _fillWatches;
    QSet<int> _fillWatched;
};
