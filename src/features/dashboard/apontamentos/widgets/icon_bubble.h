#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class IconLabel;

// An icon centred on a circle (or rounded square) of its colour at `alpha`.
class IconBubble : public QWidget {
    Q_OBJECT
public:
    IconBubble(const QString &icon, const QColor &color, int diameter, int iconSize,
               QWidget *parent = nullptr);
    // A square with rounded corners instead of a circle, on `background`.
    void setSquare(int radius, const QColor &background);
    void setIcon(const QString &icon, const QColor &color);
    [[nodiscard]] QString iconName() const;
    [[nodiscard]] QColor iconColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    IconLabel *_icon;
    QColor _background;
    int _radius = -1; // -1: circle
};
