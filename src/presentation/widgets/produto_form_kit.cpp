/*
 * Builds the reusable widgets of a form page: text helpers, a button with a busy state, outlined
 * input fields, a pop-up action menu and a confirmation dialog. The input classes share
 * OutlinedField, which holds the error and focus state; its inner Box reads both while painting,
 * so a change to either must be followed by a repaint of the box. Subclasses put their control in
 * row() and pass it to watchFocus() so that the outline follows the focus. PopupMenu lives from
 * show() to close() and then deletes itself, while confirm() is a coroutine that suspends until
 * its dialog gives a result.
 */
#include "presentation/widgets/produto_form_kit.h"

#include "core/widgets/icons.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

namespace pform {

namespace {
const QColor kOutline(0xB0, 0xBE, 0xC5);
const QColor kMuted(0x62, 0x75, 0x7E);
constexpr int kLabelPx = 12;
constexpr int kRadius = 8;
} // namespace

// Success, Warning and Failure go to the matching Notices helpers, while Default builds its own
// Notice with a colour and a duration. The switch has no default branch, so a new NoticeKind shows
// nothing until it gets a case.
void notice(QWidget *from, const QString &text, NoticeKind kind)
{
    switch (kind) {
    case NoticeKind::Success:
        Notices::success(from, text);
        break;
    case NoticeKind::Warning:
        Notices::warning(from, text);
        break;
    case NoticeKind::Failure:
        Notices::failure(from, text);
        break;
    case NoticeKind::Default:
        Notices::show(from, Notice{text, kNoticeDefault, 4000, {}, {}, {}});
        break;
    }
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *l = ui::label(text, 20, QFont::DemiBold, Colors::primary, parent);
    l->setObjectName(QStringLiteral("ProdutoHeading"));
    return l;
}

QLabel *subtitle(const QString &text, QWidget *parent)
{
    return ui::label(text, 14, QFont::Normal, kMuted, parent);
}

QLabel *infoTile(const QString &label, const QString &value, QWidget *parent)
{
    auto *l = ui::label(QString(), 14, QFont::Normal, Colors::primary, parent);
    l->setTextFormat(Qt::RichText);
    // Both parts are escaped because the label renders rich text: a value such as "<b>" would
    // otherwise be read as a tag. The two-argument arg() fills both places in one pass, so a "%2"
    // inside the label stays as typed.
    l->setText(QStringLiteral("<b>%1: </b>%2").arg(label.toHtmlEscaped(), value.toHtmlEscaped()));
    l->setAccessibleName(label + QStringLiteral(": ") + value);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QWidget *infoChip(const QString &label, const QString &value, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto *caption = ui::label(label, 12, QFont::Normal, kMuted, w);
    caption->setWordWrap(false);
    col->addWidget(caption);
    auto *box = ui::tintedBox(Colors::primary, 0.06, 0.0, 6, w);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(10, 6, 10, 6);
    auto *v = ui::label(value, 14, QFont::DemiBold, Colors::primary, box);
    v->setObjectName(QStringLiteral("InfoChipValue"));
    row->addWidget(v);
    col->addWidget(box);
    return w;
}

QWidget *emptyState(const QString &icon, int iconSize, const QString &title, const QString &message,
                    QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(24, 32, 24, 32);
    col->setSpacing(12);
    col->addStretch(1);
    QColor faded = kMuted;
    faded.setAlphaF(0.5);
    col->addWidget(new IconLabel(icon, faded, iconSize, w), 0, Qt::AlignHCenter);
    auto *t = heading(title, w);
    t->setAlignment(Qt::AlignHCenter);
    col->addWidget(t);
    auto *m = subtitle(message, w);
    m->setAlignment(Qt::AlignHCenter);
    col->addWidget(m);
    col->addStretch(1);
    return w;
}

QWidget *sectionHeader(const QString &title, const QString &text, QWidget *action, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto *col = new QVBoxLayout;
    col->setSpacing(4);
    col->addWidget(heading(title, w));
    col->addWidget(subtitle(text, w));
    row->addLayout(col, 1);
    if (action) {
        // The header becomes the action's parent, so it also deletes it.
        action->setParent(w);
        row->addWidget(action, 0, Qt::AlignVCenter);
    }
    return w;
}

QPushButton *primaryButton(const QString &text, const QString &icon, QWidget *parent,
                           const QColor &color)
{
    auto *b = ui::filledButton(text, color, icon, parent);
    return b;
}

// --- BusyButton --------------------------------------------------------------------------------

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
    // The focus rule trades 2 px of padding for its 2 px border (8 + 2 = 10, 18 + 2 = 20), so the
    // button keeps its size when it gains focus.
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
    // A repeated setBusy(true) must stop here: the text is already blank, so measuring again would
    // replace the remembered size with that of an empty button.
    if (busy == _busy) {
        return;
    }
    if (busy) {
        // Measured before the text and icon go, since sizeHint() returns it for as long as the
        // button is busy.
        _idleHint = QPushButton::sizeHint();
    }
    _busy = busy;
    // Disabling blocks a second click during the work; setBusy(false) enables the button again.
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
    // Centres the 20 px spinner: in a 120 x 40 button it goes to (50, 10). resizeEvent() repeats
    // this because no layout manages the spinner's position.
    _spinner->move((width() - 20) / 2, (height() - 20) / 2);
    updateGeometry();
}

void BusyButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    _spinner->move((width() - 20) / 2, (height() - 20) / 2);
}

// --- OutlinedField -----------------------------------------------------------------------------

// Paints the rounded outline with a gap for the label, which sits on the top border.
class OutlinedField::Box : public QFrame {
public:
    explicit Box(OutlinedField *field) : QFrame(field), _field(field)
    {
        setAttribute(Qt::WA_StyledBackground, false);
        const int labelH = QFontMetrics(Theme::font(kLabelPx)).height();
        // The top margin clears the lower half of the label, which overlaps the border: with a
        // label 16 px high the control starts 8 + 6 = 14 px down.
        setContentsMargins(12, labelH / 2 + 6, 12, 6);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont labelFont = Theme::font(kLabelPx, QFont::Medium);
        const QFontMetrics fm(labelFont);
        // The outline starts half a label height down, so its top line passes behind the middle of
        // the label.
        const int top = fm.height() / 2;
        const bool error = _field->_error.has_value();
        const bool focused = _field->_focused;
        const bool enabled = _field->isEnabled();
        // An error outranks focus, and the disabled grey below outranks both.
        QColor line = error ? kError : (focused ? Colors::primary : kOutline);
        if (!enabled) {
            line = QColor(0xCF, 0xD8, 0xDC);
        }
        const qreal w = (focused || error) && enabled ? 2.0 : 1.0;
        // Insetting by half the pen width keeps the whole stroke inside the widget; a 2 px pen
        // moves each side in by 1.
        const QRectF r = QRectF(rect()).adjusted(w / 2, top + w / 2, -w / 2, -w / 2);
        QPainterPath path;
        path.addRoundedRect(r, kRadius, kRadius);
        p.fillPath(path, enabled ? QColor(Qt::white) : QColor(0xF5, 0xF7, 0xFA));
        p.setPen(QPen(line, w));
        p.drawPath(path);
        if (!_field->_label.isEmpty()) {
            // Long labels are cut so that the gap stays clear of the right corner: at 200 px wide
            // the text gets at most 168, and the gap runs from 10 to 10 + 168 + 8 = 186.
            const QString text = fm.elidedText(_field->_label, Qt::ElideRight, width() - 32);
            const int tw = fm.horizontalAdvance(text);
            const QRect gap(10, 0, tw + 8, fm.height());
            // Covers the border behind the label with the field's fill, so this has to follow
            // drawPath() and precede the text.
            p.fillRect(gap, enabled ? QColor(Qt::white) : QColor(0xF5, 0xF7, 0xFA));
            p.fillRect(QRect(gap.left(), top, gap.width(), fm.height() - top),
                       enabled ? QColor(Qt::white) : QColor(0xF5, 0xF7, 0xFA));
            p.setFont(labelFont);
            p.setPen(error ? kError : (focused ? Colors::primary : kMuted));
            p.drawText(gap, Qt::AlignCenter, text);
        }
    }

private:
    OutlinedField *_field;
};

OutlinedField::OutlinedField(const QString &label, QWidget *parent) : QWidget(parent), _label(label)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    _box = new Box(this);
    _row = new QHBoxLayout(_box);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(8);
    col->addWidget(_box);
    _errorLabel = ui::label(QString(), 12, QFont::Normal, kError, this);
    _errorLabel->setObjectName(QStringLiteral("FieldError"));
    _errorLabel->setContentsMargins(12, 0, 0, 0);
    _errorLabel->hide();
    col->addWidget(_errorLabel);
    setAccessibleName(label);
}

// Absent and empty differ: an empty string still counts as an error, turning the outline red and
// showing a blank message line. Pass std::nullopt to clear the error.
void OutlinedField::setError(const std::optional<QString> &message)
{
    _error = message;
    _errorLabel->setText(message.value_or(QString()));
    _errorLabel->setVisible(message.has_value());
    _box->update();
}

void OutlinedField::watchFocus(QWidget *control)
{
    control->installEventFilter(this);
}

// Keeps one focus flag for the field, so it assumes a single watched control. The events are only
// observed and go on to the control.
bool OutlinedField::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        _focused = event->type() == QEvent::FocusIn;
        _box->update();
    }
    return QWidget::eventFilter(watched, event);
}

void OutlinedField::changeEvent(QEvent *event)
{
    // The box takes its fill, line colour and pen width from the field's enabled state.
    if (event->type() == QEvent::EnabledChange) {
        _box->update();
    }
    QWidget::changeEvent(event);
}

TextInput::TextInput(const QString &label, const QString &hint, QWidget *parent)
    : OutlinedField(label, parent)
{
    _edit = new QLineEdit(this);
    _edit->setPlaceholderText(hint);
    _edit->setFont(Theme::font(15));
    _edit->setFrame(false);
    _edit->setStyleSheet(QStringLiteral(
        "QLineEdit { background: transparent; border: none; padding: 4px 0; color: #2C3E50; }"
        "QLineEdit:disabled { color: #78909C; }"));
    _edit->setMinimumHeight(32);
    _edit->setAccessibleName(label);
    row()->addWidget(_edit, 1);
    watchFocus(_edit);
}

QString TextInput::text() const
{
    return _edit->text();
}
void TextInput::setText(const QString &text)
{
    _edit->setText(text);
}

TextAreaInput::TextAreaInput(const QString &label, const QString &hint, int lines, QWidget *parent)
    : OutlinedField(label, parent)
{
    _edit = new QPlainTextEdit(this);
    _edit->setPlaceholderText(hint);
    _edit->setFont(Theme::font(15));
    _edit->setFrameShape(QFrame::NoFrame);
    // Tab moves to the next field instead of typing a tab character into the text.
    _edit->setTabChangesFocus(true);
    _edit->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { background: transparent; border: none; color: #2C3E50; }"));
    const int lineH = QFontMetrics(_edit->font()).lineSpacing();
    // The height is fixed, and longer text scrolls: 3 lines at a line spacing of 20 give 3 * 20 +
    // 12 = 72 px.
    _edit->setFixedHeight(lineH * lines + 12);
    _edit->setAccessibleName(label);
    row()->addWidget(_edit, 1);
    watchFocus(_edit);
}

QString TextAreaInput::text() const
{
    return _edit->toPlainText();
}
void TextAreaInput::setText(const QString &text)
{
    _edit->setPlainText(text);
}

ComboInput::ComboInput(const QString &label, QWidget *parent) : OutlinedField(label, parent)
{
    _combo = new QComboBox(this);
    _combo->setFont(Theme::font(15));
    _combo->setFrame(false);
    _combo->setMinimumHeight(32);
    // With the next line, this bases the width on 8 characters instead of the longest item, so a
    // long choice does not widen the form.
    _combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _combo->setMinimumContentsLength(8);
    // A screen reader names a list by its choice once it has one: the caption (painted by the
    // field, not a label) goes to its description too, and names the list of choices.
    _combo->setAccessibleName(label);
    _combo->setAccessibleDescription(label);
    _combo->setView(new QListView(_combo)); // the style sheet below applies to the list too
    _combo->view()->setAccessibleName(label);
    _combo->setStyleSheet(QStringLiteral(
        "QComboBox { background: transparent; border: none; padding: 4px 0; color: #2C3E50; }"
        "QComboBox::drop-down { border: none; width: 0px; }"
        "QComboBox::down-arrow { image: none; width: 0px; }"
        "QComboBox QAbstractItemView { background: white; color: #2C3E50; border: 1px solid "
        "#C7D0D8;"
        " selection-background-color: #E3F2FD; selection-color: #2C3E50; outline: none; }"
        "QComboBox QAbstractItemView::item { min-height: 32px; padding: 0 8px; }"));
    row()->addWidget(_combo, 1);
    // The dropdown's arrow (the combo's own one is hidden by its style sheet).
    auto *arrow = new QPushButton(this);
    arrow->setIcon(Icons::icon(QStringLiteral("arrow_drop_down"), kMuted));
    arrow->setIconSize(QSize(24, 24));
    arrow->setFixedSize(28, 28);
    // The arrow stays out of the Tab order; its click gives the focus to the combo, which also
    // highlights the outline through watchFocus().
    arrow->setFocusPolicy(Qt::NoFocus);
    arrow->setCursor(Qt::PointingHandCursor);
    arrow->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    arrow->setAccessibleName(QStringLiteral("Abrir lista de ") + label);
    connect(arrow, &QPushButton::clicked, _combo, [combo = _combo] {
        // The combo can be disabled on its own while the arrow still takes clicks.
        if (combo->isEnabled()) {
            combo->setFocus(Qt::MouseFocusReason);
            combo->showPopup();
        }
    });
    row()->addWidget(arrow);
    watchFocus(_combo);
}

// --- PopupMenu ---------------------------------------------------------------------------------

PopupMenu *PopupMenu::show(QWidget *anchor, QPoint globalPos, const QList<MenuEntry> &entries,
                           std::function<void(const QString &)> onChoice)
{
    QWidget *window = anchor->window();
    auto *menu = new PopupMenu(window, entries, std::move(onChoice));
    menu->adjustSize();
    QPoint at = window->mapFromGlobal(globalPos);
    // Puts the menu's right edge at the point: x = 790 in an 800 px window with a 200 px menu
    // gives 590, inside the allowed 8 to 592.
    at.setX(
        std::clamp(at.x() - menu->width(), 8, std::max(8, window->width() - menu->width() - 8)));
    // A menu that would end too low opens upwards instead: in a window 600 px high, a 200 px menu
    // at y = 500 would reach 700, past the limit of 592, so its top moves to 300.
    if (at.y() + menu->height() > window->height() - 8) {
        at.setY(std::max(8, at.y() - menu->height()));
    }
    menu->move(at);
    // The static show() hides the inherited one, so the base class has to be named.
    menu->QFrame::show();
    menu->raise();
    if (!menu->_buttons.isEmpty()) {
        menu->_buttons.first()->setFocus(Qt::PopupFocusReason);
    }
    return menu;
}

// Notes the focused widget before show() moves the focus to a row, so that close() can return to
// it. The QPointer turns null if that widget is deleted meanwhile.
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
            // The callback leaves the menu before close() and is called after it, so it runs with
            // the menu hidden and the old focus restored. An empty callback just lets the menu
            // close.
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
    // Presses outside the menu go to other widgets, so it takes a filter on the application to see
    // them.
    qApp->installEventFilter(this);
}

// Hides the inherited QWidget::close(). Deletion waits for the event loop because the caller may
// be this menu's own event filter or a row's clicked signal, which still need the object.
void PopupMenu::close()
{
    qApp->removeEventFilter(this);
    hide();
    if (_previousFocus) {
        _previousFocus->setFocus(Qt::PopupFocusReason);
    }
    deleteLater();
}

bool PopupMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (!isVisible()) {
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        // A press in another top-level window leaves the menu open. The watched object may also be
        // a QWindow, where the cast gives null. The press is not consumed, so the widget below
        // still receives it.
        if (w && w->window() == window() && !rect().contains(mapFromGlobal(global))) {
            close();
        }
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // This is -1 for anything that is not a row, which leaves the arrows and Enter to the
        // widget that has them; Escape closes the menu in either case.
        const int current =
            static_cast<int>(_buttons.indexOf(qobject_cast<QPushButton *>(watched)));
        if (key == Qt::Key_Escape) {
            close();
            return true;
        }
        if (current >= 0 && (key == Qt::Key_Down || key == Qt::Key_Up)) {
            // No wrap-around: with 3 rows, Down on index 2 gives 3, clamped to 2, and Up on index
            // 0 stays at 0.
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

// --- dialogs -----------------------------------------------------------------------------------

QWidget *dialogHeader(const QString &title, QPushButton **closeButton, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *t = ui::label(title, 20, QFont::DemiBold, Colors::primary, w);
    t->setObjectName(QStringLiteral("DialogTitle"));
    row->addWidget(t, 1);
    auto *close = ui::iconButton(QStringLiteral("close"), kMuted, QStringLiteral("Fechar"), 36, w);
    close->setFocusPolicy(Qt::NoFocus); // Escape closes too; the keyboard starts in the form
    row->addWidget(close, 0, Qt::AlignTop);
    // The button has no action connected here; a caller that wants one takes the pointer and
    // connects it. Passing null skips the output.
    if (closeButton) {
        *closeButton = close;
    }
    return w;
}

// The strings are taken by value, so the coroutine owns copies that outlive the caller's
// temporaries across the suspension. The filledDanger flag changes only the look of the confirm
// button, not the answer.
QCoro::Task<bool> confirm(QWidget *anchor, QString title, QString text, QString confirmText,
                          bool filledDanger)
{
    auto *d = OverlayDialog::open(anchor, {.title = title, .maxWidth = 460, .minWidth = 360});
    auto *body = ui::label(text, 15, QFont::Normal, Colors::primary, d);
    d->body()->addWidget(body);
    auto *row = new QWidget(d);
    auto *buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto *cancel = ui::textButton(QStringLiteral("Cancelar"), Colors::primary, {}, row);
    QObject::connect(cancel, &QPushButton::clicked, d, [d] { d->done(); });
    buttons->addWidget(cancel);
    QPushButton *ok = filledDanger ? ui::filledButton(confirmText, Colors::danger, {}, row)
                                   : ui::textButton(confirmText, Colors::danger, {}, row);
    QObject::connect(ok, &QPushButton::clicked, d, [d] { d->done(true); });
    buttons->addWidget(ok);
    d->body()->addWidget(row);
    // Suspends until the dialog is finished. Nothing touches d after this line, and a result
    // without a value, as from the cancel button, counts as false.
    const auto answer = co_await d->resultAs<bool>();
    co_return answer.value_or(false);
}

} // namespace pform
