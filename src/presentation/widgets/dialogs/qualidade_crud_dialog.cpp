/*
 * Binds one text field to a QualidadeEditor and leaves saving and closing to ProdutoDialogShell.
 * open() builds the dialog in an overlay, and ask() also waits for the answer. Text is loaded from
 * the editor once, then flows back on each change, so a save finds the current text in the editor.
 * Unlike a form with its own error display, it passes no extra steps to the save.
 */
#include "presentation/widgets/dialogs/qualidade_crud_dialog.h"

#include "core/providers/produto_modelo_providers.h"
#include "core/state/state_container.h"
#include "presentation/widgets/dialogs/qualidade_editor.h"
#include "presentation/widgets/outlined_fields.h"
#include "presentation/widgets/produto_notices.h"

#include <QLineEdit>
#include <QVBoxLayout>

using namespace produtomodelo;

QCoro::Task<std::optional<ProdQualidade>>
QualidadeCrudDialog::ask(QWidget *anchor, StateContainer &container, QString produtoCodigo,
                         std::optional<ProdQualidade> qualidade)
{
    co_return co_await open(anchor, container, std::move(produtoCodigo), std::move(qualidade))
        ->result();
}

QualidadeCrudDialog *QualidadeCrudDialog::open(QWidget *anchor, StateContainer &container,
                                               QString produtoCodigo,
                                               std::optional<ProdQualidade> qualidade)
{
    // Taken before the factory below moves the record out of qualidade.
    const bool editing = qualidade.has_value();
    return openIn<QualidadeCrudDialog>(anchor,
                                       {.title = editing ? QStringLiteral("Editar Qualidade")
                                                         : QStringLiteral("Cadastrar Qualidade"),
                                        .maxWidth = 520,
                                        .minWidth = 420},
                                       [&](OverlayDialog *host) {
                                           // The moves act on open()'s own parameters through
                                           // references, which are still alive because openIn runs
                                           // the factory before returning.
                                           return new QualidadeCrudDialog(container, host,
                                                                          std::move(produtoCodigo),
                                                                          std::move(qualidade));
                                       });
}

QualidadeCrudDialog::QualidadeCrudDialog(StateContainer &container, OverlayDialog *host,
                                         QString produtoCodigo,
                                         std::optional<ProdQualidade> qualidade)
    : ProdutoDialogShell(host, QStringLiteral("QualidadeCrudDialog"), 4), _container(&container),
      _editor(new QualidadeEditor(container, std::move(produtoCodigo), std::move(qualidade), this))
{
    setEditor(_editor);
    _cota = new pform::TextInput(QStringLiteral("Cota Controlada"), QString(), this);
    // Filled before textChanged is connected below, so the stored text is not written back to the
    // editor.
    _cota->setText(_editor->cotaControlada);
    column()->addWidget(_cota);
    addButtons();

    connect(_cota->edit(), &QLineEdit::textChanged, this,
            [this](const QString &t) { _editor->cotaControlada = t; });
    saveOnEnter(_cota->edit());
    // The product code is read when the overlay closes, not now. Using _editor there is allowed
    // because the shell checks that the editor still exists and is busy before it calls this.
    reloadIfClosedWhileBusy([this] {
        _container->get<ProdutoModeloProviders>().invalidateQualidade(_editor->produtoCodigo());
    });
}

QCoro::Task<> QualidadeCrudDialog::_handleSave()
{
    // With default steps there is nothing to run beforehand and no saved notice, and a refused
    // save uses the Failure kind of notice.
    return saveRecord(_editor);
}
