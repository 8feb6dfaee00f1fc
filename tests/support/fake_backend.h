#pragma once

#include <QAbstractHttpServer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QUrlQuery>
#include <QWebSocket>
#include <functional>
#include <memory>
#include <vector>

// One request as the fake backend received it.
struct RecordedRequest {
    QString method;
    QString path;          // decoded path, without the query
    QString rawPath;       // as sent, percent-encoded
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;

    [[nodiscard]] QJsonObject json() const;
    // GraphQL: the document, whether a "variables" member was sent, and its value.
    [[nodiscard]] QString document() const { return json().value(QStringLiteral("query")).toString(); }
    [[nodiscard]] bool hasVariables() const { return json().contains(QStringLiteral("variables")); }
    [[nodiscard]] QJsonObject variables() const { return json().value(QStringLiteral("variables")).toObject(); }
    // The first root field of the GraphQL document ("buscarOperadorPorCracha", ...).
    [[nodiscard]] QString rootField() const;
};

// What the fake backend answers to one request.
struct ScriptedResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0;               // answer after this delay
    bool closeConnection = false;  // drop the connection without answering
    QList<QPair<QByteArray, QByteArray>> headers; // further response headers

    static ScriptedResponse json(const QJsonValue &value, int status = 200);
    static ScriptedResponse text(const QByteArray &body, int status = 200,
                                 const QByteArray &contentType = "text/plain");
    // {"data": {field: value}}
    static ScriptedResponse graphqlData(const QString &field, const QJsonValue &value);
    // {"errors": [...]} (and optionally a data member)
    static ScriptedResponse graphqlErrors(const QJsonArray &errors, const QJsonValue &data = QJsonValue::Undefined);
    static ScriptedResponse dropped() { ScriptedResponse r; r.closeConnection = true; return r; }
    [[nodiscard]] ScriptedResponse withStatus(int s) const { ScriptedResponse r = *this; r.status = s; return r; }
};

// A loopback HTTP + WebSocket server started per test. Tests script its answers (by method and
// path, or by GraphQL root field) and read back every request and every WebSocket frame.
// Unscripted requests get 404 (REST) or a GraphQL error, so a missing script shows up as a failure.
class FakeBackend : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Handler = std::function<ScriptedResponse(const RecordedRequest &)>;

    explicit FakeBackend(QObject *parent = nullptr);
    ~FakeBackend() override;

    [[nodiscard]] quint16 port() const { return _port; }
    [[nodiscard]] QString baseUrl() const;

    // Scripts an answer: later scripts for the same route win; `times` < 0 means for ever.
    void on(const QString &method, const QString &path, Handler handler, int times = -1);
    void on(const QString &method, const QString &path, const ScriptedResponse &response, int times = -1);
    void onGraphQL(const QString &rootField, Handler handler, int times = -1);
    void onGraphQL(const QString &rootField, const ScriptedResponse &response, int times = -1);
    // Answers {"data": {rootField: value}} to every document with that root field.
    void graphqlData(const QString &rootField, const QJsonValue &value, int times = -1);
    void clearScripts();

    [[nodiscard]] const QList<RecordedRequest> &requests() const { return _requests; }
    [[nodiscard]] QList<RecordedRequest> requests(const QString &path) const;
    [[nodiscard]] QList<RecordedRequest> graphqlRequests(const QString &rootField) const;
    void clearRequests() { _requests.clear(); }
    // Waits (processing events) until `count` requests have arrived in all.
    bool waitForRequests(int count, int timeoutMs = 5000);

    // WebSocket side.
    [[nodiscard]] QList<QWebSocket *> webSockets() const;
    [[nodiscard]] const QStringList &webSocketFrames() const { return _wsFrames; }
    [[nodiscard]] QList<QJsonObject> webSocketMessages() const;
    [[nodiscard]] int webSocketConnectionsAccepted() const { return _wsAccepted; }
    void sendToWebSockets(const QString &text);
    void sendToWebSockets(const QJsonObject &message);
    // Closes every WebSocket connection from the server side.
    void closeWebSockets(QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal);
    void clearWebSocketFrames() { _wsFrames.clear(); }
    [[nodiscard]] const QList<int> &webSocketCloseCodes() const { return _wsCloseCodes; }

    // An outage: the server stops listening (connections are refused) and drops the open ones,
    // HTTP and WebSocket alike. comeBack() listens again on the same port.
    void goAway();
    bool comeBack();

Q_SIGNALS:
    void requestReceived(const QString &method, const QString &path);
    void webSocketConnected();
    void webSocketFrame(const QString &text);
    void webSocketClosed(int code);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Script {
        QString method;
        QString path;
        QString rootField;
        Handler handler;
        int times;
    };
    void acceptWebSockets();

    quint16 _port = 0;
    std::vector<Script> _scripts;
    QList<RecordedRequest> _requests;
    QList<QPointer<QWebSocket>> _sockets;
    std::vector<std::unique_ptr<QWebSocket>> _owned;
    QStringList _wsFrames;
    QList<int> _wsCloseCodes;
    int _wsAccepted = 0;
};

// A base address where nothing listens (a port that was free a moment ago).
QString unreachableBaseUrl();
