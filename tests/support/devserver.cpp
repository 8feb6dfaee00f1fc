/*
 * Drives the demo backend over HTTP from a test. The control calls under /__test__ go through
 * send(), which reduces an exchange to a yes or no, while graphql() posts by itself because it
 * needs the body of the reply. Both ask baseUrl() for the address on each request and keep the
 * event loop running until the reply finishes or ten seconds pass.
 */
#include "support/devserver.h"
#include "test_paths.h"

#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

namespace devserver {

namespace {
bool send(const QByteArray &verb, const QString &path, const QByteArray &body)
{
    const QString base = baseUrl();
    if (base.isEmpty()) {
        return false;
    }
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(base + path)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Declared after the manager so that it is destroyed first: the manager is the reply's parent
    // and would otherwise delete it before the unique_ptr does.
    std::unique_ptr<QNetworkReply> reply(nam.sendCustomRequest(req, verb, body));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000)) {
        return false;
    }
    // Qt also reports HTTP statuses from 400 up as errors, so a refused command answers false.
    return reply->error() == QNetworkReply::NoError;
}
} // namespace

QString baseUrl()
{
    QFile f(QStringLiteral(ORVANTO_DEVSERVER_URL_FILE));
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(f.readAll()).trimmed();
}

bool reset()
{
    return send("POST", QStringLiteral("/__test__/reset"), QByteArrayLiteral("{}"));
}

bool fault(const QByteArray &json)
{
    return send("POST", QStringLiteral("/__test__/fault"), json);
}

bool clearFaults()
{
    return send("DELETE", QStringLiteral("/__test__/fault"), {});
}

bool unreachable(double seconds)
{
    return send("POST", QStringLiteral("/__test__/unreachable"),
                QJsonDocument(QJsonObject{{"seconds", seconds}}).toJson(QJsonDocument::Compact));
}

bool waitUntilBack(int timeoutMs)
{
    return QTest::qWaitFor(
        [] { return send("GET", QStringLiteral("/__test__/fault"), {}); }, timeoutMs);
}

QJsonObject graphql(const QString &document, const QJsonObject &variables)
{
    const QString base = baseUrl();
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(base + QStringLiteral("/graphql"))};
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QJsonObject body{{"query", document}};
    if (!variables.isEmpty()) {
        body.insert("variables", variables);
    }
    std::unique_ptr<QNetworkReply> reply(
        nam.post(req, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000) ||
        reply->error() != QNetworkReply::NoError) {
        return {};
    }
    // An answer without a data object, such as one holding just errors, becomes an empty object
    // here.
    return QJsonDocument::fromJson(reply->readAll()).object().value("data").toObject();
}

} // namespace devserver
