/*
 * Shows the shipping form of a product and passes what is typed to an ExpedicaoEditor, which holds
 * the values, checks them and sends the record. The constructor builds the inputs from a table
 * that ties each widget to one editor field, so the editor is up to date after every keystroke.
 * Errors stay hidden until the first save attempt and are then recomputed on each edit. ask()
 * opens the dialog and waits for its result.
 */
#include "presentation/widgets/dialogs/expedicao_crud_dialog.h"

#include "core/providers/produto_modelo_providers.h"
#include "core/state/state_container.h"
#include "presentation/widgets/dialogs/expedicao_editor.h"
#include "presentation/widgets/outlined_fields.h"
#include "presentation/widgets/produto_notices.h"

#include <QLineEdit>
#include <QVBoxLayout>

using namespace produtomodelo;

QCoro::Task<std::optional<ProdExpedicao>>
ExpedicaoCrudDialog::ask(QWidget *anchor, StateContainer &container, QString produtoCodigo,
                         std::optional<ProdExpedicao> expedicao)
{
    co_return co_await open(anchor, container, std::move(produtoCodigo), std::move(expedicao))
        ->result();
}

ExpedicaoCrudDialog *ExpedicaoCrudDialog::open(QWidget *anchor, StateContainer &container,
                                               QString produtoCodigo,
                                               std::optional<ProdExpedicao> expedicao)
{
    // Read before the lambda below moves `expedicao` away; the title depends on it.
    const bool editing = expedicao.has_value();
    return openIn<ExpedicaoCrudDialog>(anchor,
                                       {.title = editing ? QStringLiteral("Editar Expedição")
                                                         : QStringLiteral("Cadastrar Expedição"),
                                        .maxWidth = 520,
                                        .minWidth = 420},
                                       [&](OverlayDialog *host) {
                                           return new ExpedicaoCrudDialog(container, host,
                                                                          std::move(produtoCodigo),
                                                                          std::move(expedicao));
                                       });
}

ExpedicaoCrudDialog::ExpedicaoCrudDialog(StateContainer &container, OverlayDialog *host,
                                         QString produtoCodigo,
                                         std::optional<ProdExpedicao> expedicao)
    : ProdutoDialogShell(host, QStringLiteral("ExpedicaoCrudDialog"), 4), _container(&container),
      _editor(new ExpedicaoEditor(container, std::move(produtoCodigo), std::move(expedicao), this))
{
    setEditor(_editor);

    // One row per input: the dialog member that receives the widget, its label, the editor field
    // it edits and the keyboard hint. A new input needs a row here, and a line in _showErrors() if
    // the editor validates it.
    struct Campo {
        pform::TextInput **field;
        QString label;
        QString ExpedicaoEditor::*member;
        Qt::InputMethodHints hints;
    };
    // The hints only suggest a keyboard to input methods; they do not reject characters, so
    // validate() still has to check the text.
    const Campo campos[] = {
        {&_qtdPcCx, QStringLiteral("Qtd Peças/Caixa"), &ExpedicaoEditor::qtdPcCx,
         Qt::ImhDigitsOnly},
        {&_tamCx, QStringLiteral("Tamanho Caixa"), &ExpedicaoEditor::tamCx, Qt::ImhDigitsOnly},
        {&_altura, QStringLiteral("Altura"), &ExpedicaoEditor::altura, Qt::ImhFormattedNumbersOnly},
        {&_largura, QStringLiteral("Largura"), &ExpedicaoEditor::largura,
         Qt::ImhFormattedNumbersOnly},
        {&_espessura, QStringLiteral("Espessura"), &ExpedicaoEditor::espessura,
         Qt::ImhFormattedNumbersOnly},
        {&_pesoLiquido, QStringLiteral("Peso Líquido"), &ExpedicaoEditor::pesoLiquido,
         Qt::ImhFormattedNumbersOnly},
    };
    for (const Campo &c : campos) {
        // The text is set before textChanged is connected, so filling in the stored values does
        // not run the handler. The handler copies the member pointer because `campos` and `c` are
        // gone once the constructor returns.
        auto *field = new pform::TextInput(c.label, QString(), this);
        *c.field = field;
        field->edit()->setInputMethodHints(c.hints);
        field->setText(_editor->*c.member);
        column()->addWidget(field);
        connect(field->edit(), &QLineEdit::textChanged, this,
                [this, member = c.member](const QString &t) {
                    _editor->*member = t;
                    if (_tentou) {
                        _showErrors();
                    }
                });
        saveOnEnter(field->edit());
    }
    addButtons();

    // save() invalidates the shipping data itself once its call has returned; this callback does
    // the same for a dialog closed while the editor is busy.
    reloadIfClosedWhileBusy([this] {
        _container->get<ProdutoModeloProviders>().invalidateExpedicao(_editor->produtoCodigo());
    });
}

// Sets the error of every validated field from one validate() call, which also clears the errors
// of fields that have become valid. The net weight is free text and has no entry in Errors, so it
// is absent here.
void ExpedicaoCrudDialog::_showErrors()
{
    const auto e = _editor->validate();
    _qtdPcCx->setError(e.qtdPcCx);
    _tamCx->setError(e.tamCx);
    _altura->setError(e.altura);
    _largura->setError(e.largura);
    _espessura->setError(e.espessura);
}

QCoro::Task<> ExpedicaoCrudDialog::_handleSave()
{
    // The hook switches on live checking and shows the current errors, so a save that validate()
    // stops still tells the user which field is to blame.
    return saveRecord(_editor, {.before = [this] {
                          _tentou = true;
                          _showErrors();
                      }});
}
