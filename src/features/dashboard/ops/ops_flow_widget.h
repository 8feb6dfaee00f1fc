#pragma once

#include "core/state/data_source.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>

class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class RingChart;
class Spinner;
class StateContainer;
class StatCard;

// The body shared by the OP status card and its enlarged dialog: the ring chart of open and
// produced OPs with its legend, the programmed and produced quantities with their balance, and
// the two key figures. Watches the status slices and the OP status figures.
class OpsFlowBody : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Card, Dialog };
    OpsFlowBody(StateContainer &container, Mode mode, QWidget *parent = nullptr);

    [[nodiscard]] RingChart *chart() const { return _chart; }
    // Sizes by the window's width class (the card) or fixed ones (the dialog).
    void applySizes();

private:
    void _rebuildChart();
    void _rebuildFigures();

    StateContainer *_container;
    Mode _mode;
    Watch _slicesWatch;
    Watch _statsWatch;

    QWidget *_chartRow;
    RingChart *_chart;
    QVBoxLayout *_legend;
    QLabel *_noStatus;
    QStackedWidget *_quantities;
    Spinner *_quantitiesSpinner;
    QLabel *_quantitiesError;
    QList<QLabel *> _quantityLabels; // label, value pairs
    QLabel *_programada;
    QLabel *_produzida;
    QLabel *_saldo;
    QWidget *_keyFigures;
    QList<QLabel *> _keyLabels;
    QLabel *_atraso;
    QLabel *_refugo;
    double _legendPx = 14;
};

// The OP status card of the home: the body above under a header with the calendar (changes the
// emission period), full-screen (enlarges the card) and "more" buttons, and the period line.
class OpsFlowWidget : public QWidget {
    Q_OBJECT
public:
    OpsFlowWidget(StateContainer &container, std::function<void()> onExpand,
                  QWidget *parent = nullptr);

    [[nodiscard]] OpsFlowBody *body() const { return _body; }
    [[nodiscard]] QLabel *periodLabel() const { return _period; }
    [[nodiscard]] QPushButton *calendarButton() const { return _calendar; }
    [[nodiscard]] QPushButton *expandButton() const { return _expand; }

    // Opens the period picker; a confirmed range becomes the emission period.
    QCoro::Task<> _escolherPeriodo();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _applySizes();
    void _refreshPeriod();

    StateContainer *_container;
    StatCard *_card;
    QLabel *_period;
    QPushButton *_calendar;
    QPushButton *_expand;
    OpsFlowBody *_body;
    int _sizedForWidth = -1;
};

// The enlarged OP status: title "Ordens de Produção", a close button, and the same body in a
// scrolling column with fixed sizes; no period line and no calendar.
class OpsFlowDialog : public QWidget {
    Q_OBJECT
public:
    OpsFlowDialog(StateContainer &container, std::function<void()> onClose,
                  QWidget *parent = nullptr);
    [[nodiscard]] OpsFlowBody *body() const { return _body; }

private:
    OpsFlowBody *_body;
};
