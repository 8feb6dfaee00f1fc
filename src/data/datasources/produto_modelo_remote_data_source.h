#pragma once

#include "core/services/rest_client.h"
#include "domain/models/produto_modelo_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>

class QNetworkAccessManager;

// One operation per REST call on the product-model resource (REST root + "/produto-modelo").
// It builds the request, applies the operation's status rule and reads the answer into records.
//
// Status rules:
// - lists: 200 is the list; for the BOM, the times and the sheets, 404 (or a 200 whose body is
//   not a list) is an empty list; any other status fails with the operation's text;
// - single records (product, complete product, complement, mould, quality, shipping): absent
//   for 404, 204, or a 200 whose body is null, {} or has no "codigo" (the complete product: a
//   200 with null); any other status fails with the read's own text, so that a server failure
//   never reads as "nothing stored";
// - writes that answer a key: the one success status, else "Falha ao …"; the key ("codigo",
//   text or number) is read when the answer has it, and its absence, another JSON type or an
//   empty body never turn a stored write into a failure;
// - writes that answer true/false: true exactly for the one success status.
//
// Codes, keys and names in paths go through urlpath::segment: one encoded segment each. "",
// "." and ".." send nothing: a read answers "not found", a write fails as refused. Requests
// end after `timeoutMs` without an answer with the operation's usual failure (false for the
// true/false writes). Transport failures pass through as TransportError, a closed scope as
// RequestCancelledError, a body that is not JSON as JsonFormatError, a body of the wrong shape
// as JsonReadError.
class ProdutoModeloRemoteDataSource {
public:
    using Scope = QPointer<QObject>;
    static constexpr int kTimeoutMs = 30000;

    // `restRoot` is the backend's REST root (baseUrl + "/api").
    ProdutoModeloRemoteDataSource(QNetworkAccessManager &network, const QString &restRoot,
                                  int timeoutMs = kTimeoutMs);

    [[nodiscard]] const QString &resourceRoot() const { return _root; }

    QCoro::Task<std::optional<produtomodelo::Produto>> getProdutoByCodigo(QString codigo,
                                                                          Scope scope = {});
    QCoro::Task<QList<produtomodelo::Produto>> searchProdutos(QString query, int limit,
                                                              Scope scope = {});
    QCoro::Task<std::optional<produtomodelo::ProdutoCompleto>> getProdutoCompleto(QString codigo,
                                                                                  Scope scope = {});

    QCoro::Task<QList<produtomodelo::ProdProdutoBom>> getBomByProduto(QString codigo,
                                                                      Scope scope = {});
    QCoro::Task<bool> createBomItem(produtomodelo::ProdProdutoBom item, Scope scope = {});
    QCoro::Task<bool> updateBomItem(QString produtoPai, QString produtoComp,
                                    produtomodelo::ProdProdutoBom item, Scope scope = {});
    QCoro::Task<bool> deleteBomItem(QString produtoPai, QString produtoComp, Scope scope = {});
    QCoro::Task<QList<produtomodelo::UnidadeMedida>> getAllUnidadeMedida(Scope scope = {});

    QCoro::Task<std::optional<produtomodelo::ProdItemComplemento>>
    getComplementoByProduto(QString codigo, Scope scope = {});
    QCoro::Task<std::optional<QString>>
    createOrUpdateComplemento(produtomodelo::ProdItemComplemento complemento, Scope scope = {});
    QCoro::Task<QList<produtomodelo::TipoMaterial>> getAllTipoMaterial(Scope scope = {});
    QCoro::Task<QList<produtomodelo::Ciclo>> getAllCiclos(Scope scope = {});
    QCoro::Task<QList<produtomodelo::TipoSubproduto>> getAllTipoSubproduto(Scope scope = {});
    QCoro::Task<std::optional<int>> createTipoSubproduto(produtomodelo::TipoSubproduto tipo,
                                                         Scope scope = {});
    QCoro::Task<QList<produtomodelo::Cor>> getAllCores(Scope scope = {});

    QCoro::Task<std::optional<produtomodelo::ProdMolde>> getMoldeByProduto(QString codigo,
                                                                           Scope scope = {});
    QCoro::Task<std::optional<QString>> createOrUpdateMolde(produtomodelo::ProdMolde molde,
                                                            Scope scope = {});
    QCoro::Task<QList<produtomodelo::ProdTempoProducao>>
    getTempoProducaoByProduto(QString codigo, Scope scope = {});
    QCoro::Task<std::optional<QString>> createTempoProducao(int idMaquina, QString idProduto,
                                                            std::optional<QString> tempo,
                                                            Scope scope = {});
    QCoro::Task<bool> deleteTempoProducao(QString codigo, Scope scope = {});
    QCoro::Task<QList<produtomodelo::Maquina>> getAllMaquinas(Scope scope = {});

    QCoro::Task<std::optional<produtomodelo::ProdQualidade>>
    getQualidadeByProduto(QString codigo, Scope scope = {});
    QCoro::Task<std::optional<QString>>
    createOrUpdateQualidade(std::optional<QString> cotaControlada, QString idProduto,
                            Scope scope = {});
    QCoro::Task<std::optional<produtomodelo::ProdExpedicao>>
    getExpedicaoByProduto(QString codigo, Scope scope = {});
    QCoro::Task<std::optional<QString>>
    createOrUpdateExpedicao(produtomodelo::ProdExpedicao expedicao, Scope scope = {});

    QCoro::Task<QList<produtomodelo::ProdFichaProduto>> getFichasByProduto(QString codigo,
                                                                           Scope scope = {});
    QCoro::Task<std::optional<QString>> createFicha(produtomodelo::ProdFichaProduto ficha,
                                                    Scope scope = {});
    QCoro::Task<bool> updateFicha(QString codigo, produtomodelo::ProdFichaProduto ficha,
                                  Scope scope = {});
    QCoro::Task<bool> deleteFicha(QString codigo, Scope scope = {});

private:
    // Sends a request; a time-out fails with AppException(`failure`).
    QCoro::Task<HttpResponse> _send(QByteArray method, QString url, std::optional<QByteArray> json,
                                    Scope scope, QString failure);
    // Sends a write that answers true/false: true exactly for `success`; a time-out is false.
    QCoro::Task<bool> _sendFlag(QByteArray method, QString url, std::optional<QByteArray> json,
                                int success, Scope scope);
    // A list read with the 404 rule (404, or a body that is not a list: empty).
    template<typename T>
    QCoro::Task<QList<T>> _listOrEmpty(QString path, QString failure, Scope scope);
    // A lookup list: 200 with a JSON list, else `failure`.
    template<typename T> QCoro::Task<QList<T>> _lookup(QString path, QString failure, Scope scope);
    // A single record by product code (see the class comment).
    template<typename T>
    QCoro::Task<std::optional<T>> _single(QString path, QString codigo, QString failure,
                                          Scope scope);
    // A write that answers the stored record's key as text, when the answer has one.
    QCoro::Task<std::optional<QString>> _writeKey(QString path, QByteArray json, int success,
                                                  QString failure, Scope scope);

    RestClient _rest;
    QString _root;
    int _timeoutMs;
};
