/*
 * Loads the inspections and the product of an OP on demand, through one repository that both
 * loaders share. A provider call picks the data source for the code from its family, and the
 * family's loader, a coroutine of this class, either ends at once for code 0 or awaits the
 * repository. The repository is built at its first use, unless a substitute was set before.
 */
#include "core/providers/inspecao_providers.h"

#include "core/helper/errors.h"
#include "core/helper/logging.h"
#include "core/state/state_container.h"
#include "data/repositories/graphql_inspecao_repository.h"

#include <QPointer>

namespace {

QString texto(const std::optional<int> &v)
{
    return v ? QString::number(*v) : QStringLiteral("null");
}
QString texto(const std::optional<QString> &v) { return v ? *v : QStringLiteral("null"); }

} // namespace

// The loaders capture this, so the group has to stay at its address; the deleted copy operations
// see to that.
InspecaoProviders::InspecaoProviders(StateContainer &container)
    : _container(&container),
      _inspecoesPorOP([this](const int &codOp) { return _carregarInspecoes(codOp); }),
      _produtoPorOP([this](const int &codOp) { return _carregarProduto(codOp); })
{
}

InspecaoProviders::~InspecaoProviders() = default;

InspecaoRepository &InspecaoProviders::inspecaoRepositoryProvider()
{
    if (!_repository) {
        _repository = std::make_unique<GraphQLInspecaoRepository>(_container->graphQL());
    }
    return *_repository;
}

void InspecaoProviders::setInspecaoRepository(std::unique_ptr<InspecaoRepository> repository)
{
    // Refusing once one is set keeps references already handed out, and loads still waiting on the
    // old repository, from dangling.
    if (_repository) {
        throw AppException(QStringLiteral("o repositório de inspeções já está em uso"));
    }
    _repository = std::move(repository);
}

DataSource<QList<InspecaoTecnicaCompleta>> &InspecaoProviders::inspecoesPorOPProvider(int codOp)
{
    return _inspecoesPorOP(codOp);
}

DataSource<std::optional<ProdutoInspecao>> &InspecaoProviders::produtoPorOPProvider(int codOp)
{
    return _produtoPorOP(codOp);
}

QCoro::Task<QList<InspecaoTecnicaCompleta>> InspecaoProviders::_carregarInspecoes(int codOp)
{
    if (codOp == 0) {
        co_return QList<InspecaoTecnicaCompleta>{};
    }
    co_return co_await inspecaoRepositoryProvider().buscarInspecoesPorOP(codOp);
}

QCoro::Task<std::optional<ProdutoInspecao>> InspecaoProviders::_carregarProduto(int codOp)
{
    OLOG(lcApp) << QStringLiteral("🔎 [PROVIDER] produtoPorOPProvider chamado com codOp: ")
                       + QString::number(codOp);
    if (codOp == 0) {
        OLOG(lcApp) << QStringLiteral("⚠️ [PROVIDER] codOp é 0, retornando null");
        co_return std::nullopt;
    }
    // The group may be destroyed during the wait, which clears this pointer; the product itself
    // lives in the coroutine frame and is returned either way.
    QPointer<QObject> alive(&_guard);
    std::optional<ProdutoInspecao> produto =
        co_await inspecaoRepositoryProvider().buscarProdutoPorOP(codOp);
    if (alive) {
        OLOG(lcApp) << QStringLiteral("✅ [PROVIDER] Produto retornado:");
        OLOG(lcApp) << QStringLiteral("  - codigo: ")
                           + texto(produto ? produto->codigo : std::nullopt);
        OLOG(lcApp) << QStringLiteral("  - produto: ")
                           + texto(produto ? produto->produto : std::nullopt);
        OLOG(lcApp) << QStringLiteral("  - prodImagem: ")
                           + texto(produto ? produto->prodImagem : std::nullopt);
    }
    co_return produto;
}
