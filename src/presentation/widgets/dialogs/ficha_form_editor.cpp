/*
 * Holds the technical sheet form as text, builds the record to send, and creates, updates or
 * deletes sheets through the repository. save() stops on a bad revision number, then picks update
 * or create by whether a stored sheet was given. remove() is static and works without a form: it
 * takes the container, the object its request is tied to and an optional busy tracker.
 */
#include "presentation/widgets/dialogs/ficha_form_editor.h"

#include "core/helper/errors.h"
#include "core/helper/number_text.h"
#include "core/providers/produto_modelo_providers.h"
#include "core/services/rest_client.h"
#include "core/state/state_container.h"
#include "domain/repositories/produto_modelo_repository.h"
#include "presentation/widgets/dialogs/record_field_rules.h"
#include "presentation/widgets/pdf_attachment_section.h"
#include "presentation/widgets/record_work.h"

#include <QPointer>

using namespace produtomodelo;

FichaFormEditor::FichaFormEditor(StateContainer &container, QString produtoCodigo,
                                 std::optional<ProdFichaProduto> stored, QObject *parent)
    : RecordEditor(container, parent), _produtoCodigo(std::move(produtoCodigo)),
      _stored(std::move(stored))
{
    // Passes the base class's busy state on as `changed`, so a dialog can follow this one signal.
    connect(this, &RecordEditor::busyChanged, this, &FichaFormEditor::changed);
    if (_stored) {
        codigoFicha = _stored->codigoFicha.value_or(QString());
        nrRevisao = formfield::wholeText(_stored->nrRevisao);
        data = _stored->data.value_or(QString());
        acoes = _stored->acoes.value_or(QString());
    }
}

QString FichaFormEditor::dateText(QDate date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<QString> FichaFormEditor::nrRevisaoError() const
{
    return formfield::wholeError(nrRevisao);
}

ProdFichaProduto FichaFormEditor::record() const
{
    ProdFichaProduto form;
    form.codigo = _stored ? _stored->codigo : QString();
    form.idProduto = _produtoCodigo;
    form.codigoFicha = formfield::textOrNull(codigoFicha);
    form.data = formfield::textOrNull(data);
    form.acoes = formfield::textOrNull(acoes);
    form.nrRevisao = numtext::parseWhole(nrRevisao).value;
    if (!_stored) {
        return form;
    }
    // The listed members come from the form and the others keep their stored values. `idProduto`
    // is listed, so the sheet is sent with the product this editor was opened for.
    ProdFichaProduto out = _stored->copyWith(
        form, &ProdFichaProduto::idProduto, &ProdFichaProduto::codigoFicha, &ProdFichaProduto::data,
        &ProdFichaProduto::acoes, &ProdFichaProduto::nrRevisao);
    // The drawing the sheet links now, not the one it linked when the dialog opened.
    if (const auto atual = pdfanexo::currentFileName(container(), pdfanexo::Alvo::Ficha,
                                                     _produtoCodigo, _stored->codigo)) {
        // Without a current name the stored `imagem` stays as copied.
        out.imagem = *atual;
    }
    return out;
}

QCoro::Task<FichaFormEditor::SaveResult> FichaFormEditor::save()
{
    if (nrRevisaoError()) {
        return notSent<ProdFichaProduto>();
    }
    std::optional<QString> chave; // the key of an edited sheet
    if (_stored) {
        chave = _stored->codigo;
    }
    return sendRecord<ProdFichaProduto>(
        [this, ficha = record(), chave]() -> QCoro::Task<ProdFichaProduto> {
            if (chave) {
                // updateFicha reports a refusal as false rather than by throwing. Throwing here
                // keeps the refused sheet from being returned as saved.
                if (!co_await repository().updateFicha(*chave, ficha, this)) {
                    throw AppException(QStringLiteral("Falha ao atualizar ficha técnica"));
                }
            } else {
                co_await repository().createFicha(ficha, this);
            }
            co_return ficha;
        });
}

// The pointers to `scope` and `work` are guarded because either object may be destroyed while the
// coroutine is suspended. `container` is a plain pointer and must outlive the request.
QCoro::Task<FichaFormEditor::DeleteResult>
FichaFormEditor::remove(StateContainer *container, QString produtoCodigo, QString codigo,
                        QPointer<QObject> scope, QPointer<RecordWork> work)
{
    DeleteResult out;
    if (work && work->isBusy(codigo)) {
        co_return out;
    }
    // Declared outside the `if` so that the mark lives until the coroutine ends, covering both the
    // delete and the reload below.
    RecordWork::Mark busy;
    if (work) {
        busy = work->begin(codigo, QStringLiteral("Excluindo..."));
    }
    auto &providers = container->get<ProdutoModeloProviders>();
    try {
        if (!co_await providers.produtoModeloRepositoryProvider().deleteFicha(codigo, scope)) {
            throw AppException(QStringLiteral("Falha ao excluir ficha técnica"));
        }
        out.ok = true;
        out.message = QStringLiteral("Ficha técnica excluída!");
    } catch (const RequestCancelledError &) {
        // A cancelled request ends quietly: `ok` stays false, the message stays empty and nothing
        // is reloaded. This handler has to come before the general one, which would report the
        // cancellation as an error.
        co_return out;
    } catch (const std::exception &e) {
        out.message = QStringLiteral("Erro ao excluir: ") + errorText(e);
    }
    // Runs after success and failure alike, but only while `scope` still exists. It stands after
    // the try block because C++ does not allow co_await inside a catch handler.
    if (scope) {
        providers.invalidateFichas(produtoCodigo);
        if (providers.peekFichas(produtoCodigo)) { // a screen shows the sheets
            co_await RecordWork::reloaded(&providers.fichasByProdutoProvider(produtoCodigo));
        }
    }
    co_return out;
}

QString FichaFormEditor::textoConfirmacao(const ProdFichaProduto &ficha)
{
    return QStringLiteral("Deseja realmente excluir a ficha técnica \"") +
           ficha.codigoFicha.value_or(ficha.codigo) + QStringLiteral("\"?");
}
