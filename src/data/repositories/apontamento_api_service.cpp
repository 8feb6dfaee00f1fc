/*
 * Fetches four server-computed values over GraphQL and converts each answer to a record, a list or
 * a number. A method builds its variables, awaits the query and reads the member named after the
 * query's root field. Exceptions raised on that path pass through rethrowWithPrefix, which puts
 * the name of the failed read before the cause.
 */
#include "data/repositories/apontamento_api_service.h"

#include "core/services/graphql_service.h"
#include "data/repositories/graphql_results.h"

namespace {

const QString kFluxoCiclo = QStringLiteral(R"(query FluxoCiclo($codOp: Int!) {
  fluxoCiclo(codOp: $codOp) {
    codCiclo descCiclo
    departamentos {
      fkDepto fkCiclo deptoOrdem deptoObrigatorio deptoLiberacao deptoFechaSubop descDepto
    }
  }
})");

const QString kProgressoDepartamentos =
    QStringLiteral(R"(query ProgressoDepartamentos($codOp: Int!) {
  progressoDepartamentos(codOp: $codOp) {
    codDepto descDepto ordem qtdeProduzida qtdeMaxima podeApontar isFinal
  }
})");

const QString kHorasDesdeInspecao = QStringLiteral(R"(query HorasDesdeInspecao($codOp: Int!) {
  horasDesdeInspecao(codOp: $codOp)
})");

const QString kConfigInspecao = QStringLiteral(R"(query ConfigInspecao {
  configInspecao { intIdconf cotasIntervalo }
})");

// Call this only inside a catch handler, since std::current_exception() is null elsewhere.
// [[noreturn]] tells the compiler that control never runs off the end of the calling coroutine,
// which would have no value to return there.
[[noreturn]] void rethrowWithPrefix(const QString &prefix)
{
    throw AppException(prefix + errorText(std::current_exception()));
}

} // namespace

QCoro::Task<std::optional<CicloFluxo>> ApontamentoApiService::getFluxoCiclo(int codOp)
{
    // The try covers reading the answer as well as the request, so an exception from either step
    // gets the same prefix.
    try {
        const JObject variables{{QStringLiteral("codOp"), codOp}};
        const QJsonObject data = co_await _graphQL->query(kFluxoCiclo, variables);
        const QString field = QStringLiteral("fluxoCiclo");
        co_return graphql_result::optionalObject<CicloFluxo>(data, field);
    } catch (...) {
        rethrowWithPrefix(QStringLiteral("Erro ao buscar fluxo do ciclo: "));
    }
}

QCoro::Task<QList<ProgressoDepto>> ApontamentoApiService::getProgressoDepartamentos(int codOp)
{
    try {
        const JObject variables{{QStringLiteral("codOp"), codOp}};
        const QJsonObject data = co_await _graphQL->query(kProgressoDepartamentos, variables);
        const QString field = QStringLiteral("progressoDepartamentos");
        // isNull() is true only for an explicit JSON null. A member absent from the answer is
        // Undefined and goes on to the list reader.
        if (data.value(field).isNull()) {
            co_return QList<ProgressoDepto>{};
        }
        co_return graphql_result::list<ProgressoDepto>(data, field);
    } catch (...) {
        rethrowWithPrefix(QStringLiteral("Erro ao buscar progresso dos departamentos: "));
    }
}

QCoro::Task<double> ApontamentoApiService::getHorasDesdeInspecao(int codOp)
{
    try {
        const JObject variables{{QStringLiteral("codOp"), codOp}};
        const QJsonObject data = co_await _graphQL->query(kHorasDesdeInspecao, variables);
        const QString field = QStringLiteral("horasDesdeInspecao");
        // A null answer and a real zero both reach the caller as 0.0.
        if (data.value(field).isNull()) {
            co_return 0.0;
        }
        co_return json::reqNumber(data, field);
    } catch (...) {
        rethrowWithPrefix(QStringLiteral("Erro ao calcular horas desde inspeção: "));
    }
}

QCoro::Task<std::optional<IntConfig>> ApontamentoApiService::getIntervaloInspecao()
{
    try {
        const QJsonObject data = co_await _graphQL->query(kConfigInspecao);
        co_return graphql_result::optionalObject<IntConfig>(data, QStringLiteral("configInspecao"));
    } catch (...) {
        rethrowWithPrefix(QStringLiteral("Erro ao buscar configuração de inspeção: "));
    }
}
