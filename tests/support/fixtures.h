#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

// Server answers kept as files: tests/data/<subsystem>/<name>.json, loaded by their path relative
// to tests/data ("statistics/producao.json"). A missing or malformed file fails loudly: it throws
// std::runtime_error naming the file, which the test reports.
namespace th {

[[nodiscard]] QByteArray fixtureBytes(const QString &relativePath);
[[nodiscard]] QJsonValue fixture(const QString &relativePath);

} // namespace th
