#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

// A vertical bar chart: one bar per entry at its position, evenly spaced, rising from 0 with
// rounded top corners, each over a faint background bar up to the top of the scale; a left axis
// with whole-number labels and a bottom axis with each entry's label. Resting the pointer on a
// bar shows a dark tooltip with the label and the value. Value changes animate linearly over
// 150 ms.
class BarChart : public QWidget {
    Q_OBJECT
public:
    struct Bar {
        QString label;
        double value = 0;
        QColor color;
    };

    explicit BarChart(QWidget *parent = nullptr);

    void setBars(const QList<Bar> &bars, double maxY);
    [[nodiscard]] const QList<Bar> &bars() const { return _target; }
    [[nodiscard]] double maxY() const { return _maxY; }
    void setChartHeight(int h);
    // Text sizes in pixels: axis and tooltip labels.
    void setFontSizes(double bottomLabels, double tooltip);

    // Geometry of bar `i` and its background bar at the end of the animation (tests, hit test).
    [[nodiscard]] QRectF barRect(qsizetype i) const;
    [[nodiscard]] QRectF backgroundRect(qsizetype i) const;
    [[nodiscard]] QRectF plotRect() const;
    // The whole-number values on the left axis.
    [[nodiscard]] QList<double> leftAxisValues() const;
    // The bar under the pointer, or -1; and the tooltip's two lines while one is.
    [[nodiscard]] qsizetype hoveredIndex() const { return _hovered; }
    [[nodiscard]] QStringList tooltipLines() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *) override;

private:
    [[nodiscard]] QRectF barRectFor(qsizetype i, double value) const;
    [[nodiscard]] double xCentre(qsizetype i) const;
    [[nodiscard]] double shownValue(qsizetype i) const;
    [[nodiscard]] double interval() const;

    QList<Bar> _from;
    QList<Bar> _target;
    double _maxY = 100;
    double _progress = 1;
    int _height = 300;
    double _bottomFont = 10;
    double _tooltipFont = 12;
    qsizetype _hovered = -1;
    QVariantAnimation _anim;
};
