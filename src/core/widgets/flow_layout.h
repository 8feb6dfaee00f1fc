#pragma once

#include <QLayout>
#include <QList>

// Lays its items out left to right and starts a new line when the width runs out (chips, detail
// boxes).
class FlowLayout : public QLayout {
    Q_OBJECT
public:
    explicit FlowLayout(QWidget *parent = nullptr, int hSpacing = 12, int vSpacing = 12);
    ~FlowLayout() override;

    // Extra width asked for in the size hint, for a vertical scroll bar beside the content.
    void setScrollBarRoom(int px) { _scrollBarRoom = px; }

    void addItem(QLayoutItem *item) override;
    [[nodiscard]] int count() const override { return static_cast<int>(_items.size()); }
    [[nodiscard]] QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;

private:
    int doLayout(const QRect &rect, bool testOnly) const;

    QList<QLayoutItem *> _items;
    int _hSpacing;
    int _vSpacing;
    int _scrollBarRoom = 0;
};
