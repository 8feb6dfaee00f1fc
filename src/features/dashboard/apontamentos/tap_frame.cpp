#include "features/dashboard/apontamentos/tap_frame.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

TapFrame::TapFrame(QWidget *parent) : QFrame(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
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
    if (_tapEnabled && !event->isAutoRepeat() &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        Q_EMIT clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

// --- ChipFlowLayout --------------------------------------------------------------------------

ChipFlowLayout::ChipFlowLayout(QWidget *parent, int hSpacing, int vSpacing)
    : QLayout(parent), _hSpacing(hSpacing), _vSpacing(vSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

ChipFlowLayout::~ChipFlowLayout()
{
    while (QLayoutItem *item = takeAt(0)) {
        delete item;
    }
}

void ChipFlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

QLayoutItem *ChipFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem *ChipFlowLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

int ChipFlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize ChipFlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : _items) {
        size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize ChipFlowLayout::sizeHint() const
{
    // One line of every item, and room for a vertical scroll bar beside it: the width a dialog
    // asks for before it wraps (without the room, a scroll bar that appears makes it wrap, and
    // the wrapped line keeps the scroll bar).
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : _items) {
        if (item->isEmpty()) {
            continue;
        }
        width += item->sizeHint().width() + (width > 0 ? _hSpacing : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    constexpr int kRoomForScrollBar = 16;
    return {width + kRoomForScrollBar + m.left() + m.right(), height + m.top() + m.bottom()};
}

void ChipFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int ChipFlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        const int w = std::min(hint.width(), std::max(1, area.width()));
        if (x > area.x() && x + w > area.right() + 1) {
            x = area.x();
            y += lineHeight + _vSpacing;
            lineHeight = 0;
        }
        if (apply) {
            item->setGeometry(QRect(QPoint(x, y), QSize(w, hint.height())));
        }
        x += w + _hSpacing;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y() + m.bottom();
}
