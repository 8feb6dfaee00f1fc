#pragma once

#include "domain/models/produto_modelo_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>

// Reads and writes product models: the factory's products (read only), what is attached to
// them and the lookup lists. Failures read "Exception: Falha ao …" (AppException); a transport
// failure or a body that is not JSON arrives as its own error; a request that waits more than
// the client's time limit fails with the operation's usual text (or answers false).
//
// Every operation takes an optional scope: when that object goes away (a dialog that closed)
// the request ends at once with RequestCancelledError, which callers simply stop on.
//
// The application uses ProdutoModeloRepositoryImpl over ProdutoModeloRemoteDataSource; tests of
// screens may put a substitute into ProdutoModeloProviders::setProdutoModeloRepository.
class ProdutoModeloRepository {
public:
    using Scope = QPointer<QObject>;

    virtual ~ProdutoModeloRepository() = default;

    // --- products ----------------------------------------------------------------------------
    // Absent when the product does not exist.
    virtual QCoro::Task<std::optional<produtomodelo::Produto>>
    getProdutoByCodigo(QString codigo, Scope scope = {}) = 0;
    // Products whose code or description matches the text as typed, in the server's order.
    virtual QCoro::Task<QList<produtomodelo::Produto>> searchProdutos(QString query, int limit,
                                                                      Scope scope = {}) = 0;
    // Absent when the product does not exist.
    virtual QCoro::Task<std::optional<produtomodelo::ProdutoCompleto>>
    getProdutoCompleto(QString codigo, Scope scope = {}) = 0;

    // --- bill of materials (writes answer whether the server accepted them) ------------------
    virtual QCoro::Task<QList<produtomodelo::ProdProdutoBom>> getBomByProduto(QString codigo,
                                                                              Scope scope = {}) = 0;
    virtual QCoro::Task<bool> createBomItem(produtomodelo::ProdProdutoBom item,
                                            Scope scope = {}) = 0;
    virtual QCoro::Task<bool> updateBomItem(QString produtoPai, QString produtoComp,
                                            produtomodelo::ProdProdutoBom item,
                                            Scope scope = {}) = 0;
    virtual QCoro::Task<bool> deleteBomItem(QString produtoPai, QString produtoComp,
                                            Scope scope = {}) = 0;
    virtual QCoro::Task<QList<produtomodelo::UnidadeMedida>>
    getAllUnidadeMedida(Scope scope = {}) = 0;

    // --- complementary data and its lookup lists ---------------------------------------------
    virtual QCoro::Task<std::optional<produtomodelo::ProdItemComplemento>>
    getComplementoByProduto(QString codigo, Scope scope = {}) = 0;
    // Answers the stored record's key, when the server's answer names it (as text or number).
    // The status says that the write was stored: an answer without the key is no failure.
    virtual QCoro::Task<std::optional<QString>>
    createOrUpdateComplemento(produtomodelo::ProdItemComplemento complemento, Scope scope = {}) = 0;
    virtual QCoro::Task<QList<produtomodelo::TipoMaterial>>
    getAllTipoMaterial(Scope scope = {}) = 0;
    virtual QCoro::Task<QList<produtomodelo::Ciclo>> getAllCiclos(Scope scope = {}) = 0;
    virtual QCoro::Task<QList<produtomodelo::TipoSubproduto>>
    getAllTipoSubproduto(Scope scope = {}) = 0;
    // Answers the stored type's code, when the answer names it.
    virtual QCoro::Task<std::optional<int>> createTipoSubproduto(produtomodelo::TipoSubproduto tipo,
                                                                 Scope scope = {}) = 0;
    virtual QCoro::Task<QList<produtomodelo::Cor>> getAllCores(Scope scope = {}) = 0;

    // --- mould and production times ----------------------------------------------------------
    virtual QCoro::Task<std::optional<produtomodelo::ProdMolde>>
    getMoldeByProduto(QString codigo, Scope scope = {}) = 0;
    virtual QCoro::Task<std::optional<QString>> createOrUpdateMolde(produtomodelo::ProdMolde molde,
                                                                    Scope scope = {}) = 0;
    virtual QCoro::Task<QList<produtomodelo::ProdTempoProducao>>
    getTempoProducaoByProduto(QString codigo, Scope scope = {}) = 0;
    // Answers the new record's key, when the answer names it.
    virtual QCoro::Task<std::optional<QString>> createTempoProducao(int idMaquina,
                                                                    QString idProduto,
                                                                    std::optional<QString> tempo,
                                                                    Scope scope = {}) = 0;
    virtual QCoro::Task<bool> deleteTempoProducao(QString codigo, Scope scope = {}) = 0;
    virtual QCoro::Task<QList<produtomodelo::Maquina>> getAllMaquinas(Scope scope = {}) = 0;

    // --- quality and shipping ----------------------------------------------------------------
    virtual QCoro::Task<std::optional<produtomodelo::ProdQualidade>>
    getQualidadeByProduto(QString codigo, Scope scope = {}) = 0;
    // The backend finds the record by the product code (no key is sent).
    virtual QCoro::Task<std::optional<QString>>
    createOrUpdateQualidade(std::optional<QString> cotaControlada, QString idProduto,
                            Scope scope = {}) = 0;
    virtual QCoro::Task<std::optional<produtomodelo::ProdExpedicao>>
    getExpedicaoByProduto(QString codigo, Scope scope = {}) = 0;
    virtual QCoro::Task<std::optional<QString>>
    createOrUpdateExpedicao(produtomodelo::ProdExpedicao expedicao, Scope scope = {}) = 0;

    // --- technical sheets --------------------------------------------------------------------
    virtual QCoro::Task<QList<produtomodelo::ProdFichaProduto>>
    getFichasByProduto(QString codigo, Scope scope = {}) = 0;
    virtual QCoro::Task<std::optional<QString>> createFicha(produtomodelo::ProdFichaProduto ficha,
                                                            Scope scope = {}) = 0;
    virtual QCoro::Task<bool> updateFicha(QString codigo, produtomodelo::ProdFichaProduto ficha,
                                          Scope scope = {}) = 0;
    virtual QCoro::Task<bool> deleteFicha(QString codigo, Scope scope = {}) = 0;
};
