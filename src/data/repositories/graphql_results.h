#pragma once

#include "core/helper/json_read.h"

#include <QJsonObject>
#include <QList>
#include <optional>

// Reading the result member of a GraphQL `data` object (the member named like the root field).
namespace graphql_result {

// A list result; a null or missing result fails with JsonReadError naming the field.
template<typename T>
QList<T> list(const QJsonObject &data, const QString &field)
{
    return json::readList<T>(data.value(field), field,
                             [](const QJsonObject &item) { return T::fromJson(item); });
}

// An object result that must be there.
template<typename T>
T object(const QJsonObject &data, const QString &field)
{
    return T::fromJson(json::asObject(data.value(field), field));
}

// An object result that may be null ("not found", "not configured").
template<typename T>
std::optional<T> optionalObject(const QJsonObject &data, const QString &field)
{
    const QJsonValue v = data.value(field);
    if (v.isNull() || v.isUndefined()) {
        return std::nullopt;
    }
    return T::fromJson(json::asObject(v, field));
}

} // namespace graphql_result
