/*
 * Sets up the look of the whole application and hands out fonts, scaled sizes and colour strings
 * to match. apply() loads the typefaces first, which fixes the family name kept in g_family, then
 * sets style, default font, palette and style sheet. font() reads that family, so a font built
 * before apply() gets the system family and keeps it.
 */
#include "core/widgets/theme.h"
#include "build_paths.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QPalette>
#include <QStyleFactory>

namespace Theme {

namespace {

bool g_lexend = false;
QString g_family;

void loadFonts()
{
    for (const QString &dir : fontDirs()) {
        const QDir d(dir);
        const QStringList files = d.entryList({QStringLiteral("*.ttf")}, QDir::Files);
        // The first folder with a .ttf file settles the search, whether or not Lexend is among its
        // files.
        if (files.isEmpty()) {
            continue;
        }
        for (const QString &f : files) {
            const int id = QFontDatabase::addApplicationFont(d.filePath(f));
            // addApplicationFont() answers -1 for a file it cannot load.
            if (id >= 0 &&
                QFontDatabase::applicationFontFamilies(id).contains(QStringLiteral("Lexend"))) {
                g_lexend = true;
            }
        }
        break;
    }
    g_family = g_lexend ? QStringLiteral("Lexend")
                        : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

} // namespace

QStringList fontDirs()
{
    QStringList dirs;
    const QString env = qEnvironmentVariable("ORVANTO_FONTS_DIR");
    // An empty path would make QDir look in the current directory.
    if (!env.isEmpty()) {
        dirs << env;
    }
    const QString appDir = QCoreApplication::applicationDirPath();
    dirs << appDir + QStringLiteral("/fonts")                   // beside the executable
         << appDir + QStringLiteral("/../share/orvanto/fonts")  // installed package
         << QStringLiteral(ORVANTO_SOURCE_ASSETS_DIR "/fonts"); // a build tree
    return dirs;
}

QString fontFamily()
{
    // Covers calls made before loadFonts() has run, which then sets the name anew.
    if (g_family.isEmpty()) {
        g_family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }
    return g_family;
}

bool lexendLoaded()
{
    return g_lexend;
}

QFont font(double pixelSize, QFont::Weight weight)
{
    QFont f(fontFamily());
    // QFont needs a pixel size above 0: 15.5 becomes 16, 0.2 becomes 1.
    f.setPixelSize(std::max(1, qRound(pixelSize)));
    f.setWeight(weight);
    return f;
}

double sp(const QWidget *context, double n)
{
    // Without a context the scale is 1. In a window 750 wide, 16 units give 16 * 750 / 375 = 32.
    const QWidget *w = context ? context->window() : nullptr;
    const double width = w ? w->width() : kDesignWidth;
    return n * (width / kDesignWidth);
}

QString css(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

QString cssAlpha(const QColor &c, double alpha)
{
    // The alpha of c itself is ignored. Colors::border with 0.5 gives rgba(199,208,216,0.500).
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(alpha, 'f', 3));
}

void apply(QApplication &app)
{
    loadFonts();
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont base = font(14);
    app.setFont(base);

    // Roles not named here keep the values in force after the style change. Called without a
    // group, setColor() sets the active, inactive and disabled groups alike.
    QPalette p = app.palette();
    p.setColor(QPalette::Window, Colors::background);
    p.setColor(QPalette::Base, Colors::white);
    p.setColor(QPalette::AlternateBase, Colors::background);
    p.setColor(QPalette::Button, Colors::white);
    p.setColor(QPalette::Text, Colors::primary);
    p.setColor(QPalette::WindowText, Colors::primary);
    p.setColor(QPalette::ButtonText, Colors::primary);
    p.setColor(QPalette::Highlight, Colors::primary);
    p.setColor(QPalette::HighlightedText, Colors::white);
    p.setColor(QPalette::PlaceholderText, Colors::textMuted);
    p.setColor(QPalette::ToolTipBase, QColor(0x61, 0x61, 0x61));
    p.setColor(QPalette::ToolTipText, Colors::white);
    app.setPalette(p);

    // On focus a field's border grows from 1 to 2 pixels while its padding drops by 1, so 1 + 8 =
    // 2 + 7 and the text does not shift.
    app.setStyleSheet(QStringLiteral(R"(
QToolTip { color: white; background: #616161; border: none; border-radius: 4px; padding: 4px 8px; }
QLineEdit, QTextEdit, QPlainTextEdit {
  background: white; border: 1px solid #B0BEC5; border-radius: 8px; padding: 8px 10px;
  color: #2C3E50; selection-background-color: #2C3E50;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border: 2px solid #2C3E50; padding: 7px 9px; }
QLineEdit:disabled { background: #ECEFF1; color: #90A4AE; }
QPushButton { border-radius: 8px; padding: 8px 16px; }
QPushButton:focus { outline: none; }
QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: #B0BEC5; border-radius: 4px; min-height: 30px; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:horizontal { background: #B0BEC5; border-radius: 4px; min-width: 30px; }
)"));
}

} // namespace Theme
