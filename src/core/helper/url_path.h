#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// Building request addresses from outside values (codes, keys, file names, search texts).
namespace urlpath {

// One URL path segment for a code, key or file name: every byte outside the unreserved set is
// percent-encoded ("/" → "%2F", "#" → "%23", "?" → "%3F", "%" → "%25"). The values "", "." and
// ".." are refused (std::nullopt): no encoding makes them safe, since the HTTP stack turns
// "%2E%2E" back into "..". Callers treat a refused value as "not found" for a read and as the
// operation's usual failure for a write, and send nothing.
[[nodiscard]] std::optional<QString> segment(const QString &value);

// A query string ("a=1&b=x%2By") with every name and value fully encoded, "+" and "&" included.
[[nodiscard]] QString query(const QList<QPair<QString, QString>> &items);

} // namespace urlpath
