#pragma once

#include "domain/models/statistics_records.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <optional>

// The production statistics of the dashboard. Failures raise AppException ("Exception: " +
// message) or pass on the transport's failure, as each operation says.
class ProducaoRepository {
public:
    virtual ~ProducaoRepository() = default;
    virtual QCoro::Task<ProducaoStatsModel> getProducaoStats(std::optional<QDateTime> start,
                                                             std::optional<QDateTime> end) = 0;
    virtual QCoro::Task<QList<ProducaoDepartamentoModel>>
    getProducaoPorDepartamentos(std::optional<QDateTime> start, std::optional<QDateTime> end) = 0;
    virtual QCoro::Task<QList<OpEmAndamentoModel>>
    getOpsPorDepartamento(int codigoDepartamento, std::optional<QDateTime> start,
                          std::optional<QDateTime> end) = 0;
    virtual QCoro::Task<OpDetalhadaModel> getOpDetalhada(int codigoOp, int codigoDepartamento) = 0;
};

// The monthly production (not filtered by the emission period).
class DashboardOpsRepository {
public:
    virtual ~DashboardOpsRepository() = default;
    virtual QCoro::Task<QList<MonthlyProductionModel>> getMonthlyProduction() = 0;
};
