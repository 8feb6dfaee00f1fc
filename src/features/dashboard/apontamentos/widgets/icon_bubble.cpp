/*
 * Paints a filled shape and centres an icon label on top of it. The sign of _radius selects the
 * shape: negative draws a circle, zero or more a rounded square with that corner radius. It also
 * decides whether the background follows the icon's colour.
 */
#include "features/dashboard/apontamentos/widgets/icon_bubble.h"

#include "core/widgets/icons.h"
#include "features/dashboard/apontamentos/widgets/text_styles.h"

#include <QHBoxLayout>
#include <QPainter>

IconBubble::IconBubble(const QString &icon, const QColor &color, int diameter, int iconSize,
                       QWidget *parent)
    : QWidget(parent), _background(withAlpha(color, 0.1))
{
    setFixedSize(diameter, diameter);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    _icon = new IconLabel(icon, color, iconSize, this);
    l->addWidget(_icon, 0, Qt::AlignCenter);
}

void IconBubble::setSquare(int radius, const QColor &background)
{
    _radius = radius;
    _background = background;
    update();
}

void IconBubble::setIcon(const QString &icon, const QColor &color)
{
    _icon->setIcon(icon, color);
    // A circle's background is the icon colour at 10 percent, so it has to be derived again here.
    // A square keeps the background given to setSquare.
    if (_radius < 0) {
        _background = withAlpha(color, 0.1);
    }
    update();
}

QString IconBubble::iconName() const
{
    return _icon->iconName();
}
QColor IconBubble::iconColor() const
{
    return _icon->iconColor();
}

void IconBubble::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_background);
    if (_radius < 0) {
        p.drawEllipse(QRectF(rect()));
    } else {
        p.drawRoundedRect(QRectF(rect()), _radius, _radius);
    }
}
