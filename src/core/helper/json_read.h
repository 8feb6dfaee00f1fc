#pragma once

#include "core/helper/errors.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <optional>

// Readers for the members of a JSON object. "req" readers fail with JsonReadError (naming the
// member) when the member is missing, null or of another type; "opt" readers answer absent for a
// missing or null member and fail only on another type. Integers must be whole JSON numbers;
// "number" members accept integers and decimals.
namespace json {

[[nodiscard]] bool isInteger(const QJsonValue &v);

[[nodiscard]] int reqInt(const QJsonObject &o, const QString &key);
[[nodiscard]] std::optional<int> optInt(const QJsonObject &o, const QString &key);
[[nodiscard]] qint64 reqInt64(const QJsonObject &o, const QString &key);
[[nodiscard]] double reqNumber(const QJsonObject &o, const QString &key);
[[nodiscard]] std::optional<double> optNumber(const QJsonObject &o, const QString &key);
[[nodiscard]] QString reqString(const QJsonObject &o, const QString &key);
[[nodiscard]] std::optional<QString> optString(const QJsonObject &o, const QString &key);
[[nodiscard]] bool reqBool(const QJsonObject &o, const QString &key);
[[nodiscard]] std::optional<bool> optBool(const QJsonObject &o, const QString &key);
[[nodiscard]] QJsonObject reqObject(const QJsonObject &o, const QString &key);
[[nodiscard]] std::optional<QJsonObject> optObject(const QJsonObject &o, const QString &key);
[[nodiscard]] QJsonArray reqArray(const QJsonObject &o, const QString &key);
[[nodiscard]] std::optional<QJsonArray> optArray(const QJsonObject &o, const QString &key);

// A value that must itself be an object (a list element, a result member).
[[nodiscard]] QJsonObject asObject(const QJsonValue &v, const QString &what);
// A value that must be a list; each element read with `read` (which receives an object).
template<typename T, typename Read>
QList<T> readList(const QJsonValue &v, const QString &what, Read read)
{
    if (!v.isArray()) {
        throw JsonReadError(what, QStringLiteral("uma lista"));
    }
    QList<T> out;
    const QJsonArray a = v.toArray();
    out.reserve(a.size());
    for (const auto &item : a) {
        out.append(read(asObject(item, what)));
    }
    return out;
}

} // namespace json
