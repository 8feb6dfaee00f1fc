#pragma once

#include "domain/models/produto_modelo_records.h"
#include "presentation/widgets/dialogs/produto_dialog_shell.h"

#include <QCoro/QCoroTask>
#include <optional>

class QualidadeEditor;
class StateContainer;
namespace pform {
class TextInput;
} // namespace pform

// "Cadastrar Qualidade" / "Editar Qualidade": the controlled dimensions of a product. Answers
// the record as stored, or nothing when closed otherwise. While a save runs "Salvar" shows a
// spinner and is disabled; a refused save keeps the dialog open and shows the red notice
// "Erro ao salvar: " + the failure.
class QualidadeCrudDialog : public ProdutoDialogShell {
    Q_OBJECT
public:
    static QCoro::Task<std::optional<produtomodelo::ProdQualidade>>
    ask(QWidget *anchor, StateContainer &container, QString produtoCodigo,
        std::optional<produtomodelo::ProdQualidade> qualidade);
    static QualidadeCrudDialog *open(QWidget *anchor, StateContainer &container,
                                     QString produtoCodigo,
                                     std::optional<produtomodelo::ProdQualidade> qualidade);
    QCoro::Task<std::optional<produtomodelo::ProdQualidade>> result()
    {
        return resultOf<produtomodelo::ProdQualidade>();
    }

    [[nodiscard]] QualidadeEditor *editor() const { return _editor; }
    [[nodiscard]] pform::TextInput *cotaField() const { return _cota; }

    QCoro::Task<> _handleSave() override;

private:
    QualidadeCrudDialog(StateContainer &container, OverlayDialog *host, QString produtoCodigo,
                        std::optional<produtomodelo::ProdQualidade> qualidade);

    StateContainer *_container;
    QualidadeEditor *_editor;
    pform::TextInput *_cota;
};
