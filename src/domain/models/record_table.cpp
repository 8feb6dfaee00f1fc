/*
 * Supplies the non-template helpers behind the header's member reading: the Portuguese phrase
 * naming the expected type in a JsonReadError, and the range-checked integer read.
 */
#include "domain/models/record_table.h"

#include <cmath>

namespace rec::detail {

QString expectedText(Kind kind)
{
    switch (kind) {
    case Kind::Text:
        return QStringLiteral("um texto");
    case Kind::Integer:
        return QStringLiteral("um inteiro");
    case Kind::Number:
    case Kind::DecimalText:
        return QStringLiteral("um número");
    case Kind::Boolean:
        return QStringLiteral("um booleano");
    case Kind::Object:
    case Kind::Record:
        return QStringLiteral("um objeto");
    case Kind::List:
        return QStringLiteral("uma lista");
    }
    return {};
}

int readInteger(const QJsonValue &v, const char *key)
{
    // The range is tested on the double because casting one that int cannot hold is undefined:
    // 2147483648 throws, while 2147483647 passes this test.
    if (!json::isInteger(v) || std::abs(v.toDouble()) > 2147483647.0) {
        throw JsonReadError(QString::fromLatin1(key), expectedText(Kind::Integer));
    }
    return static_cast<int>(v.toDouble());
}

} // namespace rec::detail
