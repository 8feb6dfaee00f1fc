/*
 * Sends the inspection mutation and two OP queries through the GraphQL client and turns their
 * answers into domain objects. Each method puts its arguments into a JObject of variables, awaits
 * the client, and hands the returned data object to a graphql_result reader under the root field's
 * name. That name must therefore match the one in the query text. Nothing is caught here, so
 * failures of the client or of the readers reach the caller.
 */
#include "data/repositories/graphql_inspecao_repository.h"

#include "core/helper/logging.h"
#include "core/services/graphql_service.h"
#include "data/repositories/graphql_results.h"

namespace {

// A macro rather than a QString, because QStringLiteral needs one literal at compile time and
// adjacent literals are joined before that. The mutation and the list query share it, so
// InspecaoTecnicaCompleta::fromJson gets the same members from both. A member added to that type
// has to be added here too, or the server won't send it.
#define INSPECAO_SELECTION                                                                         \
    "inspecao { idApInsp codOp codDepto qtInspecionada comprimento largura espessura "             \
    "comprimentoOperador larguraOperador espessuraOperador obsInsp origem status dthGravacao "     \
    "usrGravacao usrNomeGravacao }\n"                                                              \
    "    cotas { idInspCotas fkApInspecao tipoCota descricao controlada cotaMedida cotaConferida " \
    "dthGravacao usrGravacao }"

const QString kRegistrarInspecao =
    QStringLiteral("mutation ($input: RegistrarInspecaoTecnicaInput!) {\n"
                   "  registrarInspecaoTecnica(input: $input) {\n"
                   "    " INSPECAO_SELECTION "\n"
                   "  }\n"
                   "}");

const QString kInspecoesPorOP = QStringLiteral("query ($codOp: Int!) {\n"
                                               "  buscarInspecoesPorOP(codOp: $codOp) {\n"
                                               "    " INSPECAO_SELECTION "\n"
                                               "  }\n"
                                               "}");

#undef INSPECAO_SELECTION

// Has its own selection because the answer is read as ProdutoInspecao, with the componentes nested
// inside the product.
const QString kProdutoPorOP = QStringLiteral(
    "query ($codOp: Int!) {\n"
    "  buscarProdutoPorOP(codOp: $codOp) {\n"
    "    codigo produto prodImagem tempoCiclo tempoCura cotaControlada altura largura espessura "
    "molde qtdProdMolde\n"
    "    tempInferior tempSuperior tipoMaterial tipoMaterialDesc ciclo cicloDesc cor corDesc "
    "tipoSubproduto tipoSubprodutoDesc deposito\n"
    "    componentes { produtoComp descricaoProduto quantidade perdaPercentual unidadeMedida "
    "siglaUnidade observacao }\n"
    "  }\n"
    "}");

// A value of the answer as it came: texts without quotes, null as "null".
QString raw(const QJsonValue &v)
{
    // Strings are taken first so that they skip jsonText and appear in the log without quotes.
    if (v.isString()) {
        return v.toString();
    }
    // Undefined means that the key is absent. It's logged like an explicit null, so the log can't
    // tell the two apart.
    if (v.isUndefined() || v.isNull()) {
        return QStringLiteral("null");
    }
    return QString::fromUtf8(jsonText(v));
}

} // namespace

QCoro::Task<InspecaoTecnicaCompleta>
GraphQLInspecaoRepository::registrarInspecaoTecnica(RegistrarInspecaoTecnicaInput input)
{
    // Converted once and used for both the log and the variables, so the logged text is the input
    // that is sent.
    const JObject json = input.toJson();
    // Logged before the await, so the input is on record even when the mutation fails.
    OLOG(lcApp) << QStringLiteral("📋 [INSPECAO_REPO] Input JSON completo: ")
                       + QString::fromUtf8(json.toJson());
    const JObject variables{{QStringLiteral("input"), json}};
    const QJsonObject data = co_await _graphQL->mutate(kRegistrarInspecao, variables);
    co_return graphql_result::object<InspecaoTecnicaCompleta>(
        data, QStringLiteral("registrarInspecaoTecnica"));
}

QCoro::Task<QList<InspecaoTecnicaCompleta>>
GraphQLInspecaoRepository::buscarInspecoesPorOP(int codOp)
{
    const JObject variables{{QStringLiteral("codOp"), codOp}};
    const QJsonObject data = co_await _graphQL->query(kInspecoesPorOP, variables);
    // An empty list is a normal answer for an OP without inspections, while a null or missing list
    // fails with JsonReadError.
    co_return graphql_result::list<InspecaoTecnicaCompleta>(data,
                                                            QStringLiteral("buscarInspecoesPorOP"));
}

QCoro::Task<std::optional<ProdutoInspecao>> GraphQLInspecaoRepository::buscarProdutoPorOP(int codOp)
{
    OLOG(lcApp) << QStringLiteral("🔍 [INSPECAO_REPO] Buscando produto por OP: ")
                       + QString::number(codOp);
    const JObject variables{{QStringLiteral("codOp"), codOp}};
    const QJsonObject data = co_await _graphQL->query(kProdutoPorOP, variables);
    const QString field = QStringLiteral("buscarProdutoPorOP");
    const QJsonValue result = data.value(field);
    // The same test as in optionalObject, so the logged "Produto encontrado" agrees with whether
    // nullopt is returned.
    const bool found = !result.isNull() && !result.isUndefined();
    OLOG(lcApp) << QStringLiteral("📦 [INSPECAO_REPO] Resposta do GraphQL:");
    OLOG(lcApp) << QStringLiteral("  - Produto encontrado: ")
                       + (found ? QStringLiteral("true") : QStringLiteral("false"));
    if (found) {
        // For a value that isn't an object, toObject gives an empty one, so the three lines below
        // would log "null". The strict reading is left to optionalObject at the end.
        const QJsonObject o = result.toObject();
        OLOG(lcApp) << QStringLiteral("  - codigo: ") + raw(o.value(QStringLiteral("codigo")));
        OLOG(lcApp) << QStringLiteral("  - produto: ") + raw(o.value(QStringLiteral("produto")));
        OLOG(lcApp) << QStringLiteral("  - prodImagem: ")
                           + raw(o.value(QStringLiteral("prodImagem")));
    }
    co_return graphql_result::optionalObject<ProdutoInspecao>(data, field);
}
