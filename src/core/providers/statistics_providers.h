#pragma once

#include "core/state/data_source.h"
#include "core/state/data_source_family.h"
#include "domain/models/statistics_records.h"

#include <QObject>
#include <memory>
#include <optional>

class DashboardOpsRepository;
class ProducaoRemoteDataSource;
class ProducaoRepository;
class StateContainer;

// The emission period of the statistics: the current calendar month (from the container's
// clock) at first read; set by the OP status card's period picker.
class DateRangeNotifier : public QObject {
    Q_OBJECT
public:
    explicit DateRangeNotifier(StateContainer &container);
    [[nodiscard]] const std::optional<DateRange> &state();
    void set(std::optional<DateRange> period);

Q_SIGNALS:
    void stateChanged();

private:
    StateContainer *_container;
    bool _read = false;
    std::optional<DateRange> _period;
};

// The statistics data sources of the dashboard, in the root state container: obtain with
// container.get<StatisticsProviders>(). Sources that depend on the emission period drop their
// value and load again, once each, when it changes; an answer for the earlier period that
// arrives afterwards is not taken.
class StatisticsProviders {
public:
    explicit StatisticsProviders(StateContainer &container);
    ~StatisticsProviders();
    StatisticsProviders(const StatisticsProviders &) = delete;
    StatisticsProviders &operator=(const StatisticsProviders &) = delete;

    [[nodiscard]] ProducaoRemoteDataSource &producaoRemoteDataSourceProvider();
    [[nodiscard]] ProducaoRepository &producaoRepositoryProvider();
    [[nodiscard]] DashboardOpsRepository &dashboardOpsRepositoryProvider();
    // Substitutes (tests, benchmarks); only before the first use, else AppException.
    void setProducaoRepository(std::unique_ptr<ProducaoRepository> repository);
    void setDashboardOpsRepository(std::unique_ptr<DashboardOpsRepository> repository);

    [[nodiscard]] DateRangeNotifier &dateRangeProvider() { return _dateRange; }

    // OP status figures for the period (auto-disposed).
    [[nodiscard]] DataSource<ProducaoStatsModel> &producaoStatsProvider() { return _producaoStats; }
    // The two slices of the OP status chart; an empty list while the figures load or after they
    // failed (long-lived; follows the figures while it is watched, without keeping them loaded
    // once nothing watches the slices).
    [[nodiscard]] DataSource<QList<StatusSlice>> &statusStatsProvider();
    // Production per department for the period (auto-disposed).
    [[nodiscard]] DataSource<QList<ProducaoDepartamentoModel>> &producaoPorDepartamentosProvider()
    {
        return _producaoPorDepartamentos;
    }
    // One department's OPs for the period (auto-disposed, one per department code).
    [[nodiscard]] DataSource<QList<OpEmAndamentoModel>> &
    opsPorDepartamentoProvider(int codigoDepartamento)
    {
        return _opsPorDepartamento(codigoDepartamento);
    }
    [[nodiscard]] bool hasOpsPorDepartamento(int codigoDepartamento) const
    {
        return _opsPorDepartamento.contains(codigoDepartamento);
    }
    // One OP's details in one department, not filtered by the period (auto-disposed, per key).
    [[nodiscard]] DataSource<OpDetalhadaModel> &opDetalhadaProvider(const OpDetalhadaParams &key)
    {
        return _opDetalhada(key);
    }
    [[nodiscard]] bool hasOpDetalhada(const OpDetalhadaParams &key) const
    {
        return _opDetalhada.contains(key);
    }
    // The production of the last months, not filtered by the period (auto-disposed).
    [[nodiscard]] DataSource<QList<MonthlyProductionModel>> &monthlyProductionProvider()
    {
        return _monthly;
    }

private:
    QCoro::Task<ProducaoStatsModel> _loadStats();
    QCoro::Task<QList<ProducaoDepartamentoModel>> _loadDepartamentos();
    QCoro::Task<QList<OpEmAndamentoModel>> _loadOps(int codigoDepartamento);
    QCoro::Task<OpDetalhadaModel> _loadDetalhe(OpDetalhadaParams key);
    QCoro::Task<QList<MonthlyProductionModel>> _loadMonthly();
    QCoro::Task<QList<StatusSlice>> _deriveSlices();
    void _followFigures(bool follow);
    void _periodChanged();

    StateContainer *_container;
    QObject _guard;
    std::unique_ptr<ProducaoRemoteDataSource> _remote;
    std::unique_ptr<ProducaoRepository> _repository;
    std::unique_ptr<DashboardOpsRepository> _dashboardOps;
    DateRangeNotifier _dateRange;
    DataSource<ProducaoStatsModel> _producaoStats;
    DataSource<QList<StatusSlice>> _statusStats;
    Watch _statusStatsWatch;
    DataSource<QList<ProducaoDepartamentoModel>> _producaoPorDepartamentos;
    DataSourceFamily<int, QList<OpEmAndamentoModel>> _opsPorDepartamento;
    DataSourceFamily<OpDetalhadaParams, OpDetalhadaModel> _opDetalhada;
    DataSource<QList<MonthlyProductionModel>> _monthly;
};
