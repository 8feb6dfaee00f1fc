#pragma once

#include <QFrame>

// A frame that acts as one button: a click, or Enter or Space while it has the focus, emits
// clicked(). Rows, list items and chips of the operator screens are built on it so that they can
// hold any layout and still be reached with the keyboard. Screen readers see a push button named
// by its accessible name (or else by the texts it shows), which they can press.
class TapFrame : public QFrame {
    Q_OBJECT
    Q_PROPERTY(bool tapEnabled READ isTapEnabled WRITE setTapEnabled)
public:
    explicit TapFrame(QWidget *parent = nullptr);

    // When off, taps and keys do nothing and the frame takes no focus (it can still show a
    // tooltip).
    void setTapEnabled(bool enabled);
    [[nodiscard]] bool isTapEnabled() const { return _tapEnabled; }
    // What a click does (when taps are enabled).
    Q_INVOKABLE void tap();

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool _tapEnabled = true;
    bool _pressed = false;
};
