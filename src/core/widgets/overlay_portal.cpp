/*
 * Keeps a floating panel beside its anchor while it is open. The portal is a child of the window
 * and filters the events of the whole application: a resize of the window leads to place(), a
 * press outside the panel or Escape to close(), which ends both panel and portal.
 */
#include "core/widgets/overlay_portal.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

OverlayPortal *OverlayPortal::show(QWidget *anchor, QWidget *panel)
{
    return new OverlayPortal(anchor, panel);
}

OverlayPortal::OverlayPortal(QWidget *anchor, QWidget *panel)
    : QObject(anchor->window()), _anchor(anchor), _panel(panel)
{
    // setParent() hides the widget, so show() has to come after it.
    panel->setParent(anchor->window());
    panel->adjustSize();
    place();
    panel->show();
    panel->raise();
    qApp->installEventFilter(this);
}

void OverlayPortal::close()
{
    qApp->removeEventFilter(this);
    if (_panel) {
        _panel->hide();
        _panel->deleteLater();
    }
    Q_EMIT closed();
    deleteLater();
}

void OverlayPortal::place()
{
    if (!_anchor || !_panel) {
        return;
    }
    QWidget *window = _anchor->window();
    const QPoint below = _anchor->mapTo(window, QPoint(0, _anchor->height() + 4));
    const QSize s = _panel->sizeHint().boundedTo(window->size() - QSize(16, 16));
    int x = std::clamp(below.x(), 8, std::max(8, window->width() - s.width() - 8));
    int y = below.y();
    if (y + s.height() > window->height() - 8) {
        // No room below: in a 600 px high window, an anchor at y 540 with height 40 and a 200 px
        // panel give 584 + 200 > 592, so y = 540 - 200 - 4 = 336.
        y = std::max(8, _anchor->mapTo(window, QPoint(0, 0)).y() - s.height() - 4);
    }
    _panel->setGeometry(x, y, s.width(), s.height());
}

bool OverlayPortal::eventFilter(QObject *watched, QEvent *event)
{
    // The panel was destroyed elsewhere: the portal closes on the next event it sees.
    if (!_panel) {
        close();
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        // Judged by where the press is (a press the panel ignores travels on to its parents).
        auto *w = qobject_cast<QWidget *>(watched);
        const QPointF global = static_cast<QMouseEvent *>(event)->globalPosition();
        // The press is not consumed, so the widget under it still receives it.
        if (w && w->window() == _panel->window() &&
            !_panel->rect().contains(_panel->mapFromGlobal(global).toPoint())) {
            close();
        }
    } else if (event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    } else if (event->type() == QEvent::Resize && watched == _panel->window()) {
        place();
    }
    return false;
}
