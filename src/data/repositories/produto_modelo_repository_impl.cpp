/*
 * Passes product-model operations one to one to a shared data source, adding no checks, caching or
 * error handling. Each method is a coroutine that moves its by-value arguments into the data
 * source's call, awaits it and returns the result unchanged. Exceptions thrown by the data source
 * therefore surface at the caller's await. The Scope goes along with each call, so this class
 * keeps no scope of its own. A changed signature in the data source has to be followed here.
 */
#include "data/repositories/produto_modelo_repository_impl.h"

#include "data/datasources/produto_modelo_remote_data_source.h"

using namespace produtomodelo;

// Shared ownership keeps the data source alive at least as long as this repository. The pointer is
// used without a null check, so it must be set when passed in.
ProdutoModeloRepositoryImpl::ProdutoModeloRepositoryImpl(
    std::shared_ptr<ProdutoModeloRemoteDataSource> dataSource)
    : _dataSource(std::move(dataSource))
{
}

// With co_return co_await, this method has its own frame, which lives until the data source has
// answered. The arguments are moved because they aren't needed here again; code added after the
// call must not read them. An empty optional is passed on as it is.
QCoro::Task<std::optional<Produto>> ProdutoModeloRepositoryImpl::getProdutoByCodigo(QString codigo,
                                                                                    Scope scope)
{
    co_return co_await _dataSource->getProdutoByCodigo(std::move(codigo), std::move(scope));
}

// The limit goes through unchecked, so zero or a negative number reaches the data source as given.
QCoro::Task<QList<Produto>> ProdutoModeloRepositoryImpl::searchProdutos(QString query, int limit,
                                                                        Scope scope)
{
    co_return co_await _dataSource->searchProdutos(std::move(query), limit, std::move(scope));
}

// Returns the combined product in one await instead of gathering the parts through the single
// getters here. A change to one of those getters therefore doesn't alter this result.
QCoro::Task<std::optional<ProdutoCompleto>>
ProdutoModeloRepositoryImpl::getProdutoCompleto(QString codigo, Scope scope)
{
    co_return co_await _dataSource->getProdutoCompleto(std::move(codigo), std::move(scope));
}

QCoro::Task<QList<ProdProdutoBom>> ProdutoModeloRepositoryImpl::getBomByProduto(QString codigo,
                                                                                Scope scope)
{
    co_return co_await _dataSource->getBomByProduto(std::move(codigo), std::move(scope));
}

// A false from the data source is returned, not turned into an exception, so callers must look at
// the result. This goes for the other methods returning bool too.
QCoro::Task<bool> ProdutoModeloRepositoryImpl::createBomItem(ProdProdutoBom item, Scope scope)
{
    co_return co_await _dataSource->createBomItem(std::move(item), std::move(scope));
}

// The parent and component codes travel apart from the item and aren't compared with its contents.
// Both are QString, so swapping them compiles; the parent comes first.
QCoro::Task<bool> ProdutoModeloRepositoryImpl::updateBomItem(QString produtoPai,
                                                             QString produtoComp,
                                                             ProdProdutoBom item, Scope scope)
{
    co_return co_await _dataSource->updateBomItem(std::move(produtoPai), std::move(produtoComp),
                                                  std::move(item), std::move(scope));
}

// Identifies the line by the same pair as updateBomItem, in the same order, parent before
// component.
QCoro::Task<bool> ProdutoModeloRepositoryImpl::deleteBomItem(QString produtoPai,
                                                             QString produtoComp, Scope scope)
{
    co_return co_await _dataSource->deleteBomItem(std::move(produtoPai), std::move(produtoComp),
                                                  std::move(scope));
}

// Needs no product code: the scope is the only input, as in the other getAll methods.
QCoro::Task<QList<UnidadeMedida>> ProdutoModeloRepositoryImpl::getAllUnidadeMedida(Scope scope)
{
    co_return co_await _dataSource->getAllUnidadeMedida(std::move(scope));
}

QCoro::Task<std::optional<ProdItemComplemento>>
ProdutoModeloRepositoryImpl::getComplementoByProduto(QString codigo, Scope scope)
{
    co_return co_await _dataSource->getComplementoByProduto(std::move(codigo), std::move(scope));
}

// Takes no separate product code, so the data source has only the record and the scope to work
// from. The optional text comes back uninterpreted, and callers have to handle nullopt.
QCoro::Task<std::optional<QString>>
ProdutoModeloRepositoryImpl::createOrUpdateComplemento(ProdItemComplemento complemento, Scope scope)
{
    co_return co_await _dataSource->createOrUpdateComplemento(std::move(complemento),
                                                              std::move(scope));
}

QCoro::Task<QList<TipoMaterial>> ProdutoModeloRepositoryImpl::getAllTipoMaterial(Scope scope)
{
    co_return co_await _dataSource->getAllTipoMaterial(std::move(scope));
}

QCoro::Task<QList<Ciclo>> ProdutoModeloRepositoryImpl::getAllCiclos(Scope scope)
{
    co_return co_await _dataSource->getAllCiclos(std::move(scope));
}

QCoro::Task<QList<TipoSubproduto>> ProdutoModeloRepositoryImpl::getAllTipoSubproduto(Scope scope)
{
    co_return co_await _dataSource->getAllTipoSubproduto(std::move(scope));
}

// Returns an optional int where the other create methods with an optional result give a QString. A
// returned 0 still counts as a value, so test has_value() rather than the number.
QCoro::Task<std::optional<int>>
ProdutoModeloRepositoryImpl::createTipoSubproduto(TipoSubproduto tipo, Scope scope)
{
    co_return co_await _dataSource->createTipoSubproduto(std::move(tipo), std::move(scope));
}

QCoro::Task<QList<Cor>> ProdutoModeloRepositoryImpl::getAllCores(Scope scope)
{
    co_return co_await _dataSource->getAllCores(std::move(scope));
}

// At most one mould is returned per call, unlike the production times, which come as a list.
QCoro::Task<std::optional<ProdMolde>> ProdutoModeloRepositoryImpl::getMoldeByProduto(QString codigo,
                                                                                     Scope scope)
{
    co_return co_await _dataSource->getMoldeByProduto(std::move(codigo), std::move(scope));
}

// One call serves both creating and updating; which of the two happens is left to the data source,
// and this layer doesn't look the mould up first.
QCoro::Task<std::optional<QString>>
ProdutoModeloRepositoryImpl::createOrUpdateMolde(ProdMolde molde, Scope scope)
{
    co_return co_await _dataSource->createOrUpdateMolde(std::move(molde), std::move(scope));
}

// Returns a list, so a caller must be ready for none, one or several entries for the same product.
QCoro::Task<QList<ProdTempoProducao>>
ProdutoModeloRepositoryImpl::getTempoProducaoByProduto(QString codigo, Scope scope)
{
    co_return co_await _dataSource->getTempoProducaoByProduto(std::move(codigo), std::move(scope));
}

// A QString converts silently to an optional one, so exchanging idProduto and tempo compiles when
// both are given as QString. The product comes first. A nullopt tempo is forwarded, not replaced
// by an empty text.
QCoro::Task<std::optional<QString>>
ProdutoModeloRepositoryImpl::createTempoProducao(int idMaquina, QString idProduto,
                                                 std::optional<QString> tempo, Scope scope)
{
    co_return co_await _dataSource->createTempoProducao(idMaquina, std::move(idProduto),
                                                        std::move(tempo), std::move(scope));
}

// Takes a single code and no machine id, although createTempoProducao takes both a machine and a
// product.
QCoro::Task<bool> ProdutoModeloRepositoryImpl::deleteTempoProducao(QString codigo, Scope scope)
{
    co_return co_await _dataSource->deleteTempoProducao(std::move(codigo), std::move(scope));
}

QCoro::Task<QList<Maquina>> ProdutoModeloRepositoryImpl::getAllMaquinas(Scope scope)
{
    co_return co_await _dataSource->getAllMaquinas(std::move(scope));
}

QCoro::Task<std::optional<ProdQualidade>>
ProdutoModeloRepositoryImpl::getQualidadeByProduto(QString codigo, Scope scope)
{
    co_return co_await _dataSource->getQualidadeByProduto(std::move(codigo), std::move(scope));
}

// Here the optional value stands before the product id, the reverse of createTempoProducao. Two
// QString arguments in the wrong order still compile, so check the order at each call.
QCoro::Task<std::optional<QString>>
ProdutoModeloRepositoryImpl::createOrUpdateQualidade(std::optional<QString> cotaControlada,
                                                     QString idProduto, Scope scope)
{
    co_return co_await _dataSource->createOrUpdateQualidade(std::move(cotaControlada),
                                                            std::move(idProduto), std::move(scope));
}

QCoro::Task<std::optional<ProdExpedicao>>
ProdutoModeloRepositoryImpl::getExpedicaoByProduto(QString codigo, Scope scope)
{
    co_return co_await _dataSource->getExpedicaoByProduto(std::move(codigo), std::move(scope));
}

// The record is moved on whole, so the caller's copy is unaffected unless it was moved in as well.
QCoro::Task<std::optional<QString>>
ProdutoModeloRepositoryImpl::createOrUpdateExpedicao(ProdExpedicao expedicao, Scope scope)
{
    co_return co_await _dataSource->createOrUpdateExpedicao(std::move(expedicao), std::move(scope));
}

// The list is returned in the order in which the data source gives it; no sorting or filtering is
// done here.
QCoro::Task<QList<ProdFichaProduto>> ProdutoModeloRepositoryImpl::getFichasByProduto(QString codigo,
                                                                                     Scope scope)
{
    co_return co_await _dataSource->getFichasByProduto(std::move(codigo), std::move(scope));
}

// Creation yields an optional text, whereas updateFicha and deleteFicha yield a bool, so the
// success tests differ.
QCoro::Task<std::optional<QString>> ProdutoModeloRepositoryImpl::createFicha(ProdFichaProduto ficha,
                                                                             Scope scope)
{
    co_return co_await _dataSource->createFicha(std::move(ficha), std::move(scope));
}

// The code is passed beside the record and isn't checked against it, so the caller must make sure
// that both mean the same sheet.
QCoro::Task<bool> ProdutoModeloRepositoryImpl::updateFicha(QString codigo, ProdFichaProduto ficha,
                                                           Scope scope)
{
    co_return co_await _dataSource->updateFicha(std::move(codigo), std::move(ficha),
                                                std::move(scope));
}

// Doesn't check first that the sheet exists; what comes back for an unknown code is the data
// source's answer.
QCoro::Task<bool> ProdutoModeloRepositoryImpl::deleteFicha(QString codigo, Scope scope)
{
    co_return co_await _dataSource->deleteFicha(std::move(codigo), std::move(scope));
}
