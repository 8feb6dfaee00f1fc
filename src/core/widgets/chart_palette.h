#pragma once

#include <QColor>
#include <QString>
#include <optional>

// The colours of the statistics charts and badges, by rule.
namespace ChartPalette {

inline const QColor fallback{0x2C, 0x3E, 0x50};
inline const QColor track{0xEC, 0xEF, 0xF1}; // an empty ring

// A slice colour from its text: every "#" removed, "FF" put in front, read as hexadecimal
// ARGB (its lowest 32 bits). Absent, empty or not hexadecimal: #2C3E50.
[[nodiscard]] QColor sliceColor(const std::optional<QString> &cor);

// Bars of the monthly chart by position: cyan, pink, lime, again and again.
[[nodiscard]] QColor barColor(qsizetype position);
// Legend squares of the monthly chart by position: cyan, pink, orange.
[[nodiscard]] QColor legendColor(qsizetype position);

// The progress bar of a section: red for exactly "Tingir", green for exactly "Enfestar", blue
// for any other name.
[[nodiscard]] QColor sectionColor(const QString &nomeDepartamento);

// The status badge of an OP in a section.
struct StatusBadge {
    QString descricao;
    QColor cor;
    QColor fundo;
};
[[nodiscard]] StatusBadge statusInfo(const QString &status);

} // namespace ChartPalette
