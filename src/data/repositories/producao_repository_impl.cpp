/*
 * Holds two independent repositories. The first passes production queries straight to the remote
 * data source. The second builds its own HTTP request for the monthly figures, then checks
 * transport, status, JSON shape and the "success" flag in that order. Failures caught or found on
 * that path become an AppException with a Portuguese text meant for display, while full server
 * texts go to the log.
 */
#include "data/repositories/producao_repository_impl.h"

#include "core/helper/errors.h"
#include "core/helper/json_read.h"
#include "core/helper/logging.h"
#include "data/datasources/producao_remote_data_source.h"

#include <QJsonDocument>

QCoro::Task<ProducaoStatsModel>
ProducaoRepositoryImpl::getProducaoStats(std::optional<QDateTime> start,
                                         std::optional<QDateTime> end)
{
    // Not a coroutine: it returns the data source's own task, which adds no second frame. The
    // parameters here end with this call, so the data source must not keep references to them
    // across a suspension. The three methods below work the same way.
    return _remote->getProducaoStats(start, end);
}

QCoro::Task<QList<ProducaoDepartamentoModel>>
ProducaoRepositoryImpl::getProducaoPorDepartamentos(std::optional<QDateTime> start,
                                                    std::optional<QDateTime> end)
{
    return _remote->getProducaoPorDepartamentos(start, end);
}

QCoro::Task<QList<OpEmAndamentoModel>> ProducaoRepositoryImpl::getOpsPorDepartamento(
    int codigoDepartamento, std::optional<QDateTime> start, std::optional<QDateTime> end)
{
    return _remote->getOpsPorDepartamento(codigoDepartamento, start, end);
}

QCoro::Task<OpDetalhadaModel> ProducaoRepositoryImpl::getOpDetalhada(int codigoOp,
                                                                     int codigoDepartamento)
{
    return _remote->getOpDetalhada(codigoOp, codigoDepartamento);
}

namespace {

// Typed qsizetype to match QString::size(), so the comparison mixes no integer types.
constexpr qsizetype kBodyShown = 200;

// A server body or message in a failure text: at most 200 characters, "…" after a cut (a proxy's
// HTML error page must not fill the card).
QString cutBody(const QString &body)
{
    // A text of exactly 200 characters stays whole; one of 201 becomes its first 200 plus the
    // ellipsis, again 201 long. Characters are counted as UTF-16 units, as QString does.
    return body.size() <= kBodyShown ? body : body.left(kBodyShown) + QChar(0x2026);
}

} // namespace

DashboardOpsRepositoryImpl::DashboardOpsRepositoryImpl(QString baseUrl,
                                                       QNetworkAccessManager &network,
                                                       int timeoutMs)
    : _baseUrl(std::move(baseUrl)), _rest(network), _timeoutMs(timeoutMs)
{
}

QCoro::Task<QList<MonthlyProductionModel>> DashboardOpsRepositoryImpl::getMonthlyProduction()
{
    RestClient::Request request;
    // The path begins with a slash, so _baseUrl must come without a trailing one to avoid a double
    // slash.
    request.url = _baseUrl + QStringLiteral("/api/dashboard/producao/monthly");
    request.contentType = QByteArrayLiteral("application/json");
    request.timeoutMs = _timeoutMs;
    // Declared outside the try because the status and body are read after it. The try covers the
    // sending alone.
    HttpResponse r;
    try {
        // Handlers are tried in order, so the timeout one stands ahead of the general one and
        // keeps its own text, without a cause appended.
        r = co_await _rest.send(request);
    } catch (const RequestTimeoutError &) {
        throw AppException(QStringLiteral("Timeout ao buscar produção mensal"));
    } catch (const std::exception &e) {
        throw AppException(QStringLiteral("Erro ao buscar produção mensal: ") + errorText(e));
    }
    // Only 200 passes; even 201 or 204 is reported as a failure.
    if (r.status != 200) {
        OLOG(lcApp) << QStringLiteral("🔴 Erro ao buscar produção mensal: %1 - %2")
                           .arg(r.status)
                           .arg(r.bodyText());
        // The status is filled in before the body, so a "%1" inside the server's text isn't taken
        // for a placeholder.
        throw AppException(QStringLiteral("Erro ao buscar produção mensal: %1 - %2")
                               .arg(r.status)
                               .arg(cutBody(r.bodyText())));
    }
    // Declared outside the try because "message" is read from it once the try has ended without a
    // result.
    QJsonObject answer;
    QList<MonthlyProductionModel> months;
    // Parsing, the shape check and the list conversion share one try, so a std::exception from any
    // of them gets the same prefix.
    try {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(r.body, &error);
        if (error.error != QJsonParseError::NoError) {
            throw AppException(QStringLiteral("resposta não é JSON válido: ") +
                               error.errorString());
        }
        // Valid JSON such as [] gets past the parser. Without this check, doc.object() would yield
        // an empty object and the failure would be reported as an unknown error.
        if (!doc.isObject()) {
            throw JsonReadError(QStringLiteral("(resposta)"), QStringLiteral("um objeto"));
        }
        answer = doc.object();
        const QJsonValue data = answer.value(QStringLiteral("data"));
        // Only the JSON boolean true counts: "true" as text, 1 or a missing member leads to the
        // failure part below. So does a true flag with null data.
        if (answer.value(QStringLiteral("success")) == QJsonValue(true) && !data.isNull() &&
            !data.isUndefined()) {
            months = json::readList<MonthlyProductionModel>(data, QStringLiteral("data"),
                                                            MonthlyProductionModel::fromJson);
            co_return months;
        }
    } catch (const std::exception &e) {
        throw AppException(QStringLiteral("Erro ao buscar produção mensal: ") + errorText(e));
    }
    // The server says it failed. Its message is shown cut like a body (the whole text goes to
    // the debug log): a server may send anything there.
    const QJsonValue message = answer.value(QStringLiteral("message"));
    // Covers a missing message as well: {"success":true,"data":null} ends here with the
    // unknown-error text.
    if (!message.isString()) {
        throw AppException(QStringLiteral("Erro desconhecido ao buscar produção mensal"));
    }
    OLOG(lcApp) << QStringLiteral("🔴 Erro ao buscar produção mensal: ") + message.toString();
    // Thrown without the usual prefix, so the server's message stands alone.
    throw AppException(cutBody(message.toString()));
}
