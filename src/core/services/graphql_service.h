#pragma once

#include "core/helper/errors.h"
#include "core/helper/ordered_json.h"
#include "core/services/conexao_servidor.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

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
};
