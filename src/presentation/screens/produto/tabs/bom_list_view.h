#pragma once

#include "domain/models/produto_modelo_records.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>

// The BOM lines of a product as a list model: one row per line in the server's order.
// DisplayRole is the card's title (component code, " - ", its description or "N/A").
class BomListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // BusyRole: what the card shows while work runs on its line ("Excluindo..."), else empty.
    enum Role { ObservacaoRole = Qt::UserRole + 1, QtdeRole, UnidadeRole, PerdaRole, BusyRole };
    using SiglaFor = std::function<QString(int idUnidadeMed)>;
    using BusyFor = std::function<QString(const produtomodelo::ProdProdutoBom &line)>;

    explicit BomListModel(SiglaFor siglaFor, BusyFor busyFor = {}, QObject *parent = nullptr);

    void setLines(const QList<produtomodelo::ProdProdutoBom> &lines);
    // The unit list changed: the "Unidade:" values are read again.
    void unitsChanged();
    // Work on the line of component `produtoComp` started or ended.
    void busyChanged(const QString &produtoComp);
    [[nodiscard]] const QList<produtomodelo::ProdProdutoBom> &lines() const { return _lines; }
    [[nodiscard]] const produtomodelo::ProdProdutoBom &line(int row) const
    {
        return _lines.at(row);
    }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

    static QString titulo(const produtomodelo::ProdProdutoBom &line);

private:
    SiglaFor _siglaFor;
    BusyFor _busyFor;
    QList<produtomodelo::ProdProdutoBom> _lines;
};

// The list of BOM cards: a card per row painted by its delegate (title in at most two lines,
// the remark in at most three, the menu button, a divider and the "Qtde:", "Unidade:" and
// "Perda:" chips; a busy card is faded and shows its work's text in place of the menu button). A
// click on a card's menu button, the context-menu key or a right click asks for the card's menu;
// Enter asks to edit the current card and Delete to delete it.
class BomListView : public QListView {
    Q_OBJECT
public:
    explicit BomListView(QWidget *parent = nullptr);

    // Where a row's menu button is, in viewport coordinates.
    [[nodiscard]] QRect menuButtonRect(int row) const;

Q_SIGNALS:
    void menuRequested(int row, QPoint globalPos);
    void editRequested(int row);
    void deleteRequested(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
