#pragma once

#include "core/state/data_source.h"

#include <QWidget>

class BarChart;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class StatCard;
class StateContainer;

// The monthly production card: pieces produced per month as bars, then "Total Produzido" and one
// legend line per month, in the order the backend sends the months. Not filtered by the emission
// period; cannot be enlarged.
class MonthlyProductionChart : public QWidget {
    Q_OBJECT
public:
    explicit MonthlyProductionChart(StateContainer &container, QWidget *parent = nullptr);

    [[nodiscard]] BarChart *chart() const { return _chart; }
    [[nodiscard]] QLabel *totalLabel() const { return _total; }
    [[nodiscard]] QLabel *errorLabel() const { return _error; }
    // The legend's month lines: name and quantity texts, and the square's colour.
    struct LegendLine {
        QString name;
        QString quantity;
        QColor color;
    };
    [[nodiscard]] QList<LegendLine> legendLines() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _rebuild();
    void _fitState();
    void _applySizes();

    StateContainer *_container;
    Watch _watch;
    StatCard *_card;
    QStackedWidget *_state;
    QLabel *_error;
    BarChart *_chart;
    QLabel *_totalCaption;
    QLabel *_total;
    QVBoxLayout *_legend;
    double _legendPx = 13;
    int _sizedForWidth = -1;
};
