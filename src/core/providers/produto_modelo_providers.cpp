/*
 * Connects the product-model sources to one repository, which is built by the first load that
 * needs it. Each record or list source forwards its load to a repository method; the description
 * sources go through a coroutine here that fetches a whole list and searches it for one code.
 * Since the repository is looked up at load time, a substitute can still be put in after
 * construction, as long as nothing has loaded before.
 */
#include "core/providers/produto_modelo_providers.h"

#include "core/helper/errors.h"
#include "core/state/state_container.h"
#include "data/datasources/produto_modelo_remote_data_source.h"
#include "data/repositories/produto_modelo_repository_impl.h"

using namespace produtomodelo;

namespace {
constexpr auto kAuto = DataSourceBase::Lifetime::AutoDispose;
} // namespace

// The loaders capture `this`, which stays valid because the class cannot be copied or moved. The
// sources are declared after _repository and _dataSource, so they are destroyed first, while what
// their loaders call still exists.
ProdutoModeloProviders::ProdutoModeloProviders(StateContainer &container)
    : _container(&container),
      _produtoCompleto(
          [this](const QString &c) {
              return produtoModeloRepositoryProvider().getProdutoCompleto(c);
          },
          kAuto),
      _bom(
          [this](const QString &c) { return produtoModeloRepositoryProvider().getBomByProduto(c); },
          kAuto),
      _complemento(
          [this](const QString &c) {
              return produtoModeloRepositoryProvider().getComplementoByProduto(c);
          },
          kAuto),
      _molde(
          [this](const QString &c) {
              return produtoModeloRepositoryProvider().getMoldeByProduto(c);
          },
          kAuto),
      _tempos(
          [this](const QString &c) {
              return produtoModeloRepositoryProvider().getTempoProducaoByProduto(c);
          },
          kAuto),
      _qualidade(
          [this](const QString &c) {
              return produtoModeloRepositoryProvider().getQualidadeByProduto(c);
          },
          kAuto),
      _expedicao(
          [this](const QString &c) {
              return produtoModeloRepositoryProvider().getExpedicaoByProduto(c);
          },
          kAuto),
      _fichas(
          [this](const QString &c) {
              return produtoModeloRepositoryProvider().getFichasByProduto(c);
          },
          kAuto),
      _unidades([this] { return produtoModeloRepositoryProvider().getAllUnidadeMedida(); }, kAuto),
      _tiposMaterial([this] { return produtoModeloRepositoryProvider().getAllTipoMaterial(); },
                     kAuto),
      _ciclos([this] { return produtoModeloRepositoryProvider().getAllCiclos(); }, kAuto),
      _tiposSubproduto([this] { return produtoModeloRepositoryProvider().getAllTipoSubproduto(); },
                       kAuto),
      _cores([this] { return produtoModeloRepositoryProvider().getAllCores(); }, kAuto),
      _maquinas([this] { return produtoModeloRepositoryProvider().getAllMaquinas(); }, kAuto),
      _tipoMaterialDescricao([this](const CodeKey &c) { return _descricaoTipoMaterial(c); }, kAuto),
      _cicloDescricao([this](const CodeKey &c) { return _descricaoCiclo(c); }, kAuto),
      _tipoSubprodutoDescricao([this](const CodeKey &c) { return _descricaoTipoSubproduto(c); },
                               kAuto),
      _corDescricao([this](const CodeKey &c) { return _descricaoCor(c); }, kAuto)
{
}

// Defined here because the unique_ptr needs the complete repository type to delete it, and the
// header only forward-declares that type.
ProdutoModeloProviders::~ProdutoModeloProviders() = default;

ProdutoModeloRemoteDataSource &ProdutoModeloProviders::produtoModeloRemoteDataSourceProvider()
{
    // The container's network and REST root are read once, at the first call; later calls return
    // the same object.
    if (!_dataSource) {
        _dataSource = std::make_shared<ProdutoModeloRemoteDataSource>(
            _container->network(), _container->constants().restRoot());
    }
    return *_dataSource;
}

ProdutoModeloRepository &ProdutoModeloProviders::produtoModeloRepositoryProvider()
{
    // The call below is made only to fill _dataSource, since the repository takes the shared
    // pointer and not the returned reference. Without it the first use would pass a null pointer.
    // With a substitute in place this branch is skipped.
    if (!_repository) {
        (void)produtoModeloRemoteDataSourceProvider();
        _repository = std::make_unique<ProdutoModeloRepositoryImpl>(_dataSource);
    }
    return *_repository;
}

void ProdutoModeloProviders::setProdutoModeloRepository(
    std::unique_ptr<ProdutoModeloRepository> repository)
{
    // Replacing a repository in use would leave dangling the references already handed out. A
    // second substitute is refused too, while a null one leaves the member empty, so the next use
    // builds the default.
    if (_repository) {
        throw AppException(QStringLiteral("o repositório de modelos de produto já está em uso"));
    }
    _repository = std::move(repository);
}

// The code is taken by value, so the coroutine frame keeps its own copy while the request is
// suspended. For code 7 the result is the description of the first entry with codigo 7, or "ID: 7"
// if there is none.
QCoro::Task<QString> ProdutoModeloProviders::_descricaoTipoMaterial(CodeKey codigo)
{
    // descricaoPorCodigo gives the same "N/A", but only after the list has been fetched; testing
    // here saves the request.
    if (!codigo) {
        co_return QStringLiteral("N/A");
    }
    const auto list = co_await produtoModeloRepositoryProvider().getAllTipoMaterial();
    co_return descricaoPorCodigo(list, &TipoMaterial::codigo, codigo);
}

QCoro::Task<QString> ProdutoModeloProviders::_descricaoCiclo(CodeKey codigo)
{
    if (!codigo) {
        co_return QStringLiteral("N/A");
    }
    const auto list = co_await produtoModeloRepositoryProvider().getAllCiclos();
    // Cycles are matched by codCiclo, not by codigo as in the other three lookups.
    co_return descricaoPorCodigo(list, &Ciclo::codCiclo, codigo);
}

QCoro::Task<QString> ProdutoModeloProviders::_descricaoTipoSubproduto(CodeKey codigo)
{
    if (!codigo) {
        co_return QStringLiteral("N/A");
    }
    // Fetched from the repository and not from _tiposSubproduto, so invalidating that list does
    // not refresh a description already loaded.
    const auto list = co_await produtoModeloRepositoryProvider().getAllTipoSubproduto();
    co_return descricaoPorCodigo(list, &TipoSubproduto::codigo, codigo);
}

QCoro::Task<QString> ProdutoModeloProviders::_descricaoCor(CodeKey codigo)
{
    if (!codigo) {
        // Only an absent code ends here; 0 counts as a code and is looked up, giving "ID: 0" when
        // no colour has it.
        co_return QStringLiteral("N/A");
    }
    const auto list = co_await produtoModeloRepositoryProvider().getAllCores();
    co_return descricaoPorCodigo(list, &Cor::codigo, codigo);
}
