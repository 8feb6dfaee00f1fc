#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The text fields and dropdowns of the product-registration dialogs.
namespace pform {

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

} // namespace pform
