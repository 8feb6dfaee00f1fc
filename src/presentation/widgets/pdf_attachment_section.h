#pragma once

#include "data/services/file_upload_service.h"
#include "presentation/widgets/record_work.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class StateContainer;
namespace pform {
class BusyButton;
}

// How a PDF on this machine is chosen: the platform's file-open dialog by default. A group of
// the root state container (container.get<PdfFilePicker>()), so that tests answer the choice.
class PdfFilePicker {
public:
    using Choose = std::function<std::optional<QString>(QWidget *parent)>;

    explicit PdfFilePicker(StateContainer &container);
    Choose choose;

    // "Selecione o arquivo PDF", one file, PDFs only (".pdf" in any case of letters); a file of
    // another kind typed into the dialog counts as no choice.
    static std::optional<QString> chooseWithDialog(QWidget *parent);
};

// The PDF attached to a product-model record: the complement's product picture or a technical
// sheet's drawing. Upload, link, unlink and delete run here, without widgets.
namespace pdfanexo {

enum class Alvo { Complemento, Ficha };

struct Config {
    Alvo alvo = Alvo::Complemento;
    QString produtoCodigo;
    QString fichaKey;                   // the sheet's `codigo` (Ficha)
    std::optional<QString> codigoFicha; // the sheet's own code, for the viewer title (Ficha)
    std::optional<QString> fileName;    // the stored name the record holds

    [[nodiscard]] bool hasFile() const { return fileName && !fileName->isEmpty(); }
    // The key the record's work is marked under: the product code (complement), the sheet's key.
    [[nodiscard]] QString recordKey() const
    {
        return alvo == Alvo::Complemento ? produtoCodigo : fichaKey;
    }
    [[nodiscard]] QString heading() const;
    [[nodiscard]] QString tipo() const;
    [[nodiscard]] QString viewerTitle() const;
};

struct Outcome {
    enum class Kind { Nothing, Success, Warning, Failure } kind = Kind::Nothing;
    QString message; // the notice's text
};

// Chooses a file, uploads it and links it to the record: "PDF enviado e salvo com sucesso!"
// (the record reloads); a refused link "PDF enviado mas falhou ao salvar no banco"; any failure
// "Erro ao enviar PDF: " + its text; a cancelled choice, nothing. The work belongs to `scope`
// (the screen), not to the widget that started it. From the chosen file until the record has
// reloaded, the record is busy in `work` ("Enviando PDF..."); nothing is done when it already is.
QCoro::Task<Outcome> upload(StateContainer *container, Config config,
                            FileUploadService::ChooseFile choose, QPointer<QObject> scope,
                            QPointer<RecordWork> work = {});
// Unlinks the record first and only then deletes the file, so a record never names a file that
// is gone: a refused unlink keeps the file and answers "Erro ao remover PDF: " + the failure; a
// refused delete after the unlink is only logged (the record is already clean). The record
// reloads in every case, and is busy in `work` ("Removendo PDF...") until it has.
QCoro::Task<Outcome> remove(StateContainer *container, Config config, QPointer<QObject> scope,
                            QPointer<RecordWork> work = {});
// The PDF name the record holds now, as its tab last loaded it: what an edit of the record sends,
// rather than the name the dialog saw when it opened (a link or unlink may have come since).
// None when the record is not loaded (then the edited record's own name stands).
std::optional<std::optional<QString>> currentFileName(StateContainer &container, Alvo alvo,
                                                      const QString &produtoCodigo,
                                                      const QString &fichaKey = {});
// The address the stored file is shown from (empty when its name cannot be a path segment).
QString url(StateContainer &container, const Config &config);

} // namespace pdfanexo

// The PDF section of a record: its heading; a green box with the file's name, "Arquivo
// carregado", a view and a remove button, or a grey box "Nenhum arquivo carregado"; and the
// button "Upload PDF" / "Substituir PDF". Notices go to `noticeAnchor` (the tab), which also owns
// the operations, so they finish even when this section is rebuilt by a reload: a confirmed
// removal too. While work runs on the record (`work`, the tab's: this section's upload or
// removal, or a delete of the record) its buttons are disabled and the work's text shows; a
// section rebuilt meanwhile shows it as well.
class PdfAttachmentSection : public QWidget {
    Q_OBJECT
public:
    PdfAttachmentSection(StateContainer &container, pdfanexo::Config config, QWidget *noticeAnchor,
                         RecordWork *work, QWidget *parent = nullptr);

    [[nodiscard]] const pdfanexo::Config &config() const { return _config; }
    [[nodiscard]] pform::BusyButton *uploadButton() const { return _upload; }
    [[nodiscard]] QPushButton *viewButton() const { return _view; }
    [[nodiscard]] QPushButton *removeButton() const { return _remove; }
    // The file's name, cut with an ellipsis when it does not fit (its tooltip holds it whole).
    [[nodiscard]] QLabel *fileLabel() const { return _file; }
    [[nodiscard]] bool isBusy() const;

    QCoro::Task<> _uploadPDF();
    QCoro::Task<> _deletePDF();
    void _showPDFViewer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _showBusy();

    StateContainer *_container;
    pdfanexo::Config _config;
    QPointer<QWidget> _anchor;
    QPointer<RecordWork> _work;
    QLabel *_file = nullptr;
    QPushButton *_view = nullptr;
    QPushButton *_remove = nullptr;
    pform::BusyButton *_upload;
    QLabel *_busyText;
};
