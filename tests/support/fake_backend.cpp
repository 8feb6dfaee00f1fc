/*
 * Answers HTTP requests from scripts and keeps what arrived, so that a test can set up replies and
 * check the traffic afterwards. handleRequest() records a request, looks for the newest script
 * that fits and sends its response at once, after a delay, or not at all when the connection is to
 * be dropped. WebSocket upgrades take another path: they are neither recorded nor scripted, and
 * end in acceptWebSockets(), which collects their frames and close codes. Everything runs on the
 * event loop, so a test must process events for anything to arrive.
 */
#include "support/fake_backend.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

// A body that is not a JSON object gives an empty object, so the GraphQL accessors built on this
// answer empty values instead of failing.
QJsonObject RecordedRequest::json() const { return QJsonDocument::fromJson(body).object(); }

QString RecordedRequest::rootField() const
{
    const QString doc = document();
    // Takes the first name after the first brace: "query Q($c: String!) { operador(c: $c) { nome }
    // }" gives "operador". This is a text search and not a GraphQL parser, so for an aliased field
    // it gives the alias.
    const qsizetype brace = doc.indexOf(QLatin1Char('{'));
    if (brace < 0) {
        return {};
    }
    static const QRegularExpression ident(QStringLiteral("[_A-Za-z][_0-9A-Za-z]*"));
    const auto m = ident.match(doc, brace + 1);
    return m.hasMatch() ? m.captured(0) : QString();
}

ScriptedResponse ScriptedResponse::json(const QJsonValue &value, int status)
{
    ScriptedResponse r;
    r.status = status;
    if (value.isObject()) {
        r.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    } else if (value.isArray()) {
        r.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    } else {
        // QJsonDocument holds only an object or an array, so a plain value is wrapped in an array
        // and the brackets are cut off: true becomes "[true]", six bytes, of which the middle four
        // are kept.
        const QByteArray a = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        r.body = a.mid(1, a.size() - 2);
    }
    return r;
}

ScriptedResponse ScriptedResponse::text(const QByteArray &body, int status, const QByteArray &contentType)
{
    ScriptedResponse r;
    r.status = status;
    r.body = body;
    r.contentType = contentType;
    return r;
}

ScriptedResponse ScriptedResponse::graphqlData(const QString &field, const QJsonValue &value)
{
    return json(QJsonObject{{QStringLiteral("data"), QJsonObject{{field, value}}}});
}

ScriptedResponse ScriptedResponse::graphqlErrors(const QJsonArray &errors, const QJsonValue &data)
{
    QJsonObject o{{QStringLiteral("errors"), errors}};
    // Undefined leaves the member out, while a JSON null is sent as "data": null.
    if (!data.isUndefined()) {
        o.insert(QStringLiteral("data"), data);
    }
    return json(o);
}

FakeBackend::FakeBackend(QObject *parent) : QAbstractHttpServer(parent)
{
    // Port 0 lets the system pick a free one, so parallel tests do not collide. It is kept because
    // comeBack() must reopen the same address.
    _port = listen(QHostAddress::LocalHost, 0);
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &FakeBackend::acceptWebSockets);
}

FakeBackend::~FakeBackend()
{
    // The sockets must not report their closing into members that are already gone.
    for (auto &ws : _owned) {
        ws->disconnect(this);
        ws->abort();
    }
    _owned.clear();
}

void FakeBackend::goAway()
{
    // Closing a listener only refuses new connections; those already accepted live on and are
    // aborted separately below.
    for (QTcpServer *server : servers()) {
        server->close();
    }
    for (QTcpSocket *socket : findChildren<QTcpSocket *>()) {
        socket->abort();
    }
    for (const auto &ws : _sockets) {
        if (ws) {
            ws->abort();
        }
    }
}

// False when the port could not be taken again, for instance because another process got it
// meanwhile.
bool FakeBackend::comeBack() { return listen(QHostAddress::LocalHost, _port) == _port; }

QString FakeBackend::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }

void FakeBackend::on(const QString &method, const QString &path, Handler handler, int times)
{
    // The method is stored in upper case because handleRequest() compares it with upper-case
    // names. The empty root field makes the script fit any document sent to the path.
    _scripts.push_back(Script{method.toUpper(), path, {}, std::move(handler), times});
}

void FakeBackend::on(const QString &method, const QString &path, const ScriptedResponse &response, int times)
{
    on(method, path, [response](const RecordedRequest &) { return response; }, times);
}

void FakeBackend::onGraphQL(const QString &rootField, Handler handler, int times)
{
    _scripts.push_back(Script{QStringLiteral("POST"), QStringLiteral("/graphql"), rootField,
                              std::move(handler), times});
}

void FakeBackend::onGraphQL(const QString &rootField, const ScriptedResponse &response, int times)
{
    onGraphQL(rootField, [response](const RecordedRequest &) { return response; }, times);
}

void FakeBackend::graphqlData(const QString &rootField, const QJsonValue &value, int times)
{
    onGraphQL(rootField, ScriptedResponse::graphqlData(rootField, value), times);
}

void FakeBackend::clearScripts() { _scripts.clear(); }

QList<RecordedRequest> FakeBackend::requests(const QString &path) const
{
    QList<RecordedRequest> out;
    for (const auto &r : _requests) {
        if (r.path == path) {
            out << r;
        }
    }
    return out;
}

QList<RecordedRequest> FakeBackend::graphqlRequests(const QString &rootField) const
{
    QList<RecordedRequest> out;
    for (const auto &r : _requests) {
        if (r.path == QLatin1String("/graphql") && r.rootField() == rootField) {
            out << r;
        }
    }
    return out;
}

bool FakeBackend::waitForRequests(int count, int timeoutMs)
{
    // Counts what is in the list now, so clearRequests() starts the count again and requests that
    // already arrived end the wait at once.
    return QTest::qWaitFor([&] { return _requests.size() >= count; }, timeoutMs);
}

bool FakeBackend::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // A WebSocket upgrade must be claimed without an answer: the base class then completes the
    // handshake and hands the socket to acceptWebSockets().
    if (request.value(QByteArrayLiteral("upgrade")).toLower() == "websocket") {
        return true;
    }
    RecordedRequest rec;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get: rec.method = QStringLiteral("GET"); break;
    case QHttpServerRequest::Method::Post: rec.method = QStringLiteral("POST"); break;
    case QHttpServerRequest::Method::Put: rec.method = QStringLiteral("PUT"); break;
    case QHttpServerRequest::Method::Delete: rec.method = QStringLiteral("DELETE"); break;
    case QHttpServerRequest::Method::Patch: rec.method = QStringLiteral("PATCH"); break;
    default: rec.method = QStringLiteral("OTHER"); break;
    }
    rec.path = request.url().path();
    rec.rawPath = request.url().path(QUrl::FullyEncoded);
    rec.query = request.query();
    for (const auto &[k, v] : request.headers()) {
        // HTTP header names ignore case; storing them in lower case gives tests one spelling to
        // look up.
        rec.headers.insert(k.toLower(), v);
    }
    rec.body = request.body();
    // Recorded before the signal and the handler run, so both already find this request in
    // requests().
    _requests.append(rec);
    Q_EMIT requestReceived(rec.method, rec.path);

    ScriptedResponse response;
    bool found = false;
    const QString field = rec.path == QLatin1String("/graphql") ? rec.rootField() : QString();
    // Searched from the newest script back, and a used-up one is skipped, which uncovers the older
    // one beneath. With A scripted for ever and then B with `times` 1 on the same route, the first
    // request gets B and the later ones A.
    for (auto it = _scripts.rbegin(); it != _scripts.rend(); ++it) {
        if (it->times == 0 || it->method != rec.method || it->path != rec.path) {
            continue;
        }
        if (!it->rootField.isEmpty() && it->rootField != field) {
            continue;
        }
        if (it->times > 0) {
            --it->times;
        }
        // The handler runs in place inside _scripts, so it must not add or clear scripts.
        response = it->handler(rec);
        found = true;
        break;
    }
    if (!found) {
        if (rec.path == QLatin1String("/graphql")) {
            // Sent with status 200, as GraphQL reports errors in the body; the message names the
            // root field that lacks a script.
            response = ScriptedResponse::graphqlErrors(QJsonArray{QJsonObject{
                {QStringLiteral("message"), QString(QStringLiteral("FakeBackend: no script for ") + field)}}});
        } else {
            response = ScriptedResponse::text("no script", 404);
        }
    }

    if (response.closeConnection) {
        socket->abort();
        return true;
    }
    // Shared so that the lambda can be copied and the responder lives until a delayed answer is
    // written.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    auto send = [responder, response] {
        if (response.headers.isEmpty()) {
            responder->write(response.body, response.contentType,
                             static_cast<QHttpServerResponder::StatusCode>(response.status));
            return;
        }
        // Further headers need the answer written piece by piece, in the order of the protocol:
        // status line, headers, body. The length has to be given by hand here.
        responder->writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.status));
        responder->writeHeader(QByteArrayLiteral("Content-Type"), response.contentType);
        responder->writeHeader(QByteArrayLiteral("Content-Length"),
                               QByteArray::number(response.body.size()));
        for (const auto &[name, value] : response.headers) {
            responder->writeHeader(name, value);
        }
        responder->writeBody(response.body);
    };
    if (response.delayMs > 0) {
        // The socket is the timer's context: if it is destroyed during the delay, the answer is
        // dropped instead of written to a dead connection.
        QTimer::singleShot(response.delayMs, socket, send);
    } else {
        send();
    }
    return true;
}

void FakeBackend::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // The base class comes here when handleRequest() returns false, which it does not do at
    // present.
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

void FakeBackend::acceptWebSockets()
{
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> ws = nextPendingWebSocketConnection();
        // The lambdas keep the plain pointer because ownership moves to _owned below. It stays
        // valid after a disconnect, since _owned lets go of its sockets only in the destructor.
        QWebSocket *raw = ws.get();
        ++_wsAccepted;
        connect(raw, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
            _wsFrames.append(text);
            Q_EMIT webSocketFrame(text);
        });
        connect(raw, &QWebSocket::disconnected, this, [this, raw] {
            _wsCloseCodes.append(raw->closeCode());
            Q_EMIT webSocketClosed(raw->closeCode());
        });
        _sockets.append(raw);
        _owned.push_back(std::move(ws));
        // Emitted once the socket is stored, so a listener can already send to it.
        Q_EMIT webSocketConnected();
    }
}

QList<QWebSocket *> FakeBackend::webSockets() const
{
    QList<QWebSocket *> out;
    for (const auto &s : _sockets) {
        // Closed sockets stay in the list, so the state decides which ones count.
        if (s && s->state() == QAbstractSocket::ConnectedState) {
            out << s.data();
        }
    }
    return out;
}

QList<QJsonObject> FakeBackend::webSocketMessages() const
{
    QList<QJsonObject> out;
    for (const auto &f : _wsFrames) {
        // A frame that is not a JSON object gives an empty one, which keeps the positions equal to
        // those in webSocketFrames().
        out << QJsonDocument::fromJson(f.toUtf8()).object();
    }
    return out;
}

void FakeBackend::sendToWebSockets(const QString &text)
{
    for (auto *s : webSockets()) {
        s->sendTextMessage(text);
    }
}

void FakeBackend::sendToWebSockets(const QJsonObject &message)
{
    sendToWebSockets(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void FakeBackend::closeWebSockets(QWebSocketProtocol::CloseCode code)
{
    // webSockets() returns a list of its own, so sockets changing state during the loop do not
    // disturb it.
    for (auto *s : webSockets()) {
        s->close(code);
    }
}

QString unreachableBaseUrl()
{
    // Listening for a moment makes the system name a free port. Nothing reserves it after close(),
    // so the address should be used soon.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}
