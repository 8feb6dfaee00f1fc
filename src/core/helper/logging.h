#pragma once

#include <QLoggingCategory>
#include <QString>

// Diagnostic lines of the components. Every line goes through one sink (installLogSink), which
// masks secrets before anything is written.
Q_DECLARE_LOGGING_CATEGORY(lcApp)        // "orvanto": flows, screens and everything without a source name
Q_DECLARE_LOGGING_CATEGORY(lcGraphQL)    // "GraphQL"
Q_DECLARE_LOGGING_CATEGORY(lcWebSocket)  // "WebSocketService"

// Writes one diagnostic line, unquoted, under a category.
#define OLOG(category) qCDebug(category).noquote()

namespace logging {

// Replaces the value of any "password" member written as JSON text in a line by a mask: the
// last guard for a line built without masking.
[[nodiscard]] QString maskSecrets(const QString &line);

// Installs the process-wide sink: masked lines to stderr, and to `filePath` when not empty.
void installLogSink(const QString &filePath = {});

} // namespace logging
