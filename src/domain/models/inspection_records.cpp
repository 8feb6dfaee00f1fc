/*
 * Reads inspections, their dimensions and product data from JSON, and writes a new inspection in
 * the form the client sends. Composite records delegate to smaller ones: a complete inspection
 * reads its main record and then its dimensions, and a product reads its components, both lists
 * going through listOf. The input record is converted in both directions, so a member added to its
 * toJson must also be added to its fromJson to survive the journal. Product codes follow a more
 * lenient rule of their own, kept in readCodigo.
 */
#include "domain/models/inspection_records.h"

#include "core/helper/json_read.h"

#include <QRegularExpression>
#include <cmath>

using namespace json;

namespace {

// The lambda ties the element type to its static fromJson, so one template serves each record type
// that has such a function. It takes the raw value, so callers that accept a missing list must
// test for that first.
template<typename T>
QList<T> listOf(const QJsonValue &value, const QString &key)
{
    return readList<T>(value, key, [](const QJsonObject &item) { return T::fromJson(item); });
}

// An absent optional arrives here as a null JValue and leaves no member behind. A measurement of
// 0.0 is not null and is still written.
void insertIfPresent(JObject &out, const QString &key, const JValue &value)
{
    if (!value.isNull()) {
        out.insert(key, value);
    }
}

} // namespace

InspecaoTecnica InspecaoTecnica::fromJson(const QJsonObject &json)
{
    InspecaoTecnica i;
    i.idApInsp = optInt(json, QStringLiteral("idApInsp"));
    i.codOp = reqInt(json, QStringLiteral("codOp"));
    i.codDepto = reqInt(json, QStringLiteral("codDepto"));
    i.qtInspecionada = optInt(json, QStringLiteral("qtInspecionada"));
    i.comprimento = optNumber(json, QStringLiteral("comprimento"));
    i.largura = optNumber(json, QStringLiteral("largura"));
    i.espessura = optNumber(json, QStringLiteral("espessura"));
    i.comprimentoOperador = optString(json, QStringLiteral("comprimentoOperador"));
    i.larguraOperador = optString(json, QStringLiteral("larguraOperador"));
    i.espessuraOperador = optString(json, QStringLiteral("espessuraOperador"));
    i.obsInsp = optString(json, QStringLiteral("obsInsp"));
    i.origem = optString(json, QStringLiteral("origem"));
    i.status = optString(json, QStringLiteral("status"));
    i.dthGravacao = optString(json, QStringLiteral("dthGravacao"));
    i.usrGravacao = optString(json, QStringLiteral("usrGravacao"));
    i.usrNomeGravacao = optString(json, QStringLiteral("usrNomeGravacao"));
    return i;
}

// fkApInspecao is required here although toJson does not write it, so this reader cannot read back
// what toJson produced.
InspecaoCota InspecaoCota::fromJson(const QJsonObject &json)
{
    InspecaoCota c;
    c.idInspCotas = optInt(json, QStringLiteral("idInspCotas"));
    c.fkApInspecao = reqInt(json, QStringLiteral("fkApInspecao"));
    c.tipoCota = optString(json, QStringLiteral("tipoCota"));
    c.descricao = optString(json, QStringLiteral("descricao"));
    c.controlada = optString(json, QStringLiteral("controlada"));
    c.cotaMedida = optNumber(json, QStringLiteral("cotaMedida"));
    c.cotaConferida = optString(json, QStringLiteral("cotaConferida"));
    c.dthGravacao = optString(json, QStringLiteral("dthGravacao"));
    c.usrGravacao = optString(json, QStringLiteral("usrGravacao"));
    return c;
}

JObject InspecaoCota::toJson() const
{
    return JObject{{QStringLiteral("tipoCota"), tipoCota},
                   {QStringLiteral("descricao"), descricao},
                   {QStringLiteral("controlada"), controlada},
                   {QStringLiteral("cotaMedida"), cotaMedida},
                   {QStringLiteral("cotaConferida"), cotaConferida}};
}

InspecaoTecnicaCompleta InspecaoTecnicaCompleta::fromJson(const QJsonObject &json)
{
    InspecaoTecnicaCompleta c;
    c.inspecao = InspecaoTecnica::fromJson(reqObject(json, QStringLiteral("inspecao")));
    const QJsonValue cotas = json.value(QStringLiteral("cotas"));
    // A missing member reads as undefined, which is distinct from null, so both are tested. Either
    // leaves the list empty, whereas a missing "inspecao" raises an error above.
    if (!cotas.isUndefined() && !cotas.isNull()) {
        c.cotas = listOf<InspecaoCota>(cotas, QStringLiteral("cotas"));
    }
    return c;
}

// Members are appended in output order, so moving a line changes the text that is sent. The three
// initial members are written even when they are 0.
JObject RegistrarInspecaoTecnicaInput::toJson() const
{
    JObject out{{QStringLiteral("codOp"), codOp},
                {QStringLiteral("codDepto"), codDepto},
                {QStringLiteral("qtInspecionada"), qtInspecionada}};
    insertIfPresent(out, QStringLiteral("comprimento"), comprimento);
    insertIfPresent(out, QStringLiteral("largura"), largura);
    insertIfPresent(out, QStringLiteral("espessura"), espessura);
    insertIfPresent(out, QStringLiteral("comprimentoOperador"), comprimentoOperador);
    insertIfPresent(out, QStringLiteral("larguraOperador"), larguraOperador);
    insertIfPresent(out, QStringLiteral("espessuraOperador"), espessuraOperador);
    insertIfPresent(out, QStringLiteral("obsInsp"), obsInsp);
    out.insert(QStringLiteral("origem"), QStringLiteral("T"));
    out.insert(QStringLiteral("usrGravacao"), QStringLiteral("SISTEMA"));
    // Inserted directly instead of through insertIfPresent, so that the member is there as null
    // when no name is known.
    out.insert(QStringLiteral("usrNomeGravacao"), usrNomeGravacao);
    JArray list;
    for (const InspecaoCota &c : cotas) {
        list.append(c.toJson());
    }
    out.insert(QStringLiteral("cotas"), list);
    return out;
}

// "origem" and "usrGravacao" are not read back: toJson writes them as constants, so the record has
// no fields for them and a second toJson produces them again.
RegistrarInspecaoTecnicaInput RegistrarInspecaoTecnicaInput::fromJson(const QJsonObject &json)
{
    RegistrarInspecaoTecnicaInput in;
    in.codOp = reqInt(json, QStringLiteral("codOp"));
    in.codDepto = reqInt(json, QStringLiteral("codDepto"));
    in.qtInspecionada = reqInt(json, QStringLiteral("qtInspecionada"));
    in.comprimento = optNumber(json, QStringLiteral("comprimento"));
    in.largura = optNumber(json, QStringLiteral("largura"));
    in.espessura = optNumber(json, QStringLiteral("espessura"));
    in.comprimentoOperador = optString(json, QStringLiteral("comprimentoOperador"));
    in.larguraOperador = optString(json, QStringLiteral("larguraOperador"));
    in.espessuraOperador = optString(json, QStringLiteral("espessuraOperador"));
    in.obsInsp = optString(json, QStringLiteral("obsInsp"));
    in.usrNomeGravacao = optString(json, QStringLiteral("usrNomeGravacao"));
    // A missing or null list becomes an empty array and the loop does not run. value_or returns
    // the array by value, so it stays alive for the loop after the temporary optional is gone.
    for (const QJsonValue &v : optArray(json, QStringLiteral("cotas")).value_or(QJsonArray())) {
        const QJsonObject o = asObject(v, QStringLiteral("cotas"));
        // Filled member by member with the five values InspecaoCota::toJson writes.
        // InspecaoCota::fromJson would fail here, because it requires fkApInspecao and the stored
        // form lacks it.
        InspecaoCota c;
        c.tipoCota = optString(o, QStringLiteral("tipoCota"));
        c.descricao = optString(o, QStringLiteral("descricao"));
        c.controlada = optString(o, QStringLiteral("controlada"));
        c.cotaMedida = optNumber(o, QStringLiteral("cotaMedida"));
        c.cotaConferida = optString(o, QStringLiteral("cotaConferida"));
        in.cotas.append(c);
    }
    return in;
}

// quantidade and perdaPercentual are required but stay text, so their decimals are kept exactly as
// received and a caller has to convert them before calculating.
ComponenteBOM ComponenteBOM::fromJson(const QJsonObject &json)
{
    ComponenteBOM c;
    c.produtoComp = reqString(json, QStringLiteral("produtoComp"));
    c.descricaoProduto = optString(json, QStringLiteral("descricaoProduto"));
    c.quantidade = reqString(json, QStringLiteral("quantidade"));
    c.perdaPercentual = reqString(json, QStringLiteral("perdaPercentual"));
    c.unidadeMedida = reqInt(json, QStringLiteral("unidadeMedida"));
    c.siglaUnidade = optString(json, QStringLiteral("siglaUnidade"));
    c.observacao = optString(json, QStringLiteral("observacao"));
    return c;
}

// Unlike the other readers, this one reports an unusable value as absent instead of raising an
// error. A boolean, an object or a number such as 12.5 matches neither branch and gives nothing.
std::optional<int> ProdutoInspecao::readCodigo(const QJsonValue &value)
{
    std::optional<int> code;
    // The range is checked before the cast because converting a double that does not fit an int is
    // undefined behaviour. 2147483647 passes, while 2147483648 leaves the code absent.
    if (isInteger(value) && std::abs(value.toDouble()) <= 2147483647.0) {
        code = static_cast<int>(value.toDouble());
    } else if (value.isString()) {
        // toInt alone would accept surrounding blanks, so the pattern first rejects text like "
        // 42". Digits that overflow, such as "3000000000", match the pattern but make toInt clear
        // ok, and the code stays absent.
        static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
        const QString text = value.toString();
        bool ok = false;
        const int parsed = whole.match(text).hasMatch() ? text.toInt(&ok, 10) : 0;
        if (ok) {
            code = parsed;
        }
    }
    // Zero from either branch counts as no code, so 0, "0" and "000" end up absent. An empty
    // optional does not compare equal to 0 and is returned as it is.
    if (code == 0) {
        return std::nullopt;
    }
    return code;
}

ProdutoInspecao ProdutoInspecao::fromJson(const QJsonObject &json)
{
    ProdutoInspecao p;
    // The raw value is passed on, so a missing member arrives as undefined and gives no code. A
    // badly typed code therefore does not stop the rest of the product from being read.
    p.codigo = readCodigo(json.value(QStringLiteral("codigo")));
    p.produto = optString(json, QStringLiteral("produto"));
    p.prodImagem = optString(json, QStringLiteral("prodImagem"));
    p.tempoCiclo = optInt(json, QStringLiteral("tempoCiclo"));
    p.tempoCura = optInt(json, QStringLiteral("tempoCura"));
    p.cotaControlada = optString(json, QStringLiteral("cotaControlada"));
    p.altura = optNumber(json, QStringLiteral("altura"));
    p.largura = optNumber(json, QStringLiteral("largura"));
    p.espessura = optNumber(json, QStringLiteral("espessura"));
    p.molde = optInt(json, QStringLiteral("molde"));
    p.qtdProdMolde = optInt(json, QStringLiteral("qtdProdMolde"));
    p.tempInferior = optString(json, QStringLiteral("tempInferior"));
    p.tempSuperior = optString(json, QStringLiteral("tempSuperior"));
    p.tipoMaterial = optInt(json, QStringLiteral("tipoMaterial"));
    p.tipoMaterialDesc = optString(json, QStringLiteral("tipoMaterialDesc"));
    p.ciclo = optInt(json, QStringLiteral("ciclo"));
    p.cicloDesc = optString(json, QStringLiteral("cicloDesc"));
    p.cor = optInt(json, QStringLiteral("cor"));
    p.corDesc = optString(json, QStringLiteral("corDesc"));
    p.tipoSubproduto = optInt(json, QStringLiteral("tipoSubproduto"));
    p.tipoSubprodutoDesc = optString(json, QStringLiteral("tipoSubprodutoDesc"));
    p.deposito = optString(json, QStringLiteral("deposito"));
    const QJsonValue componentes = json.value(QStringLiteral("componentes"));
    // Testing here keeps two cases apart: a missing or null member leaves the optional empty,
    // while an empty array gives a present list with no components.
    if (!componentes.isUndefined() && !componentes.isNull()) {
        p.componentes = listOf<ComponenteBOM>(componentes, QStringLiteral("componentes"));
    }
    return p;
}
