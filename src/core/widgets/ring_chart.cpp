/*
 * Paints a ring of coloured arcs whose sweeps share out 360 degrees in proportion to the segment
 * values. New segments keep the previous ones as a starting point, and a progress running from 0
 * to 1 blends the two, with a repaint at each step. paintEvent turns the blended values into
 * sweeps and arcs, while the public sweep queries use the target values and so do not move during
 * the animation.
 */
#include "core/widgets/ring_chart.h"

#include "core/widgets/chart_palette.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double kGapPx = 2;
constexpr double kStartDeg = 180;
} // namespace

RingChart::RingChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RingChart"));
    _anim.setDuration(150);
    _anim.setStartValue(0.0);
    _anim.setEndValue(1.0);
    _anim.setEasingCurve(QEasingCurve::Linear);
    connect(&_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _progress = v.toDouble();
        update();
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RingChart::setSegments(const QList<Segment> &segments)
{
    _from = _target;
    _target = segments;
    // start() does nothing on a running animation, so the old run is stopped first.
    _anim.stop();
    _progress = 0;
    if (isVisible()) {
        _anim.start();
    } else {
        _progress = 1;
    }
    update();
}

void RingChart::setHoleRadius(double r)
{
    _hole = std::max(0.0, r);
    updateGeometry();
    update();
}

void RingChart::setThickness(double t)
{
    _thickness = t;
    update();
}

void RingChart::setChartHeight(int h)
{
    _height = h;
    setFixedHeight(h);
    updateGeometry();
}

QSize RingChart::sizeHint() const
{
    const int d = static_cast<int>(std::ceil(2 * (_hole + _thickness)));
    return {d, _height};
}

QSize RingChart::minimumSizeHint() const
{
    return {60, _height};
}

QList<double> RingChart::currentValues() const
{
    QList<double> out;
    for (qsizetype i = 0; i < _target.size(); ++i) {
        const double to = std::max(0.0, _target[i].value);
        // Pairs by index: an added segment has no earlier value and grows from 0, a removed one is
        // gone at once. From 10 to 30 at progress 0.5 gives 20.
        const double from = i < _from.size() ? std::max(0.0, _from[i].value) : 0.0;
        out.append(from + (to - from) * _progress);
    }
    return out;
}

QList<double> RingChart::sweepsOf(const QList<double> &values)
{
    double total = 0;
    for (double v : values) {
        total += std::max(0.0, v);
    }
    QList<double> out;
    // The empty list marks the empty track, and returning here avoids a division by 0. Otherwise 1
    // and 3 become 90 and 270 degrees.
    if (total <= 0) {
        return out;
    }
    for (double v : values) {
        out.append(std::max(0.0, v) / total * 360.0);
    }
    return out;
}

QList<double> RingChart::sweeps() const
{
    QList<double> values;
    for (const auto &s : _target) {
        values.append(s.value);
    }
    return sweepsOf(values);
}

bool RingChart::isEmptyTrack() const
{
    return sweeps().isEmpty();
}

void RingChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    // The ring fits the widget: the hole shrinks first when there is not room for both.
    const double room = std::max(4.0, std::min(width(), height()) / 2.0 - 1);
    const double thickness = std::min(_thickness, room);
    // In a 300 x 150 widget with the default sizes, room is 74, thickness 30, hole 34 and mid 49.
    // A pen is centred on its path, so the ring covers radii 34 to 64.
    const double hole = std::clamp(_hole, 0.0, room - thickness);
    const double mid = hole + thickness / 2;
    const QRectF arcRect(centre.x() - mid, centre.y() - mid, 2 * mid, 2 * mid);

    const QList<double> sweeps = sweepsOf(currentValues());
    if (sweeps.isEmpty()) {
        p.setPen(QPen(ChartPalette::track, thickness, Qt::SolidLine, Qt::FlatCap));
        p.drawEllipse(arcRect);
        return;
    }
    const qsizetype drawn =
        std::count_if(sweeps.begin(), sweeps.end(), [](double s) { return s > 0; });
    // The gap as an angle at the middle radius: 2 / 49 rad is about 2.34 degrees. A lone segment
    // gets none and closes the ring.
    const double gapDeg = drawn > 1 ? kGapPx / mid * 180.0 / std::numbers::pi : 0.0;
    double angle = kStartDeg; // clockwise from the left side
    for (qsizetype i = 0; i < sweeps.size(); ++i) {
        const double sweep = sweeps[i];
        if (sweep <= 0) {
            continue;
        }
        // A segment thinner than the gap shrinks to nothing instead of turning negative and
        // running backwards.
        const double shown = std::max(0.0, sweep - gapDeg);
        p.setPen(QPen(_target[i].color, thickness, Qt::SolidLine, Qt::FlatCap));
        // Qt's angles run counter-clockwise in 1/16 degree: clockwise is negative.
        p.drawArc(arcRect, static_cast<int>(std::lround(-(angle + gapDeg / 2) * 16)),
                  static_cast<int>(std::lround(-shown * 16)));
        // Advances by the full sweep, gap included, so the segments still add up to 360 degrees.
        angle += sweep;
    }
}
