/*
 * Fetches production statistics over HTTP GET and turns the JSON answers into models. A call
 * builds its address from the base URL and its parameters, waits for the REST client, refuses a
 * status other than 200 and then reads the "data" member of the answer object. Address and body
 * handling sit in the free functions at the top, which keep no state. The two period-wide calls
 * share one date rule, while the call for a department's OPs has its own. The call for one OP's
 * details folds its failures into a single message.
 */
#include "data/datasources/producao_remote_data_source.h"

#include "core/helper/errors.h"
#include "core/helper/json_read.h"
#include "core/helper/logging.h"
#include "core/helper/statistics_rules.h"
#include "core/helper/url_path.h"

#include <QJsonDocument>

namespace {

// The object of a JSON answer; a body that is not a JSON object fails as unreadable.
QJsonObject answerObject(const QByteArray &body)
{
    // An empty body is not valid JSON for QJsonDocument, so it ends in the first exception with
    // Qt's description. A list parses well and is refused by the object check after it.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        throw AppException(QStringLiteral("resposta não é JSON válido: ") + error.errorString());
    }
    if (!doc.isObject()) {
        throw JsonReadError(QStringLiteral("(resposta)"), QStringLiteral("um objeto"));
    }
    return doc.object();
}

// Takes the URL by value and extends that copy. With no items the URL stays as it is, without a
// trailing "?".
QString withQuery(QString url, const QList<QPair<QString, QString>> &items)
{
    if (!items.isEmpty()) {
        url += QLatin1Char('?') + urlpath::query(items);
    }
    return url;
}

// Both dates of a period-wide call, sent only when there is a start.
QList<QPair<QString, QString>> periodQuery(const std::optional<QDateTime> &start,
                                           const std::optional<QDateTime> &end)
{
    // An end without a start is dropped here, so the call then covers no stated period.
    if (!start) {
        return {};
    }
    // A start without an end still sends "endDate", with an empty text as its value.
    return {{QStringLiteral("startDate"), stats::dateParam(*start)},
            {QStringLiteral("endDate"), end ? stats::dateParam(*end) : QString()}};
}

QString number(int n)
{
    // The optional is dereferenced without a check: this relies on decimal text such as "42" being
    // accepted as a path segment.
    return *urlpath::segment(QString::number(n));
}

} // namespace

// The paths below begin with a slash and are appended directly, so the base URL has to come
// without one at its end.
ProducaoRemoteDataSource::ProducaoRemoteDataSource(QString baseUrl, QNetworkAccessManager &network)
    : _baseUrl(std::move(baseUrl)), _rest(network)
{
}

// The dates come by value, so the coroutine's own copies outlive its suspension while the request
// runs.
QCoro::Task<ProducaoStatsModel>
ProducaoRemoteDataSource::getProducaoStats(std::optional<QDateTime> start,
                                           std::optional<QDateTime> end)
{
    const QString url =
        withQuery(_baseUrl + QStringLiteral("/api/dashboard/producao"), periodQuery(start, end));
    const HttpResponse r = co_await _rest.get(url);
    if (r.status != 200) {
        throw AppException(QStringLiteral("Failed to load production stats"));
    }
    co_return ProducaoStatsModel::fromJson(
        json::reqObject(answerObject(r.body), QStringLiteral("data")));
}

QCoro::Task<QList<ProducaoDepartamentoModel>>
ProducaoRemoteDataSource::getProducaoPorDepartamentos(std::optional<QDateTime> start,
                                                      std::optional<QDateTime> end)
{
    const QString url =
        withQuery(_baseUrl + QStringLiteral("/api/dashboard/producao/departamentos"),
                  periodQuery(start, end));
    const HttpResponse r = co_await _rest.get(url);
    if (r.status != 200) {
        throw AppException(QStringLiteral("Failed to load production data by department"));
    }
    co_return json::readList<ProducaoDepartamentoModel>(
        answerObject(r.body).value(QStringLiteral("data")), QStringLiteral("data"),
        ProducaoDepartamentoModel::fromJson);
}

QCoro::Task<QList<OpEmAndamentoModel>> ProducaoRemoteDataSource::getOpsPorDepartamento(
    int codigoDepartamento, std::optional<QDateTime> start, std::optional<QDateTime> end)
{
    // Here the dates are independent, unlike in periodQuery: an end alone gives a query with just
    // "endDate".
    QList<QPair<QString, QString>> query;
    if (start) {
        query.append({QStringLiteral("startDate"), stats::dateParam(*start)});
    }
    if (end) {
        query.append({QStringLiteral("endDate"), stats::dateParam(*end)});
    }
    const QString url =
        withQuery(_baseUrl + QStringLiteral("/api/dashboard/producao/departamentos/") +
                      number(codigoDepartamento) + QStringLiteral("/ops"),
                  query);
    const HttpResponse r = co_await _rest.get(url);
    if (r.status != 200) {
        throw AppException(QStringLiteral("Failed to load OPs for department"));
    }
    // Logged before parsing, so a body that then fails to read is still in the log.
    OLOG(lcApp) << QStringLiteral("Response from getOpsPorDepartamento: ") + r.bodyText();
    co_return json::readList<OpEmAndamentoModel>(answerObject(r.body).value(QStringLiteral("data")),
                                                 QStringLiteral("data"),
                                                 OpEmAndamentoModel::fromJson);
}

QCoro::Task<OpDetalhadaModel> ProducaoRemoteDataSource::getOpDetalhada(int codigoOp,
                                                                       int codigoDepartamento)
{
    const QString url = _baseUrl + QStringLiteral("/api/dashboard/ops/") + number(codigoOp) +
                        QStringLiteral("/departamento/") + number(codigoDepartamento);
    OLOG(lcApp) << QStringLiteral("[api.request] Iniciando requisição GET | URL: ") + url;
    // The try also covers the parsing and the model reading. The status exception thrown inside
    // carries the same text as the one in the handler, so a caller can't tell a refused request
    // from an unreadable answer; the log can.
    try {
        const HttpResponse r = co_await _rest.get(url);
        if (r.status != 200) {
            OLOG(lcApp) << QStringLiteral(
                               "[api.error] Falha na requisição | Status Code: %1, Body: %2")
                               .arg(r.status)
                               .arg(r.bodyText());
            throw AppException(QStringLiteral("Failed to load detailed OP data"));
        }
        const QJsonObject answer = answerObject(r.body);
        // Writes the parsed object back as one line. QJsonObject sorts its keys, so their order
        // may differ from the body received.
        OLOG(lcApp) << QStringLiteral("[api.response] Requisição bem-sucedida | ") +
                           QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
        co_return OpDetalhadaModel::fromJson(json::reqObject(answer, QStringLiteral("data")));
    } catch (const std::exception &e) {
        OLOG(lcApp) << QStringLiteral("[api.exception] Exceção na requisição | ") + errorText(e);
        throw AppException(QStringLiteral("Failed to load detailed OP data"));
    }
}
