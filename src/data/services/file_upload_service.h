#pragma once

#include "core/services/rest_client.h"

#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class CorpoMultipart;
class QNetworkAccessManager;

// Diagnostic lines of the PDF file store client, under the source name "FileUpload".
Q_DECLARE_LOGGING_CATEGORY(lcFileUpload)

// The backend's PDF file store (REST root + "/pdfs"): upload a chosen PDF, delete a stored one,
// and the address a stored one is shown from. Stored names go into paths as one encoded segment;
// "", "." and ".." are never sent ("not found").
class FileUploadService {
public:
    static constexpr qint64 kMaxBytes = 20LL * 1024 * 1024; // what the file store accepts
    // An upload ends after this long without a byte sent or received; a slow link that keeps
    // moving may take as long as it needs.
    static constexpr int kUploadIdleTimeoutMs = 60 * 1000;
    static constexpr int kTimeoutMs = 30000;

    // Asks the user for a PDF on this machine: its path, or none when cancelled.
    using ChooseFile = std::function<std::optional<QString>()>;

    // `apiBaseUrl` is the REST root (baseUrl + "/api"); `choose` is how uploadPDF gets its file
    // (the screens pass the platform's file-open dialog).
    FileUploadService(QNetworkAccessManager &network, QString apiBaseUrl, ChooseFile choose = {},
                      int uploadIdleTimeoutMs = kUploadIdleTimeoutMs);

    [[nodiscard]] const QString &apiBaseUrl() const { return _apiBaseUrl; }

    // Lets the user choose a PDF and uploads it (uploadFile). None when the choice was cancelled.
    QCoro::Task<std::optional<QString>> uploadPDF(QString produtoId, QString tipo,
                                                  QPointer<QObject> scope = {});
    // Uploads the PDF at `path`: a multipart POST to "/pdfs/upload" with the fields "tipo" and
    // "produtoId" and the part "file", which carries the file's own name and is streamed from
    // disk. Answers the stored name. Fails (AppException) with the answer's "message", or
    // "Erro ao enviar arquivo", unless the status is 200 with "success" true and a "fileName";
    // a body that is not JSON fails with the JSON reader's error; a file above 20 MB is refused
    // before anything is sent. An upload that moves no byte for the inactivity limit fails with
    // "Exception: conexão sem atividade por 60 s".
    QCoro::Task<QString> uploadFile(QString path, QString produtoId, QString tipo,
                                    QPointer<QObject> scope = {});
    // DELETE "/pdfs/" + name: true only for 200 with "success" true. Never raises (a closed
    // scope included: false).
    QCoro::Task<bool> deletePDF(QString fileName, QPointer<QObject> scope = {});
    // The address a stored PDF is shown from; empty when the name cannot be a path segment.
    [[nodiscard]] QString getPDFUrl(const QString &fileName) const;

    // The multipart body of an upload, with the file part reading from `file` (opened by the
    // caller, read only while it is sent); the body takes the file over. Exposed for tests.
    static CorpoMultipart *buildMultipart(const QString &produtoId, const QString &tipo,
                                          const QString &fileName, QIODevice *file);
    // The value of the file part's "Content-Disposition" header: the name's quotes and line
    // breaks percent-escaped, as browsers do, so a name cannot end the header or add one.
    static QByteArray fileDisposition(const QString &fileName);
    // Whether a file name has the PDF extension, in any case of letters.
    static bool isPdfName(const QString &fileName);

private:
    RestClient _rest;
    QString _apiBaseUrl;
    ChooseFile _choose;
    int _uploadIdleTimeoutMs;
};
