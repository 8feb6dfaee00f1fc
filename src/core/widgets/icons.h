#pragma once

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QString>

// Material icons by name ("qr_code_scanner", "home", ...), drawn from the icon font. Without the
// font an icon is blank (the text beside it still says what the control does).
namespace Icons {

[[nodiscard]] bool available();
// The glyph of an icon, or an empty text when the name or the font is unknown.
[[nodiscard]] QString glyph(const QString &name);
[[nodiscard]] QPixmap pixmap(const QString &name, const QColor &color, int size, qreal dpr = 1.0);
[[nodiscard]] QIcon icon(const QString &name, const QColor &color);

} // namespace Icons

// A label that shows one icon; the icon and colour can change later.
class IconLabel : public QLabel {
    Q_OBJECT
public:
    IconLabel(const QString &name, const QColor &color, int size, QWidget *parent = nullptr);
    void setIcon(const QString &name, const QColor &color);
    void setIconSize(int size);
    [[nodiscard]] const QString &iconName() const { return _name; }
    [[nodiscard]] const QColor &iconColor() const { return _color; }

private:
    void refresh();
    QString _name;
    QColor _color;
    int _size;
};
