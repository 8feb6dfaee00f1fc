#pragma once

#include <QPointer>
#include <QWidget>

// Wraps a screen's content. In this desktop build it shows its child unchanged and adds no
// behaviour; the operator screens keep wrapping their content in it so that a kiosk build can
// block page reloads in one place.
class BloqueioF5Wrapper : public QWidget {
    Q_OBJECT
public:
    explicit BloqueioF5Wrapper(QWidget *child, QWidget *parent = nullptr);
    [[nodiscard]] QWidget *child() const { return _child; }

private:
    QPointer<QWidget> _child;
};
