#pragma once

#include "domain/models/produto_modelo_records.h"
#include "presentation/widgets/dialogs/produto_dialog_shell.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class OverlayDialog;
class QPushButton;
class StateContainer;
class TipoSubprodutoEditor;
namespace pform {
class BusyButton;
class TextInput;
} // namespace pform

// "Novo Tipo Subproduto": creates a subproduct type on the server. Answers the created type, or
// nothing when closed otherwise ("Cancelar", Esc, a click beside it):
//
//     std::optional<TipoSubproduto> tipo = co_await TipoSubprodutoCrudDialog::ask(this, container);
//
// A refused create shows "Erro ao salvar: " + the failure and keeps what was typed.
class TipoSubprodutoCrudDialog : public ProdutoDialogShell {
    Q_OBJECT
public:
    static QCoro::Task<std::optional<produtomodelo::TipoSubproduto>> ask(QWidget *anchor,
                                                                         StateContainer &container);
    // Opens the dialog without waiting for it (tests reach its fields); await result().
    static TipoSubprodutoCrudDialog *open(QWidget *anchor, StateContainer &container);
    QCoro::Task<std::optional<produtomodelo::TipoSubproduto>> result()
    {
        return resultOf<produtomodelo::TipoSubproduto>();
    }

    [[nodiscard]] TipoSubprodutoEditor *editor() const { return _editor; }
    [[nodiscard]] pform::TextInput *codigoField() const { return _codigo; }
    [[nodiscard]] pform::TextInput *descricaoField() const { return _descricao; }
    [[nodiscard]] pform::BusyButton *criarButton() const { return saveButton(); }
    [[nodiscard]] QPushButton *cancelarButton() const { return cancelButton(); }

    // "Criar": validates, creates, and closes with the new type.
    QCoro::Task<> _handleSave() override;

private:
    TipoSubprodutoCrudDialog(StateContainer &container, OverlayDialog *host);
    void _showErrors();

    TipoSubprodutoEditor *_editor;
    pform::TextInput *_codigo;
    pform::TextInput *_descricao;
    bool _tentou = false; // a save was attempted: errors follow the typing
};
