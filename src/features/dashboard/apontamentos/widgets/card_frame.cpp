/*
 * Paints a rounded card with an optional border and shadow from its Style, inside the widget's own
 * rectangle. A style change only repaints; content margins are left to the layout placed on it.
 */
#include "features/dashboard/apontamentos/widgets/card_frame.h"

#include <QPainter>
#include <QPainterPath>

CardFrame::CardFrame(Style style, QWidget *parent) : QFrame(parent), _style(std::move(style))
{
    setFrameShape(QFrame::NoFrame);
}

void CardFrame::setStyle(const Style &style)
{
    _style = style;
    update();
}

void CardFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r = QRectF(rect());
    if (_style.shadow) {
        // A soft shadow under the lower edge: a few widening translucent outlines.
        r.adjust(2, 1, -2, -4);
        p.setPen(Qt::NoPen);
        // Widest and faintest first: alpha 6, 9, then 12, overlapping to darken towards the card.
        // The widest reaches 3.5 px below r, within the 4 px kept free there.
        for (int i = 3; i >= 1; --i) {
            p.setBrush(QColor(0, 0, 0, 6 + (3 - i) * 3));
            const QRectF s = r.adjusted(-i * 0.5, i * 0.5, i * 0.5, i * 1.0 + 0.5);
            p.drawRoundedRect(s, _style.radius + i * 0.5, _style.radius + i * 0.5);
        }
    }
    // The pen is centred on its path, so insetting by half its width keeps the border inside r.
    const double half = _style.borderWidth / 2.0;
    const QRectF body = r.adjusted(half, half, -half, -half);
    p.setBrush(_style.background);
    if (_style.borderWidth > 0 && _style.border.alpha() > 0) {
        p.setPen(QPen(_style.border, _style.borderWidth));
    } else {
        p.setPen(Qt::NoPen);
    }
    p.drawRoundedRect(body, _style.radius, _style.radius);
}
