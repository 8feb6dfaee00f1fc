/*
 * Draws a coloured push button that can swap its text and icon for a spinner and keep its
 * preferred width. The constructor stores the text and icon, setBusy() takes them off the button
 * and later puts them back, and while busy sizeHint() answers the hint recorded just before they
 * went. The spinner is a child outside any layout, so it is placed by hand.
 */
#include "presentation/widgets/busy_button.h"

#include "core/widgets/icons.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"

namespace pform {

BusyButton::BusyButton(const QString &text, const QString &icon, const QColor &color,
                       QWidget *parent)
    : QPushButton(text, parent), _text(text), _icon(icon), _color(color)
{
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::font(15, QFont::Medium));
    setMinimumHeight(40);
    if (!icon.isEmpty()) {
        setIcon(Icons::icon(icon, Qt::white));
        setIconSize(QSize(20, 20));
    }
    // The focus border takes 2 px on each side, so the padding drops from 10/20 to 8/18 and the
    // text does not shift.
    setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; padding: 10px "
                       "20px; border-radius: 8px; }"
                       "QPushButton:hover { background: %2; }"
                       "QPushButton:pressed { background: %3; }"
                       "QPushButton:focus { border: 2px solid #90CAF9; padding: 8px 18px; }"
                       "QPushButton:disabled { background: %4; color: white; }")
            .arg(Theme::css(color), Theme::css(color.lighter(110)), Theme::css(color.darker(115)),
                 Theme::cssAlpha(color, 0.55)));
    _spinner = new Spinner(20, Qt::white, this);
    _spinner->hide();
}

QSize BusyButton::sizeHint() const
{
    // Keeps the width it has with its text while the spinner shows.
    return _busy && _idleHint.isValid() ? _idleHint : QPushButton::sizeHint();
}

void BusyButton::setBusy(bool busy)
{
    // A second setBusy(true) must stop here: the text is gone by then, and the recorded hint would
    // be that of an empty button.
    if (busy == _busy) {
        return;
    }
    if (busy) {
        _idleHint = QPushButton::sizeHint();
    }
    _busy = busy;
    setEnabled(!busy);
    if (busy) {
        setText(QString());
        setIcon(QIcon());
    } else {
        setText(_text);
        if (!_icon.isEmpty()) {
            setIcon(Icons::icon(_icon, Qt::white));
        }
    }
    _spinner->setVisible(busy);
    _spinner->move((width() - 20) / 2, (height() - 20) / 2);
    updateGeometry();
}

void BusyButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    // Centres the 20 px spinner: in a button of 160 by 40 it goes to (70, 10).
    _spinner->move((width() - 20) / 2, (height() - 20) / 2);
}

} // namespace pform
