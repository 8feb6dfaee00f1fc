#include "support/devserver.h"
#include "test_paths.h"

#include <QFile>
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
    std::unique_ptr<QNetworkReply> reply(nam.sendCustomRequest(req, verb, body));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000)) {
        return false;
    }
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

} // namespace devserver
