#pragma once

#include "core/services/rest_client.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <optional>

class QNetworkAccessManager;

// One customer order line to look up: order number, line within the order, material code.
struct ExcelOpRequest {
    QString pedido;
    int linha = 0;
    QString material;
};

// The batch sent in one request ({"itens": [...]}).
struct ExcelOpBatchRequest {
    QList<ExcelOpRequest> itens;
    // The request body; members in the order pedido, linha, material.
    [[nodiscard]] QByteArray toJson() const;
};

struct SubOpData {
    qint64 codOp = 0;
    std::optional<QString> status;
    static SubOpData fromJson(const QJsonObject &o);
};

// The answer for one order line.
struct ExcelOpResponseItem {
    QString pedido;
    int linha = 0;
    QString material;
    std::optional<qint64> codOp;
    std::optional<qint64> codOpSubproduto;
    std::optional<QString> status;
    std::optional<QString> statusSubproduto;
    std::optional<QList<SubOpData>> subOps;
    std::optional<QString> dataEntrega;
    bool encontrado = false;
    bool temSubproduto = false;
    static ExcelOpResponseItem fromJson(const QJsonObject &o);
};

// {"resultados": [...]}, one result per request item, in the items' order.
struct ExcelOpBatchResponse {
    QList<ExcelOpResponseItem> resultados;
    static ExcelOpBatchResponse fromJson(const QJsonObject &o);
    // Decodes a whole answer body; JsonReadError or AppException when it is not one. A body
    // moved in is not copied; `expectedResults` (the request's item count), when given, sizes
    // the list of results once.
    static ExcelOpBatchResponse fromBody(QByteArray body, qsizetype expectedResults = 0);
};

// The batch OP lookup of customer order lines: POST {base}/api/excel-op/buscar-lote.
// Failures are AppException "Erro ao buscar OPs em lote: " + status code or cause; a request
// abandoned because `scope` went away throws RequestCancelledError (callers just stop).
class ExcelOpService {
public:
    ExcelOpService(QNetworkAccessManager &network, QString baseUrl);

    QCoro::Task<ExcelOpBatchResponse> buscarOpsEmLote(ExcelOpBatchRequest request,
                                                      QPointer<QObject> scope = {});

    [[nodiscard]] QString endpoint() const;

private:
    RestClient _rest;
    QString _baseUrl;
};
