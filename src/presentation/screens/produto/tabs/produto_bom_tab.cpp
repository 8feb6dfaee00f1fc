/*
 * Connects the BOM editor, its list model and the card view. The editor's changed signal leads to
 * _refresh, which copies the lines into the model and picks the page to show. In the other
 * direction, the view reports row numbers, which are turned into copies of the lines before a
 * menu, dialog or delete starts. Those steps wait on the user or the server, so they test a
 * QPointer to the tab before using it again, and busy lines are refused at the start.
 */
#include "presentation/screens/produto/tabs/produto_bom_tab.h"

#include "core/state/state_container.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "presentation/screens/produto/tabs/bom_editor.h"
#include "presentation/screens/produto/tabs/bom_list_view.h"
#include "presentation/screens/produto/tabs/card_list_area.h"
#include "presentation/widgets/dialogs/bom_item_crud_dialog.h"
#include "presentation/widgets/popup_menu.h"
#include "presentation/widgets/produto_notices.h"
#include "presentation/widgets/produto_page_style.h"
#include "presentation/widgets/record_work.h"

#include <QPushButton>
#include <QVBoxLayout>

using namespace produtomodelo;

ProdutoBomTab::ProdutoBomTab(StateContainer &container, QString produtoCodigo, QWidget *parent)
    : QWidget(parent), _container(&container), _produtoCodigo(std::move(produtoCodigo))
{
    setObjectName(QStringLiteral("ProdutoBomTab"));
    _editor = new BomEditor(container, _produtoCodigo, this);
    // The model asks the editor for unit names and busy texts through these callbacks and stores
    // neither. The editor therefore has to exist before the model is built.
    _model = new BomListModel(
        [this](int id) { return _editor->siglaUnidade(id); },
        [this](const ProdProdutoBom &l) { return _editor->work()->text(l.produtoComp); }, this);
    connect(_editor->work(), &RecordWork::changed, _model, &BomListModel::busyChanged);

    auto *col = new QVBoxLayout(this);
    const int margin = responsiveValue<int>(this, 16, 20, 24, 24);
    // The bottom margin is half the others: a margin of 20 leaves 10 below the list.
    col->setContentsMargins(margin, margin, margin, margin / 2);
    col->setSpacing(16);
    _add = pform::primaryButton(QStringLiteral("Adicionar"), QStringLiteral("add_circle_outline"));
    _add->setObjectName(QStringLiteral("BomAdicionar"));
    connect(_add, &QPushButton::clicked, this, [this] { _showBomItemDialog(); });
    col->addWidget(pform::sectionHeader(
        QStringLiteral("Estrutura do Produto (BOM)"),
        QStringLiteral("Liste todos os componentes e matérias-primas que compõem este produto."),
        _add, this));

    _area = new CardListArea(QStringLiteral("BomErro"), this);
    QWidget *empty = pform::emptyState(
        QStringLiteral("layers"), 80, QStringLiteral("Estrutura Vazia"),
        QStringLiteral(
            "Nenhum componente foi adicionado ainda.\nClique em \"Adicionar\" para começar."),
        _area);
    _list = new BomListView(_area);
    _list->setModel(_model);
    _area->setPages(empty, _list);
    col->addWidget(_area, 1);

    connect(_list, &BomListView::menuRequested, this,
            [this](int row, QPoint pos) { _showMenu(row, pos); });
    // A line being deleted offers neither its menu nor its keys (both refuse a busy line).
    connect(_list, &BomListView::editRequested, this,
            [this](int row) { _showBomItemDialog(_model->line(row)); });
    connect(_list, &BomListView::deleteRequested, this,
            [this](int row) { _showDeleteConfirmation(_model->line(row)); });
    connect(_editor, &BomEditor::changed, this, &ProdutoBomTab::_refresh);
    // The connection above covers later changes only; this call shows whatever state the source is
    // in already.
    _refresh();
}

QString ProdutoBomTab::state() const
{
    return _area->state();
}

void ProdutoBomTab::_refresh()
{
    const auto &bom = _editor->bom();
    // Data is tested first, so as long as the source holds lines the cards stay up, whatever else
    // it reports.
    if (bom.hasData()) {
        _model->setLines(bom.value());
        // The signal does not say what changed, so the unit names are read again along with the
        // lines.
        _model->unitsChanged();
        if (bom.value().isEmpty()) {
            _area->showEmpty();
        } else {
            _area->showContent();
        }
    } else if (bom.hasError()) {
        _area->showError(QStringLiteral("Erro ao carregar componentes: ") + bom.errorText());
    } else {
        _area->showLoading();
    }
}

pform::PopupMenu *ProdutoBomTab::_showMenu(int row, QPoint globalPos)
{
    // Valid rows run from 0 to rowCount() - 1. With three lines, both -1 and 3 give no menu.
    if (row < 0 || row >= _model->rowCount()) {
        return nullptr;
    }
    // Copied, because the model's lines can be replaced while the menu is open and the row number
    // could then point at another component.
    const ProdProdutoBom linha = _model->line(row);
    if (_editor->isBusy(linha)) {
        return nullptr;
    }
    QPointer<ProdutoBomTab> self(this);
    return pform::PopupMenu::show(_list, globalPos,
                                  {{QStringLiteral("edit"), QStringLiteral("edit"),
                                    QStringLiteral("Editar"), Colors::primary},
                                   {QStringLiteral("delete"), QStringLiteral("delete"),
                                    QStringLiteral("Excluir"), Colors::danger}},
                                  [self, linha](const QString &value) {
                                      // Tested again at the moment of choice, since the tab may
                                      // have closed or a delete of this line may have begun while
                                      // the menu was open.
                                      if (!self || self->_editor->isBusy(linha)) {
                                          return;
                                      }
                                      if (value == QLatin1String("edit")) {
                                          self->_showBomItemDialog(linha);
                                      } else if (value == QLatin1String("delete")) {
                                          self->_showDeleteConfirmation(linha);
                                      }
                                  });
}

// Without an item the dialog adds a new line, and there is no busy state to test. The item is
// taken by value because the coroutine outlives the call, while the model's own line may be
// replaced by a refresh.
QCoro::Task<> ProdutoBomTab::_showBomItemDialog(std::optional<ProdProdutoBom> item)
{
    if (item && _editor->isBusy(*item)) {
        co_return;
    }
    QPointer<ProdutoBomTab> self(this);
    const auto salvo =
        co_await BomItemCrudDialog::ask(this, *_container, _produtoCodigo, std::move(item));
    // A dialog closed without saving gives an empty result and causes no reload.
    if (self && salvo) {
        _editor->reload();
    }
}

QCoro::Task<> ProdutoBomTab::_showDeleteConfirmation(ProdProdutoBom linha)
{
    if (_editor->isBusy(linha)) {
        co_return; // its delete runs already
    }
    QPointer<ProdutoBomTab> self(this);
    const bool sim = co_await pform::confirm(this, QStringLiteral("Confirmar Exclusão"),
                                             BomEditor::textoConfirmacao(linha),
                                             QStringLiteral("Excluir"), true);
    // The tab is tested before the answer is used, as it may have been destroyed while the
    // question was open.
    if (!self || !sim) {
        co_return;
    }
    const auto r = co_await _editor->remove(linha); // nothing when a delete of it already runs
    // An empty message means there is no outcome to report, so no notice appears.
    if (!self || r.message.isEmpty()) {
        co_return;
    }
    pform::notice(this, r.message, r.ok ? pform::NoticeKind::Success : pform::NoticeKind::Failure);
}
