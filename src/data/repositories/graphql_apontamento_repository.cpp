/*
 * Runs the shop-floor logging operations as GraphQL documents: reads go through query, changes
 * through mutate, and the graphql_result readers turn the root field of the answer into records. A
 * session starts with iniciarApontamento, whose answer holds the idApProd that the production,
 * scrap, stop and finish calls take. Nothing is cached here, so each call is a new request.
 * Exceptions travel to the caller unchanged, except in buscarOperadorPorCracha, which swallows
 * them, and getFluxoCiclo, which is handed on to _apiService.
 */
#include "data/repositories/graphql_apontamento_repository.h"

#include "core/services/graphql_service.h"
#include "data/repositories/graphql_results.h"

using graphql_result::list;
using graphql_result::object;
using graphql_result::optionalObject;

namespace {

// The twelve members of a logging, in the order every logging read selects them.
#define AP_FIELDS                                                                                  \
    "idApProd codOp codMaq codDepto codOperador qtProduzida qtRefugo dtIniProd hrIniProd "         \
    "dtFimProd hrFimProd status"

// AP_FIELDS is joined to the raw strings on either side as adjacent literals, so the whole
// document is one compile-time string. The macro has to stay a plain string literal for this to
// work.
const QString kApontamentosAtivos = QStringLiteral(R"(query ApontamentosAtivos($codOperador: Int) {
  apontamentosAtivos(codOperador: $codOperador) { )" AP_FIELDS R"( }
})");

// Selects the quantities, percentage and expected date that kOpsFilhas leaves out, but not
// codOpPai. Both answers are read as OrdemProducao, so which members are filled depends on the
// query used.
const QString kOpsDisponiveis = QStringLiteral(R"(query ($codDepto: Int, $limit: Int) {
  opsDisponiveis(codDepto: $codDepto, limit: $limit) {
    codOp descricao operador status qtdeProduzir qtdeProduzida percentualConcluido dataPrevista
  }
})");

const QString kOpsFilhas = QStringLiteral(R"(query ($codOpPai: Int!) {
  buscarOPsFilhas(codOpPai: $codOpPai) { codOp operador status qtdeProduzir codOpPai }
})");

// The badge is a String, not an Int, so leading zeros survive: "0042" is sent as "0042".
const QString kOperadorPorCracha =
    QStringLiteral(R"(query BuscarOperadorPorCracha($codCracha: String!) {
  buscarOperadorPorCracha(codCracha: $codCracha) { codOperador nomeOperador codCracha ativo }
})");

const QString kApontamentosPorOP = QStringLiteral(R"(query ($codOp: Int!) {
  apontamentosPorOP(codOp: $codOp) { )" AP_FIELDS R"( }
})");

// Each entry nests two objects, the scrap record and its defect. The refugo part selects the same
// nine members as kRegistrarRefugo, so a scrap just stored and one read later carry the same data;
// change the two selections together.
const QString kRefugosPorOP = QStringLiteral(R"(query ($codOp: Int!) {
  refugosPorOP(codOp: $codOp) {
    refugo { idRefugo codOp codMaq codDefeito qtDefeito comentario status dthGravacao usrGravacao }
    defeito { codDefeito descDefeito ativo }
  }
})");

// The active-only filter is fixed in the document, while codDepto is nullable and may be left out.
const QString kMaquinas = QStringLiteral(R"(query ($codDepto: Int) {
  maquinas(codDepto: $codDepto, apenasAtivas: true) { codMaq descMaq codDepto }
})");

// Both variables are non-null here, and there is no active-only argument as in kMaquinas.
const QString kMaquinasPorProdutoOP = QStringLiteral(R"(query ($codOp: Int!, $codDepto: Int!) {
  maquinasPorProdutoOP(codOp: $codOp, codDepto: $codDepto) { codMaq descMaq codDepto }
})");

const QString kDepartamentos = QStringLiteral(R"(query {
  departamentos(apenasAtivos: true) { codDepto descDepto }
})");

const QString kDefeitos = QStringLiteral(R"(query {
  defeitos(apenasAtivos: true) { codDefeito descDefeito ativo }
})");

// Unlike the other lookup lists, this one sends no active-only filter, so the server alone decides
// which reasons are listed.
const QString kMotivosParada = QStringLiteral(R"(query {
  motivosParada { codMotivo descMotivo tipo }
})");

const QString kOperadores = QStringLiteral(R"(query {
  operadores(apenasAtivos: true) { codOperador nomeOperador codCracha ativo }
})");

// The nested apontamentosAtivos holds session summaries with operator and machine names. It has a
// different shape from the root field of the same name in kApontamentosAtivos, which selects
// codes.
const QString kProgressoOP = QStringLiteral(R"(query ($codOp: Int!) {
  progressoOP(codOp: $codOp) {
    codOp qtdeProduzir qtdeProduzida qtdeRestante percentualConcluido status qtdeRefugo
    apontamentosAtivos { idApProd nomeOperador nomeMaquina qtProduzidaNestaSessao inicioSessao }
  }
})");

// Selects eight of the twelve logging members. Quantities and end date and time are not requested,
// so the record built from this answer is read without them.
const QString kIniciarApontamento = QStringLiteral(R"(mutation ($input: IniciarApontamentoInput!) {
  iniciarApontamento(input: $input) {
    idApProd codOp codMaq codDepto codOperador dtIniProd hrIniProd status
  }
})");

// The members the operation must answer come first; the rest complete the logging record.
const QString kRegistrarProducaoParcial =
    QStringLiteral(R"(mutation ($input: RegistrarProducaoInput!) {
  registrarProducaoParcial(input: $input) {
    idApProd codOp qtProduzida status
    codMaq codDepto codOperador qtRefugo dtIniProd hrIniProd dtFimProd hrFimProd
  }
})");

// The answer does not select idApProd, although the input sends it; a caller that needs the link
// to the session must keep the id it passed in.
const QString kRegistrarRefugo = QStringLiteral(R"(mutation ($input: RegistrarRefugoInput!) {
  registrarRefugo(input: $input) {
    idRefugo codOp codMaq codDefeito qtDefeito comentario status dthGravacao usrGravacao
  }
})");

// GraphQL requires a selection on an object result, so two members are named even though
// registrarParada does not read them.
const QString kIniciarParada = QStringLiteral(R"(mutation ($input: IniciarParadaInput!) {
  iniciarParada(input: $input) { idParada codigoMotivo }
})");

const QString kFinalizarApontamento =
    QStringLiteral(R"(mutation ($input: FinalizarApontamentoInput!) {
  finalizarApontamento(input: $input) {
    idApProd codOp qtProduzida dtFimProd hrFimProd status
    codMaq codDepto codOperador qtRefugo dtIniProd hrIniProd
  }
})");

#undef AP_FIELDS

// Wraps the members under the single $input variable that the mutations declare: {idApProd: 7}
// becomes {input: {idApProd: 7}}. Without the wrapper the required $input would have no value.
JObject input(const JObject &members) { return JObject{{QStringLiteral("input"), members}}; }

} // namespace

// The service is kept as a pointer and not owned, and _apiService is built on the same object. It
// must outlive this repository and the tasks still running.
GraphQLApontamentoRepository::GraphQLApontamentoRepository(GraphQLService &graphQL)
    : _graphQL(&graphQL), _apiService(graphQL)
{
}

QCoro::Task<QList<ApontamentoProducao>>
GraphQLApontamentoRepository::buscarApontamentosAtivos(std::optional<int> codOperador)
{
    // With no operator the variables stay unset instead of carrying a null codOperador, so the
    // server sees the argument as not given.
    std::optional<JObject> variables;
    if (codOperador) {
        variables = JObject{{QStringLiteral("codOperador"), *codOperador}};
    }
    const QJsonObject data = co_await _graphQL->query(kApontamentosAtivos, variables);
    co_return list<ApontamentoProducao>(data, QStringLiteral("apontamentosAtivos"));
}

QCoro::Task<QList<OrdemProducao>>
GraphQLApontamentoRepository::listarOPsDisponiveis(std::optional<int> codDepto)
{
    JObject variables;
    if (codDepto) {
        variables.insert(QStringLiteral("codDepto"), *codDepto);
    }
    // The limit is sent on every call, with or without a department, so at most 50 orders are
    // requested; callers cannot ask for more.
    variables.insert(QStringLiteral("limit"), 50);
    const QJsonObject data = co_await _graphQL->query(kOpsDisponiveis, variables);
    co_return list<OrdemProducao>(data, QStringLiteral("opsDisponiveis"));
}

QCoro::Task<QList<OrdemProducao>> GraphQLApontamentoRepository::buscarOPsFilhas(int codOpPai)
{
    const JObject variables{{QStringLiteral("codOpPai"), codOpPai}};
    const QJsonObject data = co_await _graphQL->query(kOpsFilhas, variables);
    co_return list<OrdemProducao>(data, QStringLiteral("buscarOPsFilhas"));
}

// Lets failures through, so an empty result means the answer held no operator. Use this one when
// the caller must tell an unknown badge from a failed request. The badge is taken by value because
// the coroutine may still need it after the caller's string is gone.
QCoro::Task<std::optional<Operador>>
GraphQLApontamentoRepository::consultarOperadorPorCracha(QString codCracha)
{
    const JObject variables{{QStringLiteral("codCracha"), codCracha}};
    const QJsonObject data = co_await _graphQL->query(kOperadorPorCracha, variables);
    co_return optionalObject<Operador>(data, QStringLiteral("buscarOperadorPorCracha"));
}

QCoro::Task<std::optional<Operador>>
GraphQLApontamentoRepository::buscarOperadorPorCracha(QString codCracha)
{
    try {
        // The co_await must stay inside the try. Returning the inner task unawaited would let its
        // exception surface later, outside this handler.
        co_return co_await consultarOperadorPorCracha(std::move(codCracha));
    } catch (...) {
        // An unknown badge and a server that cannot answer look the same to the caller.
    }
    co_return std::nullopt;
}

QCoro::Task<QList<ApontamentoProducao>>
GraphQLApontamentoRepository::buscarApontamentosPorOP(int codOp)
{
    const JObject variables{{QStringLiteral("codOp"), codOp}};
    const QJsonObject data = co_await _graphQL->query(kApontamentosPorOP, variables);
    co_return list<ApontamentoProducao>(data, QStringLiteral("apontamentosPorOP"));
}

QCoro::Task<QList<RefugoCompleto>> GraphQLApontamentoRepository::buscarRefugosPorOP(int codOp)
{
    const JObject variables{{QStringLiteral("codOp"), codOp}};
    const QJsonObject data = co_await _graphQL->query(kRefugosPorOP, variables);
    co_return list<RefugoCompleto>(data, QStringLiteral("refugosPorOP"));
}

QCoro::Task<QList<Maquina>>
GraphQLApontamentoRepository::listarMaquinas(std::optional<int> codDepto)
{
    std::optional<JObject> variables;
    if (codDepto) {
        variables = JObject{{QStringLiteral("codDepto"), *codDepto}};
    }
    const QJsonObject data = co_await _graphQL->query(kMaquinas, variables);
    co_return list<Maquina>(data, QStringLiteral("maquinas"));
}

// Takes the department first and the order second, while the query declares them the other way
// round. Both are ints, so the compiler does not notice swapped arguments.
QCoro::Task<QList<Maquina>> GraphQLApontamentoRepository::listarMaquinasPorProdutoOP(int codDepto,
                                                                                     int codOp)
{
    const JObject variables{{QStringLiteral("codOp"), codOp},
                            {QStringLiteral("codDepto"), codDepto}};
    const QJsonObject data = co_await _graphQL->query(kMaquinasPorProdutoOP, variables);
    co_return list<Maquina>(data, QStringLiteral("maquinasPorProdutoOP"));
}

QCoro::Task<QList<Departamento>> GraphQLApontamentoRepository::listarDepartamentos()
{
    const QJsonObject data = co_await _graphQL->query(kDepartamentos);
    co_return list<Departamento>(data, QStringLiteral("departamentos"));
}

QCoro::Task<QList<Defeito>> GraphQLApontamentoRepository::listarDefeitos()
{
    const QJsonObject data = co_await _graphQL->query(kDefeitos);
    co_return list<Defeito>(data, QStringLiteral("defeitos"));
}

QCoro::Task<QList<CodigoParada>> GraphQLApontamentoRepository::listarMotivosParada()
{
    const QJsonObject data = co_await _graphQL->query(kMotivosParada);
    co_return list<CodigoParada>(data, QStringLiteral("motivosParada"));
}

QCoro::Task<QList<Operador>> GraphQLApontamentoRepository::listarOperadores()
{
    const QJsonObject data = co_await _graphQL->query(kOperadores);
    co_return list<Operador>(data, QStringLiteral("operadores"));
}

QCoro::Task<ProgressoOP> GraphQLApontamentoRepository::buscarProgressoOP(int codOp)
{
    const JObject variables{{QStringLiteral("codOp"), codOp}};
    const QJsonObject data = co_await _graphQL->query(kProgressoOP, variables);
    // Read with object, not optionalObject, because the return type has no way to say that the
    // progress is absent.
    co_return object<ProgressoOP>(data, QStringLiteral("progressoOP"));
}

// Not a coroutine: it hands back the service's own task. Failures therefore arrive as AppException
// with that service's prefix, unlike those of the other reads here.
QCoro::Task<std::optional<CicloFluxo>> GraphQLApontamentoRepository::getFluxoCiclo(int codOp)
{
    return _apiService.getFluxoCiclo(codOp);
}

// The four codes are adjacent ints in alphabetical order of their names, not in the order of the
// input below. Check call sites by position, since a swapped pair still compiles.
QCoro::Task<ApontamentoProducao>
GraphQLApontamentoRepository::iniciarApontamento(int codDepto, int codMaq, int codOp,
                                                 int codOperador, QString usrGravacao)
{
    const JObject variables = input(JObject{{QStringLiteral("codOp"), codOp},
                                            {QStringLiteral("codMaq"), codMaq},
                                            {QStringLiteral("codDepto"), codDepto},
                                            {QStringLiteral("codOperador"), codOperador},
                                            {QStringLiteral("usrGravacao"), usrGravacao}});
    const QJsonObject data = co_await _graphQL->mutate(kIniciarApontamento, variables);
    co_return object<ApontamentoProducao>(data, QStringLiteral("iniciarApontamento"));
}

QCoro::Task<ApontamentoProducao>
GraphQLApontamentoRepository::registrarProducaoParcial(int idApProd, int qtProduzida,
                                                       QString usrAlteracao)
{
    // qtRefugo is sent as a constant 0, as this method takes no scrap count. Scrap is reported
    // separately through registrarRefugo, as qtDefeito with a defect code.
    const JObject variables = input(JObject{{QStringLiteral("idApProd"), idApProd},
                                            {QStringLiteral("qtProduzida"), qtProduzida},
                                            {QStringLiteral("qtRefugo"), 0},
                                            {QStringLiteral("usrAlteracao"), usrAlteracao}});
    const QJsonObject data = co_await _graphQL->mutate(kRegistrarProducaoParcial, variables);
    co_return object<ApontamentoProducao>(data, QStringLiteral("registrarProducaoParcial"));
}

QCoro::Task<ApontamentoRefugo>
GraphQLApontamentoRepository::registrarRefugo(int codDefeito, int codMaq, int codOp,
                                              std::optional<QString> comentario, int idApProd,
                                              int qtDefeito, QString usrGravacao)
{
    JObject members{{QStringLiteral("idApProd"), idApProd},
                    {QStringLiteral("codOp"), codOp},
                    {QStringLiteral("codMaq"), codMaq},
                    {QStringLiteral("codDefeito"), codDefeito},
                    {QStringLiteral("qtDefeito"), qtDefeito}};
    // Without a comment the member is left out of the input rather than sent as null. An optional
    // that holds an empty string is still sent.
    if (comentario) {
        members.insert(QStringLiteral("comentario"), *comentario);
    }
    members.insert(QStringLiteral("usrGravacao"), usrGravacao);
    const JObject variables = input(members);
    const QJsonObject data = co_await _graphQL->mutate(kRegistrarRefugo, variables);
    co_return object<ApontamentoRefugo>(data, QStringLiteral("registrarRefugo"));
}

QCoro::Task<> GraphQLApontamentoRepository::registrarParada(int codDepto, int codMaq, int codOp,
                                                            int codOperador, int codigoMotivo,
                                                            int idApProd, QString usrGravacao)
{
    const JObject variables = input(JObject{{QStringLiteral("idApProd"), idApProd},
                                            {QStringLiteral("codOp"), codOp},
                                            {QStringLiteral("codMaq"), codMaq},
                                            {QStringLiteral("codDepto"), codDepto},
                                            {QStringLiteral("codOperador"), codOperador},
                                            {QStringLiteral("codigoMotivo"), codigoMotivo},
                                            {QStringLiteral("usrGravacao"), usrGravacao}});
    // The answer is dropped, so a caller learns of success only by the task ending without an
    // exception. The id of the new stop is not passed on.
    co_await _graphQL->mutate(kIniciarParada, variables);
}

QCoro::Task<ApontamentoProducao>
GraphQLApontamentoRepository::finalizarApontamento(int idApProd, int qtProduzida,
                                                   QString usrAlteracao)
{
    // Only the quantity and the user go with the session id; the end date and time are not sent
    // but read back from the answer.
    const JObject variables = input(JObject{{QStringLiteral("idApProd"), idApProd},
                                            {QStringLiteral("qtProduzida"), qtProduzida},
                                            {QStringLiteral("usrAlteracao"), usrAlteracao}});
    const QJsonObject data = co_await _graphQL->mutate(kFinalizarApontamento, variables);
    co_return object<ApontamentoProducao>(data, QStringLiteral("finalizarApontamento"));
}
