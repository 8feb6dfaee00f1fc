/*
 * Turns icon names into pixmaps by drawing characters of an icon font. The first lookup loads the
 * font and its name table into one shared registry, and later calls reuse it. Pixmaps are drawn
 * from the glyph, icons are sets of such pixmaps, and the label redraws its own when its name,
 * colour or size changes.
 */
#include "core/widgets/icons.h"
#include "core/widgets/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

namespace Icons {

namespace {

struct Registry {
    bool loaded = false;
    QString family;
    QHash<QString, QString> glyphs;
};

Registry &registry()
{
    static Registry r;
    if (r.loaded) {
        return r;
    }
    // Set before the search, so a failed one is not repeated: the family stays empty and
    // available() keeps answering false.
    r.loaded = true;
    for (const QString &dir : Theme::fontDirs()) {
        const QDir d(dir);
        QFile map(d.filePath(QStringLiteral("MaterialIcons-Regular.json")));
        const QString ttf = d.filePath(QStringLiteral("MaterialIcons-Regular.ttf"));
        // A folder counts only with both files; otherwise the next one is tried.
        if (!QFile::exists(ttf) || !map.open(QIODevice::ReadOnly)) {
            continue;
        }
        const int id = QFontDatabase::addApplicationFont(ttf);
        if (id < 0) {
            continue;
        }
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            continue;
        }
        r.family = families.first();
        const QJsonObject codes = QJsonDocument::fromJson(map.readAll()).object();
        for (auto it = codes.begin(); it != codes.end(); ++it) {
            bool ok = false;
            // Codes are hexadecimal text: "e000" becomes U+E000. An entry that does not parse is
            // left out, so its name draws blank.
            const uint cp = it.value().toString().toUInt(&ok, 16);
            if (ok) {
                const char32_t c = cp;
                r.glyphs.insert(it.key(), QString::fromUcs4(&c, 1));
            }
        }
        break;
    }
    return r;
}

} // namespace

bool available()
{
    return !registry().family.isEmpty();
}

QString glyph(const QString &name)
{
    return registry().glyphs.value(name);
}

QPixmap pixmap(const QString &name, const QColor &color, int size, qreal dpr)
{
    // Size 24 at ratio 2 gives 48 device pixels, while the painter below still works in 24 logical
    // units.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    const QString g = glyph(name);
    // An unknown name still yields a transparent pixmap of the full size, so the space it takes
    // does not change.
    if (g.isEmpty()) {
        return pm;
    }
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f(registry().family);
    f.setPixelSize(size);
    p.setFont(f);
    p.setPen(color);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, g);
    return pm;
}

QIcon icon(const QString &name, const QColor &color)
{
    QIcon icon;
    // Each size is drawn at both ratios, so QIcon has less need to scale a bitmap.
    for (int s : {16, 18, 20, 24, 32, 48, 64}) {
        icon.addPixmap(pixmap(name, color, s, 1.0));
        icon.addPixmap(pixmap(name, color, s, 2.0));
    }
    return icon;
}

} // namespace Icons

IconLabel::IconLabel(const QString &name, const QColor &color, int size, QWidget *parent)
    : QLabel(parent), _name(name), _color(color), _size(size)
{
    setFixedSize(size, size);
    setAlignment(Qt::AlignCenter);
    // Clicks go to the widget underneath, such as a button holding the label.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    refresh();
}

void IconLabel::setIcon(const QString &name, const QColor &color)
{
    if (name == _name && color == _color) {
        return;
    }
    _name = name;
    _color = color;
    refresh();
}

void IconLabel::setIconSize(int size)
{
    if (size == _size) {
        return;
    }
    _size = size;
    setFixedSize(size, size);
    refresh();
}

void IconLabel::refresh()
{
    setPixmap(Icons::pixmap(_name, _color, _size, devicePixelRatioF()));
}
