/*
 * Turns mouse and keyboard input into one clicked() signal, gated by a single enabled flag. A
 * mouse tap takes a press and then a release, linked by the pressed flag, while keys and tap()
 * emit at once. Input that doesn't qualify goes on to QFrame.
 */
#include "features/dashboard/apontamentos/tap_frame.h"

#include "core/widgets/tap_accessible.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

TapFrame::TapFrame(QWidget *parent) : QFrame(parent)
{
    tap_accessible::expose("TapFrame"); // before anything asks for its accessible view
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void TapFrame::tap()
{
    if (_tapEnabled) {
        Q_EMIT clicked();
    }
}

void TapFrame::setTapEnabled(bool enabled)
{
    _tapEnabled = enabled;
    setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TapFrame::mousePressEvent(QMouseEvent *event)
{
    if (_tapEnabled && event->button() == Qt::LeftButton) {
        _pressed = true;
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void TapFrame::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared before the checks, so a release outside the frame or after taps were disabled
    // cancels the tap instead of leaving it armed.
    const bool wasPressed = _pressed;
    _pressed = false;
    if (_tapEnabled && wasPressed && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint())) {
        event->accept();
        Q_EMIT clicked();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void TapFrame::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Auto-repeat is excluded so that holding a key down emits once, not repeatedly.
    if (_tapEnabled && !event->isAutoRepeat() &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        Q_EMIT clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}
