/*
 * Holds one base address, cleaned once in the constructor, and builds each endpoint from it on
 * demand.
 */
#include "core/constants/app_constants.h"

#include "core/helper/url_path.h"

AppConstants::AppConstants(QString baseUrl) : _baseUrl(std::move(baseUrl))
{
    while (_baseUrl.endsWith(QLatin1Char('/'))) {
        _baseUrl.chop(1);
    }
}

QString AppConstants::graphqlEndpoint() const { return _baseUrl + QStringLiteral("/graphql"); }

QString AppConstants::restRoot() const { return _baseUrl + QStringLiteral("/api"); }

QString AppConstants::wsUrl() const
{
    QString ws = _baseUrl;
    const qsizetype i = ws.indexOf(QLatin1String("http"));
    if (i >= 0) {
        ws.replace(i, 4, QStringLiteral("ws"));
    }
    return ws;
}

QString AppConstants::timerWsUrl() const { return wsUrl() + QStringLiteral("/ws/timer"); }

QString AppConstants::pdfUrl(const QString &fileName) const
{
    const auto segment = urlpath::segment(fileName);
    return segment ? restRoot() + QStringLiteral("/pdfs/") + *segment : QString();
}

AppConstants AppConstants::fromEnvironment(const QStringList &arguments)
{
    // The first usable option wins; a final `--base-url` with no value is passed over and the
    // environment decides.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QLatin1String("--base-url") && i + 1 < arguments.size()) {
            return AppConstants(arguments.at(i + 1));
        }
        if (a.startsWith(QLatin1String("--base-url="))) {
            // 11 is the length of "--base-url=".
            return AppConstants(a.mid(11));
        }
    }
    const QString env = qEnvironmentVariable("ORVANTO_BASE_URL");
    if (!env.isEmpty()) {
        return AppConstants(env);
    }
    return AppConstants();
}
