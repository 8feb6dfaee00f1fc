#pragma once

#include "domain/models/produto_modelo_records.h"
#include "presentation/widgets/dialogs/produto_dialog_shell.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>
#include <optional>

class ComplementosFormEditor;
class QVBoxLayout;
class StateContainer;
namespace pform {
class ComboInput;
class TextInput;
} // namespace pform

// "Cadastrar Complementos" / "Editar Complementos": the warehouse and four dropdowns (subproduct
// type, material type, cycle, colour). Answers the record as saved, or nothing when closed
// otherwise ("Cancelar", the close icon, Esc). A refused save keeps the dialog open and shows
// "Erro ao salvar: " + the failure. The logic lives in ComplementosFormEditor.
class ComplementosCrudDialog : public ProdutoDialogShell {
    Q_OBJECT
public:
    static QCoro::Task<std::optional<produtomodelo::ProdItemComplemento>>
    ask(QWidget *anchor, StateContainer &container, QString produtoCodigo,
        std::optional<produtomodelo::ProdItemComplemento> complemento);
    // Opens the dialog without waiting for it (tests reach its fields); await result().
    static ComplementosCrudDialog *
    open(QWidget *anchor, StateContainer &container, QString produtoCodigo,
         std::optional<produtomodelo::ProdItemComplemento> complemento);
    QCoro::Task<std::optional<produtomodelo::ProdItemComplemento>> result()
    {
        return resultOf<produtomodelo::ProdItemComplemento>();
    }

    [[nodiscard]] ComplementosFormEditor *editor() const { return _editor; }
    [[nodiscard]] pform::TextInput *depositoField() const { return _deposito; }
    // The dropdowns, in the form's order; each is null while its list is not loaded.
    [[nodiscard]] pform::ComboInput *dropdown(int index) const;

    QCoro::Task<> _handleSave() override;

private:
    // One dropdown: its host, the current widget in it, and how it reads and writes the editor.
    struct Slot {
        QString label;
        QWidget *host = nullptr;
        QVBoxLayout *layout = nullptr;
        QPointer<QWidget> content;
        pform::ComboInput *combo = nullptr;
        QList<int> codes; // the code of each entry, in order
    };

    ComplementosCrudDialog(StateContainer &container, OverlayDialog *host, QString produtoCodigo,
                           std::optional<produtomodelo::ProdItemComplemento> complemento);
    void _refresh();
    // Shows a list's state in a slot: a thin progress bar, "Erro: " + the error, or the entries
    // (`entries` = code and text) with `chosen` selected; a chosen code the list lacks shows as
    // "ID: n" and stays chosen.
    template<typename T>
    void _fill(Slot &slot, const T &async,
               const std::function<QList<QPair<int, QString>>()> &entries,
               std::optional<int> *chosen);

    ComplementosFormEditor *_editor;
    pform::TextInput *_deposito;
    Slot _slots[4];
};

Q_DECLARE_METATYPE(produtomodelo::ProdItemComplemento)
