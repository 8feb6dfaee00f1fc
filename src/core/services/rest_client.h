#pragma once

#include "core/helper/errors.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>

class CorpoMultipart;
class QNetworkAccessManager;
class QNetworkReply;
class QObject;

// An HTTP answer of any status: REST clients apply their own status rules to it.
struct HttpResponse {
    int status = 0;
    QByteArray body;
    [[nodiscard]] QString bodyText() const { return QString::fromUtf8(body); }
};

// The request did not finish within its time limit, or (an inactivity limit) went that long
// without a byte sent or received; the reply was aborted.
class RequestTimeoutError : public OrvantoError {
public:
    explicit RequestTimeoutError(int ms, bool idle = false) : _ms(ms), _idle(idle) {}
    [[nodiscard]] int limitMs() const { return _ms; }
    [[nodiscard]] bool isIdle() const { return _idle; }
    [[nodiscard]] QString text() const override;

private:
    int _ms;
    bool _idle;
};

// The request was abandoned because the object that owned it went away (a closed screen or
// dialog) or the client was torn down. Callers normally just stop; nothing is shown for it.
class RequestCancelledError : public OrvantoError {
public:
    [[nodiscard]] QString text() const override;
};

// The one request factory of the REST clients: builds each request (headers, body, time limit),
// waits for it without blocking, owns the reply, and turns a transport failure into an
// exception. Any HTTP status comes back as an HttpResponse; only "no answer at all" throws:
// TransportError (refused, unreachable, reset), RequestTimeoutError or RequestCancelledError.
class RestClient {
public:
    struct Request {
        QByteArray method = QByteArrayLiteral("GET"); // GET, POST, PUT, DELETE
        QString url;                                  // full address, segments already encoded
        QByteArray body;                              // sent when hasBody
        bool hasBody = false;
        QByteArray contentType;                       // "Content-Type" header when not empty
        QList<QPair<QByteArray, QByteArray>> headers; // further headers, in order
        int timeoutMs = 0;                            // 0: no limit of its own
        QPointer<QObject> scope;                      // when destroyed, the request is aborted
    };

    explicit RestClient(QNetworkAccessManager &network) : _network(&network) {}

    QCoro::Task<HttpResponse> send(Request request);
    // A multipart POST; the client takes ownership of `multipart` (deleted with the reply).
    // `idleTimeoutMs` > 0 ends it after that long without a byte sent or received: a large
    // file on a slow link may take long, as long as it moves.
    QCoro::Task<HttpResponse> sendMultipart(QString url, CorpoMultipart *multipart,
                                            QPointer<QObject> scope = {}, int idleTimeoutMs = 0);

    // Shorthands: no header of their own for GET and DELETE; JSON bodies as UTF-8 with
    // "Content-Type: application/json".
    QCoro::Task<HttpResponse> get(QString url, QPointer<QObject> scope = {}, int timeoutMs = 0);
    QCoro::Task<HttpResponse> del(QString url, QPointer<QObject> scope = {}, int timeoutMs = 0);
    QCoro::Task<HttpResponse> postJson(QString url, QByteArray json, QPointer<QObject> scope = {},
                                       int timeoutMs = 0);
    QCoro::Task<HttpResponse> putJson(QString url, QByteArray json, QPointer<QObject> scope = {},
                                      int timeoutMs = 0);

    [[nodiscard]] QNetworkAccessManager &network() const { return *_network; }

private:
    // Waits for the reply; `timeoutMs` > 0 limits its whole time, or, with `idle`, the time
    // without progress in either direction.
    QCoro::Task<HttpResponse> finish(QNetworkReply *reply, QPointer<QObject> scope, int timeoutMs,
                                     bool idle = false);

    QNetworkAccessManager *_network;
};
