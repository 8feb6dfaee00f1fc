/*
 * Sends PDFs to the backend's store, deletes them and builds their viewing addresses, all over one
 * REST client and base address. An upload runs from the file chooser through size and open checks
 * to a multipart body, then the JSON reply is read for the stored name. Upload failures reach the
 * caller as exceptions, while deletion folds them into false. Names used in delete and view paths
 * are first encoded as a single path segment.
 */
#include "data/services/file_upload_service.h"

#include "core/helper/errors.h"
#include "core/helper/logging.h"
#include "core/helper/url_path.h"
#include "data/datasources/json_body.h"

#include <QFile>
#include <QFileInfo>
#include "core/services/corpo_multipart.h"
#include <QJsonObject>

Q_LOGGING_CATEGORY(lcFileUpload, "FileUpload")

FileUploadService::FileUploadService(QNetworkAccessManager &network, QString apiBaseUrl,
                                     ChooseFile choose, int uploadIdleTimeoutMs)
    : _rest(network), _apiBaseUrl(std::move(apiBaseUrl)), _choose(std::move(choose)),
      _uploadIdleTimeoutMs(uploadIdleTimeoutMs)
{
}

bool FileUploadService::isPdfName(const QString &fileName)
{
    // Looks at the name alone: "ficha.PDF" passes, "ficha.pdf.txt" does not.
    return fileName.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
}

QByteArray FileUploadService::fileDisposition(const QString &fileName)
{
    // For example, a file called a"b.pdf is sent as a%22b.pdf; other characters go out as plain
    // UTF-8.
    QByteArray name = fileName.toUtf8();
    name.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return QByteArrayLiteral("form-data; name=\"file\"; filename=\"") + name + '"';
}

CorpoMultipart *FileUploadService::buildMultipart(const QString &produtoId, const QString &tipo,
                                                  const QString &fileName, QIODevice *file)
{
    auto *multipart = new CorpoMultipart;
    // The field names are inserted unescaped, so they must stay fixed literals like the two below.
    const auto field = [multipart](const char *name, const QString &value) {
        multipart->addField(QByteArrayLiteral("form-data; name=\"") + name + '"', value.toUtf8());
    };
    field("tipo", tipo);
    field("produtoId", produtoId);
    multipart->addFile(fileDisposition(fileName), QByteArrayLiteral("application/octet-stream"),
                       file);
    // Comes after the last part: fields and file must all have been added by then.
    multipart->finish();
    return multipart;
}

QCoro::Task<std::optional<QString>> FileUploadService::uploadPDF(QString produtoId, QString tipo,
                                                                 QPointer<QObject> scope)
{
    OLOG(lcFileUpload) << QStringLiteral("📤 [UPLOAD] Iniciando upload de PDF...");
    OLOG(lcFileUpload) << QStringLiteral("📝 [UPLOAD] Tipo: ") + tipo +
                              QStringLiteral(", ProdutoId: ") + produtoId;
    // A service built without a chooser acts as if the user had cancelled, since calling an empty
    // std::function would throw.
    const std::optional<QString> path = _choose ? _choose() : std::nullopt;
    if (!path || path->isEmpty()) {
        OLOG(lcFileUpload) << QStringLiteral("⚠️ [UPLOAD] Usuário cancelou a seleção");
        co_return std::nullopt;
    }
    co_return co_await uploadFile(*path, std::move(produtoId), std::move(tipo), scope);
}

QCoro::Task<QString> FileUploadService::uploadFile(QString path, QString produtoId, QString tipo,
                                                   QPointer<QObject> scope)
{
    try {
        const QFileInfo info(path);
        OLOG(lcFileUpload) << QStringLiteral("📄 [UPLOAD] Arquivo selecionado: ") + info.fileName() +
                                  QStringLiteral(" (") + QString::number(info.size()) +
                                  QStringLiteral(" bytes)");
        // The limit is inclusive: 20,971,520 bytes pass, one more is refused. A missing file has
        // size 0, so it gets past this check and fails at the open below.
        if (info.size() > kMaxBytes) {
            throw AppException(QStringLiteral("Arquivo maior que o limite de 20 MB"));
        }
        // The unique_ptr frees the file if opening fails and the exception leaves this block.
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly)) {
            throw AppException(QStringLiteral("Não foi possível abrir o arquivo: ") +
                               file->errorString());
        }
        const QString url = _apiBaseUrl + QStringLiteral("/pdfs/upload");
        OLOG(lcFileUpload) << QStringLiteral("🌐 [UPLOAD] URL: ") + url;
        OLOG(lcFileUpload) << QStringLiteral("📱 [UPLOAD] Modo Mobile/Desktop: usando path");
        // release() hands the open file to the body, so this function must not delete it
        // afterwards. Only the base name is sent, without the local directories.
        CorpoMultipart *multipart =
            buildMultipart(produtoId, tipo, info.fileName(), file.release());
        OLOG(lcFileUpload) << QStringLiteral("⏳ [UPLOAD] Enviando request...");
        const HttpResponse r =
            co_await _rest.sendMultipart(url, multipart, scope, _uploadIdleTimeoutMs);
        OLOG(lcFileUpload) << QStringLiteral("📨 [UPLOAD] Status: ") + QString::number(r.status);
        OLOG(lcFileUpload) << QStringLiteral("📨 [UPLOAD] Response: ") + r.bodyText();
        // Parsed before the status is looked at, so a non-JSON error page fails with the parser's
        // error, not with the generic message below.
        const QJsonValue body = parseJsonBody(r.body);
        // JSON that is not an object becomes an empty object here, which leads to the generic
        // failure message.
        const QJsonObject o = body.toObject();
        const QJsonValue nome = o.value(QStringLiteral("fileName"));
        // All conditions must hold: a 200 reply with "success" as the string "true" still fails,
        // because toBool falls back to false for anything but a JSON boolean.
        if (r.status == 200 && o.value(QStringLiteral("success")).toBool(false) &&
            nome.isString() && !nome.toString().isEmpty()) {
            OLOG(lcFileUpload) << QStringLiteral("✅ [UPLOAD] Upload concluído! FileName: ") +
                                      nome.toString();
            co_return nome.toString();
        }
        const QJsonValue message = o.value(QStringLiteral("message"));
        // An absent, non-text or empty message gives way to the fixed text, so the exception
        // carries something to show.
        const QString texto = message.isString() && !message.toString().isEmpty()
                                  ? message.toString()
                                  : QStringLiteral("Erro ao enviar arquivo");
        OLOG(lcFileUpload) << QStringLiteral("❌ [UPLOAD] Falha: ") + texto;
        throw AppException(texto);
    } catch (const RequestCancelledError &) {
        // A cancelled request is passed on without an error line; this handler must stay ahead of
        // the general one, because the first match wins.
        throw;
    } catch (const std::exception &e) {
        // Logs and then rethrows the same exception, keeping its concrete type for the caller.
        OLOG(lcFileUpload) << QStringLiteral("❌ [UPLOAD] Erro: ") + errorText(e);
        throw;
    }
}

QCoro::Task<bool> FileUploadService::deletePDF(QString fileName, QPointer<QObject> scope)
{
    // A name that cannot form a segment ends here with false, before any request is made.
    const auto s = urlpath::segment(fileName);
    if (!s) {
        co_return false;
    }
    try {
        const HttpResponse r =
            co_await _rest.del(_apiBaseUrl + QStringLiteral("/pdfs/") + *s, scope, kTimeoutMs);
        if (r.status != 200) {
            co_return false;
        }
        // Parsing stays inside the try, so a 200 reply with an unreadable body also counts as not
        // deleted.
        co_return parseJsonBody(r.body).toObject().value(QStringLiteral("success")).toBool(false);
    } catch (const std::exception &) {
        co_return false;
    }
}

// Only builds text and contacts no server, so a returned address does not show that the file
// exists.
QString FileUploadService::getPDFUrl(const QString &fileName) const
{
    const auto s = urlpath::segment(fileName);
    const QString url = s ? _apiBaseUrl + QStringLiteral("/pdfs/") + *s : QString();
    OLOG(lcFileUpload) << QStringLiteral("👁️ [VIEW] Gerando URL para visualização: ") + url;
    return url;
}
