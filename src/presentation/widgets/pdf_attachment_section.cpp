/*
 * Attaches a PDF to a product's complement or to one of its technical sheets, and shows it in a
 * section with upload, view and remove buttons. The widget only gathers the choice or the
 * confirmation; the coroutines in pdfanexo talk to the server, invalidate the provider that holds
 * the record, wait for its reload and return an Outcome that becomes a notice. A reload can
 * destroy and rebuild the section while such a coroutine is suspended, so operations are tied to
 * the tab through guarded pointers, and the busy state is kept in the shared RecordWork under the
 * record's key, where a rebuilt section finds it again.
 */
#include "presentation/widgets/pdf_attachment_section.h"

#include "core/helper/errors.h"
#include "core/helper/logging.h"
#include "core/providers/produto_modelo_providers.h"
#include "core/state/state_container.h"
#include "core/widgets/icons.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "data/services/produto_imagem_service.h"
#include "presentation/widgets/busy_button.h"
#include "presentation/widgets/dialogs/pdf_viewer_dialog.h"
#include "presentation/widgets/produto_colors.h"
#include "presentation/widgets/produto_notices.h"
#include "presentation/widgets/record_work.h"
#include "presentation/widgets/web_pdf_viewer.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const QColor kGreen{0x4C, 0xAF, 0x50};
const QColor kGrey{0x9E, 0x9E, 0x9E};
const QColor kBlue{0x21, 0x96, 0xF3};
} // namespace

// The container is not used; the parameter is there so that the container can construct the
// picker. The member `choose` can be replaced to answer without opening a dialog.
PdfFilePicker::PdfFilePicker(StateContainer &) : choose(&PdfFilePicker::chooseWithDialog) {}

std::optional<QString> PdfFilePicker::chooseWithDialog(QWidget *parent)
{
#ifdef Q_OS_WIN
    // The Windows dialog matches extensions whatever their case.
    const QString filter = QStringLiteral("Arquivos PDF (*.pdf)");
#else
    // Name filters can be case-sensitive on these platforms, so each letter is spelled as a pair:
    // both "a.pdf" and "A.PDF" match.
    const QString filter = QStringLiteral("Arquivos PDF (*.[pP][dD][fF])");
#endif
    const QString path = QFileDialog::getOpenFileName(
        parent, QStringLiteral("Selecione o arquivo PDF"), QString(), filter);
    // The filter only narrows what the dialog lists, so the returned name is checked again. An
    // empty path means the dialog was cancelled.
    if (path.isEmpty() || !FileUploadService::isPdfName(path)) {
        return std::nullopt;
    }
    return path;
}

namespace pdfanexo {

QString Config::heading() const
{
    return alvo == Alvo::Complemento ? QStringLiteral("Imagem do Produto (PDF)")
                                     : QStringLiteral("Desenho Técnico (PDF)");
}

QString Config::tipo() const
{
    // Goes to uploadPDF() along with the product code, so these are values for the service, not
    // texts for the user.
    return alvo == Alvo::Complemento ? QStringLiteral("produto") : QStringLiteral("ficha");
}

QString Config::viewerTitle() const
{
    return alvo == Alvo::Complemento
               ? QStringLiteral("Imagem do Produto")
               : QStringLiteral("Desenho Técnico - ") + codigoFicha.value_or(QStringLiteral("N/A"));
}

namespace {

FileUploadService fileService(StateContainer &c, FileUploadService::ChooseFile choose = {})
{
    // A service is made for each use. Only upload() passes a chooser; the delete and address calls
    // leave it empty.
    return FileUploadService(c.network(), c.constants().restRoot(), std::move(choose));
}

void reload(StateContainer &c, const Config &config)
{
    auto &providers = c.get<ProdutoModeloProviders>();
    if (config.alvo == Alvo::Complemento) {
        providers.invalidateComplemento(config.produtoCodigo);
    } else {
        // Sheets are cached as one list per product, so a change to one sheet invalidates them
        // all; the key is the product code, not the sheet's.
        providers.invalidateFichas(config.produtoCodigo);
    }
}

// Waits for the reload that reload() started, while the screen that asked is still there.
QCoro::Task<> reloaded(StateContainer *c, Config config, QPointer<QObject> scope)
{
    // Tested before the container is touched, because the raw pointer is used here on the strength
    // of the screen still being there.
    if (!scope) {
        co_return;
    }
    auto &providers = c->get<ProdutoModeloProviders>();
    // Only a source a screen has asked for reloads (and exists).
    if (config.alvo == Alvo::Complemento) {
        if (providers.peekComplemento(config.produtoCodigo)) {
            co_await RecordWork::reloaded(
                &providers.complementoByProdutoProvider(config.produtoCodigo));
        }
    } else if (providers.peekFichas(config.produtoCodigo)) {
        co_await RecordWork::reloaded(&providers.fichasByProdutoProvider(config.produtoCodigo));
    }
}

} // namespace

std::optional<std::optional<QString>> currentFileName(StateContainer &container, Alvo alvo,
                                                      const QString &produtoCodigo,
                                                      const QString &fichaKey)
{
    // The two optional levels answer different questions. The outer one is empty when the record
    // isn't loaded or isn't found; when it is set, the inner one is what the record holds, which
    // may be no file at all. A caller must not merge the two, or "not loaded" would read as "has
    // no PDF".
    auto &providers = container.get<ProdutoModeloProviders>();
    if (alvo == Alvo::Complemento) {
        const auto *v = providers.peekComplemento(produtoCodigo);
        // A finished load may still hold no complement, so the value itself is tested as well as
        // hasData().
        if (v && v->hasData() && v->value()) {
            return v->value()->prodImagem;
        }
        return std::nullopt;
    }
    const auto *v = providers.peekFichas(produtoCodigo);
    // A sheet missing from a loaded list ends the same way as a list that isn't loaded: no answer.
    if (v && v->hasData()) {
        for (const produtomodelo::ProdFichaProduto &f : v->value()) {
            if (f.codigo == fichaKey) {
                return f.imagem;
            }
        }
    }
    return std::nullopt;
}

QCoro::Task<Outcome> upload(StateContainer *container, Config config,
                            FileUploadService::ChooseFile choose, QPointer<QObject> scope,
                            QPointer<RecordWork> work)
{
    // Starts as Kind::Nothing, so each early return below ends without a notice.
    Outcome out;
    const QString key = config.recordKey();
    // Refuses before the dialog opens, so the user isn't asked for a file that would not be sent.
    if (work && work->isBusy(key)) {
        co_return out;
    }
    // Busy from the moment a file is chosen (the choice itself is a modal dialog).
    RecordWork::Mark busy;
    // Runs inside uploadPDF(), which asks for the file itself. It captures `busy` by reference:
    // the mark has to live in this coroutine's frame, declared ahead of the service that keeps the
    // callback, so that it lasts through the upload, the link and the reload instead of ending
    // with the callback.
    const auto chooseAndMark = [&busy, work, key, choose]() -> std::optional<QString> {
        // A missing chooser counts as a cancelled choice.
        std::optional<QString> path = choose ? choose() : std::nullopt;
        if (path && work && !work->isBusy(key)) {
            busy = work->begin(key, QStringLiteral("Enviando PDF..."));
        }
        return path;
    };
    try {
        FileUploadService files = fileService(*container, chooseAndMark);
        const std::optional<QString> nome =
            co_await files.uploadPDF(config.produtoCodigo, config.tipo(), scope);
        // No name means there is nothing to link, as after a cancelled choice. The scope is tested
        // after each wait because the tab may have been closed while the coroutine was suspended.
        if (!nome || !scope) {
            co_return out;
        }
        ProdutoImagemService imagens(container->network(), container->constants().restRoot());
        bool linked = false;
        if (config.alvo == Alvo::Complemento) {
            linked = co_await imagens.updateComplementoImagem(config.produtoCodigo, *nome, scope);
        } else {
            // A sheet is addressed by its own key here, although the upload above was filed under
            // the product code.
            linked = co_await imagens.updateFichaImagem(config.fichaKey, *nome, scope);
        }
        if (!scope) {
            co_return out;
        }
        if (linked) {
            // Invalidates first, then waits while the mark is still held, so the buttons stay
            // disabled until the section can show the new name.
            reload(*container, config);
            co_await reloaded(container, config, scope);
            out.kind = Outcome::Kind::Success;
            out.message = QStringLiteral("PDF enviado e salvo com sucesso!");
        } else {
            // The file reached the server but the record still holds its former value, so nothing
            // is reloaded.
            out.kind = Outcome::Kind::Warning;
            out.message = QStringLiteral("PDF enviado mas falhou ao salvar no banco");
        }
    } catch (const RequestCancelledError &) {
        // Taken ahead of the general handler so that a cancelled request ends silently instead of
        // as a failure notice.
        co_return Outcome{};
    } catch (const std::exception &e) {
        // A failure in any of the steps above lands here, the link and the reload included, so the
        // message does not tell whether the file was already stored.
        out.kind = Outcome::Kind::Failure;
        out.message = QStringLiteral("Erro ao enviar PDF: ") + errorText(e);
    }
    co_return out;
}

QCoro::Task<Outcome> remove(StateContainer *container, Config config, QPointer<QObject> scope,
                            QPointer<RecordWork> work)
{
    Outcome out;
    // This check is also what allows *config.fileName to be dereferenced further down.
    if (!config.hasFile() || (work && work->isBusy(config.recordKey()))) {
        co_return out;
    }
    RecordWork::Mark busy;
    if (work) {
        // Marked before the first wait, as the user has already confirmed and no dialog can
        // intervene here.
        busy = work->begin(config.recordKey(), QStringLiteral("Removendo PDF..."));
    }
    ProdutoImagemService imagens(container->network(), container->constants().restRoot());
    bool unlinked = false;
    if (config.alvo == Alvo::Complemento) {
        unlinked = co_await imagens.removeComplementoImagem(config.produtoCodigo, scope);
    } else {
        unlinked = co_await imagens.removeFichaImagem(config.fichaKey, scope);
    }
    if (!scope) {
        co_return out;
    }
    if (!unlinked) {
        // The record still names the file: the file stays.
        reload(*container, config);
        co_await reloaded(container, config, scope);
        out.kind = Outcome::Kind::Failure;
        // The exception is never thrown; it is built only for its text(), so this failure is
        // worded like the others.
        out.message = QStringLiteral("Erro ao remover PDF: ") +
                      AppException(QStringLiteral("Falha ao desvincular o PDF do registro")).text();
        co_return out;
    }
    FileUploadService files = fileService(*container);
    // Uses the name copied into `config` when the removal began. The unlinked record can no longer
    // supply it, so the copy has to be kept until this point.
    const bool deleted = co_await files.deletePDF(*config.fileName, scope);
    if (!scope) {
        co_return out;
    }
    // Logged only: the outcome below is still Success, since the record no longer refers to the
    // file.
    if (!deleted) {
        OLOG(lcFileUpload) << QStringLiteral(
                                  "⚠️ [DELETE] Registro limpo, mas o arquivo não foi "
                                  "removido do servidor: ") +
                                  *config.fileName;
    }
    // Comes after the delete attempt, so the record stays busy through both server steps and the
    // section is rebuilt once, at the end.
    reload(*container, config);
    co_await reloaded(container, config, scope);
    out.kind = Outcome::Kind::Success;
    out.message = QStringLiteral("PDF removido com sucesso!");
    co_return out;
}

QString url(StateContainer &container, const Config &config)
{
    // An empty result also stands for "no file", so callers have a single case to test.
    return config.hasFile() ? fileService(container).getPDFUrl(*config.fileName) : QString();
}

} // namespace pdfanexo

using pdfanexo::Outcome;

namespace {
// The outcome's notice, in the window of the tab that started it (if it is still shown).
void notify(QWidget *anchor, const Outcome &outcome)
{
    // A null anchor means the tab has closed, so there is no window left to show the notice in.
    if (!anchor || outcome.kind == Outcome::Kind::Nothing) {
        return;
    }
    pform::NoticeKind kind = pform::NoticeKind::Success;
    if (outcome.kind == Outcome::Kind::Warning) {
        kind = pform::NoticeKind::Warning;
    } else if (outcome.kind == Outcome::Kind::Failure) {
        kind = pform::NoticeKind::Failure;
    }
    pform::notice(anchor, outcome.message, kind);
}
} // namespace

PdfAttachmentSection::PdfAttachmentSection(StateContainer &container, pdfanexo::Config config,
                                           QWidget *noticeAnchor, RecordWork *work, QWidget *parent)
    : QWidget(parent), _container(&container), _config(std::move(config)), _anchor(noticeAnchor),
      _work(work)
{
    // The layout is chosen once, from the config given here, and is not switched later: after an
    // upload or a removal a new section with a new config has to be built. Without a file _file,
    // _view and _remove stay null, so code that uses them must test for that.
    setObjectName(QStringLiteral("PdfAttachmentSection"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(ui::label(_config.heading(), 15, QFont::Bold, Colors::primary, this));

    const bool temArquivo = _config.hasFile();
    QFrame *box = ui::tintedBox(temArquivo ? kGreen : kGrey, 0.1, 0.3, 8, this);
    box->setObjectName(temArquivo ? QStringLiteral("PdfArquivoBox")
                                  : QStringLiteral("PdfSemArquivoBox"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(12);
    if (temArquivo) {
        row->addWidget(new IconLabel(QStringLiteral("picture_as_pdf"), kGreen, 32, box));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        _file = ui::label(QString(), 14, QFont::Medium, Colors::primary, box);
        _file->setObjectName(QStringLiteral("PdfFileName"));
        _file->setWordWrap(false);
        _file->setMinimumWidth(60);
        _file->setToolTip(ui::plainToolTip(*_config.fileName));
        // With an ignored width hint a long name cannot widen the section; the label takes what
        // the row leaves, down to its 60 px minimum, and eventFilter() cuts the text to fit.
        _file->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Holds the whole name, because the visible text may be cut.
        _file->setAccessibleName(*_config.fileName);
        _file->setText(*_config.fileName);
        _file->installEventFilter(this); // cut with an ellipsis to the width it gets
        texts->addWidget(_file);
        texts->addWidget(ui::label(QStringLiteral("Arquivo carregado"), 12, QFont::Normal,
                                   Colors::textMuted, box));
        row->addLayout(texts, 1);
        _view = ui::iconButton(QStringLiteral("visibility"), kBlue,
                               QStringLiteral("Visualizar PDF"), 40, box);
        _view->setObjectName(QStringLiteral("PdfVisualizar"));
        connect(_view, &QPushButton::clicked, this, [this] { _showPDFViewer(); });
        row->addWidget(_view);
        _remove = ui::iconButton(QStringLiteral("delete"), Colors::danger,
                                 QStringLiteral("Remover PDF"), 40, box);
        _remove->setObjectName(QStringLiteral("PdfRemover"));
        connect(_remove, &QPushButton::clicked, this, [this] { _deletePDF(); });
        row->addWidget(_remove);
    } else {
        row->addWidget(new IconLabel(QStringLiteral("info_outline"), kGrey, 22, box));
        row->addWidget(ui::label(QStringLiteral("Nenhum arquivo carregado"), 14, QFont::Normal,
                                 QColor(0x61, 0x61, 0x61), box),
                       1);
    }
    col->addWidget(box);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    _upload = new pform::BusyButton(temArquivo ? QStringLiteral("Substituir PDF")
                                               : QStringLiteral("Upload PDF"),
                                    QStringLiteral("upload_file"), pform::kDark, this);
    _upload->setObjectName(QStringLiteral("PdfUpload"));
    connect(_upload, &QPushButton::clicked, this, [this] { _uploadPDF(); });
    actions->addWidget(_upload);
    _busyText = ui::label(QString(), 13, QFont::Normal, Colors::textMuted, this);
    _busyText->setObjectName(QStringLiteral("PdfBusyText"));
    _busyText->hide();
    actions->addWidget(_busyText);
    actions->addStretch(1);
    col->addLayout(actions);

    if (_work) {
        connect(_work, &RecordWork::changed, this, [this](const QString &key) {
            // The same RecordWork serves several records of the tab, so changes under other keys
            // are skipped.
            if (key == _config.recordKey()) {
                _showBusy();
            }
        });
    }
    _showBusy(); // work that started before this section was built (a reload rebuilt it)
}

bool PdfAttachmentSection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _file && event->type() == QEvent::Resize && _config.fileName) {
        // Cuts from the full name in the config, not from the text on show, so a name that was
        // shortened comes back when the label widens.
        _file->setText(_file->fontMetrics().elidedText(*_config.fileName, Qt::ElideRight,
                                                       std::max(0, _file->width())));
    }
    return QWidget::eventFilter(watched, event);
}

bool PdfAttachmentSection::isBusy() const
{
    // A section without a RecordWork, or whose tab has gone, counts as idle.
    return _work && _work->isBusy(_config.recordKey());
}

void PdfAttachmentSection::_showBusy()
{
    const bool busy = isBusy();
    // The text is read only when busy, which implies that _work is not null.
    const QString text = busy ? _work->text(_config.recordKey()) : QString();
    _upload->setBusy(busy);
    // The remove button exists only when there is a file. The view button is left alone, so a
    // stored PDF can still be opened while work runs.
    if (_remove) {
        _remove->setEnabled(!busy);
    }
    _busyText->setText(text);
    _busyText->setVisible(busy && !text.isEmpty());
}

QCoro::Task<> PdfAttachmentSection::_uploadPDF()
{
    if (isBusy() || !_anchor) {
        co_return;
    }
    // Everything needed after the wait is copied to locals: the section may be deleted while the
    // upload runs, so no member may be touched once co_await has returned.
    QPointer<PdfAttachmentSection> self(this);
    QPointer<QWidget> anchor = _anchor;
    PdfFilePicker::Choose pick = _container->get<PdfFilePicker>().choose;
    const auto choose = [self, pick]() -> std::optional<QString> {
        // Called later, from within the upload, so the section is tested again before its window
        // is used as the dialog's parent.
        if (!self || !pick) {
            return std::nullopt;
        }
        return pick(self->window());
    };
    // The anchor, not this section, is passed as the scope; with the section as scope, a rebuild
    // would end the upload without an outcome.
    const Outcome r =
        co_await pdfanexo::upload(_container, _config, choose, anchor.data(), _work.data());
    // Also when the section was rebuilt meanwhile: the tab tells the outcome.
    notify(anchor, r);
}

QCoro::Task<> PdfAttachmentSection::_deletePDF()
{
    if (isBusy() || !_anchor || !_config.hasFile()) {
        co_return;
    }
    // Copied before the confirmation opens, because this section may be gone by the time the user
    // answers; from there on only these locals are used.
    QPointer<QWidget> anchor = _anchor;
    QPointer<RecordWork> work = _work;
    StateContainer *container = _container;
    const pdfanexo::Config config = _config;
    const bool sim = co_await pform::confirm(
        this, QStringLiteral("Confirmar exclusão"),
        QStringLiteral("Deseja realmente remover este arquivo?"), QStringLiteral("Remover"), false);
    // Once confirmed, the removal belongs to the tab: a reload may have rebuilt this section
    // meanwhile (another sheet's upload ended), and the user's answer still stands.
    if (!sim || !anchor) {
        co_return;
    }
    // remove() tests the busy state again, which covers work that began on the record while the
    // question was open.
    const Outcome r = co_await pdfanexo::remove(container, config, anchor.data(), work.data());
    notify(anchor, r);
}

void PdfAttachmentSection::_showPDFViewer()
{
    const QString title = _config.viewerTitle();
    const QString address = pdfanexo::url(*_container, _config);
    if (_config.alvo == pdfanexo::Alvo::Ficha) {
        OLOG(lcPdfViewer) << QStringLiteral(
            "👁️ [PDF_VIEWER_FICHA] Iniciando visualização de PDF");
        OLOG(lcPdfViewer) << QStringLiteral("👁️ [PDF_VIEWER_FICHA] URL: ") + address;
        OLOG(lcPdfViewer) << QStringLiteral("👁️ [PDF_VIEWER_FICHA] Título: ") + title;
    }
    // Tested before the viewer opens, since an empty address gives it nothing to load. The notice
    // is anchored to this section, which is still there because nothing here waits.
    if (address.isEmpty()) {
        pform::notice(this, QStringLiteral("Erro ao carregar PDF: nome de arquivo inválido"),
                      pform::NoticeKind::Failure);
        return;
    }
    PdfViewerDialog::open(this, *_container, address, title);
}
