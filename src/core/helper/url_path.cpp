/*
 * Percent-encodes outside values for request paths and queries. The encoded result is plain ASCII,
 * so fromLatin1 loses nothing.
 */
#include "core/helper/url_path.h"

#include <QUrl>

namespace urlpath {

std::optional<QString> segment(const QString &value)
{
    if (value.isEmpty() || value == QLatin1String(".") || value == QLatin1String("..")) {
        return std::nullopt;
    }
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString query(const QList<QPair<QString, QString>> &items)
{
    QString out;
    for (const auto &[name, value] : items) {
        // Every item adds at least "=", so `out` is non-empty after the first one even when its
        // name and value are empty.
        if (!out.isEmpty()) {
            out += QLatin1Char('&');
        }
        out += QString::fromLatin1(QUrl::toPercentEncoding(name)) + QLatin1Char('=') +
               QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    return out;
}

} // namespace urlpath
