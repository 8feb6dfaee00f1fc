#pragma once

#include "domain/models/produto_modelo_records.h"
#include "presentation/widgets/dialogs/produto_dialog_shell.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <optional>

class FichaFormEditor;
class StateContainer;
namespace pform {
class TextAreaInput;
class TextInput;
} // namespace pform

// "Adicionar Ficha Técnica" / "Editar Ficha Técnica": code, revision, date (typed, or picked in
// a calendar opened from the field) and actions. Answers the sheet as saved, or nothing when
// closed otherwise. A refused save keeps the dialog open with what was typed and shows "Erro ao
// salvar: " + the failure. The logic lives in FichaFormEditor.
class FichaTecnicaCrudDialog : public ProdutoDialogShell {
    Q_OBJECT
public:
    static QCoro::Task<std::optional<produtomodelo::ProdFichaProduto>>
    ask(QWidget *anchor, StateContainer &container, QString produtoCodigo,
        std::optional<produtomodelo::ProdFichaProduto> ficha);
    static FichaTecnicaCrudDialog *open(QWidget *anchor, StateContainer &container,
                                        QString produtoCodigo,
                                        std::optional<produtomodelo::ProdFichaProduto> ficha);
    QCoro::Task<std::optional<produtomodelo::ProdFichaProduto>> result()
    {
        return resultOf<produtomodelo::ProdFichaProduto>();
    }

    [[nodiscard]] FichaFormEditor *editor() const { return _editor; }
    [[nodiscard]] pform::TextInput *codigoFichaField() const { return _codigoFicha; }
    [[nodiscard]] pform::TextInput *nrRevisaoField() const { return _nrRevisao; }
    [[nodiscard]] pform::TextInput *dataField() const { return _data; }
    [[nodiscard]] QPushButton *dataPickerButton() const { return _pick; }
    [[nodiscard]] pform::TextAreaInput *acoesField() const { return _acoes; }

    QCoro::Task<> _handleSave() override;
    // Opens the calendar on today; a picked day replaces the date text.
    QCoro::Task<> _pickDate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FichaTecnicaCrudDialog(StateContainer &container, OverlayDialog *host, QString produtoCodigo,
                           std::optional<produtomodelo::ProdFichaProduto> ficha);
    void _refresh();

    StateContainer *_container;
    FichaFormEditor *_editor;
    pform::TextInput *_codigoFicha;
    pform::TextInput *_nrRevisao;
    pform::TextInput *_data;
    QPushButton *_pick;
    pform::TextAreaInput *_acoes;
    bool _tentou = false;
    bool _picking = false;
};

Q_DECLARE_METATYPE(produtomodelo::ProdFichaProduto)
