/*
 * Turns UTC stamps and durations into display text; dates that cannot be read become "-" rather
 * than errors.
 */
#include "core/helper/date_time_text.h"

#include <QDateTime>
#include <QLocale>

namespace datetext {

QString utcAsLocal(const std::optional<QString> &date, const std::optional<QString> &time,
                   const QString &pattern)
{
    if (!date || !time) {
        return QStringLiteral("-");
    }
    QString t = *time;
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        t.truncate(dot);
    }
    // The trailing Z makes Qt read the text as UTC, which toLocalTime() then converts.
    // "2026-03-02" with "14:05:09.123" becomes "2026-03-02T14:05:09Z".
    const QDateTime utc =
        QDateTime::fromString(*date + QLatin1Char('T') + t + QLatin1Char('Z'), Qt::ISODate);
    if (!utc.isValid()) {
        return QStringLiteral("-");
    }
    return QLocale(QStringLiteral("pt_BR")).toString(utc.toLocalTime(), pattern);
}

QString hms(std::chrono::seconds duration)
{
    // 3725 s gives h = 1, m = 125 / 60 = 2 and s = 5, so "01:02:05".
    const qint64 total = duration.count();
    const qint64 h = total / 3600;
    const qint64 m = (total % 3600) / 60;
    const qint64 s = total % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

} // namespace datetext
