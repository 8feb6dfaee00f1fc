#pragma once

#include <QString>
#include <optional>

// Values as the diagnostic lines write them: absent values as "null", flags as true/false.
namespace logtext {

[[nodiscard]] inline QString value(const std::optional<QString> &v)
{
    return v ? *v : QStringLiteral("null");
}
[[nodiscard]] inline QString value(const std::optional<int> &v)
{
    return v ? QString::number(*v) : QStringLiteral("null");
}
[[nodiscard]] inline QString flag(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace logtext
