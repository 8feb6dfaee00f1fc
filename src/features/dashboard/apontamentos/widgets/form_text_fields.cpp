/*
 * Provides the one-line and multi-line inputs of the forms, each wrapping a bare Qt editor in a
 * styled box that draws the background and border. The one-line field keeps its error and focus
 * state and rebuilds the box style from both whenever either changes. Its digits-only mode filters
 * input through a validator that rewrites the text instead of refusing it. The multi-line field
 * enforces its character limit after each change, by cutting the text and updating a counter.
 */
#include "features/dashboard/apontamentos/widgets/form_text_fields.h"

#include "core/widgets/icons.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {
const QColor kErrorColor(0xD3, 0x2F, 0x2F);
const QColor kOutline(0xC7, 0xD0, 0xD8);
} // namespace

// Strips the input in place and never returns Invalid, so a paste such as "12,5" becomes "125"
// instead of being rejected. The cursor moves back by the number of characters dropped before it:
// "1a2b3" with the cursor at 3 becomes "123" with the cursor at 2.
QValidator::State DigitsOnlyValidator::validate(QString &input, int &pos) const
{
    QString digits;
    digits.reserve(input.size());
    int newPos = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        // The explicit range leaves out the digits of other scripts, which QChar::isDigit() would
        // accept.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.append(c);
            if (i < pos) {
                ++newPos;
            }
        }
    }
    input = digits;
    pos = newPos;
    // Empty must stay Intermediate so the field can be cleared; QLineEdit then does not treat it
    // as acceptable input.
    return input.isEmpty() ? Intermediate : Acceptable;
}

// --- FormTextField -------------------------------------------------------------------------

FormTextField::FormTextField(Style style, QWidget *parent) : QFrame(parent), _style(std::move(style))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    QLabel *label = nullptr;
    if (!_style.label.isEmpty()) {
        label = ui::label(_style.label, 13, QFont::Medium, Colors::textMuted, this);
        label->setObjectName(QStringLiteral("FormFieldLabel"));
        outer->addWidget(label);
    }
    _box = new QFrame(this);
    // The style sheet in restyle() selects the box by this name, which keeps the border off the
    // widgets inside it. Changing one means changing the other.
    _box->setObjectName(QStringLiteral("FormFieldBox"));
    _box->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(_box);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(10);
    if (!_style.icon.isEmpty()) {
        row->addWidget(new IconLabel(_style.icon, Colors::textMuted, 22, _box));
    }
    _edit = new QLineEdit(_box);
    _edit->setPlaceholderText(_style.hint);
    _edit->setFont(Theme::font(_style.fontPx, _style.fontWeight));
    _edit->setFrame(false);
    _edit->setStyleSheet(QStringLiteral(
        "QLineEdit { background: transparent; border: none; padding: 6px 0; color: #2C3E50; }"));
    // The 12 covers the 6px padding above and below the text: a 15px font gives 24 + 12 = 36.
    _edit->setMinimumHeight(static_cast<int>(_style.fontPx * 1.6) + 12);
    _edit->setMinimumWidth(40); // a long suffix never hides what is typed
    if (_style.digitsOnly) {
        // setValidator() does not take ownership, so the edit is made the parent. The input method
        // hint only suggests a keyboard; the validator does the filtering.
        _edit->setValidator(new DigitsOnlyValidator(_edit));
        _edit->setInputMethodHints(Qt::ImhDigitsOnly);
    }
    // Focus lands on the inner edit while the border belongs to the box, so the box has to watch
    // the edit's focus events.
    _edit->installEventFilter(this);
    // The caption names the field for a screen reader (it sits outside the field's own box).
    _edit->setAccessibleName(_style.label.isEmpty() ? _style.hint : _style.label);
    if (label) {
        label->setBuddy(_edit);
    }
    row->addWidget(_edit, 1);
    // The label is created even without a suffix, so setSuffix() can show one later.
    _suffix = ui::label(_style.suffix, 13, QFont::Normal, Colors::textMuted, _box);
    _suffix->setWordWrap(false);
    _suffix->setVisible(!_style.suffix.isEmpty());
    row->addWidget(_suffix);
    outer->addWidget(_box);

    _errorLabel = ui::label(QString(), 12, QFont::Normal, kErrorColor, this);
    _errorLabel->setObjectName(QStringLiteral("FormFieldError"));
    _errorLabel->hide();
    outer->addWidget(_errorLabel);
    // Must come after the box exists, as it writes the box's first style.
    restyle();
}

QString FormTextField::text() const { return _edit->text(); }

void FormTextField::setText(const QString &text) { _edit->setText(text); }

// Presence decides, not content: an empty message still turns the border red and shows an empty
// line. The error is stored first because restyle() reads it.
void FormTextField::setError(const std::optional<QString> &message)
{
    _error = message;
    _errorLabel->setText(message.value_or(QString()));
    _errorLabel->setVisible(message.has_value());
    restyle();
}

void FormTextField::setSuffix(const QString &suffix)
{
    _suffix->setText(suffix);
    _suffix->setVisible(!suffix.isEmpty());
}

bool FormTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        _focused = event->type() == QEvent::FocusIn;
        restyle();
    }
    // The event is only observed; passing it on lets the edit handle its focus as usual.
    return QFrame::eventFilter(watched, event);
}

void FormTextField::restyle()
{
    // An error keeps its colour even while the field has focus; either state widens the border
    // from 1 to 2 pixels.
    const QColor border = _error ? kErrorColor : (_focused ? Colors::primary : kOutline);
    const int width = (_focused || _error) ? 2 : 1;
    const QString background = _style.fill ? Theme::css(*_style.fill) : QStringLiteral("white");
    // A filled field shows its border only when focused or in error, like a filled text field.
    const QString borderCss = (_style.fill && !_style.outlined && !_focused && !_error)
                                  ? QStringLiteral("1px solid %1").arg(Theme::css(*_style.fill))
                                  : QStringLiteral("%1px solid %2").arg(width).arg(Theme::css(border));
    // The two-string arg() fills %1 and %2 in one pass, which leaves %3 for the radius.
    _box->setStyleSheet(QStringLiteral("#FormFieldBox { background: %1; border: %2; border-radius: %3px; }")
                            .arg(background, borderCss)
                            .arg(_style.radius));
}

// --- FormTextArea --------------------------------------------------------------------------

FormTextArea::FormTextArea(const QString &label, const QString &hint, const QString &icon, int lines,
                           int maxLength, std::optional<QColor> fill, QWidget *parent)
    : QFrame(parent), _maxLength(maxLength)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    auto *caption = ui::label(label, 13, QFont::Medium, Colors::textMuted, this);
    caption->setObjectName(QStringLiteral("FormFieldLabel"));
    outer->addWidget(caption);

    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("FormAreaBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#FormAreaBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                           .arg(fill ? Theme::css(*fill) : QStringLiteral("white"), Theme::css(kOutline)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    if (!icon.isEmpty()) {
        row->addWidget(new IconLabel(icon, Colors::textMuted, 22, box), 0, Qt::AlignTop);
    }
    _edit = new QPlainTextEdit(box);
    _edit->setPlaceholderText(hint);
    _edit->setFont(Theme::font(15));
    _edit->setFrameShape(QFrame::NoFrame);
    _edit->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { background: transparent; border: none; padding: 0; color: #2C3E50; }"));
    // Tab moves on to the next field instead of inserting a tab character.
    _edit->setTabChangesFocus(true);
    _edit->setAccessibleName(label);
    caption->setBuddy(_edit);
    const int lineHeight = QFontMetrics(_edit->font()).lineSpacing();
    // The height is fixed, so longer text scrolls: 3 lines with a spacing of 20 give 72 pixels.
    _edit->setFixedHeight(lineHeight * lines + 12);
    row->addWidget(_edit, 1);
    outer->addWidget(box);

    // Without a positive limit there is no counter and no connection. enforceLimit() relies on
    // this, since it uses the counter unchecked and needs at least one character left after
    // cutting.
    if (_maxLength > 0) {
        _counter = ui::label(QStringLiteral("0/%1").arg(_maxLength), 12, QFont::Normal,
                             Colors::textMuted, this);
        _counter->setObjectName(QStringLiteral("FormAreaCounter"));
        _counter->setAlignment(Qt::AlignRight);
        outer->addWidget(_counter);
        connect(_edit, &QPlainTextEdit::textChanged, this, [this] { enforceLimit(); });
    }
}

QString FormTextArea::text() const { return _edit->toPlainText(); }

// This also fires textChanged, so text set from code is cut to the limit like typed text.
void FormTextArea::setText(const QString &text) { _edit->setPlainText(text); }

// Cuts from the end, wherever the insertion was made. Lengths are UTF-16 units, so an emoji may
// count as two: with a limit of 5, "abcd" plus such an emoji has 6 units, is cut to 5, loses the
// leftover half and ends as "abcd" with the counter at 4/5.
void FormTextArea::enforceLimit()
{
    // setPlainText() below emits textChanged synchronously and re-enters here; the outer call
    // updates the counter afterwards.
    if (_enforcing) {
        return;
    }
    QString t = _edit->toPlainText();
    if (t.size() > _maxLength) {
        _enforcing = true;
        t.truncate(_maxLength);
        if (t.back().isHighSurrogate()) {
            t.chop(1); // never keep half of a character
        }
        _edit->setPlainText(t);
        // Replacing the text puts the cursor at the start and clears the undo history, so the
        // cursor is moved to the end for typing to continue there.
        QTextCursor c = _edit->textCursor();
        c.movePosition(QTextCursor::End);
        _edit->setTextCursor(c);
        _enforcing = false;
    }
    _counter->setText(QStringLiteral("%1/%2").arg(t.size()).arg(_maxLength));
}
