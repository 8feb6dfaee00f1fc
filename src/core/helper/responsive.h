#pragma once

#include <QSizeF>
#include <optional>

// Optional values for the wide classes of responsiveValue (designated initialisers read like
// named arguments: {.webDesktopXL = 20}).
template<typename T>
struct ResponsiveExtras {
    std::optional<T> webDesktop2K;
    std::optional<T> webDesktop4K;
    std::optional<T> webDesktopEstreito;
    std::optional<T> webDesktopXL;
};

// Picks the value for the window's width class, testing the classes from the widest down; every
// width comparison includes equality and the wide-short test is strictly greater than 2.0.
// Note the order of the positional values: mobile, tablet, desktop (>= 1440), notebook (1024-1439).
template<typename T>
T responsiveValue(QSizeF window, T mobile, T tablet, T desktop, T notebook,
                  const ResponsiveExtras<T> &extra = {})
{
    const double w = window.width();
    const double h = window.height();
    if (extra.webDesktopEstreito && h > 0 && w / h > 2.0 && w >= 1920) {
        return *extra.webDesktopEstreito;
    }
    if (w >= 3840 && extra.webDesktop4K) {
        return *extra.webDesktop4K;
    }
    if (w >= 2560 && extra.webDesktop2K) {
        return *extra.webDesktop2K;
    }
    if (w >= 1920 && extra.webDesktopXL) {
        return *extra.webDesktopXL;
    }
    if (w >= 1440) {
        return desktop;
    }
    if (w >= 1024) {
        return notebook;
    }
    if (w >= 600) {
        return tablet;
    }
    return mobile;
}
