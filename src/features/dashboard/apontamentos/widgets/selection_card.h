#pragma once

#include <QFrame>
#include <functional>

class QLabel;

// A white card with rounded corners and a light border showing one centred bold text; a tap
// anywhere on it calls its action. With an aspect ratio set, its height follows its width
// (width ÷ ratio), so a grid of cards keeps its cells' proportions. Screen readers see it as a
// push button named by its text.
class SelectionCard : public QFrame {
    Q_OBJECT
public:
    SelectionCard(const QString &text, std::function<void()> onTap, QWidget *parent = nullptr);

    [[nodiscard]] QString text() const;
    // What a click does.
    Q_INVOKABLE void tap();
    void setAspectRatio(double widthToHeight);
    [[nodiscard]] bool hasHeightForWidth() const override { return _ratio > 0; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void restyle();

    QLabel *_label;
    std::function<void()> _onTap;
    double _ratio = 0;
    bool _pressed = false;
    bool _hover = false;
};
