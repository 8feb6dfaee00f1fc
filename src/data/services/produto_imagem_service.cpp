/*
 * Sets or clears the PDF name attached to a technical sheet or to a product's complementary data.
 * The four public operations differ only in the resource, the log wording and whether a name is
 * given; _put does the work for them, from encoding the key to judging the status. Outcomes come
 * back as a bool, with details left to the log.
 */
#include "data/services/produto_imagem_service.h"

#include "core/helper/errors.h"
#include "core/helper/logging.h"
#include "core/helper/url_path.h"

#include <QJsonDocument>
#include <QJsonObject>

ProdutoImagemService::ProdutoImagemService(QNetworkAccessManager &network, QString apiBaseUrl)
    : _rest(network), _apiBaseUrl(std::move(apiBaseUrl))
{
}

QCoro::Task<bool> ProdutoImagemService::_put(QString resource, QString key, QString fileName,
                                             QString what, bool removing, QPointer<QObject> scope)
{
    // The key is encoded because it sits mid-path; one that cannot be a segment gives false with
    // no request and no log line.
    const auto s = urlpath::segment(key);
    if (!s) {
        co_return false;
    }
    // With resource "ficha" and key "12" the path ends in /produto-modelo/ficha/12/imagem.
    const QString url =
        _apiBaseUrl + QStringLiteral("/produto-modelo/") + resource + '/' + *s + "/imagem";
    // Building the body through QJsonDocument escapes quotes and backslashes in the name.
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("fileName"), fileName}})
                                .toJson(QJsonDocument::Compact);
    try {
        const HttpResponse r = co_await _rest.putJson(url, body, scope, kTimeoutMs);
        // A refused removal is not logged; the caller learns of it only from the false result.
        if (r.status != 200 && !removing) {
            OLOG(lcApp) << QStringLiteral("Erro ao atualizar imagem ") + what +
                               QStringLiteral(": ") + r.bodyText();
        }
        // Only 200 counts, so even a 204 gives false. The body is not examined on success.
        co_return r.status == 200;
    } catch (const std::exception &e) {
        // Exceptions are logged for removals too, unlike refused statuses.
        OLOG(lcApp) << (removing ? QStringLiteral("Exceção ao remover imagem ")
                                 : QStringLiteral("Exceção ao atualizar imagem ")) +
                           what + QStringLiteral(": ") + errorText(e);
        co_return false;
    }
}

QCoro::Task<bool> ProdutoImagemService::updateFichaImagem(QString codigoFicha, QString fileName,
                                                          QPointer<QObject> scope)
{
    co_return co_await _put(QStringLiteral("ficha"), std::move(codigoFicha), std::move(fileName),
                            QStringLiteral("da ficha"), false, scope);
}

// Removal is the same PUT with an empty name; the true flag changes only what _put logs, not what
// it sends.
QCoro::Task<bool> ProdutoImagemService::removeFichaImagem(QString codigoFicha,
                                                          QPointer<QObject> scope)
{
    co_return co_await _put(QStringLiteral("ficha"), std::move(codigoFicha), QString(),
                            QStringLiteral("da ficha"), true, scope);
}

// The key here is the product code, whereas the sheet operations use the sheet's own.
QCoro::Task<bool> ProdutoImagemService::updateComplementoImagem(QString produtoCodigo,
                                                                QString fileName,
                                                                QPointer<QObject> scope)
{
    co_return co_await _put(QStringLiteral("complementos"), std::move(produtoCodigo),
                            std::move(fileName), QStringLiteral("do complemento"), false, scope);
}

// Clears the link by sending an empty fileName, and this class sends no request to delete the
// stored PDF.
QCoro::Task<bool> ProdutoImagemService::removeComplementoImagem(QString produtoCodigo,
                                                                QPointer<QObject> scope)
{
    co_return co_await _put(QStringLiteral("complementos"), std::move(produtoCodigo), QString(),
                            QStringLiteral("do complemento"), true, scope);
}
