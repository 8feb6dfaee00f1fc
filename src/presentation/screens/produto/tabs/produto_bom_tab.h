#pragma once

#include "domain/models/produto_modelo_records.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class BomEditor;
class CardListArea;
class BomListModel;
class BomListView;
class QPushButton;
class StateContainer;
namespace pform {
class PopupMenu;
}

// "ESTRUTURA (BOM)": the product's bill of materials as a list of cards (or the empty state),
// with "Adicionar", and on each card a menu to edit the line in the BOM item dialog or delete it
// after a confirmation. The data lives in BomEditor; this class binds widgets to it.
class ProdutoBomTab : public QWidget {
    Q_OBJECT
public:
    ProdutoBomTab(StateContainer &container, QString produtoCodigo, QWidget *parent = nullptr);

    [[nodiscard]] BomEditor *editor() const { return _editor; }
    [[nodiscard]] BomListView *listView() const { return _list; }
    [[nodiscard]] BomListModel *listModel() const { return _model; }
    [[nodiscard]] QPushButton *addButton() const { return _add; }
    // What the list area shows now: "loading", "error", "empty" or "list".
    [[nodiscard]] QString state() const;

    // Opens the BOM item dialog (a line to edit, or none to add one); reloads after a save.
    QCoro::Task<>
    _showBomItemDialog(std::optional<produtomodelo::ProdProdutoBom> item = std::nullopt);
    // Asks, deletes, and tells the outcome.
    QCoro::Task<> _showDeleteConfirmation(produtomodelo::ProdProdutoBom linha);
    // The card's menu ("Editar", "Excluir") at a point of the screen.
    pform::PopupMenu *_showMenu(int row, QPoint globalPos);

private:
    void _refresh();

    StateContainer *_container;
    QString _produtoCodigo;
    BomEditor *_editor;
    BomListModel *_model;
    BomListView *_list;
    QPushButton *_add;
    CardListArea *_area;
};
