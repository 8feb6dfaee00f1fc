/*
 * Declares the adapter between the domain's product-model interface and the remote data source.
 * The operations are asynchronous: they return QCoro tasks that callers await, and each takes a
 * Scope alongside its own arguments. Result types follow a pattern: lookups of one record give an
 * optional, searches and catalogues give a list, and writes give either a bool or an optional key.
 * The object's one field is the shared data source, so calls need no particular order among
 * themselves.
 */
#pragma once

#include "domain/repositories/produto_modelo_repository.h"

#include <memory>

// A forward declaration is enough here, since a shared_ptr may hold an incomplete type; code that
// calls through the pointer needs the full definition.
class ProdutoModeloRemoteDataSource;

// The repository of the application: forwards every call to its data source unchanged (same
// arguments, same result, same failures); it adds no caching, logging or error translation.
class ProdutoModeloRepositoryImpl : public ProdutoModeloRepository {
public:
    // Takes a share in the data source, which therefore lives at least as long as this repository.
    explicit ProdutoModeloRepositoryImpl(std::shared_ptr<ProdutoModeloRemoteDataSource> dataSource);

    // Arguments come by value here and below: a task can still be suspended after the caller's own
    // strings and records are gone, so references could dangle.
    QCoro::Task<std::optional<produtomodelo::Produto>> getProdutoByCodigo(QString codigo,
                                                                          Scope scope) override;
    QCoro::Task<QList<produtomodelo::Produto>> searchProdutos(QString query, int limit,
                                                              Scope scope) override;
    QCoro::Task<std::optional<produtomodelo::ProdutoCompleto>>
    getProdutoCompleto(QString codigo, Scope scope) override;
    QCoro::Task<QList<produtomodelo::ProdProdutoBom>> getBomByProduto(QString codigo,
                                                                      Scope scope) override;
    QCoro::Task<bool> createBomItem(produtomodelo::ProdProdutoBom item, Scope scope) override;
    // The row is addressed by the parent and component pair, passed apart from the item that
    // carries the values.
    QCoro::Task<bool> updateBomItem(QString produtoPai, QString produtoComp,
                                    produtomodelo::ProdProdutoBom item, Scope scope) override;
    QCoro::Task<bool> deleteBomItem(QString produtoPai, QString produtoComp, Scope scope) override;
    QCoro::Task<QList<produtomodelo::UnidadeMedida>> getAllUnidadeMedida(Scope scope) override;
    QCoro::Task<std::optional<produtomodelo::ProdItemComplemento>>
    getComplementoByProduto(QString codigo, Scope scope) override;
    QCoro::Task<std::optional<QString>>
    createOrUpdateComplemento(produtomodelo::ProdItemComplemento complemento, Scope scope) override;
    QCoro::Task<QList<produtomodelo::TipoMaterial>> getAllTipoMaterial(Scope scope) override;
    QCoro::Task<QList<produtomodelo::Ciclo>> getAllCiclos(Scope scope) override;
    QCoro::Task<QList<produtomodelo::TipoSubproduto>> getAllTipoSubproduto(Scope scope) override;
    // The optional holds an int here, while the other creating calls that return an optional hold
    // a QString.
    QCoro::Task<std::optional<int>> createTipoSubproduto(produtomodelo::TipoSubproduto tipo,
                                                         Scope scope) override;
    QCoro::Task<QList<produtomodelo::Cor>> getAllCores(Scope scope) override;
    QCoro::Task<std::optional<produtomodelo::ProdMolde>> getMoldeByProduto(QString codigo,
                                                                           Scope scope) override;
    QCoro::Task<std::optional<QString>> createOrUpdateMolde(produtomodelo::ProdMolde molde,
                                                            Scope scope) override;
    QCoro::Task<QList<produtomodelo::ProdTempoProducao>>
    getTempoProducaoByProduto(QString codigo, Scope scope) override;
    // An absent tempo is distinct from an empty one, so callers pass nullopt when there is no time
    // to give.
    QCoro::Task<std::optional<QString>> createTempoProducao(int idMaquina, QString idProduto,
                                                            std::optional<QString> tempo,
                                                            Scope scope) override;
    // Deletes by a single codigo, not by the machine and product given on creation.
    QCoro::Task<bool> deleteTempoProducao(QString codigo, Scope scope) override;
    QCoro::Task<QList<produtomodelo::Maquina>> getAllMaquinas(Scope scope) override;
    QCoro::Task<std::optional<produtomodelo::ProdQualidade>>
    getQualidadeByProduto(QString codigo, Scope scope) override;
    // Takes loose values instead of a ProdQualidade record, unlike the complement, mould and
    // dispatch counterparts.
    QCoro::Task<std::optional<QString>>
    createOrUpdateQualidade(std::optional<QString> cotaControlada, QString idProduto,
                            Scope scope) override;
    QCoro::Task<std::optional<produtomodelo::ProdExpedicao>>
    getExpedicaoByProduto(QString codigo, Scope scope) override;
    QCoro::Task<std::optional<QString>>
    createOrUpdateExpedicao(produtomodelo::ProdExpedicao expedicao, Scope scope) override;
    QCoro::Task<QList<produtomodelo::ProdFichaProduto>> getFichasByProduto(QString codigo,
                                                                           Scope scope) override;
    QCoro::Task<std::optional<QString>> createFicha(produtomodelo::ProdFichaProduto ficha,
                                                    Scope scope) override;
    // The codigo argument names the sheet separately from the record holding its contents.
    QCoro::Task<bool> updateFicha(QString codigo, produtomodelo::ProdFichaProduto ficha,
                                  Scope scope) override;
    QCoro::Task<bool> deleteFicha(QString codigo, Scope scope) override;

private:
    std::shared_ptr<ProdutoModeloRemoteDataSource> _dataSource;
};
