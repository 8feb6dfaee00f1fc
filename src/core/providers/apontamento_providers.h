#pragma once

#include "core/providers/apontamento_flow_notifier.h"
#include "core/state/data_source.h"
#include "core/state/data_source_family.h"
#include "domain/models/production_records.h"

#include <QObject>
#include <QSet>
#include <QSettings>
#include <memory>
#include <optional>
#include <unordered_map>

class ApontamentoApiService;
class ApontamentoRepository;
class StateContainer;

// The progress of one OP (progressoOPProvider): a data source whose value the client can also
// change locally. Watch, read or await it like any DataSource.
class ProgressoOPNotifier : public DataSource<ProgressoOP> {
public:
    explicit ProgressoOPNotifier(Loader loader, QObject *parent = nullptr)
        : DataSource<ProgressoOP>(std::move(loader), Lifetime::KeepAlive, parent)
    {
    }

    // Adds scrap to a loaded value at once, without asking the server (the next reload brings
    // the server's figure). While loading or after an error nothing changes.
    void incrementarRefugo(int quantidade);
};

// The production data sources, the repository holders and the logging flow, in the root state
// container: obtain with container.get<ApontamentoProviders>().
//
// Each source loads on first watch, read or future(), shares one load between its users and
// keeps its value for the application's life until told to reload; family members are found by
// the key's value (std::nullopt is a key of its own). A screen watches a source and redraws from
// its three-state value:
//
//     auto &apontamento = container.get<ApontamentoProviders>();
//     _watch = apontamento.opsDisponiveisProvider(std::nullopt).watch(this, [this] { rebuild(); });
//     const auto &v = apontamento.opsDisponiveisProvider(std::nullopt).peek();
//     if (v.isLoading()) ...; else if (v.hasError()) ... v.errorText(); else ... v.value();
//
// or awaits it once: auto ops = co_await apontamento.opsFilhasProvider(1234).future();
// (future() rethrows a failed load). invalidate() reloads keeping the last value shown;
// reset() shows loading while reloading.
//
// Every replacement of the flow's active logging resets every instance of
// apontamentosPorOPProvider and progressoOPProvider.
class ApontamentoProviders {
public:
    explicit ApontamentoProviders(StateContainer &container);
    ~ApontamentoProviders();
    ApontamentoProviders(const ApontamentoProviders &) = delete;
    ApontamentoProviders &operator=(const ApontamentoProviders &) = delete;

    [[nodiscard]] StateContainer &container() { return *_container; }

    // --- services -------------------------------------------------------------------------
    // The repository on the shared GraphQL client, created at first use.
    [[nodiscard]] ApontamentoRepository &apontamentoRepositoryProvider();
    // An ApontamentoApiService on the shared GraphQL client, created at first use.
    [[nodiscard]] ApontamentoApiService &apontamentoApiServiceProvider();
    // Substitutes (for tests of screens); only before the first use, else AppException.
    void setApontamentoRepository(std::unique_ptr<ApontamentoRepository> repository);
    void setApontamentoApiService(std::unique_ptr<ApontamentoApiService> service);

    // --- the flow -------------------------------------------------------------------------
    // The platform preferences store that gates the flow (PreferencesProviders).
    [[nodiscard]] DataSource<std::shared_ptr<QSettings>> &preferencesProvider();
    // The one flow of the application, created at the first call once the preferences store
    // is open. Opens the store when nobody has yet; throws AppException when it is not open
    // (still opening, or it failed). The logging page asks for it in the data branch of
    // preferencesProvider().
    [[nodiscard]] ApontamentoFlowNotifier &apontamentoFlowProvider();

    // --- data sources ---------------------------------------------------------------------
    // Running loggings, of one operator or (std::nullopt) of all.
    [[nodiscard]] DataSource<QList<ApontamentoProducao>> &
    apontamentosAtivosProvider(std::optional<int> codOperador);
    // Up to 50 OPs to work on, of one department or (std::nullopt, what the screens use) all.
    [[nodiscard]] DataSource<QList<OrdemProducao>> &
    opsDisponiveisProvider(std::optional<int> codDepto);
    // Child OPs of an OP.
    [[nodiscard]] DataSource<QList<OrdemProducao>> &opsFilhasProvider(int codOpPai);
    // The operator of a badge (give the trimmed code); absent when not found or when the
    // server could not be asked. A found operator and the server's "not found" stay cached;
    // an absent answer caused by a failure does not: the next call asks the server again.
    [[nodiscard]] DataSource<std::optional<Operador>> &
    buscarOperadorPorQrCodeProvider(QString trimmedCode);
    // An OP's logging history.
    [[nodiscard]] DataSource<QList<ApontamentoProducao>> &apontamentosPorOPProvider(int codOp);
    // An OP's progress, with incrementarRefugo.
    [[nodiscard]] ProgressoOPNotifier &progressoOPProvider(int codOp);
    // An OP's scrap records with their defect types.
    [[nodiscard]] DataSource<QList<RefugoCompleto>> &refugosPorOPProvider(int codOp);
    // Active machines, of one department or (std::nullopt) all.
    [[nodiscard]] DataSource<QList<Maquina>> &maquinasProvider(std::optional<int> codDepto);
    // The machines of a department that can make the OP's product. Every call gives a new
    // source that loads afresh and is dropped once nothing watches or awaits it: use it at
    // once, e.g. co_await apontamento.maquinasPorProdutoOPProvider(op, depto).future(), or
    // keep a Watch on it while it is shown.
    [[nodiscard]] DataSource<QList<Maquina>> &maquinasPorProdutoOPProvider(int codOp, int codDepto);
    // Active departments, defect types, stop reasons.
    [[nodiscard]] DataSource<QList<Departamento>> &departamentosProvider()
    {
        return _departamentos;
    }
    [[nodiscard]] DataSource<QList<Defeito>> &defeitosProvider() { return _defeitos; }
    [[nodiscard]] DataSource<QList<CodigoParada>> &motivosParadaProvider()
    {
        return _motivosParada;
    }
    // An OP's progress per department (empty without cycle).
    [[nodiscard]] DataSource<QList<ProgressoDepto>> &progressoDepartamentosProvider(int codOp);
    // Hours since the OP's last technical inspection.
    [[nodiscard]] DataSource<double> &horasDesdeInspecaoProvider(int codOp);
    // The inspection interval; absent when not configured.
    [[nodiscard]] DataSource<std::optional<IntConfig>> &configInspecaoProvider()
    {
        return _configInspecao;
    }

    // --- reloads asked by the flow (only sources that exist; last value kept) ---------------
    void recarregarApontamentosAtivos(int codOperador);
    void recarregarHorasDesdeInspecao(int codOp);
    void recarregarRefugosPorOP(int codOp);
    void incrementarRefugoDaOP(int codOp, int quantidade);
    // What the logging screen reloads after a quantity and after a finish, for a write that
    // reached the server from the journal of operator writes after the screen stopped waiting.
    void recarregarAposProducao(int codOp);
    void recarregarAposFinalizar(int codOp);

private:
    struct MaquinasPorProdutoOPKey {
        quint64 uso; // one per call: no two calls share a source
        int codOp;
        int codDepto;
        bool operator==(const MaquinasPorProdutoOPKey &o) const { return uso == o.uso; }
    };
    struct MaquinasPorProdutoOPKeyHash {
        std::size_t operator()(const MaquinasPorProdutoOPKey &k) const
        {
            return std::hash<quint64>{}(k.uso);
        }
    };
    template<typename T>
    using OptionalIntFamily = DataSourceFamily<std::optional<int>, T, OptionalKeyHash<int>>;

    QCoro::Task<std::optional<Operador>> _carregarOperador(QString codigo);
    // The operator's running loggings; as last read on this terminal when the server is away.
    QCoro::Task<QList<ApontamentoProducao>> _carregarAtivos(std::optional<int> codOperador);
    void _aoSubstituirApontamentoAtivo();

    StateContainer *_container;
    QObject _guard; // alive as long as the group; checked by loaders after they wait
    std::unique_ptr<ApontamentoRepository> _repository;
    std::unique_ptr<ApontamentoApiService> _apiService;
    std::unique_ptr<ApontamentoFlowNotifier> _flow;

    OptionalIntFamily<QList<ApontamentoProducao>> _apontamentosAtivos;
    OptionalIntFamily<QList<OrdemProducao>> _opsDisponiveis;
    DataSourceFamily<int, QList<OrdemProducao>> _opsFilhas;
    DataSourceFamily<QString, std::optional<Operador>> _operadorPorCracha;
    QSet<QString> _crachasSemResposta; // badges whose cached "absent" came from a failure
    DataSourceFamily<int, QList<ApontamentoProducao>> _apontamentosPorOP;
    std::unordered_map<int, std::unique_ptr<ProgressoOPNotifier>> _progressoOP;
    DataSourceFamily<int, QList<RefugoCompleto>> _refugosPorOP;
    OptionalIntFamily<QList<Maquina>> _maquinas;
    DataSourceFamily<MaquinasPorProdutoOPKey, QList<Maquina>, MaquinasPorProdutoOPKeyHash>
        _maquinasPorProdutoOP;
    quint64 _usosMaquinasPorProdutoOP = 0;
    DataSource<QList<Departamento>> _departamentos;
    DataSource<QList<Defeito>> _defeitos;
    DataSource<QList<CodigoParada>> _motivosParada;
    DataSourceFamily<int, QList<ProgressoDepto>> _progressoDepartamentos;
    DataSourceFamily<int, double> _horasDesdeInspecao;
    DataSource<std::optional<IntConfig>> _configInspecao;
};
