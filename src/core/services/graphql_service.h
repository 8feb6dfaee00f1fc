#pragma once

#include "core/helper/errors.h"
#include "core/helper/ordered_json.h"
#include "core/services/conexao_servidor.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

// The one error type that leaves the GraphQL client.
class GraphQLException : public OrvantoError {
public:
    explicit GraphQLException(QString message, QJsonArray errors = {},
                              Entrega entrega = Entrega::respondida)
        : _message(std::move(message)), _errors(std::move(errors)), _entrega(entrega)
    {
    }
    [[nodiscard]] const QString &message() const { return _message; }
    [[nodiscard]] const QJsonArray &errors() const { return _errors; }
    // Whether the server answered; for a failure without an answer, whether the request went out.
    [[nodiscard]] Entrega entrega() const { return _entrega; }
    // "GraphQLException: " + message [+ " - " + the errors' messages joined by ", "]
    [[nodiscard]] QString text() const override;

private:
    QString _message;
    QJsonArray _errors;
    Entrega _entrega;
};

// Sends GraphQL documents to the backend endpoint and answers the `data` object, or raises
// GraphQLException. Writes a detailed trace of each call (passwords masked).
//
// A write (mutate) goes out once. Qt's HTTP layer sends a request again by itself when its
// connection closes before the answer (a keep-alive connection the server dropped, a link that
// broke after sending); for a write that is a silent duplicate, so the body of a write is a
// device that cannot be rewound: Qt's attempt to send it again fails, and the call ends as
// "sent, no answer" (GraphQLException::entrega() == Entrega::semResposta) for the caller to
// find out what the server did. A write also gives up after writeTimeoutMs without an answer.
// Reads keep Qt's behaviour and have no time limit.
//
// Only a GraphQL answer (a JSON object with `data` or `errors`) is an answer. An HTTP 5xx, 408 or
// 429, and any body that is not a GraphQL answer (a gateway's error page, a Wi-Fi login page,
// an unreadable 200) is no usable answer: the request got somewhere, but nothing says whether the
// server ran it, so it fails as "sent, no answer" (Entrega::semResposta) with the text it always
// had ("HTTP Error: 502", ...), and the connection does not count as online.
//
// Idempotency keys. A write may carry an `Idempotency-Key` header (see setChaveDoProximoEnvio):
// a server that honours it answers a repeated key with the first answer instead of running the
// write again, and says so by echoing the header. honraChaves() tells what the last answer to a
// keyed write said (echoed or not); setHonraChaves() starts it from what an earlier run learnt.
class GraphQLService {
public:
    static constexpr int kWriteTimeoutMs = 20'000;

    GraphQLService(QString endpoint, QNetworkAccessManager &network);
    ~GraphQLService();
    GraphQLService(const GraphQLService &) = delete;
    GraphQLService &operator=(const GraphQLService &) = delete;

    [[nodiscard]] const QString &endpoint() const { return _endpoint; }
    // Online / without connection / reconnecting, from the outcome of every call.
    [[nodiscard]] ConexaoServidor &conexao() { return *_conexao; }
    [[nodiscard]] int writeTimeoutMs() const { return _writeTimeoutMs; }
    void setWriteTimeoutMs(int ms) { _writeTimeoutMs = ms; }

    // The key the next write (the next mutate call) carries in its Idempotency-Key header; it
    // is taken by that call as it starts, so set it right before calling the code that sends the
    // write. An empty key sends no header.
    void setChaveDoProximoEnvio(QString chave) { _proximaChave = std::move(chave); }
    // Clears a key that no write took (the caller's code failed before sending); answers whether
    // one was left.
    bool descartarChaveNaoUsada() { return !std::exchange(_proximaChave, QString()).isEmpty(); }
    // The server has echoed an Idempotency-Key: it answers a repeated key without running the
    // write twice.
    [[nodiscard]] bool honraChaves() const { return _honraChaves; }
    void setHonraChaves(bool honra) { _honraChaves = honra; }

    // Whether an HTTP answer is a GraphQL answer the client can act on (see above).
    [[nodiscard]] static bool respostaUtil(int status, const QByteArray &body);

    // Reads and writes alike. Without variables the body has no "variables" member.
    QCoro::Task<QJsonObject> query(QString document, std::optional<JObject> variables = std::nullopt);
    // The same as query with variables, sent as a write: once, and with a time limit.
    QCoro::Task<QJsonObject> mutate(QString document, JObject variables);

    // Reads an HTTP answer of the endpoint: the `data` object of a 200 answer; GraphQLException
    // for another status or an answer with "errors", JsonReadError or AppException for a body
    // that is not a GraphQL answer. Logs the answer.
    [[nodiscard]] static QJsonObject readAnswer(int status, const QByteArray &body);

private:
    QCoro::Task<QJsonObject> _send(QString document, std::optional<JObject> variables, bool escrita);

    QString _endpoint;
    QNetworkAccessManager *_network;
    std::unique_ptr<ConexaoServidor> _conexao;
    int _writeTimeoutMs = kWriteTimeoutMs;
    QString _proximaChave;
    bool _honraChaves = false;
};
