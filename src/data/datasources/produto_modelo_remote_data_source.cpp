/*
 * Reads and writes product records over REST under one "/produto-modelo" root. Requests pass
 * through _send, which sets the scope and time limit and turns a timeout into the caller's failure
 * text; judging the status is left to the layer above it. That layer has one helper for each kind
 * of answer: a single record, a list that may be missing, a lookup table, the key of a stored
 * write, or a plain yes or no. Codes meant for a path go through seg first, and a refused code
 * ends the call with an empty result or false before a request is made.
 */
#include "data/datasources/produto_modelo_remote_data_source.h"

#include "core/helper/errors.h"
#include "core/helper/json_read.h"
#include "core/helper/logging.h"
#include "core/helper/number_text.h"
#include "core/helper/ordered_json.h"
#include "core/helper/url_path.h"
#include "data/datasources/json_body.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <cmath>

using namespace produtomodelo;

Q_LOGGING_CATEGORY(lcProdutoModeloDataSource, "ProdutoModeloDataSource")

namespace {

// These are handed to by-value parameters, so the moves further down empty a copy and leave the
// shared constants intact.
const QByteArray kGet = QByteArrayLiteral("GET");
const QByteArray kPost = QByteArrayLiteral("POST");
const QByteArray kPut = QByteArrayLiteral("PUT");
const QByteArray kDelete = QByteArrayLiteral("DELETE");

// A path segment for a code or key, or nothing when the value cannot be one.
std::optional<QString> seg(const QString &value)
{
    return urlpath::segment(value);
}

// The list is the whole body here, not a member of an object, so "resposta" stands in where a
// member's name would be given.
template<typename T> QList<T> readListOf(const QJsonValue &v)
{
    return json::readList<T>(v, QStringLiteral("resposta"),
                             [](const QJsonObject &o) { return T::fromJson(o); });
}

// The key a stored write answers, read leniently: the status says that the write was stored, so
// a key of the other JSON type (a number where a text was expected, or the reverse), an answer
// without it or an empty body never turn it into a failure. A body that is not JSON at all still
// fails with the JSON reader's error.
QJsonValue answeredKey(const QByteArray &body)
{
    // An empty body comes back as null, which is not an object and so leads to Undefined below.
    const QJsonValue v = parseJsonBody(body);
    const QJsonValue key = v.isObject() ? v.toObject().value(QStringLiteral("codigo"))
                                        : QJsonValue(QJsonValue::Undefined);
    // Text and numbers pass; null, true, false, lists and objects count as no key. For example
    // {"codigo": 12} gives 12, while {"codigo": null} gives Undefined.
    return key.isString() || key.isDouble() ? key : QJsonValue(QJsonValue::Undefined);
}

// A single record's body: present only as an object that is not empty and has "codigo".
bool hasRecord(const QJsonValue &v)
{
    // The test is for the key's presence, not its value: {"codigo": null} counts as a record,
    // {"nome": "x"} does not.
    return v.isObject() && !v.toObject().isEmpty() &&
           v.toObject().contains(QStringLiteral("codigo"));
}

} // namespace

// The paths used below start with a slash, so restRoot must not end in one. The time limit is in
// milliseconds and holds for the requests of this object.
ProdutoModeloRemoteDataSource::ProdutoModeloRemoteDataSource(QNetworkAccessManager &network,
                                                             const QString &restRoot, int timeoutMs)
    : _rest(network), _root(restRoot + QStringLiteral("/produto-modelo")), _timeoutMs(timeoutMs)
{
}

// Sends one request and returns the answer whatever its status. The parameters come by value
// because the coroutine can outlive the caller's temporaries; failure is used just when the time
// limit passes.
QCoro::Task<HttpResponse> ProdutoModeloRemoteDataSource::_send(QByteArray method, QString url,
                                                               std::optional<QByteArray> json,
                                                               Scope scope, QString failure)
{
    RestClient::Request r;
    r.method = std::move(method);
    r.url = std::move(url);
    r.scope = scope;
    r.timeoutMs = _timeoutMs;
    // No value means a request without a body, as for the GET and DELETE calls here; then neither
    // the body flag nor the content type is touched.
    if (json) {
        r.body = std::move(*json);
        r.hasBody = true;
        r.contentType = QByteArrayLiteral("application/json");
    }
    try {
        // The await has to stay inside the try: the timeout is thrown where the task is awaited,
        // so handing the task on unawaited would bypass the handler. Exceptions of other types
        // reach the caller unchanged.
        co_return co_await _rest.send(std::move(r));
    } catch (const RequestTimeoutError &) {
        throw AppException(failure);
    }
}

// Reduces a write to accepted or not. The status must equal success exactly: with 201 expected, an
// answer of 200 gives false. The body is not read.
QCoro::Task<bool> ProdutoModeloRemoteDataSource::_sendFlag(QByteArray method, QString url,
                                                           std::optional<QByteArray> json,
                                                           int success, Scope scope)
{
    try {
        // The failure text is empty because the handler below discards the exception that would
        // carry it.
        const HttpResponse r =
            co_await _send(std::move(method), std::move(url), std::move(json), scope, QString());
        co_return r.status == success;
    } catch (const AppException &) {
        co_return false; // no answer within the time limit: not accepted
    }
}

// For lists that belong to one product, where having none is normal. As a template defined in this
// source file, it can be instantiated just by the code here; a use from another source file would
// not link.
template<typename T>
QCoro::Task<QList<T>> ProdutoModeloRemoteDataSource::_listOrEmpty(QString path, QString failure,
                                                                  Scope scope)
{
    const HttpResponse r = co_await _send(kGet, _root + path, std::nullopt, scope, failure);
    // A 404 means that the product has no such list, so it must be tested before the general
    // status check, which would throw.
    if (r.status == 404) {
        co_return QList<T>{};
    }
    if (r.status != 200) {
        throw AppException(failure);
    }
    const QJsonValue body = parseJsonBody(r.body);
    // An empty body, null or an object also ends as an empty list. Text that is not JSON has
    // already thrown in parseJsonBody.
    if (!body.isArray()) {
        co_return QList<T>{};
    }
    co_return readListOf<T>(body);
}

// For reference tables that are expected to exist: unlike in _listOrEmpty, a 404 is a failure, and
// a body that is not a list goes on to readListOf instead of becoming an empty list.
template<typename T>
QCoro::Task<QList<T>> ProdutoModeloRemoteDataSource::_lookup(QString path, QString failure,
                                                             Scope scope)
{
    const HttpResponse r = co_await _send(kGet, _root + path, std::nullopt, scope, failure);
    if (r.status != 200) {
        throw AppException(failure);
    }
    co_return readListOf<T>(parseJsonBody(r.body));
}

// Reads one record by its code. The path must end in a slash, since the encoded code is appended
// directly: "/molde/" and "12" give "/molde/12". No value means that there is no such record;
// other statuses throw.
template<typename T>
QCoro::Task<std::optional<T>> ProdutoModeloRemoteDataSource::_single(QString path, QString codigo,
                                                                     QString failure, Scope scope)
{
    // A code that can't be a path segment can't name a record, so it gives the same result as a
    // 404, without a request.
    const auto s = seg(codigo);
    if (!s) {
        co_return std::nullopt;
    }
    const HttpResponse r = co_await _send(kGet, _root + path + *s, std::nullopt, scope, failure);
    if (r.status == 404 || r.status == 204) {
        co_return std::nullopt;
    }
    if (r.status != 200) {
        throw AppException(failure);
    }
    const QJsonValue body = parseJsonBody(r.body);
    // A server may also report a missing record as 200 with an empty body, null or {}; these end
    // here as no value instead of reaching fromJson.
    if (!hasRecord(body)) {
        co_return std::nullopt;
    }
    co_return T::fromJson(body.toObject());
}

// Posts a record and returns its key as text. An empty optional does not mean failure: the write
// was stored, but the answer held no usable key. A wrong status or a timeout throws, so callers
// can tell the two apart.
QCoro::Task<std::optional<QString>>
ProdutoModeloRemoteDataSource::_writeKey(QString path, QByteArray json, int success,
                                         QString failure, Scope scope)
{
    const HttpResponse r = co_await _send(kPost, _root + path, std::move(json), scope, failure);
    if (r.status != success) {
        throw AppException(failure);
    }
    const QJsonValue key = answeredKey(r.body);
    if (key.isString()) {
        co_return key.toString();
    }
    // A whole number is printed through qint64 so that 12 becomes "12", with no decimals or
    // exponent. This test must precede the isDouble one, which is true for whole numbers too.
    if (json::isInteger(key)) {
        co_return QString::number(static_cast<qint64>(key.toDouble()));
    }
    // What is left here is a number with a fraction, such as 12.5.
    if (key.isDouble()) {
        co_return numtext::decimal(key.toDouble());
    }
    co_return std::nullopt;
}

// --- products ----------------------------------------------------------------------------------

QCoro::Task<std::optional<Produto>>
ProdutoModeloRemoteDataSource::getProdutoByCodigo(QString codigo, Scope scope)
{
    co_return co_await _single<Produto>(QStringLiteral("/produto/"), codigo,
                                        QStringLiteral("Falha ao carregar produto"), scope);
}

// The search text travels in the query part, encoded by urlpath::query, so it needs no seg check
// and an empty text is still sent. A 404 is a failure here, not an empty result.
QCoro::Task<QList<Produto>> ProdutoModeloRemoteDataSource::searchProdutos(QString query, int limit,
                                                                          Scope scope)
{
    const QString failure = QStringLiteral("Falha ao buscar produtos");
    const QString url = _root + QStringLiteral("/produto/search?") +
                        urlpath::query({{QStringLiteral("q"), query},
                                        {QStringLiteral("limit"), QString::number(limit)}});
    const HttpResponse r = co_await _send(kGet, url, std::nullopt, scope, failure);
    if (r.status != 200) {
        throw AppException(failure);
    }
    co_return readListOf<Produto>(parseJsonBody(r.body));
}

// Follows the steps of _single without its hasRecord test: an object with at least one member is
// accepted, whether or not "codigo" is among them.
QCoro::Task<std::optional<ProdutoCompleto>>
ProdutoModeloRemoteDataSource::getProdutoCompleto(QString codigo, Scope scope)
{
    const QString failure = QStringLiteral("Falha ao carregar produto completo");
    const auto s = seg(codigo);
    if (!s) {
        co_return std::nullopt;
    }
    const HttpResponse r = co_await _send(kGet, _root + QStringLiteral("/produto-completo/") + *s,
                                          std::nullopt, scope, failure);
    if (r.status == 404 || r.status == 204) {
        co_return std::nullopt;
    }
    if (r.status != 200) {
        throw AppException(failure);
    }
    const QJsonValue body = parseJsonBody(r.body);
    // Null also stands for an empty body, as parseJsonBody reads it. A list or a text passes this
    // test and is left to json::asObject.
    if (body.isNull() || (body.isObject() && body.toObject().isEmpty())) {
        co_return std::nullopt;
    }
    co_return ProdutoCompleto::fromJson(json::asObject(body, QStringLiteral("resposta")));
}

// --- bill of materials -------------------------------------------------------------------------

QCoro::Task<QList<ProdProdutoBom>> ProdutoModeloRemoteDataSource::getBomByProduto(QString codigo,
                                                                                  Scope scope)
{
    // A refused code looks to the caller like a product without a bill of materials.
    const auto s = seg(codigo);
    if (!s) {
        co_return QList<ProdProdutoBom>{};
    }
    co_return co_await _listOrEmpty<ProdProdutoBom>(QStringLiteral("/bom/") + *s,
                                                    QStringLiteral("Falha ao carregar BOM"), scope);
}

// Creation is confirmed by 201 alone; another status or a timeout gives false.
QCoro::Task<bool> ProdutoModeloRemoteDataSource::createBomItem(ProdProdutoBom item, Scope scope)
{
    co_return co_await _sendFlag(kPost, _root + QStringLiteral("/bom"), item.toJson().toJson(), 201,
                                 scope);
}

// The two codes in the path pick the entry to change, parent first, and the item supplies the new
// contents. They are not compared with the codes inside the item, so the caller has to keep them
// consistent.
QCoro::Task<bool> ProdutoModeloRemoteDataSource::updateBomItem(QString produtoPai,
                                                               QString produtoComp,
                                                               ProdProdutoBom item, Scope scope)
{
    const auto pai = seg(produtoPai);
    const auto comp = seg(produtoComp);
    // Both segments are needed; with one missing the address would name something else. The caller
    // sees the same false as for a write the server refused.
    if (!pai || !comp) {
        co_return false;
    }
    co_return co_await _sendFlag(kPut,
                                 _root + QStringLiteral("/bom/") + *pai + QLatin1Char('/') + *comp,
                                 item.toJson().toJson(), 200, scope);
}

// Identifies the entry by the same parent and component pair as updateBomItem, in the same order,
// and sends no body.
QCoro::Task<bool> ProdutoModeloRemoteDataSource::deleteBomItem(QString produtoPai,
                                                               QString produtoComp, Scope scope)
{
    const auto pai = seg(produtoPai);
    const auto comp = seg(produtoComp);
    if (!pai || !comp) {
        co_return false;
    }
    co_return co_await _sendFlag(kDelete,
                                 _root + QStringLiteral("/bom/") + *pai + QLatin1Char('/') + *comp,
                                 std::nullopt, 200, scope);
}

// Does the work of _lookup step by step so that the address, the raw answer and the failure can be
// logged. Its status failure also carries the status and body in the text, where _lookup gives the
// fixed text alone.
QCoro::Task<QList<UnidadeMedida>> ProdutoModeloRemoteDataSource::getAllUnidadeMedida(Scope scope)
{
    const QString url = _root + QStringLiteral("/unidade-medida");
    try {
        OLOG(lcProdutoModeloDataSource) << QStringLiteral("Chamando: ") + url;
        const HttpResponse r = co_await _send(
            kGet, url, std::nullopt, scope, QStringLiteral("Falha ao carregar unidades de medida"));
        // The body is filled in last, so a "%1" inside it is not taken for a placeholder. Logging
        // comes before the status check and the parsing, which keeps a refused or unreadable
        // answer visible.
        OLOG(lcProdutoModeloDataSource)
            << QStringLiteral("Status: %1, Body: %2").arg(r.status).arg(r.bodyText());
        if (r.status != 200) {
            throw AppException(
                QStringLiteral("Falha ao carregar unidades de medida. Status: %1, Body: %2")
                    .arg(r.status)
                    .arg(r.bodyText()));
        }
        co_return readListOf<UnidadeMedida>(parseJsonBody(r.body));
    } catch (const std::exception &e) {
        OLOG(lcProdutoModeloDataSource)
            << QStringLiteral("ERRO getAllUnidadeMedida: ") + errorText(e);
        // A bare throw passes on the original exception with its own type, so callers can still
        // tell a format error from a failed request.
        throw;
    }
}

// --- complementary data ------------------------------------------------------------------------

QCoro::Task<std::optional<ProdItemComplemento>>
ProdutoModeloRemoteDataSource::getComplementoByProduto(QString codigo, Scope scope)
{
    co_return co_await _single<ProdItemComplemento>(QStringLiteral("/complementos/"), codigo,
                                                    QStringLiteral("Falha ao carregar complemento"),
                                                    scope);
}

QCoro::Task<std::optional<QString>>
ProdutoModeloRemoteDataSource::createOrUpdateComplemento(ProdItemComplemento complemento,
                                                         Scope scope)
{
    // One POST serves for both a new and an existing record and must answer 200; a 201 would count
    // as a failure here, unlike in the calls that just create.
    co_return co_await _writeKey(QStringLiteral("/complementos"), complemento.toJson().toJson(),
                                 200, QStringLiteral("Falha ao salvar complemento"), scope);
}

QCoro::Task<QList<TipoMaterial>> ProdutoModeloRemoteDataSource::getAllTipoMaterial(Scope scope)
{
    // The table is expected to exist, so a 404 ends in the failure text and not in an empty list.
    co_return co_await _lookup<TipoMaterial>(QStringLiteral("/tipo-material"),
                                             QStringLiteral("Falha ao carregar tipos de material"),
                                             scope);
}

QCoro::Task<QList<Ciclo>> ProdutoModeloRemoteDataSource::getAllCiclos(Scope scope)
{
    co_return co_await _lookup<Ciclo>(QStringLiteral("/ciclos"),
                                      QStringLiteral("Falha ao carregar ciclos"), scope);
}

// Logs and fails in the same way as getAllUnidadeMedida: the timeout has the short text, a wrong
// status adds the status and body, and the exception is passed on after logging.
QCoro::Task<QList<TipoSubproduto>> ProdutoModeloRemoteDataSource::getAllTipoSubproduto(Scope scope)
{
    const QString url = _root + QStringLiteral("/tipo-subproduto");
    try {
        OLOG(lcProdutoModeloDataSource) << QStringLiteral("Chamando: ") + url;
        const HttpResponse r =
            co_await _send(kGet, url, std::nullopt, scope,
                           QStringLiteral("Falha ao carregar tipos de subproduto"));
        OLOG(lcProdutoModeloDataSource)
            << QStringLiteral("Status: %1, Body: %2").arg(r.status).arg(r.bodyText());
        if (r.status != 200) {
            throw AppException(
                QStringLiteral("Falha ao carregar tipos de subproduto. Status: %1, Body: %2")
                    .arg(r.status)
                    .arg(r.bodyText()));
        }
        co_return readListOf<TipoSubproduto>(parseJsonBody(r.body));
    } catch (const std::exception &e) {
        OLOG(lcProdutoModeloDataSource)
            << QStringLiteral("ERRO getAllTipoSubproduto: ") + errorText(e);
        throw;
    }
}

// Reads the key itself instead of using _writeKey, because the caller wants an int. It keeps the
// same contract: a wrong status throws, while a stored write without a usable key gives no value.
QCoro::Task<std::optional<int>>
ProdutoModeloRemoteDataSource::createTipoSubproduto(TipoSubproduto tipo, Scope scope)
{
    const QString failure = QStringLiteral("Falha ao criar tipo de subproduto");
    const HttpResponse r = co_await _send(kPost, _root + QStringLiteral("/tipo-subproduto"),
                                          tipo.toJson().toJson(), scope, failure);
    if (r.status != 201) {
        throw AppException(failure);
    }
    const QJsonValue key = answeredKey(r.body);
    bool ok = false;
    int codigo = 0;
    // The range is tested before the cast, since converting a double that int can't hold is
    // undefined. So 7 gives 7, while 3000000000 and 7.5 leave ok false.
    if (json::isInteger(key) && std::abs(key.toDouble()) <= 2147483647.0) {
        codigo = static_cast<int>(key.toDouble());
        ok = true;
    } else if (key.isString()) {
        // toInt sets ok for text that is a whole number within int's range: " 15 " gives 15 after
        // trimming, "15a" gives no value.
        codigo = key.toString().trimmed().toInt(&ok);
    }
    co_return ok ? std::optional<int>(codigo) : std::nullopt;
}

QCoro::Task<QList<Cor>> ProdutoModeloRemoteDataSource::getAllCores(Scope scope)
{
    co_return co_await _lookup<Cor>(QStringLiteral("/cores"),
                                    QStringLiteral("Falha ao carregar cores"), scope);
}

// --- mould and production times ----------------------------------------------------------------

QCoro::Task<std::optional<ProdMolde>>
ProdutoModeloRemoteDataSource::getMoldeByProduto(QString codigo, Scope scope)
{
    // A product without a mould gives no value, which is different from a failed request, which
    // throws.
    co_return co_await _single<ProdMolde>(QStringLiteral("/molde/"), codigo,
                                          QStringLiteral("Falha ao carregar molde"), scope);
}

QCoro::Task<std::optional<QString>>
ProdutoModeloRemoteDataSource::createOrUpdateMolde(ProdMolde molde, Scope scope)
{
    // As with the complementary data, saving a new mould and replacing one both have to answer
    // 200.
    co_return co_await _writeKey(QStringLiteral("/molde"), molde.toJson().toJson(), 200,
                                 QStringLiteral("Falha ao salvar molde"), scope);
}

QCoro::Task<QList<ProdTempoProducao>>
ProdutoModeloRemoteDataSource::getTempoProducaoByProduto(QString codigo, Scope scope)
{
    // A refused code gives an empty list, as a product without times does.
    const auto s = seg(codigo);
    if (!s) {
        co_return QList<ProdTempoProducao>{};
    }
    co_return co_await _listOrEmpty<ProdTempoProducao>(
        QStringLiteral("/tempo-producao/") + *s,
        QStringLiteral("Falha ao carregar tempos de produção"), scope);
}

QCoro::Task<std::optional<QString>>
ProdutoModeloRemoteDataSource::createTempoProducao(int idMaquina, QString idProduto,
                                                   std::optional<QString> tempo, Scope scope)
{
    // The body is built by hand because the caller passes single values, not a record. "idEmpresa"
    // is set to null, not left out.
    const JObject body{{QStringLiteral("idMaquina"), idMaquina},
                       {QStringLiteral("tempo"), tempo},
                       {QStringLiteral("idProduto"), idProduto},
                       {QStringLiteral("idEmpresa"), nullptr}};
    co_return co_await _writeKey(QStringLiteral("/tempo-producao"), body.toJson(), 201,
                                 QStringLiteral("Falha ao criar tempo de produção"), scope);
}

QCoro::Task<bool> ProdutoModeloRemoteDataSource::deleteTempoProducao(QString codigo, Scope scope)
{
    // False covers a refused code, a status other than 200 and a timeout alike; the caller can't
    // tell which one it was.
    const auto s = seg(codigo);
    if (!s) {
        co_return false;
    }
    co_return co_await _sendFlag(kDelete, _root + QStringLiteral("/tempo-producao/") + *s,
                                 std::nullopt, 200, scope);
}

QCoro::Task<QList<Maquina>> ProdutoModeloRemoteDataSource::getAllMaquinas(Scope scope)
{
    co_return co_await _lookup<Maquina>(QStringLiteral("/maquinas"),
                                        QStringLiteral("Falha ao carregar máquinas"), scope);
}

// --- quality and shipping ----------------------------------------------------------------------

QCoro::Task<std::optional<ProdQualidade>>
ProdutoModeloRemoteDataSource::getQualidadeByProduto(QString codigo, Scope scope)
{
    co_return co_await _single<ProdQualidade>(QStringLiteral("/qualidade/"), codigo,
                                              QStringLiteral("Falha ao carregar qualidade"), scope);
}

QCoro::Task<std::optional<QString>>
ProdutoModeloRemoteDataSource::createOrUpdateQualidade(std::optional<QString> cotaControlada,
                                                       QString idProduto, Scope scope)
{
    // Built from single values like the body of createTempoProducao, again with "idEmpresa" set to
    // null. The product code travels in the body here, so it needs no seg check.
    const JObject body{{QStringLiteral("idProduto"), idProduto},
                       {QStringLiteral("idEmpresa"), nullptr},
                       {QStringLiteral("cotaControlada"), cotaControlada}};
    co_return co_await _writeKey(QStringLiteral("/qualidade"), body.toJson(), 200,
                                 QStringLiteral("Falha ao salvar qualidade"), scope);
}

QCoro::Task<std::optional<ProdExpedicao>>
ProdutoModeloRemoteDataSource::getExpedicaoByProduto(QString codigo, Scope scope)
{
    co_return co_await _single<ProdExpedicao>(QStringLiteral("/expedicao/"), codigo,
                                              QStringLiteral("Falha ao carregar expedição"), scope);
}

QCoro::Task<std::optional<QString>>
ProdutoModeloRemoteDataSource::createOrUpdateExpedicao(ProdExpedicao expedicao, Scope scope)
{
    // Expects 200 for both a first save and a later one; the result is the stored key, if the
    // answer has one.
    co_return co_await _writeKey(QStringLiteral("/expedicao"), expedicao.toJson().toJson(), 200,
                                 QStringLiteral("Falha ao salvar expedição"), scope);
}

// --- technical sheets --------------------------------------------------------------------------

QCoro::Task<QList<ProdFichaProduto>>
ProdutoModeloRemoteDataSource::getFichasByProduto(QString codigo, Scope scope)
{
    // The product's code, not a sheet's, goes into this path; updateFicha and deleteFicha use the
    // same "/ficha/" prefix with the code of a sheet.
    const auto s = seg(codigo);
    if (!s) {
        co_return QList<ProdFichaProduto>{};
    }
    co_return co_await _listOrEmpty<ProdFichaProduto>(
        QStringLiteral("/ficha/") + *s, QStringLiteral("Falha ao carregar fichas técnicas"), scope);
}

QCoro::Task<std::optional<QString>>
ProdutoModeloRemoteDataSource::createFicha(ProdFichaProduto ficha, Scope scope)
{
    // Sheets have separate calls for creating and changing: this one needs 201 and returns the new
    // key, while updateFicha needs 200 and returns a flag.
    co_return co_await _writeKey(QStringLiteral("/ficha"), ficha.toJson().toJson(), 201,
                                 QStringLiteral("Falha ao criar ficha técnica"), scope);
}

QCoro::Task<bool> ProdutoModeloRemoteDataSource::updateFicha(QString codigo, ProdFichaProduto ficha,
                                                             Scope scope)
{
    // The code argument alone decides which sheet is replaced; a code inside ficha is not compared
    // with it.
    const auto s = seg(codigo);
    if (!s) {
        co_return false;
    }
    co_return co_await _sendFlag(kPut, _root + QStringLiteral("/ficha/") + *s,
                                 ficha.toJson().toJson(), 200, scope);
}

QCoro::Task<bool> ProdutoModeloRemoteDataSource::deleteFicha(QString codigo, Scope scope)
{
    const auto s = seg(codigo);
    if (!s) {
        co_return false;
    }
    // Sent without a body. A sheet that is already gone gives false if the server answers 404, so
    // a repeated delete is not reported as a success.
    co_return co_await _sendFlag(kDelete, _root + QStringLiteral("/ficha/") + *s, std::nullopt, 200,
                                 scope);
}
