/*
 * Draws form fields whose caption sits in a gap on the top edge of a rounded outline, with a
 * validation message below. The base class builds the box, the row inside it and the hidden
 * message label; each derived constructor then puts its control in that row and hands it to
 * watchFocus(). Error, focus and enabled state live in the field, and the nested box reads them
 * afresh at every paint, so a state change only has to be followed by a repaint. The controls have
 * transparent backgrounds, which leaves fill and border to the box.
 */
#include "presentation/widgets/outlined_fields.h"

#include "core/widgets/icons.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "presentation/widgets/produto_colors.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

namespace pform {

namespace {
const QColor kOutline(0xB0, 0xBE, 0xC5);
constexpr int kLabelPx = 12;
constexpr int kRadius = 8;
} // namespace

// --- OutlinedField -----------------------------------------------------------------------------

// Paints the rounded outline with a gap for the label, which sits on the top border.
class OutlinedField::Box : public QFrame {
public:
    // The box is a child of the field it points back to, so the field outlives it in normal use.
    explicit Box(OutlinedField *field) : QFrame(field), _field(field)
    {
        setAttribute(Qt::WA_StyledBackground, false);
        const int labelH = QFontMetrics(Theme::font(kLabelPx)).height();
        // The outline starts half a label height down, so the top margin adds that half to the 6
        // px of padding. With a 16 px label the border lies at y = 8 and the content starts at y =
        // 14.
        setContentsMargins(12, labelH / 2 + 6, 12, 6);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont labelFont = Theme::font(kLabelPx, QFont::Medium);
        const QFontMetrics fm(labelFont);
        const int top = fm.height() / 2;
        const bool error = _field->_error.has_value();
        const bool focused = _field->_focused;
        const bool enabled = _field->isEnabled();
        // Error wins over focus, and the disabled colour set below wins over both.
        QColor line = error ? kError : (focused ? Colors::primary : kOutline);
        if (!enabled) {
            line = QColor(0xCF, 0xD8, 0xDC);
        }
        const qreal w = (focused || error) && enabled ? 2.0 : 1.0;
        // A pen is centred on its path, so the rectangle is inset by half the line width;
        // otherwise the outer half of the stroke would be clipped at the widget's edges. With a 16
        // px label and w = 2 the path's top is at y = 9 and the stroke covers 8 to 10.
        const QRectF r = QRectF(rect()).adjusted(w / 2, top + w / 2, -w / 2, -w / 2);
        QPainterPath path;
        path.addRoundedRect(r, kRadius, kRadius);
        p.fillPath(path, enabled ? QColor(Qt::white) : QColor(0xF5, 0xF7, 0xFA));
        p.setPen(QPen(line, w));
        p.drawPath(path);
        if (!_field->_label.isEmpty()) {
            // Runs after the outline is drawn, since the gap is made by painting over the border.
            // The text may take width() - 32 and the gap adds 4 px on each side: in a 200 px box
            // the text gets at most 168 px and the gap spans 10 to 186, clear of the right-hand
            // rounded corner.
            const QString text = fm.elidedText(_field->_label, Qt::ElideRight, width() - 32);
            const int tw = fm.horizontalAdvance(text);
            const QRect gap(10, 0, tw + 8, fm.height());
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
    // A hidden widget takes no room in the layout, so the field grows by the message's height only
    // while an error shows.
    _errorLabel->hide();
    col->addWidget(_errorLabel);
    // The caption is painted, not held by a child label, so assistive tools can learn it only
    // through the accessible name.
    setAccessibleName(label);
}

// Presence decides, not content: an empty but present string still turns the outline red and shows
// a blank message line. Pass std::nullopt to clear the error.
void OutlinedField::setError(const std::optional<QString> &message)
{
    _error = message;
    _errorLabel->setText(message.value_or(QString()));
    _errorLabel->setVisible(message.has_value());
    _box->update();
}

// Focus events go to the inner control, not to this widget, so the outline can follow them only
// through an event filter. A new subclass has to call this for its control or the border will not
// react to focus.
void OutlinedField::watchFocus(QWidget *control)
{
    control->installEventFilter(this);
}

bool OutlinedField::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        _focused = event->type() == QEvent::FocusIn;
        _box->update();
    }
    // The event is only observed; passing it to the base lets the control still handle its own
    // focus change.
    return QWidget::eventFilter(watched, event);
}

void OutlinedField::changeEvent(QEvent *event)
{
    // Also arrives when a parent is enabled or disabled, because Qt passes that change down to its
    // children.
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
    // Tab moves to the next field instead of typing a tab character, so keyboard users can leave
    // the text area.
    _edit->setTabChangesFocus(true);
    _edit->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { background: transparent; border: none; color: #2C3E50; }"));
    const int lineH = QFontMetrics(_edit->font()).lineSpacing();
    // Height is fixed from the font's line spacing plus 12 px of slack: 3 lines at 20 px each give
    // 72 px. Longer text scrolls inside the area.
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
    // Together with the minimum length below, this bases the width hint on 8 characters instead of
    // the longest entry, so long choices don't stretch the dialog.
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
    // Keeps the arrow out of the tab order and stops a click from giving it focus, which the
    // outline would not show as only the combo is watched.
    arrow->setFocusPolicy(Qt::NoFocus);
    arrow->setCursor(Qt::PointingHandCursor);
    arrow->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    arrow->setAccessibleName(QStringLiteral("Abrir lista de ") + label);
    // The combo is the connection's context object, so the handler is dropped along with it. Focus
    // is set before the popup opens so that keyboard input belongs to the combo afterwards.
    connect(arrow, &QPushButton::clicked, _combo, [combo = _combo] {
        if (combo->isEnabled()) {
            combo->setFocus(Qt::MouseFocusReason);
            combo->showPopup();
        }
    });
    row()->addWidget(arrow);
    watchFocus(_combo);
}

} // namespace pform
