/*
 * Builds the data sources of the production statistics, and creates the repositories behind them
 * when they are first asked for. The load coroutines fetch from a repository; those that depend on
 * the period read it from the date range when they start, so a change of period just resets them.
 * The status slices make no request: they are computed from the status figures, through a watch
 * that is held while someone watches the slices. Substitute repositories have to be set before the
 * first use.
 */
#include "core/providers/statistics_providers.h"

#include "core/helper/clock.h"
#include "core/helper/errors.h"
#include "core/helper/statistics_rules.h"
#include "core/state/state_container.h"
#include "data/datasources/producao_remote_data_source.h"
#include "data/repositories/producao_repository_impl.h"

using Lifetime = DataSourceBase::Lifetime;

DateRangeNotifier::DateRangeNotifier(StateContainer &container) : _container(&container) {}

const std::optional<DateRange> &DateRangeNotifier::state()
{
    // A flag of its own, since an empty _period is a valid choice (no date limits) and must not be
    // taken for a period not yet read. Once computed the month stays: a clock that moves into the
    // next month does not change it.
    if (!_read) {
        _read = true;
        _period = stats::currentMonth(_container->clock().now());
    }
    return _period;
}

void DateRangeNotifier::set(std::optional<DateRange> period)
{
    // Set before the comparison: set(std::nullopt) ahead of the first read finds _period already
    // empty and returns without a signal, yet the choice must hold and not be replaced by the
    // month in state().
    _read = true;
    if (period == _period) {
        return;
    }
    _period = std::move(period);
    Q_EMIT stateChanged();
}

StatisticsProviders::StatisticsProviders(StateContainer &container)
    : _container(&container), _dateRange(container),
      _producaoStats([this] { return _loadStats(); }, Lifetime::AutoDispose),
      _statusStats([this] { return _deriveSlices(); }, Lifetime::KeepAlive),
      _producaoPorDepartamentos([this] { return _loadDepartamentos(); }, Lifetime::AutoDispose),
      _opsPorDepartamento([this](const int &codigo) { return _loadOps(codigo); },
                          Lifetime::AutoDispose),
      _opDetalhada([this](const OpDetalhadaParams &key) { return _loadDetalhe(key); },
                   Lifetime::AutoDispose),
      _monthly([this] { return _loadMonthly(); }, Lifetime::AutoDispose)
{
    // This class is no QObject, so _guard serves as the context that ties the connections to its
    // lifetime.
    QObject::connect(&_dateRange, &DateRangeNotifier::stateChanged, &_guard,
                     [this] { _periodChanged(); });
    // The slices follow the figures while someone watches them, and only then.
    QObject::connect(&_statusStats, &DataSourceBase::watched, &_guard,
                     [this] { _followFigures(true); });
    QObject::connect(&_statusStats, &DataSourceBase::unwatched, &_guard,
                     [this] { _followFigures(false); });
}

StatisticsProviders::~StatisticsProviders()
{
    _statusStatsWatch.release();
}

ProducaoRemoteDataSource &StatisticsProviders::producaoRemoteDataSourceProvider()
{
    if (!_remote) {
        _remote = std::make_unique<ProducaoRemoteDataSource>(_container->constants().baseUrl(),
                                                             _container->network());
    }
    return *_remote;
}

ProducaoRepository &StatisticsProviders::producaoRepositoryProvider()
{
    if (!_repository) {
        _repository = std::make_unique<ProducaoRepositoryImpl>(producaoRemoteDataSourceProvider());
    }
    return *_repository;
}

DashboardOpsRepository &StatisticsProviders::dashboardOpsRepositoryProvider()
{
    if (!_dashboardOps) {
        _dashboardOps = std::make_unique<DashboardOpsRepositoryImpl>(
            _container->constants().baseUrl(), _container->network());
    }
    return *_dashboardOps;
}

void StatisticsProviders::setProducaoRepository(std::unique_ptr<ProducaoRepository> repository)
{
    // A load in progress holds a reference to the repository across its wait, so replacing the
    // object would destroy it under that load.
    if (_repository) {
        throw AppException(QStringLiteral("o repositório de estatísticas já está em uso"));
    }
    _repository = std::move(repository);
}

void StatisticsProviders::setDashboardOpsRepository(
    std::unique_ptr<DashboardOpsRepository> repository)
{
    if (_dashboardOps) {
        throw AppException(QStringLiteral("o repositório de produção mensal já está em uso"));
    }
    _dashboardOps = std::move(repository);
}

DataSource<QList<StatusSlice>> &StatisticsProviders::statusStatsProvider()
{
    return _statusStats;
}

void StatisticsProviders::_followFigures(bool follow)
{
    if (!follow) {
        // Nobody shows the slices: the figures are left to their own watchers, and dropped
        // with the last of them, so that a card built anew loads them again.
        _statusStatsWatch.release();
        return;
    }
    // A second watched signal must not add a second watch.
    if (_statusStatsWatch.isActive()) {
        return;
    }
    const auto derive = [this] {
        // No value while the figures load or after a failure: the slices are then set to an empty
        // list, not left at those of the earlier period.
        const ProducaoStatsModel *figures = _producaoStats.peek().valueOrNull();
        _statusStats.setValue(figures ? stats::statusSlices(*figures) : QList<StatusSlice>{});
    };
    _statusStatsWatch = _producaoStats.watch(&_guard, derive);
    derive(); // from what the figures are now (loading again, or still cached)
}

// First value of the slices, with the same rule as derive in _followFigures. It has no wait in it:
// it takes what the figures hold at that moment, and later changes come in through the watch.
QCoro::Task<QList<StatusSlice>> StatisticsProviders::_deriveSlices()
{
    const ProducaoStatsModel *figures = _producaoStats.peek().valueOrNull();
    co_return figures ? stats::statusSlices(*figures) : QList<StatusSlice>{};
}

// The slices are not reset here: while watched they follow the figures. The details of one OP and
// the monthly production do not depend on the period and keep their values.
void StatisticsProviders::_periodChanged()
{
    // Each source drops its value (and any answer still on its way) and loads once again with
    // the new dates when watched.
    _producaoStats.reset();
    _producaoPorDepartamentos.reset();
    _opsPorDepartamento.resetAll();
}

QCoro::Task<ProducaoStatsModel> StatisticsProviders::_loadStats()
{
    // A copy in the coroutine, because set() may replace the notifier's period while the request
    // is on its way.
    const std::optional<DateRange> period = _dateRange.state();
    ProducaoRepository &repository = producaoRepositoryProvider();
    if (period) {
        co_return co_await repository.getProducaoStats(period->start, period->end);
    }
    co_return co_await repository.getProducaoStats(std::nullopt, std::nullopt);
}

QCoro::Task<QList<ProducaoDepartamentoModel>> StatisticsProviders::_loadDepartamentos()
{
    const std::optional<DateRange> period = _dateRange.state();
    ProducaoRepository &repository = producaoRepositoryProvider();
    if (period) {
        co_return co_await repository.getProducaoPorDepartamentos(period->start, period->end);
    }
    co_return co_await repository.getProducaoPorDepartamentos(std::nullopt, std::nullopt);
}

QCoro::Task<QList<OpEmAndamentoModel>> StatisticsProviders::_loadOps(int codigoDepartamento)
{
    const std::optional<DateRange> period = _dateRange.state();
    ProducaoRepository &repository = producaoRepositoryProvider();
    if (period) {
        co_return co_await repository.getOpsPorDepartamento(codigoDepartamento, period->start,
                                                            period->end);
    }
    co_return co_await repository.getOpsPorDepartamento(codigoDepartamento, std::nullopt,
                                                        std::nullopt);
}

QCoro::Task<OpDetalhadaModel> StatisticsProviders::_loadDetalhe(OpDetalhadaParams key)
{
    co_return co_await producaoRepositoryProvider().getOpDetalhada(key.codigoOp,
                                                                   key.codigoDepartamento);
}

QCoro::Task<QList<MonthlyProductionModel>> StatisticsProviders::_loadMonthly()
{
    co_return co_await dashboardOpsRepositoryProvider().getMonthlyProduction();
}
