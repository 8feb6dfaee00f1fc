#pragma once

#include <QString>
#include <QStringList>

// The backend addresses. Every address derives from `baseUrl` by plain concatenation, so one
// setting moves every client at once.
class AppConstants {
public:
    static inline const QString kDefaultBaseUrl = QStringLiteral("http://localhost:8080");

    explicit AppConstants(QString baseUrl = kDefaultBaseUrl);

    [[nodiscard]] const QString &baseUrl() const { return _baseUrl; }
    // baseUrl + "/graphql"
    [[nodiscard]] QString graphqlEndpoint() const;
    // baseUrl + "/api"; REST clients append their resource paths.
    [[nodiscard]] QString restRoot() const;
    // baseUrl with its first "http" replaced by "ws" (https gives wss).
    [[nodiscard]] QString wsUrl() const;
    // wsUrl + "/ws/timer"
    [[nodiscard]] QString timerWsUrl() const;
    // restRoot + "/pdfs/" + the file name, percent-encoded as one path segment; empty (nothing to
    // fetch) for a name that cannot be one: "", "." or "..".
    [[nodiscard]] QString pdfUrl(const QString &fileName) const;

    // The deployed base address: `--base-url URL` (or `--base-url=URL`) in the arguments, else
    // ORVANTO_BASE_URL, else the default. A trailing slash is dropped.
    static AppConstants fromEnvironment(const QStringList &arguments);

private:
    QString _baseUrl;
};
