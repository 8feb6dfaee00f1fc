#pragma once

#include "core/services/rest_client.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;

// Links a stored PDF to a product-model record, or clears the link: a technical sheet by its
// own key, the complementary data by the product code. Each operation answers true exactly
// when the server answers 200, and never raises (no answer, a closed scope, or a key that
// cannot be a path segment: false).
class ProdutoImagemService {
public:
    static constexpr int kTimeoutMs = 30000;

    // `apiBaseUrl` is the REST root (baseUrl + "/api").
    ProdutoImagemService(QNetworkAccessManager &network, QString apiBaseUrl);

    QCoro::Task<bool> updateFichaImagem(QString codigoFicha, QString fileName,
                                        QPointer<QObject> scope = {});
    QCoro::Task<bool> removeFichaImagem(QString codigoFicha, QPointer<QObject> scope = {});
    QCoro::Task<bool> updateComplementoImagem(QString produtoCodigo, QString fileName,
                                              QPointer<QObject> scope = {});
    QCoro::Task<bool> removeComplementoImagem(QString produtoCodigo, QPointer<QObject> scope = {});

private:
    // PUT <resource>/<key>/imagem with {"fileName": name}; `what` names the record in the
    // console lines ("da ficha", "do complemento").
    QCoro::Task<bool> _put(QString resource, QString key, QString fileName, QString what,
                           bool removing, QPointer<QObject> scope);

    RestClient _rest;
    QString _apiBaseUrl;
};
