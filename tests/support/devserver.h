#pragma once

#include <QJsonObject>
#include <QString>

// The demo backend started by the CTest fixture for end-to-end tests.
namespace devserver {

// Its base address (read from the fixture's file), or an empty text when it is not running.
QString baseUrl();
// Puts it back to its seed data and clears injected faults; answers whether it worked.
bool reset();
// Injects a fault (a JSON object such as {"field":"buscarOperadorPorCracha","status":500}).
bool fault(const QByteArray &json);
// Clears every injected fault, leaving the data as it is.
bool clearFaults();
// Makes it unreachable for `seconds` (connections refused, open ones dropped); it comes back by
// itself on the same address.
bool unreachable(double seconds);
// Waits (processing events) until it answers again; false when it did not within `timeoutMs`.
bool waitUntilBack(int timeoutMs = 30000);
// Sends a GraphQL document and answers the `data` object (empty on any failure).
QJsonObject graphql(const QString &document, const QJsonObject &variables = {});

} // namespace devserver
