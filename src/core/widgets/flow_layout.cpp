/*
 * Measures and places items in rows, left to right, wrapping when the width runs out. The same
 * doLayout pass answers heightForWidth and serves setGeometry, so the height promised for a width
 * is the one the placement uses. Items that report themselves empty take neither room nor spacing.
 * The layout owns the items added to it until takeAt hands one back.
 */
#include "core/widgets/flow_layout.h"

#include <algorithm>

FlowLayout::FlowLayout(QWidget *parent, int hSpacing, int vSpacing)
    : QLayout(parent), _hSpacing(hSpacing), _vSpacing(vSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), true);
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

QSize FlowLayout::sizeHint() const
{
    // One line with everything side by side (plus any room kept for a scroll bar: the width a
    // dialog asks for before it wraps; without it, a scroll bar that appears makes the line wrap
    // and the wrapped line keeps the scroll bar).
    int w = 0;
    int h = 0;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize s = item->sizeHint();
        w += s.width() + (w > 0 ? _hSpacing : 0);
        h = std::max(h, s.height());
    }
    const QMargins m = contentsMargins();
    return {w + _scrollBarRoom + m.left() + m.right(), h + m.top() + m.bottom()};
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (QLayoutItem *item : _items) {
        size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::doLayout(const QRect &rect, bool testOnly) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty()) {
            continue;
        }
        QSize s = item->sizeHint();
        // The item's minimum is applied last, so it wins over the available width and such an item
        // can stick out on the right.
        s.setWidth(std::min(s.width(), area.width()));
        s.setWidth(std::max(s.width(), item->minimumSize().width()));
        int nextX = x + s.width() + _hSpacing;
        // nextX already includes the gap after the item, which must not count, and right() is one
        // less than the true edge. In an area 100 wide from 0 with gaps of 12, a 44-wide item
        // after another ends at exactly 100 and stays; at 45 it wraps. The first item of a row
        // never wraps, as that would only add an empty row.
        if (x > area.x() && nextX - _hSpacing > area.right() + 1) {
            x = area.x();
            y += lineHeight + _vSpacing;
            nextX = x + s.width() + _hSpacing;
            lineHeight = 0;
        }
        if (!testOnly) {
            item->setGeometry(QRect(QPoint(x, y), s));
        }
        x = nextX;
        lineHeight = std::max(lineHeight, s.height());
    }
    return y + lineHeight - rect.y() + m.bottom();
}
