#pragma once

#include "domain/models/production_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <optional>

class GraphQLService;

// The production reads that the server computes for the logging screens: an OP's cycle flow,
// its progress per department, the hours since its last inspection and the inspection interval.
//
// Every failure, whatever its kind, is raised as AppException(prefix + the cause's text), so its
// text reads e.g. "Exception: Erro ao buscar fluxo do ciclo: GraphQLException: HTTP Error: 500".
// Methods are virtual so that tests of screens can substitute the service.
class ApontamentoApiService {
public:
    explicit ApontamentoApiService(GraphQLService &graphQL) : _graphQL(&graphQL) {}
    virtual ~ApontamentoApiService() = default;
    ApontamentoApiService(const ApontamentoApiService &) = delete;
    ApontamentoApiService &operator=(const ApontamentoApiService &) = delete;

    // Absent when the OP's product has no cycle. Prefix "Erro ao buscar fluxo do ciclo: ".
    virtual QCoro::Task<std::optional<CicloFluxo>> getFluxoCiclo(int codOp);
    // Empty when the server answers null. Prefix "Erro ao buscar progresso dos departamentos: ".
    virtual QCoro::Task<QList<ProgressoDepto>> getProgressoDepartamentos(int codOp);
    // Hours since the OP's last inspection; 0.0 when the server answers null.
    // Prefix "Erro ao calcular horas desde inspeção: ".
    virtual QCoro::Task<double> getHorasDesdeInspecao(int codOp);
    // Absent when not configured. Prefix "Erro ao buscar configuração de inspeção: ".
    virtual QCoro::Task<std::optional<IntConfig>> getIntervaloInspecao();

private:
    GraphQLService *_graphQL;
};
