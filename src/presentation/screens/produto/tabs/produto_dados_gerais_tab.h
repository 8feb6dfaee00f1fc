#pragma once

#include "core/state/data_source.h"
#include "domain/models/produto_modelo_records.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class DadosGeraisEditor;
class DropdownWithCrud;
class ProdutoSearchField;
class QLabel;
class QPushButton;
class QVBoxLayout;
class Spinner;
class StateContainer;
namespace pform {
class BusyButton;
}

// "DADOS GERAIS": the product search, the read-only product card, the subproduct type with its
// inline create, and "Salvar e Avançar" (the first save links the product and unlocks the other
// tabs). Shown again after the first save, it loads what is stored and the product can no longer
// change. The logic lives in DadosGeraisEditor; this class binds widgets to it.
class ProdutoDadosGeraisTab : public QWidget {
    Q_OBJECT
public:
    ProdutoDadosGeraisTab(StateContainer &container, std::optional<QString> produtoCodigo,
                          std::function<void()> onCancel,
                          std::function<void(const QString &)> onProductCreated,
                          QWidget *parent = nullptr);
    ~ProdutoDadosGeraisTab() override;

    [[nodiscard]] DadosGeraisEditor *editor() const { return _editor; }
    [[nodiscard]] ProdutoSearchField *searchField() const { return _search; }
    // Null until the subproduct types have loaded.
    [[nodiscard]] DropdownWithCrud *tipoDropdown() const { return _tipoDropdown; }
    [[nodiscard]] pform::BusyButton *saveButton() const { return _save; }
    [[nodiscard]] QPushButton *cancelButton() const { return _cancel; }
    // The lower part (product card, section 2, buttons): shown while a product is chosen.
    [[nodiscard]] QWidget *detail() const { return _detail; }
    // Shown instead when the stored model or its product could not be read: the product code,
    // the failure and "Tentar novamente" (which loads again).
    [[nodiscard]] QWidget *loadFailure() const { return _loadFailure; }
    [[nodiscard]] QPushButton *retryButton() const { return _retry; }

    QCoro::Task<> _handleSave();
    QCoro::Task<> _loadProdutoData();
    // The dropdown's add button: the subproduct-type dialog, then the list reloads.
    QCoro::Task<> _openTipoSubprodutoDialog();

private:
    void _refresh();
    void _refreshTipos();
    void _rebuildProductInfo();
    QWidget *_buildProdutoSearchField();
    QWidget *_buildReadOnlyProductInfo(const produtomodelo::Produto &produto);
    QLabel *_buildInfoTile(const QString &label, const QString &value);
    QWidget *_buildActionButtons();

    StateContainer *_container;
    std::function<void()> _onCancel;
    std::function<void(const QString &)> _onProductCreated;
    DadosGeraisEditor *_editor;
    bool _editMode;

    ProdutoSearchField *_search = nullptr;
    Spinner *_loadingSpinner = nullptr;
    QWidget *_loadFailure = nullptr;
    QLabel *_loadFailureText = nullptr;
    QPushButton *_retry = nullptr;
    QWidget *_detail = nullptr;
    QVBoxLayout *_infoHost = nullptr;
    QPointer<QWidget> _info;
    QString _infoFor; // the product the card shows
    QWidget *_tiposHost = nullptr;
    QVBoxLayout *_tiposLayout = nullptr;
    QPointer<QWidget> _tiposContent;
    DropdownWithCrud *_tipoDropdown = nullptr;
    QList<produtomodelo::TipoSubproduto> _tipos;
    Watch _tiposWatch;
    pform::BusyButton *_save = nullptr;
    QPushButton *_cancel = nullptr;
};
