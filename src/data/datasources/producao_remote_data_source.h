#pragma once

#include "core/services/rest_client.h"
#include "domain/models/statistics_records.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <optional>

class QNetworkAccessManager;

// The REST client of the statistics under "/api/dashboard": OP status, production per
// department, a department's OPs and one OP's details. Only status 200 is a good answer.
class ProducaoRemoteDataSource {
public:
    ProducaoRemoteDataSource(QString baseUrl, QNetworkAccessManager &network);

    // "/api/dashboard/producao"; other status: "Failed to load production stats".
    QCoro::Task<ProducaoStatsModel> getProducaoStats(std::optional<QDateTime> start,
                                                     std::optional<QDateTime> end);
    // "/api/dashboard/producao/departamentos"; other status: "Failed to load production data
    // by department".
    QCoro::Task<QList<ProducaoDepartamentoModel>>
    getProducaoPorDepartamentos(std::optional<QDateTime> start, std::optional<QDateTime> end);
    // "/api/dashboard/producao/departamentos/{code}/ops"; each date sent when given; other
    // status: "Failed to load OPs for department".
    QCoro::Task<QList<OpEmAndamentoModel>> getOpsPorDepartamento(int codigoDepartamento,
                                                                 std::optional<QDateTime> start,
                                                                 std::optional<QDateTime> end);
    // "/api/dashboard/ops/{op}/departamento/{code}"; every failure: "Failed to load detailed
    // OP data".
    QCoro::Task<OpDetalhadaModel> getOpDetalhada(int codigoOp, int codigoDepartamento);

private:
    QString _baseUrl;
    RestClient _rest;
};
