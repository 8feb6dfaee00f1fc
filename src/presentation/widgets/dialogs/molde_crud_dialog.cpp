/*
 * Binds four text fields to a MoldeEditor and turns the editor's save into the dialog's answer.
 * open() builds the dialog inside an overlay, and ask() also waits for its result. The constructor
 * loads the fields from the editor and then connects them, so typing flows from widget to editor
 * and a save reads the editor, not the widgets. Errors stay hidden until the first save attempt
 * sets _tentou; after that, typing in a field validates the form again.
 */
#include "presentation/widgets/dialogs/molde_crud_dialog.h"

#include "core/providers/produto_modelo_providers.h"
#include "core/state/state_container.h"
#include "presentation/widgets/dialogs/molde_editor.h"
#include "presentation/widgets/outlined_fields.h"
#include "presentation/widgets/produto_notices.h"

#include <QLineEdit>
#include <QVBoxLayout>

using namespace produtomodelo;

QCoro::Task<std::optional<ProdMolde>> MoldeCrudDialog::ask(QWidget *anchor,
                                                           StateContainer &container,
                                                           QString produtoCodigo,
                                                           std::optional<ProdMolde> molde)
{
    co_return co_await open(anchor, container, std::move(produtoCodigo), std::move(molde))
        ->result();
}

MoldeCrudDialog *MoldeCrudDialog::open(QWidget *anchor, StateContainer &container,
                                       QString produtoCodigo, std::optional<ProdMolde> molde)
{
    // Read while molde still holds the record: the factory below moves it into the dialog.
    const bool editing = molde.has_value();
    return openIn<MoldeCrudDialog>(
        anchor,
        {.title = editing ? QStringLiteral("Editar Molde") : QStringLiteral("Cadastrar Molde"),
         .maxWidth = 480,
         .minWidth = 420},
        [&](OverlayDialog *host) {
            // Capturing the parameters by reference works because openIn calls this factory before
            // it returns.
            return new MoldeCrudDialog(container, host, std::move(produtoCodigo), std::move(molde));
        });
}

MoldeCrudDialog::MoldeCrudDialog(StateContainer &container, OverlayDialog *host,
                                 QString produtoCodigo, std::optional<ProdMolde> molde)
    : ProdutoDialogShell(host, QStringLiteral("MoldeCrudDialog"), 4),
      _editor(new MoldeEditor(container, std::move(produtoCodigo), std::move(molde), this))
{
    setEditor(_editor);
    _molde = new pform::TextInput(QStringLiteral("Molde"), QString(), this);
    _tempInferior = new pform::TextInput(QStringLiteral("Temperatura Inferior"), QString(), this);
    _tempSuperior = new pform::TextInput(QStringLiteral("Temperatura Superior"), QString(), this);
    _qtd = new pform::TextInput(QStringLiteral("Qtd Prod/Molde *"), QString(), this);
    _molde->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    _qtd->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // The fields are filled before textChanged is connected, so loading stored values does not
    // write back into the editor.
    _molde->setText(_editor->molde);
    _tempInferior->setText(_editor->tempInferior);
    _tempSuperior->setText(_editor->tempSuperior);
    _qtd->setText(_editor->qtdProdMolde);

    // Each field is paired with a pointer to the editor member it feeds. The loop also sets the
    // order of the fields on screen.
    for (auto [field, member] : {std::pair{_molde, &MoldeEditor::molde},
                                 std::pair{_tempInferior, &MoldeEditor::tempInferior},
                                 std::pair{_tempSuperior, &MoldeEditor::tempSuperior},
                                 std::pair{_qtd, &MoldeEditor::qtdProdMolde}}) {
        column()->addWidget(field);
        connect(field->edit(), &QLineEdit::textChanged, this, [this, m = member](const QString &t) {
            // The editor takes the new text first, because _showErrors() validates what the editor
            // holds, not the widget.
            _editor->*m = t;
            if (_tentou) {
                _showErrors();
            }
        });
        saveOnEnter(field->edit());
    }
    addButtons();

    // The code is read back from the editor since the parameter was moved into it. The lambda
    // keeps its own copy of the code and a pointer to the container, which must outlive the
    // dialog.
    reloadIfClosedWhileBusy([c = &container, codigo = _editor->produtoCodigo()] {
        c->get<ProdutoModeloProviders>().invalidateMolde(codigo);
    });
}

// Passes on the result even when there is no error, so a corrected field is updated too. The
// temperatures are free text and have no error to show.
void MoldeCrudDialog::_showErrors()
{
    const auto e = _editor->validate();
    _molde->setError(e.molde);
    _qtd->setError(e.qtdProdMolde);
}

QCoro::Task<> MoldeCrudDialog::_handleSave()
{
    // The before step runs ahead of the editor's own check. With an empty quantity, the field is
    // marked, save() answers without sending, and typing "12" then validates again at once.
    return saveRecord(_editor, {.before =
                                    [this] {
                                        _tentou = true;
                                        _showErrors();
                                    },
                                .failureKind = pform::NoticeKind::Default});
}
