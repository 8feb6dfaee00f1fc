#pragma once

#include <QFrame>
#include <QLayout>
#include <QList>

// A frame that acts as one button: a click, or Enter or Space while it has the focus, emits
// clicked(). Rows, list items and chips of the operator screens are built on it so that they can
// hold any layout and still be reached with the keyboard.
class TapFrame : public QFrame {
    Q_OBJECT
public:
    explicit TapFrame(QWidget *parent = nullptr);

    // When off, taps and keys do nothing and the frame takes no focus (it can still show a
    // tooltip).
    void setTapEnabled(bool enabled);
    [[nodiscard]] bool isTapEnabled() const { return _tapEnabled; }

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

// A layout that places its items left to right and wraps them onto new lines (the chips of the
// department and machine dialogs).
class ChipFlowLayout : public QLayout {
public:
    explicit ChipFlowLayout(QWidget *parent = nullptr, int hSpacing = 8, int vSpacing = 8);
    ~ChipFlowLayout() override;
    ChipFlowLayout(const ChipFlowLayout &) = delete;
    ChipFlowLayout &operator=(const ChipFlowLayout &) = delete;

    void addItem(QLayoutItem *item) override;
    [[nodiscard]] int count() const override { return static_cast<int>(_items.size()); }
    [[nodiscard]] QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize minimumSize() const override;
    [[nodiscard]] QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> _items;
    int _hSpacing;
    int _vSpacing;
};
