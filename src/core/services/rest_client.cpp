/*
 * Turns each request into a QNetworkReply and awaits it in a coroutine, so the caller's thread
 * keeps serving its event loop. The shorthand calls fill a Request and pass it to send(), while
 * sendMultipart() builds its own; both paths end in finish(). There a destroyed scope or an
 * expired timer aborts the reply, and a shared reason records which came first. A reply with an
 * HTTP status comes back as a response, and one without becomes an exception.
 */
#include "core/services/rest_client.h"
#include "core/services/corpo_de_uma_vez.h"
#include "core/services/corpo_multipart.h"
#include "core/services/tls_trust.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QCoro/QCoroNetworkReply>
#include <memory>

QString RequestTimeoutError::text() const
{
    // Dividing by 1000.0 keeps fractions: 1500 ms reads as 1.5 s.
    return _idle ? QStringLiteral("Exception: conexão sem atividade por %1 s").arg(_ms / 1000.0)
                 : QStringLiteral("Exception: tempo esgotado após %1 s").arg(_ms / 1000.0);
}

QString RequestCancelledError::text() const
{
    return QStringLiteral("Exception: requisição cancelada");
}

QCoro::Task<HttpResponse> RestClient::send(Request request)
{
    QNetworkRequest r{QUrl(request.url)};
    if (!request.contentType.isEmpty()) {
        r.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    }
    for (const auto &[name, value] : request.headers) {
        r.setRawHeader(name, value);
    }
    QNetworkReply *reply = nullptr;
    // The comparison is exact, so a lower-case "get" would count as a write.
    const bool escrita = request.method != "GET" && request.method != "HEAD";
    if (escrita) {
        // A write goes out once: its body cannot be rewound, so Qt cannot send it again on a
        // new connection by itself (a bodiless DELETE gets an empty body of the same kind), and
        // HTTP/1.1 is the layer whose resending that stops.
        r.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        const QByteArray corpo = request.hasBody ? request.body : QByteArray();
        // A write without a body still announces its length, as Content-Length: 0.
        r.setHeader(QNetworkRequest::ContentLengthHeader, corpo.size());
        auto *device = new CorpoDeUmaVez(corpo);
        reply = _network->sendCustomRequest(r, request.method, device);
        // The reply exists only after the call, so ownership is handed over here; the device then
        // lasts as long as the reply that reads from it.
        device->setParent(reply);
    } else if (request.hasBody) {
        reply = _network->sendCustomRequest(r, request.method, request.body);
    } else {
        reply = _network->sendCustomRequest(r, request.method);
    }
    co_return co_await finish(reply, request.scope, request.timeoutMs);
}

QCoro::Task<HttpResponse> RestClient::sendMultipart(QString url, CorpoMultipart *corpo,
                                                    QPointer<QObject> scope, int idleTimeoutMs)
{
    QNetworkRequest r{QUrl(url)};
    r.setHeader(QNetworkRequest::ContentTypeHeader, corpo->contentType());
    r.setHeader(QNetworkRequest::ContentLengthHeader, corpo->size());
    // Sent once, like every write (see send()).
    r.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkReply *reply = _network->post(r, corpo);
    corpo->setParent(reply);
    co_return co_await finish(reply, scope, idleTimeoutMs, true);
}

namespace {
// Leaves hasBody false, which makes send() give a DELETE an empty body and a GET none.
RestClient::Request makeRequest(const char *method, QString url, QPointer<QObject> scope,
                                int timeoutMs)
{
    RestClient::Request r;
    r.method = method;
    r.url = std::move(url);
    r.scope = scope;
    r.timeoutMs = timeoutMs;
    return r;
}

RestClient::Request makeJsonRequest(const char *method, QString url, QByteArray json,
                                    QPointer<QObject> scope, int timeoutMs)
{
    RestClient::Request r = makeRequest(method, std::move(url), scope, timeoutMs);
    r.body = std::move(json);
    r.hasBody = true;
    r.contentType = QByteArrayLiteral("application/json");
    return r;
}
} // namespace

QCoro::Task<HttpResponse> RestClient::get(QString url, QPointer<QObject> scope, int timeoutMs)
{
    // Not a coroutine itself: the arguments move into a Request that send() takes by value, so
    // they live in its frame while it waits.
    return send(makeRequest("GET", std::move(url), scope, timeoutMs));
}

QCoro::Task<HttpResponse> RestClient::del(QString url, QPointer<QObject> scope, int timeoutMs)
{
    return send(makeRequest("DELETE", std::move(url), scope, timeoutMs));
}

QCoro::Task<HttpResponse> RestClient::postJson(QString url, QByteArray json, QPointer<QObject> scope,
                                               int timeoutMs)
{
    return send(makeJsonRequest("POST", std::move(url), std::move(json), scope, timeoutMs));
}

QCoro::Task<HttpResponse> RestClient::putJson(QString url, QByteArray json, QPointer<QObject> scope,
                                              int timeoutMs)
{
    return send(makeJsonRequest("PUT", std::move(url), std::move(json), scope, timeoutMs));
}

QCoro::Task<HttpResponse> RestClient::finish(QNetworkReply *raw, QPointer<QObject> scope,
                                             int timeoutMs, bool idle)
{
    // The wait can end inside the reply's own finished signal, where a direct delete would destroy
    // an object still in use. Its children, the timer and the upload body, go with it.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        raw, [](QNetworkReply *r) { r->deleteLater(); });
    // Why the reply ended early, if it did; shared with the callbacks below, which may outlive
    // neither the reply (they are parented to it) nor this frame.
    auto reason = std::make_shared<int>(0); // 1 timeout, 2 cancelled
    // A request sent without a scope has a null pointer throughout, so a null one after the wait
    // means cancellation only if it was set here.
    const bool hadScope = !scope.isNull();
    if (hadScope) {
        // The reason is stored before abort(), which emits finished and may resume the coroutine.
        // A reason already stored is kept, so the first cause wins.
        QObject::connect(scope.data(), &QObject::destroyed, raw, [raw, reason] {
            if (*reason == 0) {
                *reason = 2;
            }
            raw->abort();
        });
    }
    if (timeoutMs > 0) {
        auto *timer = new QTimer(raw);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, raw, [raw, reason] {
            if (*reason == 0) {
                *reason = 1;
            }
            raw->abort();
        });
        // With a limit of 30000, a plain request ends after 30 s. With idle, bytes moving at 20 s
        // push the end to 50 s.
        timer->start(timeoutMs);
        if (idle) {
            // Every byte that moves, either way, starts the wait again.
            const auto moved = [timer, timeoutMs] { timer->start(timeoutMs); };
            QObject::connect(raw, &QNetworkReply::uploadProgress, timer, moved);
            QObject::connect(raw, &QNetworkReply::downloadProgress, timer, moved);
        }
    }
    if (!raw->isFinished()) {
        co_await reply.get();
    }
    // Checked before the status: an aborted reply may already have received its headers, and would
    // otherwise pass for a complete answer.
    if (*reason == 1) {
        throw RequestTimeoutError(timeoutMs, idle);
    }
    if (*reason == 2 || (hadScope && scope.isNull())) {
        throw RequestCancelledError();
    }
    // Qt also reports an error for statuses such as 404, so error() is consulted only when no
    // status arrived; a 404 returns as a normal response.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        if (reply->error() == QNetworkReply::OperationCanceledError) {
            throw RequestCancelledError(); // aborted from outside (the client going down)
        }
        if (reply->error() == QNetworkReply::ContentReSendError) {
            // The connection closed after the write went out; it is not sent again.
            throw TransportError(QStringLiteral("a conexão caiu depois do envio, antes da resposta"));
        }
        throw TransportError(tls::transportErrorText(*reply));
    }
    co_return HttpResponse{status.toInt(), reply->readAll()};
}
