#pragma once

#include "core/state/async_value.h"
#include "core/state/data_source.h"
#include "domain/models/produto_modelo_records.h"
#include "presentation/widgets/dialogs/record_editor.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

class ProdutoSearchModel;
class StateContainer;

// The BOM line form without widgets: component, quantity, unit, loss and remark of one line of
// a parent product; validates and saves.
//
// - Adding: the component comes from the search (which never offers the parent itself).
// - Editing: the component cannot change; it is the line's own (its code and description, then
//   the product as read from the server when it can be read). The fields start from the line,
//   and the unit is the line's when the unit list has it (none otherwise: the user picks one).
// - Saving sends the stored line with the form's fields replaced; an edit keeps its `criadoEm`
//   and gets a new `atualizadoEm`; a new line gets both. The server's own descriptive members
//   (component description, unit abbreviation) are not sent.
// - A refused save is a failure: "Erro ao salvar: Exception: Falha ao salvar componente".
class BomItemEditor : public RecordEditor {
    Q_OBJECT
public:
    struct Errors {
        std::optional<QString> produto;
        std::optional<QString> quantidade;
        std::optional<QString> unidade;
        std::optional<QString> perda;
        [[nodiscard]] bool ok() const { return !produto && !quantidade && !unidade && !perda; }
    };
    using SaveResult = SaveOutcome<produtomodelo::ProdProdutoBom>;

    BomItemEditor(StateContainer &container, QString produtoPai,
                  std::optional<produtomodelo::ProdProdutoBom> item, QObject *parent = nullptr);

    [[nodiscard]] bool isEditing() const { return _item.has_value(); }
    [[nodiscard]] const QString &produtoPai() const { return _produtoPai; }
    [[nodiscard]] ProdutoSearchModel *search() const { return _search; }

    // The form's fields (the dialog binds its widgets to them).
    QString quantidade;
    QString perda = QStringLiteral("0.00");
    QString observacao;

    [[nodiscard]] const std::optional<produtomodelo::Produto> &selectedProduto() const
    {
        return _selectedProduto;
    }
    void setSelectedProduto(std::optional<produtomodelo::Produto> produto);
    [[nodiscard]] std::optional<int> selectedUnidade() const { return _selectedUnidade; }
    void setSelectedUnidade(std::optional<int> codigo);
    [[nodiscard]] const AsyncValue<QList<produtomodelo::UnidadeMedida>> &unidades() const;

    // Fills the form from the line being edited and reads its component.
    QCoro::Task<> loadExistingData();

    // The field rules (the unit only once the unit list has loaded).
    [[nodiscard]] Errors validate() const;
    // Validates ("Preencha todos os campos obrigatórios" when the component or the unit is still
    // missing), then creates or updates the line.
    QCoro::Task<SaveResult> save();

Q_SIGNALS:
    void changed();

private:
    void _applyPendingUnidade();

    QString _produtoPai;
    std::optional<produtomodelo::ProdProdutoBom> _item;
    ProdutoSearchModel *_search;
    std::optional<produtomodelo::Produto> _selectedProduto;
    std::optional<int> _selectedUnidade;
    std::optional<int> _pendingUnidade; // the edited line's unit, until the list is known
    Watch _unidadesWatch;
};
