#pragma once

#include <QScrollArea>

// Vertical scroll areas that take the height of their content, so that a panel or a dialog grows
// with what it shows and scrolls only past a limit.

// A vertical scroll area that is as tall as its content up to `maxHeight`, and scrolls beyond.
class BoundedScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit BoundedScrollArea(int maxHeight, QWidget *parent = nullptr);
    // Takes the content (as QScrollArea::setWidget) and follows its size from then on.
    void setContent(QWidget *content);
    [[nodiscard]] int maxHeight() const { return _maxHeight; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] int contentHeight() const;
    int _maxHeight;
};

// A vertical scroll area that asks for its content's whole height (at its current width), so a
// dialog grows with its content and scrolls only once its own height limit is reached.
class FitScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit FitScrollArea(QWidget *content, QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return {80, 60}; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
