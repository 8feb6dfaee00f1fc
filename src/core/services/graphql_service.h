#pragma once

#include "core/helper/errors.h"
#include "core/helper/ordered_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QCoro/QCoroTask>
#include <optional>

class QNetworkAccessManager;

// The one error type that leaves the GraphQL client.
class GraphQLException : public OrvantoError {
public:
    explicit GraphQLException(QString message, QJsonArray errors = {})
        : _message(std::move(message)), _errors(std::move(errors))
    {
    }
    [[nodiscard]] const QString &message() const { return _message; }
    [[nodiscard]] const QJsonArray &errors() const { return _errors; }
    // "GraphQLException: " + message [+ " - " + the errors' messages joined by ", "]
    [[nodiscard]] QString text() const override;

private:
    QString _message;
    QJsonArray _errors;
};

// Sends GraphQL documents to the backend endpoint and answers the `data` object, or raises
// GraphQLException. Writes a detailed trace of each call (passwords masked).
class GraphQLService {
public:
    GraphQLService(QString endpoint, QNetworkAccessManager &network);

    [[nodiscard]] const QString &endpoint() const { return _endpoint; }

    // Reads and writes alike. Without variables the body has no "variables" member.
    QCoro::Task<QJsonObject> query(QString document, std::optional<JObject> variables = std::nullopt);
    // The same as query with variables; reads as a write at the call site.
    QCoro::Task<QJsonObject> mutate(QString document, JObject variables);

    // Reads an HTTP answer of the endpoint: the `data` object of a 200 answer; GraphQLException
    // for another status or an answer with "errors", JsonReadError or AppException for a body
    // that is not a GraphQL answer. Logs the answer.
    [[nodiscard]] static QJsonObject readAnswer(int status, const QByteArray &body);

private:
    QString _endpoint;
    QNetworkAccessManager *_network;
};
