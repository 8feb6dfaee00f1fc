/*
 * Paints a bar chart by hand and derives its geometry from plotRect(), _target and _maxY, so
 * painting, hover test and tooltip place the bars alike. setBars() moves the current bars to
 * _from, stores the new ones in _target and starts _anim, whose ticks set _progress and ask for a
 * repaint; shownValue() blends the two lists by that progress. The mouse handlers only change
 * _hovered, and the next paint draws the tooltip from it.
 */
#include "core/widgets/bar_chart.h"

#include "core/widgets/theme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kLeftReserved = 50;
constexpr double kBottomReserved = 32;
constexpr double kBarWidth = 20;
constexpr double kTopRadius = 6;
constexpr double kTopMargin = 8;
constexpr double kLabelGap = 8;
constexpr double kTooltipPadding = 8;
constexpr double kTooltipMaxWidth = 120;
const QColor kAxis(158, 158, 158, 102);      // grey at 40 %
const QColor kBackground(158, 158, 158, 26); // grey at 10 %
} // namespace

BarChart::BarChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BarChart"));
    // Without tracking, move events come only while a button is held, and resting the pointer on a
    // bar would show nothing.
    setMouseTracking(true);
    _anim.setDuration(150);
    _anim.setStartValue(0.0);
    _anim.setEndValue(1.0);
    _anim.setEasingCurve(QEasingCurve::Linear);
    connect(&_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _progress = v.toDouble();
        update();
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(_height);
}

void BarChart::setBars(const QList<Bar> &bars, double maxY)
{
    _from = _target;
    _target = bars;
    _maxY = maxY;
    // The index belonged to the old list; the next mouse move finds the bar again.
    _hovered = -1;
    _anim.stop();
    // A hidden chart goes straight to its final state, so it does not animate when it is shown
    // later.
    if (isVisible()) {
        _progress = 0;
        _anim.start();
    } else {
        _progress = 1;
    }
    update();
}

void BarChart::setChartHeight(int h)
{
    _height = h;
    setFixedHeight(h);
}

void BarChart::setFontSizes(double bottomLabels, double tooltip)
{
    _bottomFont = bottomLabels;
    _tooltipFont = tooltip;
    update();
}

QSize BarChart::sizeHint() const
{
    return {400, _height};
}
QSize BarChart::minimumSizeHint() const
{
    return {120, _height};
}

QRectF BarChart::plotRect() const
{
    // A widget of 400 by 300 gives a plot of 346 by 260 at (50, 8). The lower bound of 1 keeps the
    // rectangle from turning inside out when the widget is smaller than its reserved margins.
    return QRectF(kLeftReserved, kTopMargin, std::max(1.0, width() - kLeftReserved - 4),
                  std::max(1.0, height() - kTopMargin - kBottomReserved));
}

double BarChart::xCentre(qsizetype i) const
{
    // Evenly spaced: equal room around every bar.
    const QRectF plot = plotRect();
    const qsizetype n = std::max<qsizetype>(1, _target.size());
    // n bars have n + 1 gaps, counting both edges. Three bars on a plot 346 wide leave (346 - 60)
    // / 4 = 71.5 per gap, which puts the centres at 131.5, 223 and 314.5.
    const double space = (plot.width() - n * kBarWidth) / (n + 1);
    return plot.left() + space * (i + 1) + kBarWidth * i + kBarWidth / 2;
}

QRectF BarChart::barRectFor(qsizetype i, double value) const
{
    const QRectF plot = plotRect();
    const double scale = _maxY > 0 ? plot.height() / _maxY : 0.0;
    // Values above _maxY stop at the top of the plot and negative ones lie flat on the axis. The
    // inner max() keeps the bounds of clamp() in order if _maxY is negative. With _maxY 100 and a
    // plot 260 high, 25 becomes a bar 65 high.
    const double h = std::clamp(value, 0.0, std::max(0.0, _maxY)) * scale;
    return QRectF(xCentre(i) - kBarWidth / 2, plot.bottom() - h, kBarWidth, h);
}

QRectF BarChart::barRect(qsizetype i) const
{
    // value() yields a default Bar for an index outside the list, so the result is then a
    // rectangle without height.
    return barRectFor(i, _target.value(i).value);
}

QRectF BarChart::backgroundRect(qsizetype i) const
{
    return barRectFor(i, _maxY);
}

double BarChart::shownValue(qsizetype i) const
{
    const double to = _target[i].value;
    // Bars are paired by position, not by label, and one beyond the end of the old list grows from
    // 0. Going from 10 to 30 at progress 0.25 shows 15. The index must lie within _target.
    const double from = i < _from.size() ? _from[i].value : 0.0;
    return from + (to - from) * _progress;
}

double BarChart::interval() const
{
    // About five labels, at a round step (1, 2, 2.5 or 5 times a power of ten; whole numbers).
    if (_maxY <= 0) {
        return 1;
    }
    // For _maxY 120, raw is 24 and power 10; 10 and 20 are too small, 25 fits, so the labels are
    // 0, 25, 50, 75 and 100. For _maxY 12 the step 2.5 is rounded up to 3, because the labels are
    // printed as whole numbers.
    const double raw = _maxY / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (m * power >= raw) {
            return std::max(1.0, std::ceil(m * power));
        }
    }
    return std::max(1.0, std::ceil(raw));
}

QList<double> BarChart::leftAxisValues() const
{
    QList<double> out;
    const double step = interval();
    // The small tolerance keeps the top label when _maxY falls a hair short of a step through
    // rounding.
    for (double v = 0; v <= _maxY + 1e-9; v += step) {
        out.append(v);
    }
    return out;
}

QStringList BarChart::tooltipLines() const
{
    if (_hovered < 0 || _hovered >= _target.size()) {
        return {};
    }
    const Bar &b = _target[_hovered];
    return {b.label, QString::number(static_cast<qint64>(std::llround(b.value)))};
}

void BarChart::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    qsizetype hit = -1;
    for (qsizetype i = 0; i < _target.size(); ++i) {
        // The whole column of a bar counts, so low bars are easy to point at.
        QRectF column = backgroundRect(i).adjusted(-4, 0, 4, 0);
        // With _maxY at 0 the background bar has no height; setting the top still gives a column
        // that can be hit. Widened columns may overlap when bars stand close, and the first match
        // wins.
        column.setTop(plotRect().top());
        if (column.contains(pos)) {
            hit = i;
            break;
        }
    }
    // Tracking sends an event for every small movement, so a repaint is asked for only when the
    // bar changes.
    if (hit != _hovered) {
        _hovered = hit;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void BarChart::leaveEvent(QEvent *)
{
    if (_hovered != -1) {
        _hovered = -1;
        update();
    }
}

void BarChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotRect();

    // Left axis labels (bold, 11).
    p.setFont(Theme::font(11, QFont::Bold));
    p.setPen(QColor(0x61, 0x61, 0x61));
    // The same scale as in barRectFor(), so a label stands level with the top of a bar of that
    // value.
    const double scale = _maxY > 0 ? plot.height() / _maxY : 0.0;
    for (double v : leftAxisValues()) {
        const double y = plot.bottom() - v * scale;
        p.drawText(QRectF(0, y - 8, kLeftReserved - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(static_cast<qint64>(std::llround(v))));
    }

    // Background bars, then bars with rounded tops.
    for (qsizetype i = 0; i < _target.size(); ++i) {
        const QRectF back = backgroundRect(i);
        if (back.height() > 0) {
            QPainterPath path;
            path.addRoundedRect(back, kTopRadius, kTopRadius);
            p.fillPath(path, kBackground);
        }
        const QRectF bar = barRectFor(i, shownValue(i));
        if (bar.height() > 0) {
            // A bar lower than the radius gets a smaller one, or the curves would start below the
            // baseline: 3 high means a radius of 3.
            const double r = std::min(kTopRadius, bar.height());
            QPainterPath path;
            path.moveTo(bar.bottomLeft());
            path.lineTo(bar.left(), bar.top() + r);
            // The corner itself is the control point of the curve, which rounds it; the bottom
            // corners stay square on the axis.
            path.quadTo(bar.topLeft(), QPointF(bar.left() + r, bar.top()));
            path.lineTo(bar.right() - r, bar.top());
            path.quadTo(bar.topRight(), QPointF(bar.right(), bar.top() + r));
            path.lineTo(bar.bottomRight());
            path.closeSubpath();
            p.fillPath(path, _target[i].color);
        }
    }

    // Bottom labels (bold), 8 below the axis; smaller when the widest would run into its
    // neighbours (many months on a narrow card).
    p.setPen(QColor(0x42, 0x42, 0x42));
    const double slot = _target.isEmpty() ? 0 : plot.width() / _target.size();
    double labelPx = _bottomFont;
    // Shrinks in half-pixel steps until the widest label leaves 2 free in its slot, and gives up
    // at 6 even if it still does not fit. Twelve labels on a plot 346 wide have slots of about
    // 28.8, so the widest may take 26.8.
    for (; labelPx > 6; labelPx -= 0.5) {
        const QFontMetricsF fm(Theme::font(labelPx, QFont::Bold));
        double widest = 0;
        for (const Bar &b : _target) {
            widest = std::max(widest, fm.horizontalAdvance(b.label));
        }
        if (widest <= slot - 2) {
            break;
        }
    }
    p.setFont(Theme::font(labelPx, QFont::Bold));
    for (qsizetype i = 0; i < _target.size(); ++i) {
        const double x = xCentre(i);
        p.drawText(
            QRectF(x - slot / 2, plot.bottom() + kLabelGap, slot, kBottomReserved - kLabelGap),
            Qt::AlignHCenter | Qt::AlignTop, _target[i].label);
    }

    // Axis lines, left and bottom.
    p.setPen(QPen(kAxis, 2));
    p.drawLine(QPointF(plot.left(), plot.top()), QPointF(plot.left(), plot.bottom()));
    p.drawLine(QPointF(plot.left(), plot.bottom()), QPointF(plot.right(), plot.bottom()));

    // Tooltip over the bar under the pointer.
    const QStringList lines = tooltipLines();
    if (!lines.isEmpty()) {
        const QFont font = Theme::font(_tooltipFont, QFont::Bold);
        p.setFont(font);
        const QFontMetricsF fm(font);
        // The text gets at most 120 - 16 = 104; longer lines are elided when drawn.
        const double textW =
            std::min(kTooltipMaxWidth - 2 * kTooltipPadding,
                     std::max(fm.horizontalAdvance(lines[0]), fm.horizontalAdvance(lines[1])));
        const double w = textW + 2 * kTooltipPadding;
        const double h = 2 * fm.height() + 2 * kTooltipPadding;
        const QRectF bar = barRect(_hovered);
        // Centred on the bar but kept inside the widget. The inner max() keeps the bounds of
        // clamp() in order when the widget is narrower than the box.
        double x = std::clamp(bar.center().x() - w / 2, 0.0, std::max(0.0, width() - w));
        // Sits 6 above the bar's final top, not its animated one, so it stays still while the bar
        // grows. Over a tall bar it stops at the widget's top edge and covers part of the bar.
        double y = std::max(0.0, bar.top() - h - 6);
        const QRectF box(x, y, w, h);
        QPainterPath path;
        path.addRoundedRect(box, 6, 6);
        p.fillPath(path, QColor(0, 0, 0, 204));
        p.setPen(Qt::white);
        const QRectF inner =
            box.adjusted(kTooltipPadding, kTooltipPadding, -kTooltipPadding, -kTooltipPadding);
        p.drawText(QRectF(inner.left(), inner.top(), inner.width(), fm.height()), Qt::AlignCenter,
                   fm.elidedText(lines[0], Qt::ElideRight, inner.width()));
        p.drawText(QRectF(inner.left(), inner.top() + fm.height(), inner.width(), fm.height()),
                   Qt::AlignCenter, fm.elidedText(lines[1], Qt::ElideRight, inner.width()));
    }
}
