#pragma once

#include <QAbstractButton>
#include <QList>
#include <QScrollArea>
#include <QVariantAnimation>

// The product page's tab bar: tabs with a white icon, an 8-pixel gap and a label, on the title
// bar's dark background; the selected label is white, the others white at 60 %; a green line
// slides under the selected tab. A tab that is not enabled is drawn at 50 % but can still be
// clicked: the page decides whether the selection may stay there. Scrolls sideways when the
// window is narrower than the tabs (the mouse wheel scrolls it too). Left and Right (and Home,
// End) move the selection.
class ProdutoTabBar : public QScrollArea {
    Q_OBJECT
public:
    struct Tab {
        QString label;
        QString icon;
    };

    explicit ProdutoTabBar(const QList<Tab> &tabs, QWidget *parent = nullptr);

    [[nodiscard]] int count() const { return static_cast<int>(_buttons.size()); }
    [[nodiscard]] int currentIndex() const { return _current; }
    // Selects a tab (emits currentChanged when it changes); the green line slides there.
    void setCurrentIndex(int index);
    void setTabEnabled(int index, bool enabled);
    [[nodiscard]] bool isTabEnabled(int index) const;
    [[nodiscard]] QAbstractButton *tabButton(int index) const;
    // Where the green line is now (for tests of the slide): x and width in the strip.
    [[nodiscard]] QRectF indicatorRect() const { return _indicator; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    void currentChanged(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class TabButton;
    class Strip;
    QRectF _targetRect(int index) const;
    void _slideTo(int index);

    Strip *_strip = nullptr;
    QList<TabButton *> _buttons;
    int _current = 0;
    QRectF _indicator;
    QVariantAnimation _slide;
};
