/*
 * Converts the production statistics records between JSON objects and plain structs, one
 * hand-written fromJson and toJson pair per record. Reading goes member by member through the json
 * helpers, which decide whether a missing value throws, becomes 0 or stays absent; writing lists
 * the same keys again. A key is therefore spelled twice, and a renamed or added member has to be
 * changed in both functions of its record. No figure is calculated or compared with another here.
 */
#include "domain/models/statistics_records.h"

#include "core/helper/json_read.h"

using namespace json;

namespace {
// Merges "not sent" with a real zero, so callers can keep a plain int. After this the two cases
// cannot be told apart: a record read without the key is written back with 0.
int zeroWhenAbsent(const QJsonObject &o, const QString &key)
{
    return optInt(o, key).value_or(0);
}
} // namespace

ProducaoStatsModel ProducaoStatsModel::fromJson(const QJsonObject &json)
{
    // Filled locally and returned only at the end, so a throw from any read leaves the caller
    // without a half-read record. The reads run in sequence, so when several members are bad the
    // error names the earliest one below.
    ProducaoStatsModel m;
    // Taken as sent, not summed from the open and closed counts that follow.
    m.totalOPs = reqInt(json, QStringLiteral("totalOPs"));
    m.opsAbertas = reqInt(json, QStringLiteral("opsAbertas"));
    m.opsFechadas = reqInt(json, QStringLiteral("opsFechadas"));
    m.quantidadeTotalProduzida = reqInt(json, QStringLiteral("quantidadeTotalProduzida"));
    m.quantidadeTotalProgramada = reqInt(json, QStringLiteral("quantidadeTotalProgramada"));
    m.quantidadeRefugada = reqInt(json, QStringLiteral("quantidadeRefugada"));
    // The rate is carried as text and written back as the same text; code that needs a number has
    // to parse it.
    m.taxaRefugo = reqString(json, QStringLiteral("taxaRefugo"));
    m.opsProduzidas = reqInt(json, QStringLiteral("opsProduzidas"));
    return m;
}

JObject ProducaoStatsModel::toJson() const
{
    // Keys are listed in the order fromJson reads them; keep both lists in step.
    return JObject{{QStringLiteral("totalOPs"), totalOPs},
                   {QStringLiteral("opsAbertas"), opsAbertas},
                   {QStringLiteral("opsFechadas"), opsFechadas},
                   {QStringLiteral("quantidadeTotalProduzida"), quantidadeTotalProduzida},
                   {QStringLiteral("quantidadeTotalProgramada"), quantidadeTotalProgramada},
                   {QStringLiteral("quantidadeRefugada"), quantidadeRefugada},
                   {QStringLiteral("taxaRefugo"), taxaRefugo},
                   {QStringLiteral("opsProduzidas"), opsProduzidas}};
}

ProducaoDepartamentoModel ProducaoDepartamentoModel::fromJson(const QJsonObject &json)
{
    ProducaoDepartamentoModel m;
    m.codigoDepartamento = reqInt(json, QStringLiteral("codigoDepartamento"));
    m.nomeDepartamento = reqString(json, QStringLiteral("nomeDepartamento"));
    m.totalApontamentos = reqInt(json, QStringLiteral("totalApontamentos"));
    m.quantidadeProduzida = reqInt(json, QStringLiteral("quantidadeProduzida"));
    m.quantidadeRefugada = reqInt(json, QStringLiteral("quantidadeRefugada"));
    // Stays a string: no date is parsed, so an unexpected format passes through here unnoticed.
    m.data = reqString(json, QStringLiteral("data"));
    return m;
}

JObject ProducaoDepartamentoModel::toJson() const
{
    return JObject{{QStringLiteral("codigoDepartamento"), codigoDepartamento},
                   {QStringLiteral("nomeDepartamento"), nomeDepartamento},
                   {QStringLiteral("totalApontamentos"), totalApontamentos},
                   {QStringLiteral("quantidadeProduzida"), quantidadeProduzida},
                   {QStringLiteral("quantidadeRefugada"), quantidadeRefugada},
                   {QStringLiteral("data"), data}};
}

OpEmAndamentoModel OpEmAndamentoModel::fromJson(const QJsonObject &json)
{
    OpEmAndamentoModel m;
    m.codigoOp = reqInt(json, QStringLiteral("codigoOp"));
    // Tolerated when absent, unlike quantidadeProduzir on the next line, whose absence fails the
    // whole record.
    m.quantidadePedido = zeroWhenAbsent(json, QStringLiteral("quantidadePedido"));
    m.quantidadeProduzir = reqInt(json, QStringLiteral("quantidadeProduzir"));
    m.quantidadeReservada = zeroWhenAbsent(json, QStringLiteral("quantidadeReservada"));
    m.quantidadeJaProduzida = reqInt(json, QStringLiteral("quantidadeJaProduzida"));
    // The remaining quantity is the sender's own figure, not quantidadeProduzir minus
    // quantidadeJaProduzida, so it need not equal that difference.
    m.quantidadeRestante = reqInt(json, QStringLiteral("quantidadeRestante"));
    m.status = reqString(json, QStringLiteral("status"));
    m.semana = zeroWhenAbsent(json, QStringLiteral("semana"));
    return m;
}

JObject OpEmAndamentoModel::toJson() const
{
    // The members defaulted on reading are written as ordinary numbers: input without "semana"
    // comes out with "semana" 0.
    return JObject{{QStringLiteral("codigoOp"), codigoOp},
                   {QStringLiteral("quantidadePedido"), quantidadePedido},
                   {QStringLiteral("quantidadeProduzir"), quantidadeProduzir},
                   {QStringLiteral("quantidadeReservada"), quantidadeReservada},
                   {QStringLiteral("quantidadeJaProduzida"), quantidadeJaProduzida},
                   {QStringLiteral("quantidadeRestante"), quantidadeRestante},
                   {QStringLiteral("status"), status},
                   {QStringLiteral("semana"), semana}};
}

OpDetalhadaModel OpDetalhadaModel::fromJson(const QJsonObject &json)
{
    // Only codigoOp and status must be present; the other members stay std::optional, so a sparse
    // answer still gives a record.
    OpDetalhadaModel m;
    m.codigoOp = reqInt(json, QStringLiteral("codigoOp"));
    m.numeroPedido = optString(json, QStringLiteral("numeroPedido"));
    m.status = reqString(json, QStringLiteral("status"));
    m.dataEntrega = optString(json, QStringLiteral("dataEntrega"));
    m.nomeCliente = optString(json, QStringLiteral("nomeCliente"));
    m.operador = optString(json, QStringLiteral("operador"));
    m.dataInicio = optString(json, QStringLiteral("dataInicio"));
    m.dataFim = optString(json, QStringLiteral("dataFim"));
    // Uses optInt directly instead of zeroWhenAbsent, which keeps losses that were not reported
    // distinct from a reported 0.
    m.perdas = optInt(json, QStringLiteral("perdas"));
    m.avaliacaoQualidade = optString(json, QStringLiteral("avaliacaoQualidade"));
    return m;
}

JObject OpDetalhadaModel::toJson() const
{
    // The optionals are handed over unopened, without substituting a default for an absent one.
    return JObject{{QStringLiteral("codigoOp"), codigoOp},
                   {QStringLiteral("numeroPedido"), numeroPedido},
                   {QStringLiteral("status"), status},
                   {QStringLiteral("dataEntrega"), dataEntrega},
                   {QStringLiteral("nomeCliente"), nomeCliente},
                   {QStringLiteral("operador"), operador},
                   {QStringLiteral("dataInicio"), dataInicio},
                   {QStringLiteral("dataFim"), dataFim},
                   {QStringLiteral("perdas"), perdas},
                   {QStringLiteral("avaliacaoQualidade"), avaliacaoQualidade}};
}

MonthlyProductionModel MonthlyProductionModel::fromJson(const QJsonObject &json)
{
    MonthlyProductionModel m;
    // Label and month number are read independently; neither is derived from the other.
    m.monthName = reqString(json, QStringLiteral("monthName"));
    m.quantity = reqInt(json, QStringLiteral("quantity"));
    m.month = reqInt(json, QStringLiteral("month"));
    m.year = reqInt(json, QStringLiteral("year"));
    return m;
}

JObject MonthlyProductionModel::toJson() const
{
    return JObject{{QStringLiteral("monthName"), monthName},
                   {QStringLiteral("quantity"), quantity},
                   {QStringLiteral("month"), month},
                   {QStringLiteral("year"), year}};
}
