#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QHBoxLayout;
class QVBoxLayout;
class Spinner;

// The shared pieces of the product-registration page, its tabs and dialogs: outlined fields with
// a floating label and a validation message, busy buttons, headings, information tiles and
// chips, empty states, dialog headers, confirmations and notices in the page's colours.
namespace pform {

inline const QColor kDark{0x21, 0x2F, 0x3D};          // title bar, main buttons
inline const QColor kNoticeDefault{0x32, 0x32, 0x32}; // notices without a colour of their own
inline const QColor kBlue{0x21, 0x96, 0xF3};
inline const QColor kError{0xD3, 0x2F, 0x2F}; // field validation messages

enum class NoticeKind { Default, Success, Warning, Failure };
// A brief notice (4 s) in the window of `from`.
void notice(QWidget *from, const QString &text, NoticeKind kind = NoticeKind::Default);

// A section heading and its explanatory line.
QLabel *heading(const QString &text, QWidget *parent = nullptr);
QLabel *subtitle(const QString &text, QWidget *parent = nullptr);
// "label: " in bold followed by the value.
QLabel *infoTile(const QString &label, const QString &value, QWidget *parent = nullptr);
// A small label over its value in a rounded tinted box.
QWidget *infoChip(const QString &label, const QString &value, QWidget *parent = nullptr);
// A centred icon, a heading and a message (a list with nothing in it yet).
QWidget *emptyState(const QString &icon, int iconSize, const QString &title, const QString &message,
                    QWidget *parent = nullptr);
// A heading with its line at the left and `action` (may be null) at the right.
QWidget *sectionHeader(const QString &title, const QString &text, QWidget *action,
                       QWidget *parent = nullptr);
// The rounded filled button of the page (#212F3D, white text) with an optional icon.
QPushButton *primaryButton(const QString &text, const QString &icon = {}, QWidget *parent = nullptr,
                           const QColor &color = kDark);

// A button that shows a small spinner instead of its text while busy (and is disabled then).
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    BusyButton(const QString &text, const QString &icon, const QColor &color,
               QWidget *parent = nullptr);
    void setBusy(bool busy);
    [[nodiscard]] bool isBusy() const { return _busy; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString _text;
    QString _icon;
    QColor _color;
    Spinner *_spinner;
    bool _busy = false;
    QSize _idleHint;
};

// An outlined box with its label on the border (a floating label), a control inside and its
// validation message below. Subclasses put a line edit, a text area or a dropdown in it.
class OutlinedField : public QWidget {
    Q_OBJECT
public:
    explicit OutlinedField(const QString &label, QWidget *parent = nullptr);

    [[nodiscard]] QString label() const { return _label; }
    // Shows the validation message under the box (absent hides it).
    void setError(const std::optional<QString> &message);
    [[nodiscard]] std::optional<QString> error() const { return _error; }
    [[nodiscard]] QLabel *errorLabel() const { return _errorLabel; }

protected:
    // The row inside the box where the control goes.
    [[nodiscard]] QHBoxLayout *row() const { return _row; }
    void watchFocus(QWidget *control);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class Box;
    QString _label;
    Box *_box;
    QHBoxLayout *_row;
    QLabel *_errorLabel;
    std::optional<QString> _error;
    bool _focused = false;
    friend class Box;
};

// A one-line text field.
class TextInput : public OutlinedField {
    Q_OBJECT
public:
    TextInput(const QString &label, const QString &hint = {}, QWidget *parent = nullptr);
    [[nodiscard]] QLineEdit *edit() const { return _edit; }
    [[nodiscard]] QString text() const;
    void setText(const QString &text);

private:
    QLineEdit *_edit;
};

// A text field of several lines.
class TextAreaInput : public OutlinedField {
    Q_OBJECT
public:
    TextAreaInput(const QString &label, const QString &hint, int lines, QWidget *parent = nullptr);
    [[nodiscard]] QPlainTextEdit *edit() const { return _edit; }
    [[nodiscard]] QString text() const;
    void setText(const QString &text);

private:
    QPlainTextEdit *_edit;
};

// A dropdown; index -1 shows no choice.
class ComboInput : public OutlinedField {
    Q_OBJECT
public:
    explicit ComboInput(const QString &label, QWidget *parent = nullptr);
    [[nodiscard]] QComboBox *combo() const { return _combo; }

private:
    QComboBox *_combo;
};

// A small menu of actions shown at a point of the window (a card's "more" button): one row per
// entry with its icon and text; a press on an entry closes the menu and calls `onChoice` with the
// entry's value; a press elsewhere or Escape closes it. Up, Down and Enter work while it is open.
struct MenuEntry {
    QString value;
    QString icon;
    QString text;
    QColor color;
};
class PopupMenu : public QFrame {
    Q_OBJECT
public:
    static PopupMenu *show(QWidget *anchor, QPoint globalPos, const QList<MenuEntry> &entries,
                           std::function<void(const QString &)> onChoice);
    // The entry buttons, in order.
    [[nodiscard]] QList<QPushButton *> buttons() const { return _buttons; }
    void close();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PopupMenu(QWidget *window, const QList<MenuEntry> &entries,
              std::function<void(const QString &)> onChoice);
    QList<QPushButton *> _buttons;
    std::function<void(const QString &)> _onChoice;
    QPointer<QWidget> _previousFocus;
};

// A dialog's top row: its title at the left and a close icon at the right.
QWidget *dialogHeader(const QString &title, QPushButton **closeButton, QWidget *parent = nullptr);

// Asks in a modal dialog; answers true only when `confirmText` is pressed (Esc, a click beside
// the dialog and "Cancelar" answer false).
QCoro::Task<bool> confirm(QWidget *anchor, QString title, QString text, QString confirmText,
                          bool filledDanger);

} // namespace pform
