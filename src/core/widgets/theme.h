#pragma once

#include "core/helper/responsive.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

class QApplication;

// Colours of the application, by name.
namespace Colors {
inline const QColor primary{0x2C, 0x3E, 0x50};    // seed, title bars, headings
inline const QColor background{0xF5, 0xF7, 0xFA}; // page background and surface
inline const QColor surface{0xF5, 0xF7, 0xFA};
inline const QColor white{0xFF, 0xFF, 0xFF};
inline const QColor border{0xC7, 0xD0, 0xD8}; // card border (drawn at half opacity)
inline const QColor textMuted{0x62, 0x75, 0x7E};
inline const QColor success{0x4C, 0xAF, 0x50}; // success notices
inline const QColor warning{0xFF, 0x98, 0x00}; // warning notices
inline const QColor danger{0xF4, 0x43, 0x36};  // failure notices
inline const QColor info{0x21, 0x96, 0xF3};
inline const QColor successDark{0x2E, 0x7D, 0x32};
inline const QColor infoDark{0x15, 0x65, 0xC0};
inline const QColor statusAberta{0x29, 0x80, 0xB9};     // OP "A"
inline const QColor statusProduzindo{0xF3, 0x9C, 0x12}; // OP "P"
inline const QColor statusFinalizada{0x27, 0xAE, 0x60}; // OP "F"
inline const QColor statusOther{0x62, 0x75, 0x7E};
inline const QColor darkBar{0x1E, 0x29, 0x3B};
inline const QColor slate{0x94, 0xA3, 0xB8};
} // namespace Colors

namespace Theme {

// Loads the typefaces (Lexend for every text, Material Icons for icons) and applies the palette
// and the style sheet. Falls back to the system sans-serif font when Lexend is absent.
void apply(QApplication &app);

// Where the typefaces are looked for, in order: ORVANTO_FONTS_DIR, a "fonts" folder beside the
// executable, the installed package's share/orvanto/fonts, the source tree's assets.
[[nodiscard]] QStringList fontDirs();

// The family every text uses: "Lexend" when loaded, else the system sans-serif family.
[[nodiscard]] QString fontFamily();
[[nodiscard]] bool lexendLoaded();

// A font of the text family at `pixelSize` and `weight`.
[[nodiscard]] QFont font(double pixelSize, QFont::Weight weight = QFont::Normal);

// Scaled text units: n design units at n × (window width ÷ 375) logical pixels.
inline constexpr double kDesignWidth = 375.0;
inline constexpr double kDesignHeight = 812.0;
[[nodiscard]] double sp(const QWidget *context, double n);

// "#RRGGBB" / "rgba(r,g,b,a)" for style sheets.
[[nodiscard]] QString css(const QColor &c);
[[nodiscard]] QString cssAlpha(const QColor &c, double alpha);

} // namespace Theme

// responsiveValue for a widget: the class of the window that shows it.
template<typename T>
T responsiveValue(const QWidget *context, T mobile, T tablet, T desktop, T notebook,
                  const ResponsiveExtras<T> &extra = {})
{
    const QWidget *w = context ? context->window() : nullptr;
    const QSizeF size = w ? QSizeF(w->size()) : QSizeF(1440, 900);
    return responsiveValue(size, mobile, tablet, desktop, notebook, extra);
}
