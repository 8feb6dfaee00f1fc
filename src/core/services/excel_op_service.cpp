/*
 * Looks up customer order lines in bulk: the batch is written as JSON, posted in one request, and
 * the answer is turned into typed results. The coroutine awaits the reply, has the body decoded in
 * a worker thread and then resumes to hand the list back. Ordinary failures leave as AppException
 * with one common prefix, while cancellation keeps its own type.
 */
#include "core/services/excel_op_service.h"

#include "core/helper/json_read.h"
#include "core/helper/logging.h"

#include <QCoro/QCoroFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrent/QtConcurrentRun>

namespace {

void appendJsonString(QByteArray &out, const QString &s)
{
    out += '"';
    const QByteArray utf8 = s.toUtf8();
    for (const char ch : utf8) {
        // Where char is signed, a byte such as 0xC3 would be negative and pass the test for values
        // below 0x20.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

std::optional<qint64> optInt64(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) {
        return std::nullopt;
    }
    // Checked before converting, because toInteger() gives 0 for text and would hide a wrong type.
    if (!json::isInteger(v)) {
        throw JsonReadError(key, QStringLiteral("um número inteiro"));
    }
    return v.toInteger();
}

qint64 reqInt64(const QJsonObject &o, const QString &key)
{
    const auto v = optInt64(o, key);
    if (!v) {
        throw JsonReadError(key, QStringLiteral("um número inteiro"));
    }
    return *v;
}

QString failureText(const QString &cause)
{
    return QStringLiteral("Erro ao buscar OPs em lote: ") + cause;
}

} // namespace

// Built by hand because QJsonObject sorts its keys and would put linha before pedido. An empty
// batch gives {"itens":[]}.
QByteArray ExcelOpBatchRequest::toJson() const
{
    QByteArray out;
    // Each item has 36 fixed bytes and a comma, leaving 19 for its values; 100 items reserve 5616
    // bytes. Longer values just make the array grow.
    out.reserve(16 + itens.size() * 56);
    out += "{\"itens\":[";
    bool first = true;
    for (const ExcelOpRequest &i : itens) {
        if (!first) {
            out += ',';
        }
        first = false;
        out += "{\"pedido\":";
        appendJsonString(out, i.pedido);
        out += ",\"linha\":";
        out += QByteArray::number(i.linha);
        out += ",\"material\":";
        appendJsonString(out, i.material);
        out += '}';
    }
    out += "]}";
    return out;
}

SubOpData SubOpData::fromJson(const QJsonObject &o)
{
    return SubOpData{reqInt64(o, QStringLiteral("codOp")),
                     json::optString(o, QStringLiteral("status"))};
}

ExcelOpResponseItem ExcelOpResponseItem::fromJson(const QJsonObject &o)
{
    ExcelOpResponseItem r;
    r.pedido = json::reqString(o, QStringLiteral("pedido"));
    r.linha = json::reqInt(o, QStringLiteral("linha"));
    r.material = json::reqString(o, QStringLiteral("material"));
    r.codOp = optInt64(o, QStringLiteral("codOp"));
    r.codOpSubproduto = optInt64(o, QStringLiteral("codOpSubproduto"));
    r.status = json::optString(o, QStringLiteral("status"));
    r.statusSubproduto = json::optString(o, QStringLiteral("statusSubproduto"));
    const QJsonValue subOps = o.value(QStringLiteral("subOps"));
    // Absent or null leaves subOps without a value, which stays distinct from a list that is
    // present but empty.
    if (!subOps.isUndefined() && !subOps.isNull()) {
        r.subOps = json::readList<SubOpData>(subOps, QStringLiteral("subOps"), SubOpData::fromJson);
    }
    r.dataEntrega = json::optString(o, QStringLiteral("dataEntrega"));
    r.encontrado = json::optBool(o, QStringLiteral("encontrado")).value_or(false);
    r.temSubproduto = json::optBool(o, QStringLiteral("temSubproduto")).value_or(false);
    return r;
}

ExcelOpBatchResponse ExcelOpBatchResponse::fromJson(const QJsonObject &o)
{
    return ExcelOpBatchResponse{json::readList<ExcelOpResponseItem>(
        json::reqArray(o, QStringLiteral("resultados")), QStringLiteral("resultados"),
        ExcelOpResponseItem::fromJson)};
}

ExcelOpService::ExcelOpService(QNetworkAccessManager &network, QString baseUrl)
    : _rest(network), _baseUrl(std::move(baseUrl))
{
}

QString ExcelOpService::endpoint() const
{
    return _baseUrl + QStringLiteral("/api/excel-op/buscar-lote");
}

QCoro::Task<ExcelOpBatchResponse> ExcelOpService::buscarOpsEmLote(ExcelOpBatchRequest request,
                                                                  QPointer<QObject> scope)
{
    // Noted before the first wait: later, a null scope could mean either that none was given or
    // that it was destroyed.
    const bool hadScope = !scope.isNull();
    HttpResponse response;
    try {
        QCoro::Task<HttpResponse> sending = _rest.postJson(endpoint(), request.toJson(), scope);
        response = co_await sending;
    } catch (const RequestCancelledError &) {
        throw;
    } catch (const std::exception &e) {
        throw AppException(failureText(errorText(e)));
    }
    // Another 2xx fails too: a 204 gives the prefix followed by 204.
    if (response.status != 200) {
        throw AppException(failureText(QString::number(response.status)));
    }
    // A large answer (tens of thousands of results) is decoded in a worker thread.
    QFuture<ExcelOpBatchResponse> decoding = QtConcurrent::run(
        [body = std::move(response.body), expected = request.itens.size()]() mutable {
            // The lambda owns the body and the count, so the worker uses nothing from the
            // coroutine's frame.
            return ExcelOpBatchResponse::fromBody(std::move(body), expected);
        });
    ExcelOpBatchResponse decoded;
    try {
        co_await decoding;
        decoded = decoding.result();
    } catch (const std::exception &e) {
        // A scope that died during decoding counts as cancellation even when the decoding itself
        // failed.
        if (hadScope && scope.isNull()) {
            throw RequestCancelledError();
        }
        throw AppException(failureText(errorText(e)));
    }
    // The scope's end does not interrupt the decoding, so a finished result is dropped here.
    if (hadScope && scope.isNull()) {
        throw RequestCancelledError();
    }
    co_return decoded;
}
