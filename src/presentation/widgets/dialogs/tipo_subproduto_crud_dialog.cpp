/*
 * Shows the form for a new subproduct type: two text fields whose content is copied into a
 * TipoSubprodutoEditor at each change. The editor validates and sends; this class shows its errors
 * and lets the shell's saveRecord() run the save. Errors stay hidden until the first attempt to
 * save, then follow the typing.
 */
#include "presentation/widgets/dialogs/tipo_subproduto_crud_dialog.h"

#include "core/providers/produto_modelo_providers.h"
#include "core/state/state_container.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "presentation/widgets/busy_button.h"
#include "presentation/widgets/dialogs/tipo_subproduto_editor.h"
#include "presentation/widgets/outlined_fields.h"
#include "presentation/widgets/produto_colors.h"
#include "presentation/widgets/produto_notices.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace produtomodelo;

QCoro::Task<std::optional<TipoSubproduto>> TipoSubprodutoCrudDialog::ask(QWidget *anchor,
                                                                         StateContainer &container)
{
    // The dialog opens first, then this coroutine waits on its result, so the caller resumes with
    // the created type or with nothing.
    co_return co_await open(anchor, container)->result();
}

TipoSubprodutoCrudDialog *TipoSubprodutoCrudDialog::open(QWidget *anchor, StateContainer &container)
{
    return openIn<TipoSubprodutoCrudDialog>(
        anchor, {.title = QStringLiteral("Novo Tipo Subproduto"), .maxWidth = 420, .minWidth = 360},
        [&](OverlayDialog *host) { return new TipoSubprodutoCrudDialog(container, host); });
}

TipoSubprodutoCrudDialog::TipoSubprodutoCrudDialog(StateContainer &container, OverlayDialog *host)
    : ProdutoDialogShell(host, QStringLiteral("TipoSubprodutoCrudDialog"), 4),
      _editor(new TipoSubprodutoEditor(container, this))
{
    setEditor(_editor);
    _codigo = new pform::TextInput(QStringLiteral("Código *"), QString(), this);
    // Only a hint for on-screen keyboards. Letters can still be typed or pasted, so the editor has
    // to check the number itself.
    _codigo->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column()->addWidget(_codigo);
    _descricao = new pform::TextInput(QStringLiteral("Descrição *"), QString(), this);
    column()->addWidget(_descricao);
    addButtons(QStringLiteral("Criar"), pform::kBlue);
    saveOnEnter(_codigo->edit());
    saveOnEnter(_descricao->edit());

    connect(_codigo->edit(), &QLineEdit::textChanged, this, [this](const QString &t) {
        // The editor must have the new text before _showErrors(), which validates the editor's
        // fields and not the widgets.
        _editor->codigo = t;
        if (_tentou) {
            _showErrors();
        }
    });
    connect(_descricao->edit(), &QLineEdit::textChanged, this, [this](const QString &t) {
        _editor->descricao = t;
        if (_tentou) {
            _showErrors();
        }
    });
    // Closed while "Criar" runs (Esc, a click beside it): the request ends with the dialog, and
    // the list reloads in case the server had already stored the type, which would otherwise
    // be missing from the dropdown and refused as a duplicate when created again.
    reloadIfClosedWhileBusy([c = &container] {
        // The lambda keeps a pointer to the container, which therefore has to outlive the dialog.
        // Invalidating here is needed because a cancelled request never reaches the invalidate()
        // in the editor's save.
        c->get<ProdutoModeloProviders>().tipoSubprodutoListProvider().invalidate();
    });
}

void TipoSubprodutoCrudDialog::_showErrors()
{
    const auto e = _editor->validate();
    // Both fields are set on every pass, so a corrected field loses its error while the other
    // keeps its own.
    _codigo->setError(e.codigo);
    _descricao->setError(e.descricao);
}

QCoro::Task<> TipoSubprodutoCrudDialog::_handleSave()
{
    return saveRecord(_editor,
                      {.before =
                           [this] {
                               // Stays true for the dialog's life, which makes the textChanged
                               // handlers refresh the errors from now on.
                               _tentou = true;
                               _showErrors();
                           },
                       .savedNotice = QStringLiteral("Tipo de Subproduto criado com sucesso!")});
}
