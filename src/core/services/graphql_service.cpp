/*
 * Sends GraphQL documents over HTTP and sorts each outcome into answered, sent without a usable
 * answer, or not delivered. Reads and writes share one coroutine, which logs the call with masked
 * passwords, posts it, waits, and judges the reply in two steps: first whether it is a GraphQL
 * answer at all, then what it says. The outcome of the exchange goes to the connection tracker
 * before the data is returned or the error thrown. A pending idempotency key is shared state: it
 * is set before a write, which takes it when it starts.
 */
#include "core/services/graphql_service.h"
#include "core/services/corpo_de_uma_vez.h"
#include "core/services/tls_trust.h"

#include "core/helper/logging.h"

#include <QIODevice>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QCoro/QCoroNetworkReply>
#include <memory>

namespace {

// What happened to one request while it ran.
struct Andamento {
    bool enviado = false;   // Qt handed the request to a connection at least once
    bool esgotado = false;  // the time limit ended it
};

} // namespace

// An entry without a message, or one that is not an object, counts as "Unknown error"; a message
// that is not text is shown as JSON. Errors [{"message":"a"},{}] under "GraphQL Error" give
// "GraphQLException: GraphQL Error - a, Unknown error".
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
    : _endpoint(std::move(endpoint)), _network(&network),
      _conexao(std::make_unique<ConexaoServidor>())
{
}

GraphQLService::~GraphQLService() = default;

QCoro::Task<QJsonObject> GraphQLService::query(QString document, std::optional<JObject> variables)
{
    return _send(std::move(document), std::move(variables), false);
}

QCoro::Task<QJsonObject> GraphQLService::mutate(QString document, JObject variables)
{
    return _send(std::move(document), std::move(variables), true);
}

bool GraphQLService::respostaUtil(int status, const QByteArray &body)
{
    // These statuses are refused before the body is looked at, so a 503 carrying well-formed
    // GraphQL JSON is still no answer.
    if (status >= 500 || status == 408 || status == 429) {
        return false;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        return false;
    }
    const QJsonObject answer = doc.object();
    // A 400 with "errors" passes, since the server clearly handled the request; {"data":null}
    // alone does not.
    return answer.contains(QStringLiteral("errors")) || answer.value(QStringLiteral("data")).isObject();
}

QJsonObject GraphQLService::readAnswer(int status, const QByteArray &responseBody)
{
    OLOG(lcGraphQL) << QStringLiteral("🔵 Response Status: ") + QString::number(status);
    OLOG(lcGraphQL) << QStringLiteral("🔵 Response Body: ") + QString::fromUtf8(responseBody);

    // The status is checked before the body is parsed, so a 400 with GraphQL errors is reported as
    // "HTTP Error: 400" and its messages appear only in the log.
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
        // Brought into list form for the exception: an array is kept, a single value becomes a
        // list of one, and null gives an empty list.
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

QCoro::Task<QJsonObject> GraphQLService::_send(QString document, std::optional<JObject> variables,
                                               bool escrita)
{
    OLOG(lcGraphQL) << QStringLiteral("🔵 GraphQL Request to: ") + _endpoint;
    OLOG(lcGraphQL) << QStringLiteral("🔵 Query (formatted):");
    OLOG(lcGraphQL) << document;
    // Without variables this logs null. Only the logged copy is masked; the request carries the
    // real values.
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

    // Kept by the frame: the conexao object outlives every call (it belongs to this service, which
    // lives as long as the container whose teardown ends the calls first).
    ConexaoServidor *conexao = _conexao.get();
    conexao->tentativa();
    // Taken before the first wait, so a second write started meanwhile cannot send the same key. A
    // read leaves the pending key for the next write.
    const QByteArray chave = escrita ? std::exchange(_proximaChave, QString()).toUtf8() : QByteArray();
    bool *honraChaves = &_honraChaves;
    // Shared with the signal handlers, because the reply is deleted later than this frame ends and
    // its handlers may still hold the flags.
    auto andamento = std::make_shared<Andamento>();
    try {
        QNetworkRequest request{QUrl(_endpoint)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json"));
        // Deleted through the event loop, because the coroutine can resume from within one of the
        // reply's own signals, where a direct delete would destroy the sender in mid-emission.
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
            nullptr, [](QNetworkReply *r) { r->deleteLater(); });
        if (escrita) {
            // HTTP/1.1, whose resending is the one the body above refuses.
            request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
            // The body is passed as a device, so its length is stated from the encoded bytes.
            request.setHeader(QNetworkRequest::ContentLengthHeader, encoded.size());
            if (!chave.isEmpty()) {
                request.setRawHeader(QByteArrayLiteral("Idempotency-Key"), chave);
                OLOG(lcGraphQL) << QStringLiteral("🔵 Idempotency-Key: ") + QString::fromUtf8(chave);
            }
            auto *corpo = new CorpoDeUmaVez(encoded);
            reply.reset(_network->post(request, corpo));
            // The device must live as long as the reply reads from it. The reply exists only after
            // post(), so ownership is handed over here.
            corpo->setParent(reply.get());
            // As a child of the reply the timer goes away with it and cannot fire for a finished
            // call.
            auto *limite = new QTimer(reply.get());
            limite->setSingleShot(true);
            QObject::connect(limite, &QTimer::timeout, reply.get(), [r = reply.get(), andamento] {
                // Set before abort(), which finishes the reply and can resume the code that reads
                // this flag.
                andamento->esgotado = true;
                r->abort();
            });
            limite->start(_writeTimeoutMs);
        } else {
            reply.reset(_network->post(request, encoded));
        }
        // Connected before the wait returns control to the event loop. It decides later whether a
        // failure counts as sent or as never delivered.
        QObject::connect(reply.get(), &QNetworkReply::requestSent, reply.get(),
                         [andamento] { andamento->enviado = true; });
        co_await reply.get();

        const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statusAttr.isValid()) {
            // No HTTP answer at all: refused, unreachable, reset, timed out.
            const Entrega entrega =
                andamento->enviado ? Entrega::semResposta : Entrega::naoEntregue;
            conexao->registrar(entrega);
            // The time limit is tested first, because abort() leaves only a general cancellation
            // error on the reply. With a limit of 20000 ms the text says 20 s, with 1500 ms it
            // says 1.5 s.
            const QString causa =
                andamento->esgotado
                    ? QStringLiteral("sem resposta do servidor em %1 s").arg(_writeTimeoutMs / 1000.0)
                : reply->error() == QNetworkReply::ContentReSendError
                    // The connection closed after the write went out; it is not sent again.
                    ? QStringLiteral("a conexão caiu depois do envio, antes da resposta")
                    : tls::transportErrorText(*reply);
            OLOG(lcGraphQL) << QStringLiteral("🔴 GraphQL Exception caught: ") + causa;
            OLOG(lcGraphQL) << (entrega == Entrega::semResposta
                                    ? QStringLiteral("🔴 Pedido enviado, sem resposta do servidor")
                                    : QStringLiteral("🔴 Pedido não chegou ao servidor"));
            throw GraphQLException(QStringLiteral("Network Error: ") + causa, {}, entrega);
        }
        const int status = statusAttr.toInt();
        const QByteArray corpo = reply->readAll();
        const bool util = respostaUtil(status, corpo);
        // A 502 page without the echo leaves the earlier knowledge as it was. A usable answer
        // without the echo sets it to false, and a matching echo sets it to true whatever the
        // status.
        if (!chave.isEmpty() && (util || reply->rawHeader(QByteArrayLiteral("Idempotency-Key")) == chave)) {
            // What the server answers a keyed write says whether it keeps keys now (a gateway's
            // page in front of it says nothing).
            *honraChaves = reply->rawHeader(QByteArrayLiteral("Idempotency-Key")) == chave;
        }
        if (!util) {
            // Something answered (a gateway, a login page, a server failing): whether the
            // request ran is unknown, and the server is not known to be back.
            conexao->registrar(Entrega::semResposta);
            OLOG(lcGraphQL) << QStringLiteral("🔴 Resposta sem GraphQL (HTTP %1): o servidor pode "
                                              "ou não ter executado o pedido")
                                   .arg(status);
            QString mensagem;
            // Called for its logging and its error text, as the outcome is already settled.
            try {
                (void)readAnswer(status, corpo);
                mensagem = QStringLiteral("HTTP Error: ") + QString::number(status);
            } catch (const GraphQLException &g) {
                // Thrown anew because readAnswer marks its exceptions as answered: a 502 keeps the
                // text "HTTP Error: 502" but leaves as sent without an answer.
                throw GraphQLException(g.message(), g.errors(), Entrega::semResposta);
            } catch (const std::exception &e) {
                // A login page with status 200 ends up here, with the JSON parse failure as the
                // cause.
                mensagem = QStringLiteral("Network Error: ") + errorText(e);
            }
            throw GraphQLException(mensagem, {}, Entrega::semResposta);
        }
        // Recorded before the answer is read, since a reply with GraphQL errors still proves that
        // the server is reachable.
        conexao->registrar(Entrega::respondida);
        co_return readAnswer(status, corpo);
    } catch (const GraphQLException &e) {
        // The failures without a usable answer were logged where they were raised, so only
        // answered ones are logged here.
        if (e.entrega() == Entrega::respondida) {
            OLOG(lcGraphQL) << QStringLiteral("🔴 GraphQL Exception caught: ") + e.text();
        }
        throw;
    } catch (const std::exception &e) {
        // Other standard exceptions are wrapped, so callers have a single error type to catch.
        const QString cause = errorText(e);
        OLOG(lcGraphQL) << QStringLiteral("🔴 GraphQL Exception caught: ") + cause;
        throw GraphQLException(QStringLiteral("Network Error: ") + cause);
    }
}
