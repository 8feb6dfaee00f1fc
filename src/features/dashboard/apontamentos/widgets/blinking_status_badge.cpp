/*
 * Draws the status pill and runs its blinking dot. The status and the paused flag are the only
 * inputs: apply() turns them into the label's text and colour and starts or stops the animation.
 * The running animation writes dotOpacity through setDotOpacity(), which asks for a repaint, and
 * paintEvent() draws the background, border and dot behind the child label. Hiding the widget
 * suspends the animation and showing it resumes it.
 */
#include "features/dashboard/apontamentos/widgets/blinking_status_badge.h"

#include "core/widgets/theme.h"
#include "features/dashboard/apontamentos/widgets/op_status.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {
const QColor kPausedRed(0xF4, 0x43, 0x36);
constexpr int kDot = 8;
} // namespace

// "dotOpacity" must match the Q_PROPERTY name in the class; the compiler does not check the
// string.
BlinkingStatusBadge::BlinkingStatusBadge(const QString &status, bool paused, QWidget *parent)
    : QWidget(parent), _status(status), _paused(paused), _blink(this, "dotOpacity")
{
    setObjectName(QStringLiteral("BlinkingStatusBadge"));
    auto *row = new QHBoxLayout(this);
    // The left margin of 12 + 8 + 6 = 26 px keeps room for the dot, which paintEvent() draws from
    // x = 12 to 20, and a 6 px gap. Change both places together.
    row->setContentsMargins(12 + kDot + 6, 6, 12, 6);
    row->setSpacing(0);
    _label = new QLabel(this);
    _label->setObjectName(QStringLiteral("BlinkingStatusBadgeText"));
    QFont f = Theme::font(12, QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    _label->setFont(f);
    row->addWidget(_label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    // 0 → 1 over 800 ms and back over 800 ms, ease in and out, for ever.
    _blink.setDuration(2 * kBlinkMs);
    _blink.setKeyValueAt(0.0, 0.0);
    _blink.setKeyValueAt(0.5, 1.0);
    _blink.setKeyValueAt(1.0, 0.0);
    // The curve shapes the whole 1600 ms loop, not each half: at 400 ms the progress of 0.25 eases
    // to about 0.15, so the opacity is about 0.29.
    _blink.setEasingCurve(QEasingCurve::InOutSine);
    _blink.setLoopCount(-1);
    apply();
}

void BlinkingStatusBadge::setStatus(const QString &status, bool paused)
{
    // The header calls this on every timer change; without the early return each call would throw
    // the dot back to opacity 0.
    if (status == _status && paused == _paused) {
        return;
    }
    _status = status;
    _paused = paused;
    apply();
}

bool BlinkingStatusBadge::isBlinking() const
{
    return _blink.state() == QAbstractAnimation::Running;
}

QString BlinkingStatusBadge::text() const
{
    return _paused ? QStringLiteral("PAUSADO") : OpStatus::texto(_status).toUpper();
}

QColor BlinkingStatusBadge::color() const { return _paused ? kPausedRed : OpStatus::cor(_status); }

void BlinkingStatusBadge::setDotOpacity(double v)
{
    _dotOpacity = v;
    update();
}

void BlinkingStatusBadge::apply()
{
    const QColor c = color();
    _label->setText(text());
    _label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(Theme::css(c)));
    // start() does nothing on a running animation, so it must be stopped first to begin again from
    // 0.
    _blink.stop();
    if (_status == QLatin1String("P") && !_paused) {
        _dotOpacity = 0.0;
        _blink.start();
    } else {
        _dotOpacity = 1.0;
    }
    adjustSize();
    update();
}

void BlinkingStatusBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = color();
    QColor bg = c;
    bg.setAlphaF(0.10);
    QColor border = c;
    border.setAlphaF(0.20);
    // Half a pixel inwards puts the 1 px border fully inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(border, 1));
    p.setBrush(bg);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    QColor dot = c;
    dot.setAlphaF(_dotOpacity);
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    p.drawEllipse(QRectF(12, (height() - kDot) / 2.0, kDot, kDot));
}

void BlinkingStatusBadge::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Only a running animation is paused, so showEvent() finds Paused just for a badge that was
    // blinking and leaves a steady one alone.
    if (isBlinking()) {
        _blink.pause();
    }
}

void BlinkingStatusBadge::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_blink.state() == QAbstractAnimation::Paused) {
        _blink.resume();
    }
}
