#pragma once

#include <QColor>
#include <QList>
#include <QVariantAnimation>
#include <QWidget>

// A ring chart: one segment per value, in order, clockwise from the left side (180 degrees),
// 2 pixels apart, with a hole in the middle; no labels. Value changes animate linearly over
// 150 ms. A total of 0 (or only negative values) draws the empty track.
class RingChart : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        double value = 0;
        QColor color;
    };

    explicit RingChart(QWidget *parent = nullptr);

    void setSegments(const QList<Segment> &segments);
    [[nodiscard]] const QList<Segment> &segments() const { return _target; }
    void setHoleRadius(double r);
    [[nodiscard]] double holeRadius() const { return _hole; }
    void setThickness(double t);
    void setChartHeight(int h);

    // The sweep of each segment in degrees (gaps excluded), for the values shown at the end of
    // the animation; empty when the track is drawn empty.
    [[nodiscard]] QList<double> sweeps() const;
    [[nodiscard]] bool isEmptyTrack() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    static QList<double> sweepsOf(const QList<double> &values);
    QList<double> currentValues() const;

    QList<Segment> _from;
    QList<Segment> _target;
    double _progress = 1;
    double _hole = 34;
    double _thickness = 30;
    int _height = 150;
    QVariantAnimation _anim;
};
