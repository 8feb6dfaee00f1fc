/*
 * Converts the production records between JSON and plain structs: orders, operators, machines,
 * departments, defects, scrap, progress and cycles. Each reader fills a fresh value member by
 * member, with the req helpers for what must be there and the opt helpers for what may be missing.
 * Lists and nested records go through the templates below, which call the element type's own
 * fromJson or toJson, so a change to one record also reaches the records that contain it.
 * Quantities, percentages and states are taken as sent; no reader here recalculates them.
 */
#include "domain/models/production_records.h"

#include "core/helper/json_read.h"

using namespace json;

namespace {

// A key that is not in the object gives undefined and an explicit null gives null. The two are
// distinct in Qt, so both are tested to treat them alike.
bool absent(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }

// Does not test for absence: a missing key reaches readList as an undefined value. Use optList
// where a missing list is acceptable.
template<typename T>
QList<T> reqList(const QJsonObject &o, const QString &key)
{
    return readList<T>(o.value(key), key,
                       [](const QJsonObject &item) { return T::fromJson(item); });
}

// Keeps a missing list apart from an empty one: no member or null gives an empty optional, "[]"
// gives a present list without items. Anything else is read under the same rules as a required
// list.
template<typename T>
std::optional<QList<T>> optList(const QJsonObject &o, const QString &key)
{
    if (absent(o.value(key))) {
        return std::nullopt;
    }
    return reqList<T>(o, key);
}

// Writes the items in list order, each with its own toJson. An empty list gives an empty array,
// not null.
template<typename T>
JArray toJsonList(const QList<T> &items)
{
    JArray out;
    for (const T &item : items) {
        out.append(item.toJson());
    }
    return out;
}

} // namespace

// OP, machine, department and operator are required, while the record's own idApProd may be
// missing. Dates and times stay as text and are not checked here, so a caller that calculates with
// them must parse them.
ApontamentoProducao ApontamentoProducao::fromJson(const QJsonObject &json)
{
    ApontamentoProducao a;
    a.idApProd = optInt(json, QStringLiteral("idApProd"));
    a.codOp = reqInt(json, QStringLiteral("codOp"));
    a.codMaq = reqInt(json, QStringLiteral("codMaq"));
    a.codDepto = reqInt(json, QStringLiteral("codDepto"));
    a.codOperador = reqInt(json, QStringLiteral("codOperador"));
    a.qtProduzida = optInt(json, QStringLiteral("qtProduzida"));
    a.qtRefugo = optInt(json, QStringLiteral("qtRefugo"));
    a.dtIniProd = optString(json, QStringLiteral("dtIniProd"));
    a.hrIniProd = optString(json, QStringLiteral("hrIniProd"));
    a.dtFimProd = optString(json, QStringLiteral("dtFimProd"));
    a.hrFimProd = optString(json, QStringLiteral("hrFimProd"));
    a.status = optString(json, QStringLiteral("status"));
    return a;
}

// Absent optionals are still written, as null members, and fromJson reads those back as absent.
JObject ApontamentoProducao::toJson() const
{
    return JObject{{QStringLiteral("idApProd"), idApProd},   {QStringLiteral("codOp"), codOp},
                   {QStringLiteral("codMaq"), codMaq},       {QStringLiteral("codDepto"), codDepto},
                   {QStringLiteral("codOperador"), codOperador},
                   {QStringLiteral("qtProduzida"), qtProduzida},
                   {QStringLiteral("qtRefugo"), qtRefugo},   {QStringLiteral("dtIniProd"), dtIniProd},
                   {QStringLiteral("hrIniProd"), hrIniProd}, {QStringLiteral("dtFimProd"), dtFimProd},
                   {QStringLiteral("hrFimProd"), hrFimProd}, {QStringLiteral("status"), status}};
}

// Changes a copy and leaves this record alone. An empty argument keeps the old scrap quantity, so
// it cannot be used to clear it; 0 is a value and does replace it.
ApontamentoProducao ApontamentoProducao::copyWith(std::optional<int> newQtRefugo) const
{
    ApontamentoProducao copy = *this;
    if (newQtRefugo) {
        copy.qtRefugo = newQtRefugo;
    }
    return copy;
}

OrdemProducao OrdemProducao::fromJson(const QJsonObject &json)
{
    OrdemProducao op;
    op.codOp = reqInt(json, QStringLiteral("codOp"));
    op.descricao = optString(json, QStringLiteral("descricao"));
    op.operador = optString(json, QStringLiteral("operador"));
    op.status = reqString(json, QStringLiteral("status"));
    op.qtdeProduzir = optInt(json, QStringLiteral("qtdeProduzir"));
    op.qtdeProduzida = optInt(json, QStringLiteral("qtdeProduzida"));
    op.percentualConcluido = optNumber(json, QStringLiteral("percentualConcluido"));
    op.dataPrevista = optString(json, QStringLiteral("dataPrevista"));
    op.codDepto = optInt(json, QStringLiteral("codDepto"));
    op.descDepto = optString(json, QStringLiteral("descDepto"));
    op.codMaq = optInt(json, QStringLiteral("codMaq"));
    op.descMaq = optString(json, QStringLiteral("descMaq"));
    op.codOpPai = optInt(json, QStringLiteral("codOpPai"));
    // Recursive: each child order is read by this same function and may have children of its own.
    // The recursion ends at an order whose list is missing or empty, so its depth follows the
    // nesting of the JSON.
    op.opsFilhas = optList<OrdemProducao>(json, QStringLiteral("opsFilhas"));
    return op;
}

JObject OrdemProducao::toJson() const
{
    JObject o{{QStringLiteral("codOp"), codOp},
              {QStringLiteral("descricao"), descricao},
              {QStringLiteral("operador"), operador},
              {QStringLiteral("status"), status},
              {QStringLiteral("qtdeProduzir"), qtdeProduzir},
              {QStringLiteral("qtdeProduzida"), qtdeProduzida},
              {QStringLiteral("percentualConcluido"), percentualConcluido},
              {QStringLiteral("dataPrevista"), dataPrevista},
              {QStringLiteral("codDepto"), codDepto},
              {QStringLiteral("descDepto"), descDepto},
              {QStringLiteral("codMaq"), codMaq},
              {QStringLiteral("descMaq"), descMaq},
              {QStringLiteral("codOpPai"), codOpPai}};
    // Unlike the other optional members, this one is left out instead of written as null. A
    // present but empty list is still written as "[]", so both cases survive being written and
    // read back. toJsonList calls this function again for each child.
    if (opsFilhas) {
        o.insert(QStringLiteral("opsFilhas"), toJsonList(*opsFilhas));
    }
    return o;
}

// The badge code is kept as text, so leading zeros survive: "0042" is not shortened to 42.
Operador Operador::fromJson(const QJsonObject &json)
{
    Operador o;
    o.codOperador = reqInt(json, QStringLiteral("codOperador"));
    o.nomeOperador = reqString(json, QStringLiteral("nomeOperador"));
    o.codCracha = optString(json, QStringLiteral("codCracha"));
    o.ativo = optString(json, QStringLiteral("ativo"));
    return o;
}

JObject Operador::toJson() const
{
    return JObject{{QStringLiteral("codOperador"), codOperador},
                   {QStringLiteral("nomeOperador"), nomeOperador},
                   {QStringLiteral("codCracha"), codCracha},
                   {QStringLiteral("ativo"), ativo}};
}

// An operator without the flag counts as active. Otherwise the text must be exactly "A" or "S";
// "N", a lower-case "s" and an empty text all mean inactive.
bool Operador::estaAtivo() const
{
    return !ativo || *ativo == QStringLiteral("A") || *ativo == QStringLiteral("S");
}

// Unlike in an order, where machine and department are optional, a machine must carry its own
// code, its description and its department, or the read fails.
Maquina Maquina::fromJson(const QJsonObject &json)
{
    Maquina m;
    m.codMaq = reqInt(json, QStringLiteral("codMaq"));
    m.descMaq = reqString(json, QStringLiteral("descMaq"));
    m.codDepto = reqInt(json, QStringLiteral("codDepto"));
    m.ativo = optString(json, QStringLiteral("ativo"));
    return m;
}

JObject Maquina::toJson() const
{
    return JObject{{QStringLiteral("codMaq"), codMaq},
                   {QStringLiteral("descMaq"), descMaq},
                   {QStringLiteral("codDepto"), codDepto},
                   {QStringLiteral("ativo"), ativo}};
}

Departamento Departamento::fromJson(const QJsonObject &json)
{
    Departamento d;
    d.codDepto = reqInt(json, QStringLiteral("codDepto"));
    d.descDepto = reqString(json, QStringLiteral("descDepto"));
    return d;
}

JObject Departamento::toJson() const
{
    return JObject{{QStringLiteral("codDepto"), codDepto}, {QStringLiteral("descDepto"), descDepto}};
}

// Also used by RefugoCompleto for its nested defect, so making a member required here makes it
// required in that record as well.
Defeito Defeito::fromJson(const QJsonObject &json)
{
    Defeito d;
    d.codDefeito = reqInt(json, QStringLiteral("codDefeito"));
    d.descDefeito = reqString(json, QStringLiteral("descDefeito"));
    d.ativo = optString(json, QStringLiteral("ativo"));
    return d;
}

// tipo may be missing and its text is passed on without being compared with a list of known kinds.
CodigoParada CodigoParada::fromJson(const QJsonObject &json)
{
    CodigoParada c;
    c.codMotivo = reqInt(json, QStringLiteral("codMotivo"));
    c.descMotivo = reqString(json, QStringLiteral("descMotivo"));
    c.tipo = optString(json, QStringLiteral("tipo"));
    return c;
}

// The three codes and the quantity are required. idRefugo, the comment, the status and the
// recording details may be missing, so an entry without an id can still be read.
ApontamentoRefugo ApontamentoRefugo::fromJson(const QJsonObject &json)
{
    ApontamentoRefugo r;
    r.idRefugo = optInt(json, QStringLiteral("idRefugo"));
    r.codOp = reqInt(json, QStringLiteral("codOp"));
    r.codMaq = reqInt(json, QStringLiteral("codMaq"));
    r.codDefeito = reqInt(json, QStringLiteral("codDefeito"));
    r.qtDefeito = reqInt(json, QStringLiteral("qtDefeito"));
    r.comentario = optString(json, QStringLiteral("comentario"));
    r.status = optString(json, QStringLiteral("status"));
    r.dthGravacao = optString(json, QStringLiteral("dthGravacao"));
    r.usrGravacao = optString(json, QStringLiteral("usrGravacao"));
    return r;
}

RefugoCompleto RefugoCompleto::fromJson(const QJsonObject &json)
{
    // The order of the two initialisers must match the order the type expects. Braces evaluate
    // from left to right, so when both objects are faulty the error concerns "refugo".
    return RefugoCompleto{ApontamentoRefugo::fromJson(reqObject(json, QStringLiteral("refugo"))),
                          Defeito::fromJson(reqObject(json, QStringLiteral("defeito")))};
}

// Each member is required, so an entry lacking even the session start cannot be read. That start
// remains text as received.
ApontamentoAtivo ApontamentoAtivo::fromJson(const QJsonObject &json)
{
    ApontamentoAtivo a;
    a.idApProd = reqInt(json, QStringLiteral("idApProd"));
    a.nomeOperador = reqString(json, QStringLiteral("nomeOperador"));
    a.nomeMaquina = reqString(json, QStringLiteral("nomeMaquina"));
    a.qtProduzidaNestaSessao = reqInt(json, QStringLiteral("qtProduzidaNestaSessao"));
    a.inicioSessao = reqString(json, QStringLiteral("inicioSessao"));
    return a;
}

// The remaining quantity and the percentage are required and copied, not derived from the other
// two quantities. If the answer says 100 to produce, 40 produced and 55 remaining, the record
// holds 55.
ProgressoOP ProgressoOP::fromJson(const QJsonObject &json)
{
    ProgressoOP p;
    p.codOp = reqInt(json, QStringLiteral("codOp"));
    p.qtdeProduzir = reqInt(json, QStringLiteral("qtdeProduzir"));
    p.qtdeProduzida = reqInt(json, QStringLiteral("qtdeProduzida"));
    p.qtdeRestante = reqInt(json, QStringLiteral("qtdeRestante"));
    p.percentualConcluido = reqNumber(json, QStringLiteral("percentualConcluido"));
    p.status = reqString(json, QStringLiteral("status"));
    // A missing scrap quantity becomes 0, so afterwards it cannot be told apart from a reported 0.
    p.qtdeRefugo = optInt(json, QStringLiteral("qtdeRefugo")).value_or(0);
    // Here a missing list and an empty one are deliberately merged: the optional from optList is
    // replaced by an empty list, and callers can loop without a test.
    p.apontamentosAtivos = optList<ApontamentoAtivo>(json, QStringLiteral("apontamentosAtivos"))
                               .value_or(QList<ApontamentoAtivo>{});
    return p;
}

// Replaces just the scrap quantity. With 60 remaining and 0 scrap, copyWith(5) gives 5 scrap and
// still 60 remaining; the percentage and the status are not adjusted either. An empty argument
// returns a plain copy.
ProgressoOP ProgressoOP::copyWith(std::optional<int> newQtdeRefugo) const
{
    ProgressoOP copy = *this;
    if (newQtdeRefugo) {
        copy.qtdeRefugo = *newQtdeRefugo;
    }
    return copy;
}

// The three department flags remain optional text, so a missing flag stays distinguishable from a
// negative one and its meaning is left to the caller.
CicloDeptoDetalhado CicloDeptoDetalhado::fromJson(const QJsonObject &json)
{
    CicloDeptoDetalhado d;
    d.fkDepto = reqInt(json, QStringLiteral("fkDepto"));
    d.fkCiclo = reqInt(json, QStringLiteral("fkCiclo"));
    d.deptoOrdem = reqInt(json, QStringLiteral("deptoOrdem"));
    d.deptoObrigatorio = optString(json, QStringLiteral("deptoObrigatorio"));
    d.deptoLiberacao = optString(json, QStringLiteral("deptoLiberacao"));
    d.deptoFechaSubop = optString(json, QStringLiteral("deptoFechaSubop"));
    d.descDepto = reqString(json, QStringLiteral("descDepto"));
    return d;
}

JObject CicloDeptoDetalhado::toJson() const
{
    return JObject{{QStringLiteral("fkDepto"), fkDepto},
                   {QStringLiteral("fkCiclo"), fkCiclo},
                   {QStringLiteral("deptoOrdem"), deptoOrdem},
                   {QStringLiteral("deptoObrigatorio"), deptoObrigatorio},
                   {QStringLiteral("deptoLiberacao"), deptoLiberacao},
                   {QStringLiteral("deptoFechaSubop"), deptoFechaSubop},
                   {QStringLiteral("descDepto"), descDepto}};
}

CicloFluxo CicloFluxo::fromJson(const QJsonObject &json)
{
    CicloFluxo c;
    c.codCiclo = reqInt(json, QStringLiteral("codCiclo"));
    c.descCiclo = reqString(json, QStringLiteral("descCiclo"));
    // The list is required, unlike the child orders of an OP. Nothing here sorts it by deptoOrdem,
    // so code that depends on that order must sort it itself.
    c.departamentos = reqList<CicloDeptoDetalhado>(json, QStringLiteral("departamentos"));
    return c;
}

// The departments are converted first and nested as an array, which is written even when it is
// empty because fromJson requires the member.
JObject CicloFluxo::toJson() const
{
    return JObject{{QStringLiteral("codCiclo"), codCiclo},
                   {QStringLiteral("descCiclo"), descCiclo},
                   {QStringLiteral("departamentos"), toJsonList(departamentos)}};
}

// podeApontar and isFinal are required and taken as sent, not worked out from the quantities or
// from ordem. Only qtdeMaxima may be missing, and it stays empty instead of becoming 0, so no
// stated maximum differs from a maximum of 0.
ProgressoDepto ProgressoDepto::fromJson(const QJsonObject &json)
{
    ProgressoDepto p;
    p.codDepto = reqInt(json, QStringLiteral("codDepto"));
    p.descDepto = reqString(json, QStringLiteral("descDepto"));
    p.ordem = reqInt(json, QStringLiteral("ordem"));
    p.qtdeProduzida = reqInt(json, QStringLiteral("qtdeProduzida"));
    p.qtdeMaxima = optInt(json, QStringLiteral("qtdeMaxima"));
    p.podeApontar = reqBool(json, QStringLiteral("podeApontar"));
    p.isFinal = reqBool(json, QStringLiteral("isFinal"));
    return p;
}

// An empty qtdeMaxima is written as null, which fromJson turns back into an empty value, so the
// difference from 0 is kept.
JObject ProgressoDepto::toJson() const
{
    return JObject{{QStringLiteral("codDepto"), codDepto},
                   {QStringLiteral("descDepto"), descDepto},
                   {QStringLiteral("ordem"), ordem},
                   {QStringLiteral("qtdeProduzida"), qtdeProduzida},
                   {QStringLiteral("qtdeMaxima"), qtdeMaxima},
                   {QStringLiteral("podeApontar"), podeApontar},
                   {QStringLiteral("isFinal"), isFinal}};
}

// No default interval is filled in: when cotasIntervalo is missing it stays empty, and the code
// that uses it has to choose what applies.
IntConfig IntConfig::fromJson(const QJsonObject &json)
{
    IntConfig c;
    c.intIdconf = reqInt(json, QStringLiteral("intIdconf"));
    c.cotasIntervalo = optInt(json, QStringLiteral("cotasIntervalo"));
    return c;
}

JObject IntConfig::toJson() const
{
    return JObject{{QStringLiteral("intIdconf"), intIdconf},
                   {QStringLiteral("cotasIntervalo"), cotasIntervalo}};
}
