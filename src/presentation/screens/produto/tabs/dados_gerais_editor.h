#pragma once

#include "domain/models/produto_modelo_records.h"
#include "presentation/widgets/dialogs/record_editor.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

class ProdutoModeloProviders;
class ProdutoModeloRepository;
class ProdutoSearchModel;
class StateContainer;

// The general-data tab without widgets: which product is linked, its stored complementary data
// and the chosen subproduct type; validates and saves.
//
// - A new registration (no product code yet) chooses a product from the search; once the first
//   save has given the page a product code, the product cannot change any more.
// - Choosing a product reads its stored complement, so that a stored subproduct type shows as
//   chosen. Saving a type sends that complement with only `tipoSubproduto` replaced, under its
//   own `codigo` ("" when there is none): the warehouse, material, cycle, colour and linked PDF
//   stay as they are. A stored type that is not in the list leaves the dropdown empty and is
//   sent back unchanged.
// - Saving without a type sends nothing.
class DadosGeraisEditor : public RecordEditor {
    Q_OBJECT
public:
    // Where the complement stored for the chosen product stands.
    enum class ComplementoState { Unknown, Loading, Known, Failed };

    // Saved: `record` is the product code the page now edits, on the first save (none after).
    using SaveResult = SaveOutcome<QString>;

    DadosGeraisEditor(StateContainer &container, std::optional<QString> produtoCodigo,
                      QObject *parent = nullptr);
    ~DadosGeraisEditor() override;

    [[nodiscard]] const std::optional<QString> &produtoCodigo() const { return _produtoCodigo; }
    [[nodiscard]] bool isEditMode() const { return _produtoCodigo.has_value(); }
    // The product can be chosen or cleared only before the first save.
    [[nodiscard]] bool canChangeProduto() const { return !_produtoCodigo; }
    [[nodiscard]] bool isLoading() const { return isBusy(); }
    [[nodiscard]] ProdutoSearchModel *search() const { return _search; }

    [[nodiscard]] const std::optional<produtomodelo::Produto> &selectedProduto() const
    {
        return _selectedProduto;
    }
    [[nodiscard]] std::optional<int> selectedTipoSubproduto() const { return _selectedTipo; }
    [[nodiscard]] const std::optional<produtomodelo::ProdItemComplemento> &storedComplemento() const
    {
        return _stored;
    }
    [[nodiscard]] ComplementoState complementoState() const { return _complementoState; }

    // The user picks a product: it becomes the choice and its stored complement is read.
    void choose(const produtomodelo::Produto &produto);
    // The clear button: no product, no type.
    void clear();
    // The user picks a type in the dropdown (none: no choice).
    void setSelectedTipoSubproduto(std::optional<int> codigo);

    // "Selecione um produto da lista." while no product is chosen.
    [[nodiscard]] std::optional<QString> validate() const;

    // Loads what is stored for the page's product code (the tab shown again after the first
    // save): the product and its complement. Answers the failure notice's text, if any. Can be
    // run again (the tab's "Tentar novamente").
    QCoro::Task<std::optional<QString>> load();
    // Why the last load left no product to show (the stored model or its product could not be
    // read, or were not found); none once a product is shown.
    [[nodiscard]] const std::optional<QString> &loadError() const { return _loadError; }
    // Saves and advances (see the class comment).
    QCoro::Task<SaveResult> save();

Q_SIGNALS:
    // Anything the tab shows has changed.
    void changed();

private:
    QCoro::Task<> _readComplemento(QString codigo, quint64 generation);
    QCoro::Task<> _saveTipo(QString codigo, int tipo);

    std::optional<QString> _produtoCodigo;
    ProdutoSearchModel *_search;
    std::optional<produtomodelo::Produto> _selectedProduto;
    std::optional<int> _selectedTipo;
    bool _tipoTocado = false; // the user picked a type since the product was chosen
    std::optional<produtomodelo::ProdItemComplemento> _stored;
    ComplementoState _complementoState = ComplementoState::Unknown;
    quint64 _complementoGeneration = 0;
    std::optional<QString> _loadError;
};
