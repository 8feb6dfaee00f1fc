/*
 * Maps colour texts, list positions, section names and status codes to fixed colours and badge
 * texts. The functions keep no state between calls, and those that take text end in a default for
 * input they do not recognise.
 */
#include "core/widgets/chart_palette.h"

namespace ChartPalette {

QColor sliceColor(const std::optional<QString> &cor)
{
    if (!cor || cor->isEmpty()) {
        return fallback;
    }
    QString hex = *cor;
    hex.remove(QLatin1Char('#'));
    bool ok = false;
    // "#FF8800" becomes FFFF8800, an opaque colour. Eight digits such as "80FF8800" become
    // FF80FF8800, and the mask below drops the added FF, so the text's own alpha counts.
    const qulonglong value = QString(QStringLiteral("FF") + hex).toULongLong(&ok, 16);
    if (!ok) {
        return fallback;
    }
    return QColor::fromRgba(static_cast<QRgb>(value & 0xFFFFFFFFull));
}

QColor barColor(qsizetype position)
{
    static const QColor cycle[] = {QColor(0x18, 0xFF, 0xFF), QColor(0xFF, 0x40, 0x81),
                                   QColor(0xEE, 0xFF, 0x41)};
    // Position 4 gives 4 % 3 = 1, pink. The position must not be negative, since % keeps the sign.
    return cycle[position % 3];
}

QColor legendColor(qsizetype position)
{
    static const QColor cycle[] = {QColor(0x18, 0xFF, 0xFF), QColor(0xFF, 0x40, 0x81),
                                   QColor(0xFF, 0xAB, 0x40)};
    return cycle[position % 3];
}

QColor sectionColor(const QString &nome)
{
    if (nome == QLatin1String("Tingir")) {
        return QColor(0xF4, 0x43, 0x36);
    }
    if (nome == QLatin1String("Enfestar")) {
        return QColor(0x4C, 0xAF, 0x50);
    }
    return QColor(0x21, 0x96, 0xF3);
}

StatusBadge statusInfo(const QString &status)
{
    // Codes are compared exactly, case included, so "p" ends up as "N/A".
    if (status == QLatin1String("P")) {
        return {QStringLiteral("Produzindo"), QColor(0xEF, 0x6C, 0x00), QColor(0xFF, 0xE0, 0xB2)};
    }
    if (status == QLatin1String("F")) {
        return {QStringLiteral("Finalizado"), QColor(0x2E, 0x7D, 0x32), QColor(0xC8, 0xE6, 0xC9)};
    }
    if (status == QLatin1String("FAT")) {
        return {QStringLiteral("Faturado"), QColor(0x15, 0x65, 0xC0), QColor(0xBB, 0xDE, 0xFB)};
    }
    return {QStringLiteral("N/A"), QColor(0x61, 0x61, 0x61), QColor(0xE0, 0xE0, 0xE0)};
}

} // namespace ChartPalette
