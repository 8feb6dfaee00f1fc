#pragma once

#include "core/services/rest_client.h"
#include "domain/repositories/producao_repository.h"

class ProducaoRemoteDataSource;

// Forwards every operation unchanged to the REST client.
class ProducaoRepositoryImpl : public ProducaoRepository {
public:
    explicit ProducaoRepositoryImpl(ProducaoRemoteDataSource &remote) : _remote(&remote) {}

    QCoro::Task<ProducaoStatsModel> getProducaoStats(std::optional<QDateTime> start,
                                                     std::optional<QDateTime> end) override;
    QCoro::Task<QList<ProducaoDepartamentoModel>>
    getProducaoPorDepartamentos(std::optional<QDateTime> start,
                                std::optional<QDateTime> end) override;
    QCoro::Task<QList<OpEmAndamentoModel>>
    getOpsPorDepartamento(int codigoDepartamento, std::optional<QDateTime> start,
                          std::optional<QDateTime> end) override;
    QCoro::Task<OpDetalhadaModel> getOpDetalhada(int codigoOp, int codigoDepartamento) override;

private:
    ProducaoRemoteDataSource *_remote;
};

// The monthly production, asked with its own request and a time limit (30 s unless given).
class DashboardOpsRepositoryImpl : public DashboardOpsRepository {
public:
    static constexpr int kDefaultTimeoutMs = 30000;
    DashboardOpsRepositoryImpl(QString baseUrl, QNetworkAccessManager &network,
                               int timeoutMs = kDefaultTimeoutMs);

    // "/api/dashboard/producao/monthly". A good answer is status 200 with "success" true and a
    // "data" list. Failures: "Erro ao buscar produção mensal: " + status + " - " + body (cut to
    // 200 characters); the answer's "message" (or "Erro desconhecido ao buscar produção mensal")
    // when it says it failed; "Timeout ao buscar produção mensal" after the time limit;
    // "Erro ao buscar produção mensal: " + the cause for anything else.
    QCoro::Task<QList<MonthlyProductionModel>> getMonthlyProduction() override;

private:
    QString _baseUrl;
    RestClient _rest;
    int _timeoutMs;
};
