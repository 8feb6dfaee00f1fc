#pragma once

#include "core/widgets/overlay_dialog.h"
#include "domain/models/produto_modelo_records.h"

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
class TipoSubprodutoCrudDialog : public QWidget {
    Q_OBJECT
public:
    static QCoro::Task<std::optional<produtomodelo::TipoSubproduto>> ask(QWidget *anchor,
                                                                         StateContainer &container);
    // Opens the dialog without waiting for it (tests reach its fields); await result().
    static TipoSubprodutoCrudDialog *open(QWidget *anchor, StateContainer &container);
    QCoro::Task<std::optional<produtomodelo::TipoSubproduto>> result();
    ~TipoSubprodutoCrudDialog() override;

    [[nodiscard]] OverlayDialog *host() const { return _host; }
    [[nodiscard]] TipoSubprodutoEditor *editor() const { return _editor; }
    [[nodiscard]] pform::TextInput *codigoField() const { return _codigo; }
    [[nodiscard]] pform::TextInput *descricaoField() const { return _descricao; }
    [[nodiscard]] pform::BusyButton *criarButton() const { return _criar; }
    [[nodiscard]] QPushButton *cancelarButton() const { return _cancelar; }

    // "Criar": validates, creates, and closes with the new type.
    QCoro::Task<> _handleSave();

private:
    TipoSubprodutoCrudDialog(StateContainer &container, OverlayDialog *host);
    void _showErrors();

    QPointer<OverlayDialog> _host;
    TipoSubprodutoEditor *_editor;
    pform::TextInput *_codigo;
    pform::TextInput *_descricao;
    pform::BusyButton *_criar;
    QPushButton *_cancelar;
    bool _tentou = false; // a save was attempted: errors follow the typing
    bool _gone = false;   // being destroyed: a save that ends now has nothing left to tell
};
