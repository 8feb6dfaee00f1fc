#pragma once

#include "domain/models/produto_modelo_records.h"
#include "presentation/widgets/dialogs/produto_dialog_shell.h"

#include <QCoro/QCoroTask>
#include <optional>

class QLabel;
class StateContainer;
class TempoProducaoEditor;
namespace pform {
class ComboInput;
class TextInput;
} // namespace pform

// "Adicionar Tempo de Produção": a machine (from the server's list, by name) and its time.
// Answers the record as created, or nothing when closed otherwise:
//
//     auto tempo = co_await TempoProducaoDialog::ask(this, container, produtoCodigo);
//
// While the machine list loads the dialog shows a spinner, and when it failed its error; only
// "Cancelar" works then. While a save runs "Salvar" shows a spinner and is disabled. A refused
// save keeps the dialog open and shows "Erro ao salvar: " + the failure.
class TempoProducaoDialog : public ProdutoDialogShell {
    Q_OBJECT
public:
    static QCoro::Task<std::optional<produtomodelo::ProdTempoProducao>>
    ask(QWidget *anchor, StateContainer &container, QString produtoCodigo);
    // Opens the dialog without waiting for it (tests reach its fields); await result().
    static TempoProducaoDialog *open(QWidget *anchor, StateContainer &container,
                                     QString produtoCodigo);
    QCoro::Task<std::optional<produtomodelo::ProdTempoProducao>> result()
    {
        return resultOf<produtomodelo::ProdTempoProducao>();
    }

    [[nodiscard]] TempoProducaoEditor *editor() const { return _editor; }
    [[nodiscard]] pform::ComboInput *maquinaField() const { return _maquina; }
    [[nodiscard]] pform::TextInput *tempoField() const { return _tempo; }
    [[nodiscard]] QLabel *errorLabel() const { return _erro; }
    // What the dialog shows now: "loading", "error" or "form".
    [[nodiscard]] QString state() const { return _state; }

    // Chooses the machine at `index` of the list (as the dropdown does).
    void chooseMaquina(int index);
    QCoro::Task<> _handleSave() override;

private:
    TempoProducaoDialog(StateContainer &container, OverlayDialog *host, QString produtoCodigo);
    void _refresh();
    void _showErrors();

    StateContainer *_container;
    TempoProducaoEditor *_editor;
    QWidget *_loading;
    QLabel *_erro;
    QWidget *_form;
    pform::ComboInput *_maquina;
    pform::TextInput *_tempo;
    QString _state;
    bool _tentou = false;
};
