#include "core/helper/number_text.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace numtext {

QString decimal(double value)
{
    if (!std::isfinite(value)) {
        return QStringLiteral("0.0");
    }
    if (value == 0) {
        return QStringLiteral("0.0"); // also for -0.0
    }
    // Format 'f' rules out an exponent; 12 comes out as "12" and gets its ".0" below.
    QString out = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!out.contains(QLatin1Char('.'))) {
        out += QStringLiteral(".0");
    }
    return out;
}

DecimalInput parseDecimal(const QString &typed)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)$)"));
    const QString t = typed.trimmed();
    if (t.isEmpty()) {
        // Blank text has no value but still counts as valid(); the {} returned for bad text does
        // not.
        return {std::nullopt, true};
    }
    if (!pattern.match(t).hasMatch()) {
        return {};
    }
    bool ok = false;
    // The C locale: the point is the separator whatever the user's locale.
    const double v = QLocale::c().toDouble(t, &ok);
    // Plain digits can still overflow: 400 nines fit the pattern but no double.
    if (!ok || !std::isfinite(v)) {
        return {};
    }
    return {v, false};
}

WholeInput parseWhole(const QString &typed)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[+-]?\d+$)"));
    const QString t = typed.trimmed();
    if (t.isEmpty()) {
        return {std::nullopt, true};
    }
    if (!pattern.match(t).hasMatch()) {
        return {};
    }
    bool ok = false;
    const int v = t.toInt(&ok, 10);
    if (!ok) {
        return {}; // outside 32 bits
    }
    return {v, false};
}

std::optional<double> lenientDecimal(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    if (value.isString()) {
        bool ok = false;
        // No pattern is applied here, so "1e3" reads as 1000, which parseDecimal() refuses.
        const double d = QLocale::c().toDouble(value.toString().trimmed(), &ok);
        if (ok && std::isfinite(d)) {
            return d;
        }
    }
    return std::nullopt;
}

} // namespace numtext
