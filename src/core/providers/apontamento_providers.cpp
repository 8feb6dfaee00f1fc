/*
 * Wires each production data source to a loader that calls the repository or the API service, and
 * hands out the single logging flow once the preferences store is open. Both services are looked
 * up when a load runs, so building the group contacts no server and leaves room for substitutes
 * until first use. Badge lookups and an operator's running loggings also pass through the terminal
 * memory, which stores what the server answered and fills in when it is away. The flow's signal
 * resets history and progress, while the reload methods at the end refresh only sources somebody
 * has already asked for.
 */
#include "core/providers/apontamento_providers.h"

#include "core/helper/errors.h"
#include "core/helper/logging.h"
#include "core/providers/memoria_terminal.h"
#include "core/providers/preferences_provider.h"
#include "core/state/state_container.h"
#include "data/repositories/apontamento_api_service.h"
#include "data/repositories/graphql_apontamento_repository.h"
#include "domain/repositories/apontamento_repository.h"

#include <QPointer>

void ProgressoOPNotifier::incrementarRefugo(int quantidade)
{
    if (const ProgressoOP *atual = peek().valueOrNull()) {
        // The sum starts from the value held now: with 3 scrapped and quantidade 2 it becomes 5,
        // and a second call with 2 makes it 7. Call it once per registration.
        setValue(atual->copyWith(atual->qtdeRefugo + quantidade));
    }
}

// The loaders capture this, so the group must stay at one address; the header deletes copying,
// which also rules out moving.
ApontamentoProviders::ApontamentoProviders(StateContainer &container)
    : _container(&container), _apontamentosAtivos([this](const std::optional<int> &codOperador) {
          return _carregarAtivos(codOperador);
      }),
      _opsDisponiveis([this](const std::optional<int> &codDepto) {
          return apontamentoRepositoryProvider().listarOPsDisponiveis(codDepto);
      }),
      _opsFilhas([this](const int &codOpPai) {
          return apontamentoRepositoryProvider().buscarOPsFilhas(codOpPai);
      }),
      _operadorPorCracha([this](const QString &codigo) { return _carregarOperador(codigo); }),
      _apontamentosPorOP([this](const int &codOp) {
          return apontamentoRepositoryProvider().buscarApontamentosPorOP(codOp);
      }),
      _refugosPorOP([this](const int &codOp) {
          return apontamentoRepositoryProvider().buscarRefugosPorOP(codOp);
      }),
      _maquinas([this](const std::optional<int> &codDepto) {
          return apontamentoRepositoryProvider().listarMaquinas(codDepto);
      }),
      _maquinasPorProdutoOP(
          [this](const MaquinasPorProdutoOPKey &k) {
              // The repository takes the department first, the reverse of
              // maquinasPorProdutoOPProvider(codOp, codDepto). Both are int, so a swap would
              // compile unnoticed.
              return apontamentoRepositoryProvider().listarMaquinasPorProdutoOP(k.codDepto,
                                                                                k.codOp);
          },
          DataSourceBase::Lifetime::AutoDispose),
      _departamentos([this] { return apontamentoRepositoryProvider().listarDepartamentos(); }),
      _defeitos([this] { return apontamentoRepositoryProvider().listarDefeitos(); }),
      _motivosParada([this] { return apontamentoRepositoryProvider().listarMotivosParada(); }),
      _progressoDepartamentos([this](const int &codOp) {
          return apontamentoApiServiceProvider().getProgressoDepartamentos(codOp);
      }),
      _horasDesdeInspecao([this](const int &codOp) {
          return apontamentoApiServiceProvider().getHorasDesdeInspecao(codOp);
      }),
      _configInspecao([this] { return apontamentoApiServiceProvider().getIntervaloInspecao(); })
{
}

// Defined here because the header only forward-declares the repository and service types, and
// unique_ptr needs the complete types to delete them.
ApontamentoProviders::~ApontamentoProviders() = default;

ApontamentoRepository &ApontamentoProviders::apontamentoRepositoryProvider()
{
    if (!_repository) {
        _repository = std::make_unique<GraphQLApontamentoRepository>(_container->graphQL());
    }
    return *_repository;
}

ApontamentoApiService &ApontamentoProviders::apontamentoApiServiceProvider()
{
    if (!_apiService) {
        _apiService = std::make_unique<ApontamentoApiService>(_container->graphQL());
    }
    return *_apiService;
}

void ApontamentoProviders::setApontamentoRepository(
    std::unique_ptr<ApontamentoRepository> repository)
{
    // Refused once a repository exists, whether created lazily or set earlier: callers hold plain
    // references to it, which a replacement would leave dangling. Passing null leaves the holder
    // empty, so the next access creates the GraphQL one.
    if (_repository) {
        throw AppException(QStringLiteral("o repositório de apontamentos já está em uso"));
    }
    _repository = std::move(repository);
}

void ApontamentoProviders::setApontamentoApiService(std::unique_ptr<ApontamentoApiService> service)
{
    if (_apiService) {
        throw AppException(QStringLiteral("o serviço de apontamentos já está em uso"));
    }
    _apiService = std::move(service);
}

DataSource<std::shared_ptr<QSettings>> &ApontamentoProviders::preferencesProvider()
{
    return _container->get<PreferencesProviders>().preferencesProvider();
}

ApontamentoFlowNotifier &ApontamentoProviders::apontamentoFlowProvider()
{
    if (!_flow) {
        // The checks run only until the flow exists; after that the same flow is returned whatever
        // the store's state. A first call made while the store is still opening throws, and the
        // caller may simply ask again later.
        const AsyncValue<std::shared_ptr<QSettings>> &preferencias = preferencesProvider().read();
        if (preferencias.hasError()) {
            throw AppException(QStringLiteral("preferências indisponíveis: ")
                               + preferencias.errorText());
        }
        if (!preferencias.hasData()) {
            throw AppException(QStringLiteral("preferências ainda não abertas"));
        }
        _flow = std::make_unique<ApontamentoFlowNotifier>(*this);
        // This class is not a QObject, so _guard serves as the context that ends the connection.
        // Connecting after construction means signals emitted by the flow's constructor are not
        // seen here.
        QObject::connect(_flow.get(), &ApontamentoFlowNotifier::apontamentoAtivoReplaced, &_guard,
                         [this] { _aoSubstituirApontamentoAtivo(); });
    }
    return *_flow;
}

void ApontamentoProviders::_aoSubstituirApontamentoAtivo()
{
    // The signal carries no OP, so the sources of all OPs are reset, not just those of the active
    // logging. Until a progress has loaded again, incrementarRefugo leaves it unchanged.
    _apontamentosPorOP.resetAll();
    for (auto &[codOp, progresso] : _progressoOP) {
        progresso->reset();
    }
}

DataSource<QList<ApontamentoProducao>> &
ApontamentoProviders::apontamentosAtivosProvider(std::optional<int> codOperador)
{
    return _apontamentosAtivos(codOperador);
}

DataSource<QList<OrdemProducao>> &
ApontamentoProviders::opsDisponiveisProvider(std::optional<int> codDepto)
{
    return _opsDisponiveis(codDepto);
}

DataSource<QList<OrdemProducao>> &ApontamentoProviders::opsFilhasProvider(int codOpPai)
{
    return _opsFilhas(codOpPai);
}

DataSource<std::optional<Operador>> &
ApontamentoProviders::buscarOperadorPorQrCodeProvider(QString trimmedCode)
{
    DataSource<std::optional<Operador>> &source = _operadorPorCracha(trimmedCode);
    // An absent answer that came from a failure is not kept: this read asks the server again.
    if (_crachasSemResposta.contains(trimmedCode) && !source.isLoadRunning()) {
        // Unmarked before the reload starts: if that load failed within the call, its new mark
        // would otherwise be erased here. While a load is running the mark is left for a later
        // call.
        _crachasSemResposta.remove(trimmedCode);
        source.invalidate();
    }
    return source;
}

QCoro::Task<std::optional<Operador>> ApontamentoProviders::_carregarOperador(QString codigo)
{
    // Taken before the first wait, because the group may be destroyed while the coroutine is
    // suspended; members are touched afterwards only if this is still set.
    QPointer<QObject> alive(&_guard);
    std::optional<Operador> operador;
    bool falhou = false;
    try {
        operador = co_await apontamentoRepositoryProvider().consultarOperadorPorCracha(codigo);
    } catch (...) {
        falhou = true; // answered as "not found", like the repository's own lookup
        // The server cannot be reached: an operator identified here before is known by his badge.
        if (alive && servidorAusente(std::current_exception())) {
            operador = _container->get<MemoriaTerminal>().operador(codigo);
            if (operador) {
                OLOG(lcApp) << QStringLiteral("💾 [TERMINAL] Servidor sem resposta: operador ") +
                                   operador->nomeOperador +
                                   QStringLiteral(" identificado pela memória do terminal");
            }
        }
    }
    if (alive) {
        if (falhou) {
            // Marked even when the terminal memory supplied the operator, so a remembered answer
            // is also checked with the server on the next request.
            _crachasSemResposta.insert(codigo);
        } else {
            _crachasSemResposta.remove(codigo);
            if (operador) {
                _container->get<MemoriaTerminal>().lembrarOperador(codigo, *operador);
            }
        }
    }
    co_return operador;
}

QCoro::Task<QList<ApontamentoProducao>>
ApontamentoProviders::_carregarAtivos(std::optional<int> codOperador)
{
    QPointer<QObject> alive(&_guard);
    std::exception_ptr erro;
    try {
        QCoro::Task<QList<ApontamentoProducao>> leitura =
            apontamentoRepositoryProvider().buscarApontamentosAtivos(codOperador);
        QList<ApontamentoProducao> lista = co_await std::move(leitura);
        // Only lists of a single operator are remembered; the list of all operators has no code to
        // store it under. An empty list is passed on too.
        if (alive && codOperador) {
            _container->get<MemoriaTerminal>().lembrarAtivos(*codOperador, lista);
        }
        co_return lista;
    } catch (...) {
        erro = std::current_exception();
    }
    // Other failures, and the list of all operators, go straight to the rethrow, so the source
    // shows an error. This differs from the badge lookup, which turns failures into an absent
    // operator.
    if (alive && codOperador && servidorAusente(erro)) {
        if (auto lidos = _container->get<MemoriaTerminal>().ativos(*codOperador)) {
            OLOG(lcApp) << QStringLiteral("💾 [TERMINAL] Servidor sem resposta: apontamentos "
                                          "ativos como lidos por último");
            co_return *lidos;
        }
    }
    // Reached only through the catch above, so erro is set, as rethrow_exception requires.
    std::rethrow_exception(erro);
}

DataSource<QList<ApontamentoProducao>> &ApontamentoProviders::apontamentosPorOPProvider(int codOp)
{
    return _apontamentosPorOP(codOp);
}

ProgressoOPNotifier &ApontamentoProviders::progressoOPProvider(int codOp)
{
    auto it = _progressoOP.find(codOp);
    if (it == _progressoOP.end()) {
        auto notifier = std::make_unique<ProgressoOPNotifier>(
            [this, codOp] { return apontamentoRepositoryProvider().buscarProgressoOP(codOp); });
        // The map holds pointers, so references already handed out stay valid when it grows.
        it = _progressoOP.emplace(codOp, std::move(notifier)).first;
    }
    return *it->second;
}

DataSource<QList<RefugoCompleto>> &ApontamentoProviders::refugosPorOPProvider(int codOp)
{
    return _refugosPorOP(codOp);
}

DataSource<QList<Maquina>> &ApontamentoProviders::maquinasProvider(std::optional<int> codDepto)
{
    return _maquinas(codDepto);
}

DataSource<QList<Maquina>> &ApontamentoProviders::maquinasPorProdutoOPProvider(int codOp,
                                                                               int codDepto)
{
    // The counter alone decides equality and hash: two calls for OP 10 and department 3 get uso 1
    // and 2, hence two separate sources.
    return _maquinasPorProdutoOP(
        MaquinasPorProdutoOPKey{++_usosMaquinasPorProdutoOP, codOp, codDepto});
}

DataSource<QList<ProgressoDepto>> &ApontamentoProviders::progressoDepartamentosProvider(int codOp)
{
    return _progressoDepartamentos(codOp);
}

DataSource<double> &ApontamentoProviders::horasDesdeInspecaoProvider(int codOp)
{
    return _horasDesdeInspecao(codOp);
}

void ApontamentoProviders::recarregarApontamentosAtivos(int codOperador)
{
    // Checked first because looking up a missing key would create its source. The list of all
    // operators is a separate key and is not reloaded here.
    if (_apontamentosAtivos.contains(codOperador)) {
        _apontamentosAtivos(codOperador).invalidate();
    }
}

void ApontamentoProviders::recarregarHorasDesdeInspecao(int codOp)
{
    if (_horasDesdeInspecao.contains(codOp)) {
        _horasDesdeInspecao(codOp).invalidate();
    }
}

void ApontamentoProviders::recarregarRefugosPorOP(int codOp)
{
    if (_refugosPorOP.contains(codOp)) {
        _refugosPorOP(codOp).invalidate();
    }
}

void ApontamentoProviders::recarregarAposProducao(int codOp)
{
    // find rather than progressoOPProvider, which would create a progress nobody has asked for.
    if (auto it = _progressoOP.find(codOp); it != _progressoOP.end()) {
        it->second->invalidate();
    }
    if (_apontamentosPorOP.contains(codOp)) {
        _apontamentosPorOP(codOp).invalidate();
    }
    if (_progressoDepartamentos.contains(codOp)) {
        _progressoDepartamentos(codOp).invalidate();
    }
    recarregarHorasDesdeInspecao(codOp);
}

void ApontamentoProviders::recarregarAposFinalizar(int codOp)
{
    if (auto it = _progressoOP.find(codOp); it != _progressoOP.end()) {
        it->second->invalidate();
    }
    if (_apontamentosPorOP.contains(codOp)) {
        _apontamentosPorOP(codOp).invalidate();
    }
    // Only the list of all departments is reloaded; lists kept for a single department stay as
    // they are.
    if (_opsDisponiveis.contains(std::nullopt)) {
        _opsDisponiveis(std::nullopt).invalidate();
    }
}

void ApontamentoProviders::incrementarRefugoDaOP(int codOp, int quantidade)
{
    // Without a progress source there is nothing to adjust: the first load will bring the server's
    // own count.
    auto it = _progressoOP.find(codOp);
    if (it != _progressoOP.end()) {
        it->second->incrementarRefugo(quantidade);
    }
}
