/*
 * Draws a clickable card as a styled frame and runs one stored action on a left click, on Return,
 * Enter or Space, or through tap(). The mouse, hover and focus handlers call restyle, which works
 * out the colours from _pressed, _hover and the focus. With an aspect ratio set, the size policy,
 * heightForWidth and sizeHint together let a layout derive the card's height from its width.
 */
#include "features/dashboard/apontamentos/widgets/selection_card.h"

#include "core/widgets/tap_accessible.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

SelectionCard::SelectionCard(const QString &text, std::function<void()> onTap, QWidget *parent)
    : QFrame(parent), _onTap(std::move(onTap))
{
    tap_accessible::expose("SelectionCard"); // before anything asks for its accessible view
    setObjectName(QStringLiteral("SelectionCard"));
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    _label = ui::label(text, 15, QFont::Bold, Colors::primary, this);
    _label->setAlignment(Qt::AlignCenter);
    layout->addWidget(_label, 1);
    setAccessibleName(text);
    restyle();
}

QString SelectionCard::text() const { return _label->text(); }

void SelectionCard::tap()
{
    if (_onTap) {
        // Destroying the card destroys _onTap too; the local copy keeps the running action and its
        // captures alive. No member may be touched after the call.
        const auto onTap = _onTap; // the action may close the dialog that holds this card
        onTap();
    }
}

// A ratio of 0 or less switches back to the frame's ordinary sizing. The policy flag tells layouts
// that the height depends on the width.
void SelectionCard::setAspectRatio(double widthToHeight)
{
    _ratio = widthToHeight;
    QSizePolicy p = sizePolicy();
    p.setHeightForWidth(_ratio > 0);
    setSizePolicy(p);
    updateGeometry();
}

// The 32 is the two 16-pixel margins. With ratio 2 and width 200 the card is 100 high, unless the
// text needs, say, 90 at width 168: then 90 + 32 = 122 wins.
int SelectionCard::heightForWidth(int width) const
{
    if (_ratio <= 0) {
        return QFrame::heightForWidth(width);
    }
    // Never shorter than the text needs (a long reason on a narrow window).
    const int needed = _label->heightForWidth(std::max(1, width - 32)) + 32;
    return std::max(static_cast<int>(width / _ratio), needed);
}

QSize SelectionCard::sizeHint() const
{
    if (_ratio <= 0) {
        return QFrame::sizeHint();
    }
    const int w = 160;
    return {w, heightForWidth(w)};
}

void SelectionCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        _pressed = true;
        restyle();
    }
    // Accepted for every button, so a press on the card does not go on to its parent.
    event->accept();
}

void SelectionCard::mouseReleaseEvent(QMouseEvent *event)
{
    // The flag is cleared and the card restyled before the action runs, since the card may be gone
    // afterwards. Releasing outside the card cancels the tap.
    const bool wasPressed = _pressed;
    _pressed = false;
    restyle();
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        _onTap) {
        const auto onTap = _onTap; // the action may close the dialog that holds this card
        onTap();
    }
}

void SelectionCard::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
         event->key() == Qt::Key_Space) &&
        _onTap) {
        const auto onTap = _onTap;
        onTap();
        // Returns at once because the action may have destroyed the card. Without an action, these
        // keys go to the base class like the others.
        return;
    }
    QFrame::keyPressEvent(event);
}

void SelectionCard::enterEvent(QEnterEvent *event)
{
    _hover = true;
    restyle();
    QFrame::enterEvent(event);
}

void SelectionCard::leaveEvent(QEvent *event)
{
    _hover = false;
    restyle();
    QFrame::leaveEvent(event);
}

void SelectionCard::focusInEvent(QFocusEvent *event)
{
    restyle();
    QFrame::focusInEvent(event);
}

void SelectionCard::focusOutEvent(QFocusEvent *event)
{
    restyle();
    QFrame::focusOutEvent(event);
}

// A press outranks hover and focus for the background; the border depends on the focus alone.
void SelectionCard::restyle()
{
    const QString background = _pressed ? QStringLiteral("#E8ECF0")
                               : (_hover || hasFocus()) ? QStringLiteral("#F5F7FA")
                                                        : QStringLiteral("white");
    const QString border = hasFocus() ? Theme::css(Colors::primary) : Theme::cssAlpha(Colors::border, 0.5);
    setStyleSheet(QStringLiteral("#SelectionCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(background, border));
}
