#pragma once

#include <QColor>
#include <QFrame>
#include <QValidator>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// Keeps only the digits 0-9 of what is typed or pasted: every other character is dropped, so the
// field never holds a sign, a decimal separator or a blank.
class DigitsOnlyValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

// A labelled one-line text field of the operator forms: the label above a rounded box with an
// optional icon in front and an optional suffix, and the validation message below it.
class FormTextField : public QFrame {
    Q_OBJECT
public:
    struct Style {
        QString label{};
        QString hint{};
        QString icon{};               // Material icon name in front, optional
        QString suffix{};             // text at the end of the box, optional
        std::optional<QColor> fill{}; // filled background; absent: white, outlined
        double fontPx = 15;
        QFont::Weight fontWeight = QFont::Normal;
        int radius = 12;
        bool digitsOnly = false;  // numeric keyboard, digits only
        bool outlined = false;    // a filled field that also shows its outline
    };

    explicit FormTextField(Style style, QWidget *parent = nullptr);

    [[nodiscard]] QLineEdit *edit() const { return _edit; }
    [[nodiscard]] QString text() const;
    void setText(const QString &text);
    // Shows the validation message under the box (absent hides it).
    void setError(const std::optional<QString> &message);
    [[nodiscard]] std::optional<QString> error() const { return _error; }
    // The text shown at the end of the box (an expected value, a unit).
    void setSuffix(const QString &suffix);
    [[nodiscard]] QLabel *suffixLabel() const { return _suffix; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restyle();

    Style _style;
    QFrame *_box;
    QLineEdit *_edit;
    QLabel *_suffix;
    QLabel *_errorLabel;
    std::optional<QString> _error;
    bool _focused = false;
};

// A labelled multi-line text field with an optional character limit and its counter ("12/200").
class FormTextArea : public QFrame {
    Q_OBJECT
public:
    FormTextArea(const QString &label, const QString &hint, const QString &icon, int lines,
                 int maxLength = 0, std::optional<QColor> fill = std::nullopt,
                 QWidget *parent = nullptr);

    [[nodiscard]] QPlainTextEdit *edit() const { return _edit; }
    [[nodiscard]] QString text() const;
    void setText(const QString &text);
    [[nodiscard]] QLabel *counter() const { return _counter; }

private:
    void enforceLimit();

    int _maxLength;
    QPlainTextEdit *_edit;
    QLabel *_counter = nullptr;
    bool _enforcing = false;
};
