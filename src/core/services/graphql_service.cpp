#include "core/services/graphql_service.h"
#include "core/services/tls_trust.h"

#include "core/helper/logging.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QCoro/QCoroNetworkReply>
#include <memory>

QString GraphQLException::text() const
{
    QString out = QStringLiteral("GraphQLException: ") + _message;
    if (!_errors.isEmpty()) {
        QStringList messages;
        for (const auto &e : _errors) {
            const QJsonValue m = e.toObject().value(QStringLiteral("message"));
            messages << (m.isUndefined() || m.isNull()
                             ? QStringLiteral("Unknown error")
                             : (m.isString() ? m.toString() : QString::fromUtf8(jsonText(m))));
        }
        out += QStringLiteral(" - ") + messages.join(QStringLiteral(", "));
    }
    return out;
}

GraphQLService::GraphQLService(QString endpoint, QNetworkAccessManager &network)
    : _endpoint(std::move(endpoint)), _network(&network)
{
}

QCoro::Task<QJsonObject> GraphQLService::mutate(QString document, JObject variables)
{
    return query(std::move(document), std::move(variables));
}

QJsonObject GraphQLService::readAnswer(int status, const QByteArray &responseBody)
{
    OLOG(lcGraphQL) << QStringLiteral("🔵 Response Status: ") + QString::number(status);
    OLOG(lcGraphQL) << QStringLiteral("🔵 Response Body: ") + QString::fromUtf8(responseBody);

    if (status != 200) {
        OLOG(lcGraphQL) << QStringLiteral("🔴 HTTP Error: %1 - %2")
                               .arg(status)
                               .arg(QString::fromUtf8(responseBody));
        throw GraphQLException(QStringLiteral("HTTP Error: ") + QString::number(status));
    }

    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(responseBody, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        throw AppException(QStringLiteral("resposta não é JSON válido: ") +
                           parseError.errorString());
    }
    if (!doc.isObject()) {
        throw JsonReadError(QStringLiteral("(resposta)"), QStringLiteral("um objeto"));
    }
    const QJsonObject answer = doc.object();
    if (answer.contains(QStringLiteral("errors"))) {
        const QJsonValue errorsValue = answer.value(QStringLiteral("errors"));
        OLOG(lcGraphQL) << QStringLiteral("🔴 GraphQL Errors: ") +
                               QString::fromUtf8(jsonText(errorsValue));
        QJsonArray errors;
        if (errorsValue.isArray()) {
            errors = errorsValue.toArray();
        } else if (!errorsValue.isNull() && !errorsValue.isUndefined()) {
            errors.append(errorsValue);
        }
        throw GraphQLException(QStringLiteral("GraphQL Error"), errors);
    }
    const QJsonValue data = answer.value(QStringLiteral("data"));
    if (!data.isObject()) {
        throw JsonReadError(QStringLiteral("data"), QStringLiteral("um objeto"));
    }
    OLOG(lcGraphQL) << QStringLiteral("✅ GraphQL Success - Data: ") +
                           QString::fromUtf8(jsonText(data));
    return data.toObject();
}

QCoro::Task<QJsonObject> GraphQLService::query(QString document, std::optional<JObject> variables)
{
    OLOG(lcGraphQL) << QStringLiteral("🔵 GraphQL Request to: ") + _endpoint;
    OLOG(lcGraphQL) << QStringLiteral("🔵 Query (formatted):");
    OLOG(lcGraphQL) << document;
    const QByteArray maskedVariables = [&] {
        QByteArray out;
        (variables ? maskPasswords(JValue(*variables)) : JValue()).write(out);
        return out;
    }();
    OLOG(lcGraphQL) << QStringLiteral("🔵 Variables: ") + QString::fromUtf8(maskedVariables);

    JObject body{{QStringLiteral("query"), document}};
    if (variables) {
        body.insert(QStringLiteral("variables"), *variables);
    }
    const QByteArray encoded = body.toJson();
    OLOG(lcGraphQL) << QStringLiteral("🔵 Request Body: ") +
                           QString::fromUtf8(maskPasswords(JValue(body)).object()->toJson());

    try {
        QNetworkRequest request{QUrl(_endpoint)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json"));
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
            _network->post(request, encoded), [](QNetworkReply *r) { r->deleteLater(); });
        co_await reply.get();

        const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statusAttr.isValid()) {
            // No HTTP answer at all: refused, unreachable, reset.
            throw TransportError(tls::transportErrorText(*reply));
        }
        const int status = statusAttr.toInt();
        co_return readAnswer(status, reply->readAll());
    } catch (const GraphQLException &e) {
        OLOG(lcGraphQL) << QStringLiteral("🔴 GraphQL Exception caught: ") + e.text();
        throw;
    } catch (const std::exception &e) {
        const QString cause = errorText(e);
        OLOG(lcGraphQL) << QStringLiteral("🔴 GraphQL Exception caught: ") + cause;
        throw GraphQLException(QStringLiteral("Network Error: ") + cause);
    }
}
