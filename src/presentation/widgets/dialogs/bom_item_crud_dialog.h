#pragma once

#include "domain/models/produto_modelo_records.h"
#include "presentation/widgets/dialogs/produto_dialog_shell.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class BomItemEditor;
class OverlayDialog;
class ProdutoSearchField;
class QLabel;
class QPushButton;
class QVBoxLayout;
class StateContainer;
namespace pform {
class BusyButton;
class ComboInput;
class TextAreaInput;
class TextInput;
} // namespace pform

// "Adicionar Componente" / "Editar Componente": one BOM line of a parent product. Answers the
// line as saved, or nothing when closed otherwise (close icon, "Cancelar", Esc):
//
//     auto linha = co_await BomItemCrudDialog::ask(this, container, produtoPai, std::nullopt);
//
// A refused save keeps the dialog open with what was typed and shows "Erro ao salvar: " + the
// failure. The logic lives in BomItemEditor; this class binds widgets to it.
class BomItemCrudDialog : public ProdutoDialogShell {
    Q_OBJECT
public:
    static QCoro::Task<std::optional<produtomodelo::ProdProdutoBom>>
    ask(QWidget *anchor, StateContainer &container, QString produtoPai,
        std::optional<produtomodelo::ProdProdutoBom> bomItem);
    // Opens the dialog without waiting for it (tests reach its fields); await result().
    static BomItemCrudDialog *open(QWidget *anchor, StateContainer &container, QString produtoPai,
                                   std::optional<produtomodelo::ProdProdutoBom> bomItem);
    QCoro::Task<std::optional<produtomodelo::ProdProdutoBom>> result()
    {
        return resultOf<produtomodelo::ProdProdutoBom>();
    }

    [[nodiscard]] BomItemEditor *editor() const { return _editor; }
    [[nodiscard]] bool isEditing() const;
    [[nodiscard]] QLabel *titleLabel() const { return _title; }
    [[nodiscard]] ProdutoSearchField *produtoField() const { return _produto; }
    // The light blue box with the chosen component (hidden while none is chosen).
    [[nodiscard]] QLabel *componenteLabel() const { return _componente; }
    [[nodiscard]] pform::TextInput *quantidadeField() const { return _quantidade; }
    // Null while the unit list is not loaded.
    [[nodiscard]] pform::ComboInput *unidadeField() const { return _unidade; }
    [[nodiscard]] pform::TextInput *perdaField() const { return _perda; }
    [[nodiscard]] pform::TextAreaInput *observacaoField() const { return _observacao; }

    QCoro::Task<> _handleSave() override;

private:
    BomItemCrudDialog(StateContainer &container, OverlayDialog *host, QString produtoPai,
                      std::optional<produtomodelo::ProdProdutoBom> bomItem);
    void _refresh();
    void _refreshUnidades();
    void _showErrors();

    BomItemEditor *_editor;
    QLabel *_title;
    ProdutoSearchField *_produto;
    QWidget *_componenteBox;
    QLabel *_componente;
    pform::TextInput *_quantidade;
    QWidget *_unidadeHost;
    QVBoxLayout *_unidadeLayout;
    QPointer<QWidget> _unidadeContent;
    pform::ComboInput *_unidade = nullptr;
    pform::TextInput *_perda;
    pform::TextAreaInput *_observacao;
    bool _tentou = false; // a save was attempted: errors follow the typing
};
