#pragma once

#include <QColor>
#include <QFrame>

// A rounded card that paints its own background, border and (optionally) a soft shadow below it.
class CardFrame : public QFrame {
    Q_OBJECT
public:
    struct Style {
        QColor background = Qt::white;
        QColor border = QColor(0xC7, 0xD0, 0xD8, 128);
        int radius = 12;
        int borderWidth = 1;
        bool shadow = false;
    };
    explicit CardFrame(Style style, QWidget *parent = nullptr);
    void setStyle(const Style &style);
    [[nodiscard]] const Style &cardStyle() const { return _style; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Style _style;
};
