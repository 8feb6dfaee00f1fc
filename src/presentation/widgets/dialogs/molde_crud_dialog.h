#pragma once

#include "domain/models/produto_modelo_records.h"
#include "presentation/widgets/dialogs/produto_dialog_shell.h"

#include <QCoro/QCoroTask>
#include <optional>

class MoldeEditor;
class StateContainer;
namespace pform {
class TextInput;
} // namespace pform

// "Cadastrar Molde" / "Editar Molde": the mould data of a product. Answers the record as sent,
// or nothing when closed otherwise ("Cancelar", Esc, a click beside it):
//
//     auto molde = co_await MoldeCrudDialog::ask(this, container, produtoCodigo, stored);
//
// While a save runs "Salvar" shows a spinner and is disabled. A refused save keeps the dialog
// open with what was typed and shows "Erro ao salvar: " + the failure. The logic lives in
// MoldeEditor; this class binds widgets to it.
class MoldeCrudDialog : public ProdutoDialogShell {
    Q_OBJECT
public:
    static QCoro::Task<std::optional<produtomodelo::ProdMolde>>
    ask(QWidget *anchor, StateContainer &container, QString produtoCodigo,
        std::optional<produtomodelo::ProdMolde> molde);
    // Opens the dialog without waiting for it (tests reach its fields); await result().
    static MoldeCrudDialog *open(QWidget *anchor, StateContainer &container, QString produtoCodigo,
                                 std::optional<produtomodelo::ProdMolde> molde);
    QCoro::Task<std::optional<produtomodelo::ProdMolde>> result()
    {
        return resultOf<produtomodelo::ProdMolde>();
    }

    [[nodiscard]] MoldeEditor *editor() const { return _editor; }
    [[nodiscard]] pform::TextInput *moldeField() const { return _molde; }
    [[nodiscard]] pform::TextInput *tempInferiorField() const { return _tempInferior; }
    [[nodiscard]] pform::TextInput *tempSuperiorField() const { return _tempSuperior; }
    [[nodiscard]] pform::TextInput *qtdProdMoldeField() const { return _qtd; }

    QCoro::Task<> _handleSave() override;

private:
    MoldeCrudDialog(StateContainer &container, OverlayDialog *host, QString produtoCodigo,
                    std::optional<produtomodelo::ProdMolde> molde);
    void _showErrors();

    MoldeEditor *_editor;
    pform::TextInput *_molde;
    pform::TextInput *_tempInferior;
    pform::TextInput *_tempSuperior;
    pform::TextInput *_qtd;
    bool _tentou = false; // a save was attempted: errors follow the typing
};
