/*
 * Shows a short-lived list of actions as a child widget laid over the anchor's window, and reports
 * the chosen value through a callback. The static show() builds the menu, places it and focuses
 * the first row; from then on an event filter on the whole application watches for presses outside
 * and for keys. Choosing a row, pressing outside and Escape all end in close(), which removes that
 * filter, gives the focus back and schedules deletion. The menu therefore ends its own life, and
 * callers must not use the returned pointer after it closes.
 */
#include "presentation/widgets/popup_menu.h"

#include "core/widgets/icons.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace pform {

// --- PopupMenu ---------------------------------------------------------------------------------

PopupMenu *PopupMenu::show(QWidget *anchor, QPoint globalPos, const QList<MenuEntry> &entries,
                           std::function<void(const QString &)> onChoice)
{
    QWidget *window = anchor->window();
    auto *menu = new PopupMenu(window, entries, std::move(onChoice));
    menu->adjustSize();
    QPoint at = window->mapFromGlobal(globalPos);
    // The menu's right edge goes to the point, kept 8 px inside the window: in an 800 px window a
    // 200 px menu asked for at x = 100 gets -100, raised to 8. The inner max keeps the upper bound
    // from falling below 8, which std::clamp requires.
    at.setX(
        std::clamp(at.x() - menu->width(), 8, std::max(8, window->width() - menu->width() - 8)));
    if (at.y() + menu->height() > window->height() - 8) {
        at.setY(std::max(8, at.y() - menu->height()));
    }
    menu->move(at);
    menu->QFrame::show();
    menu->raise();
    if (!menu->_buttons.isEmpty()) {
        menu->_buttons.first()->setFocus(Qt::PopupFocusReason);
    }
    return menu;
}

PopupMenu::PopupMenu(QWidget *window, const QList<MenuEntry> &entries,
                     std::function<void(const QString &)> onChoice)
    : QFrame(window), _onChoice(std::move(onChoice)), _previousFocus(QApplication::focusWidget())
{
    setObjectName(QStringLiteral("PopupMenu"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "#PopupMenu { background: white; border: 1px solid #C7D0D8; border-radius: 8px; }"));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 50));
    setGraphicsEffect(shadow);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(4, 6, 4, 6);
    col->setSpacing(0);
    for (const MenuEntry &e : entries) {
        auto *b = new QPushButton(e.text, this);
        b->setIcon(Icons::icon(e.icon, e.color));
        b->setIconSize(QSize(20, 20));
        b->setFont(Theme::font(14));
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumSize(160, 40);
        b->setStyleSheet(
            QStringLiteral(
                "QPushButton { text-align: left; padding: 6px 16px; border: none; border-radius: "
                "6px;"
                " background: transparent; color: %1; }"
                "QPushButton:hover, QPushButton:focus { background: rgba(44,62,80,0.08); }")
                .arg(Theme::css(e.color)));
        const QString value = e.value;
        connect(b, &QPushButton::clicked, this, [this, value] {
            // The callback moves to a local first and runs last, so the old focus is already
            // restored when it starts.
            auto choice = std::move(_onChoice);
            close();
            if (choice) {
                choice(value);
            }
        });
        b->installEventFilter(this);
        _buttons.append(b);
        col->addWidget(b);
    }
    qApp->installEventFilter(this);
}

void PopupMenu::close()
{
    qApp->removeEventFilter(this);
    hide();
    if (_previousFocus) {
        _previousFocus->setFocus(Qt::PopupFocusReason);
    }
    // Deferred, since close() can run inside this object's event filter or a button's clicked
    // signal.
    deleteLater();
}

bool PopupMenu::eventFilter(QObject *watched, QEvent *event)
{
    // The buttons keep their filter after close() until deletion, so a hidden menu must ignore
    // events.
    if (!isVisible()) {
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        // A press outside still goes on to the widget under it, because the function returns
        // false.
        if (w && w->window() == window() && !rect().contains(mapFromGlobal(global))) {
            close();
        }
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const int current =
            static_cast<int>(_buttons.indexOf(qobject_cast<QPushButton *>(watched)));
        if (key == Qt::Key_Escape) {
            close();
            return true;
        }
        if (current >= 0 && (key == Qt::Key_Down || key == Qt::Key_Up)) {
            const int next = std::clamp(current + (key == Qt::Key_Down ? 1 : -1), 0,
                                        static_cast<int>(_buttons.size()) - 1);
            _buttons.at(next)->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (current >= 0 && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            _buttons.at(current)->click();
            return true;
        }
    }
    return false;
}

} // namespace pform
