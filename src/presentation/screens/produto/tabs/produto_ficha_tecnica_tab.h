#pragma once

#include "core/state/data_source.h"
#include "domain/models/produto_modelo_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class CardListArea;
class PdfAttachmentSection;
class QPushButton;
class QVBoxLayout;
class RecordWork;
class StateContainer;
namespace pform {
class PopupMenu;
}

// "FICHA TÉCNICA": the product's technical sheets, one card each (code, revision and date, the
// actions, and the drawing's PDF section) with a menu to edit or delete the sheet, the empty
// state, and "Adicionar". A product has a handful of revisions, so each sheet is a small card
// widget in a scrolling column. While a sheet is being deleted or its drawing uploaded or
// removed (and the list reloads after it), its menu is disabled.
class ProdutoFichaTecnicaTab : public QWidget {
    Q_OBJECT
public:
    ProdutoFichaTecnicaTab(StateContainer &container, QString produtoCodigo,
                           QWidget *parent = nullptr);

    // What the tab shows: "loading", "error", "empty" or "list".
    [[nodiscard]] QString state() const;
    [[nodiscard]] QPushButton *addButton() const { return _add; }
    // The cards, in the server's order.
    [[nodiscard]] QList<QWidget *> cards() const;
    [[nodiscard]] const QList<produtomodelo::ProdFichaProduto> &fichas() const { return _shown; }
    // The PDF section of the card of the sheet with key `codigo` (null when not shown).
    [[nodiscard]] PdfAttachmentSection *pdfSection(const QString &codigo) const;
    // The menu button of the card of the sheet with key `codigo` (null when not shown).
    [[nodiscard]] QPushButton *menuButton(const QString &codigo) const;
    // The work running on the sheets (deletes, drawings' uploads and removals), by key.
    [[nodiscard]] RecordWork *work() const { return _work; }

    QCoro::Task<> _showFichaDialog(std::optional<produtomodelo::ProdFichaProduto> ficha = {});
    QCoro::Task<> _deleteFicha(produtomodelo::ProdFichaProduto ficha);
    pform::PopupMenu *_showMenu(const produtomodelo::ProdFichaProduto &ficha, QPoint globalPos);

    // The card's title and its second line.
    static QString titulo(const produtomodelo::ProdFichaProduto &ficha);
    static QString linhaRevisao(const produtomodelo::ProdFichaProduto &ficha);

private:
    void _refresh();
    QWidget *_buildFichaCard(const produtomodelo::ProdFichaProduto &ficha, QWidget *parent);

    void _refreshMenus();

    StateContainer *_container;
    QString _produtoCodigo;
    RecordWork *_work;
    Watch _watch;
    QList<produtomodelo::ProdFichaProduto> _shown;
    bool _built = false;
    QPushButton *_add;
    CardListArea *_area;
    QWidget *_listHost;
    QVBoxLayout *_listLayout;
    QPointer<QWidget> _list;
};
