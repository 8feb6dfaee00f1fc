/*
 * Binds the general-data form to DadosGeraisEditor, which holds the chosen product, the chosen
 * type and the loading state. Widgets pass user actions to the editor, and its changed signal
 * brings control back to _refresh(), which sets every part of the form from the editor's state.
 * The list of subproduct types comes from a provider instead and is watched only once a product is
 * known. Load, save and the type dialog are coroutines that check that the tab still exists after
 * each wait.
 */
#include "presentation/screens/produto/tabs/produto_dados_gerais_tab.h"

#include "core/providers/produto_modelo_providers.h"
#include "core/state/state_container.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "presentation/screens/produto/tabs/dados_gerais_editor.h"
#include "presentation/widgets/busy_button.h"
#include "presentation/widgets/dialogs/tipo_subproduto_crud_dialog.h"
#include "presentation/widgets/dropdown_with_crud.h"
#include "presentation/widgets/produto_colors.h"
#include "presentation/widgets/produto_notices.h"
#include "presentation/widgets/produto_page_style.h"
#include "presentation/widgets/produto_search_field.h"
#include "presentation/widgets/produto_search_model.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace produtomodelo;

// A product code means edit mode: the stored data is loaded at once and the save button reads
// "Salvar". Without one the form starts empty with the focus in the search. The editor is created
// before the widgets because the search field and the failure card read from it while being built.
ProdutoDadosGeraisTab::ProdutoDadosGeraisTab(StateContainer &container,
                                             std::optional<QString> produtoCodigo,
                                             std::function<void()> onCancel,
                                             std::function<void(const QString &)> onProductCreated,
                                             QWidget *parent)
    : QWidget(parent), _container(&container), _onCancel(std::move(onCancel)),
      _onProductCreated(std::move(onProductCreated)), _editMode(produtoCodigo.has_value())
{
    setObjectName(QStringLiteral("ProdutoDadosGeraisTab"));
    _editor = new DadosGeraisEditor(container, std::move(produtoCodigo), this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("DadosGeraisContent"));
    content->setStyleSheet(QStringLiteral("#DadosGeraisContent { background: white; }"));
    auto *col = new QVBoxLayout(content);
    const int margin = responsiveValue<int>(this, 16, 20, 24, 24);
    col->setContentsMargins(margin, margin, margin, margin);
    col->setSpacing(12);

    col->addWidget(pform::heading(QStringLiteral("1. Selecione o Produto Principal"), content));
    col->addWidget(pform::subtitle(
        QStringLiteral("Busque por código ou descrição para vincular a um produto já existente."),
        content));
    col->addWidget(_buildProdutoSearchField());

    _loadingSpinner = new Spinner(32, Colors::primary, content);
    col->addWidget(_loadingSpinner, 0, Qt::AlignHCenter);

    // The stored model could not be read: its code, why, and a way to try again.
    _loadFailure = new InfoCard(QStringLiteral("Produto"), content);
    _loadFailure->setObjectName(QStringLiteral("DadosGeraisFalha"));
    {
        // The member is a plain QWidget pointer; the cast is valid because the object was created
        // as an InfoCard just above.
        auto *card = static_cast<InfoCard *>(_loadFailure);
        card->body()->setSpacing(8);
        // The code is written once, at construction, and stays the one the tab was opened with;
        // only the failure text below it is updated later.
        card->body()->addWidget(pform::infoTile(
            QStringLiteral("Código"), _editor->produtoCodigo().value_or(QString()), card));
        _loadFailureText = ui::label(QString(), 14, QFont::Normal, Colors::danger, card);
        _loadFailureText->setObjectName(QStringLiteral("DadosGeraisFalhaTexto"));
        _loadFailureText->setTextInteractionFlags(Qt::TextSelectableByMouse);
        card->body()->addWidget(_loadFailureText);
        _retry = pform::primaryButton(QStringLiteral("Tentar novamente"), QStringLiteral("refresh"),
                                      card);
        _retry->setObjectName(QStringLiteral("DadosGeraisTentarNovamente"));
        connect(_retry, &QPushButton::clicked, this, [this] { _loadProdutoData(); });
        card->body()->addWidget(_retry, 0, Qt::AlignLeft);
    }
    _loadFailure->hide();
    col->addWidget(_loadFailure);

    _detail = new QWidget(content);
    auto *detailCol = new QVBoxLayout(_detail);
    detailCol->setContentsMargins(0, 8, 0, 0);
    detailCol->setSpacing(12);
    // An empty slot at the top of the detail part; _refresh() puts the product card here once a
    // product is known.
    _infoHost = new QVBoxLayout;
    _infoHost->setContentsMargins(0, 0, 0, 0);
    detailCol->addLayout(_infoHost);
    detailCol->addSpacing(12);
    detailCol->addWidget(pform::heading(QStringLiteral("2. Informações Complementares"), _detail));
    detailCol->addWidget(pform::subtitle(
        QStringLiteral("Adicione detalhes específicos para este modelo de produto."), _detail));
    _tiposHost = new QWidget(_detail);
    _tiposLayout = new QVBoxLayout(_tiposHost);
    _tiposLayout->setContentsMargins(0, 4, 0, 0);
    detailCol->addWidget(_tiposHost);
    detailCol->addSpacing(8);
    // Needs _detail to be set already, as the button row is created as its child.
    detailCol->addWidget(_buildActionButtons());
    col->addWidget(_detail);
    col->addStretch(1);

    scroll->setWidget(content);
    outer->addWidget(scroll);

    // Connected only after all widgets exist, because _refresh() uses the search field, the
    // spinner, the failure card and the buttons without null tests. The direct call then sets the
    // first visibility of each part.
    connect(_editor, &DadosGeraisEditor::changed, this, &ProdutoDadosGeraisTab::_refresh);
    _refresh();
    if (_editMode) {
        _loadProdutoData();
    } else {
        // A new registration starts in the search.
        QTimer::singleShot(0, _search->edit(),
                           [edit = _search->edit()] { edit->setFocus(Qt::OtherFocusReason); });
    }
}

ProdutoDadosGeraisTab::~ProdutoDadosGeraisTab() = default;

// The field works on the editor's own search model. Choosing a product drops an error left by an
// earlier save attempt before the editor takes the choice; clearing the field clears the editor.
QWidget *ProdutoDadosGeraisTab::_buildProdutoSearchField()
{
    _search = new ProdutoSearchField(_editor->search(),
                                     {.label = QStringLiteral("Buscar Produto *"),
                                      .hint = QStringLiteral("Digite o código ou descrição"),
                                      .maxPopupHeight = 250,
                                      .maxPopupWidth = 0},
                                     this);
    connect(_search, &ProdutoSearchField::chosen, this, [this](const Produto &p) {
        _search->setError(std::nullopt);
        _editor->choose(p);
    });
    connect(_search, &ProdutoSearchField::cleared, this, [this] { _editor->clear(); });
    return _search;
}

// The tile has no parent at first; adding it to a card's layout gives it one.
QLabel *ProdutoDadosGeraisTab::_buildInfoTile(const QString &label, const QString &value)
{
    return pform::infoTile(label, value);
}

// Builds the card from one product value and keeps no link to it, so later changes need a new
// card. The returned widget has no parent; _refresh() places it and takes care of its deletion.
QWidget *ProdutoDadosGeraisTab::_buildReadOnlyProductInfo(const Produto &produto)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("ProdutoInfo"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    auto *principal = new InfoCard(QStringLiteral("Informações do Produto (Somente Leitura)"), w);
    principal->body()->setSpacing(6);
    principal->body()->addWidget(_buildInfoTile(QStringLiteral("Código"), produto.codigo));
    principal->body()->addWidget(_buildInfoTile(QStringLiteral("Descrição"), produto.descricao));
    principal->body()->addWidget(
        _buildInfoTile(QStringLiteral("Situação"),
                       produto.ativo() ? QStringLiteral("Ativo") : QStringLiteral("Inativo")));
    // The two optional texts get no tile when missing, while stock and weight tiles are present in
    // every card and leave a missing number to decimalOuNA().
    if (produto.descricaoNf) {
        principal->body()->addWidget(
            _buildInfoTile(QStringLiteral("Descrição NF"), *produto.descricaoNf));
    }
    if (produto.unidadeMedida) {
        principal->body()->addWidget(
            _buildInfoTile(QStringLiteral("Unidade de Medida"), *produto.unidadeMedida));
    }
    col->addWidget(principal);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *estoque = new InfoCard(QStringLiteral("Estoque"), w);
    estoque->body()->setSpacing(6);
    estoque->body()->addWidget(
        _buildInfoTile(QStringLiteral("Atual"), decimalOuNA(produto.quantidadeEstoque)));
    estoque->body()->addWidget(
        _buildInfoTile(QStringLiteral("Programado"), decimalOuNA(produto.quantidadeProgramada)));
    estoque->body()->addWidget(
        _buildInfoTile(QStringLiteral("Mínimo"), decimalOuNA(produto.estoqueMinimo)));
    // Stock has three tiles and weights two, and both cards share one row; the stretch keeps the
    // tiles at the top when a card is taller than its content.
    estoque->body()->addStretch(1);
    row->addWidget(estoque, 1);
    auto *pesos = new InfoCard(QStringLiteral("Pesos (kg)"), w);
    pesos->body()->setSpacing(6);
    pesos->body()->addWidget(
        _buildInfoTile(QStringLiteral("Bruto"), decimalOuNA(produto.pesoBruto)));
    pesos->body()->addWidget(
        _buildInfoTile(QStringLiteral("Líquido"), decimalOuNA(produto.pesoLiquido)));
    pesos->body()->addStretch(1);
    row->addWidget(pesos, 1);
    col->addLayout(row);
    return w;
}

// Only the caption and icon depend on the mode; both variants run _handleSave().
QWidget *ProdutoDadosGeraisTab::_buildActionButtons()
{
    auto *w = new QWidget(_detail);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addStretch(1);
    _cancel = ui::outlinedButton(QStringLiteral("Cancelar"), Colors::primary, {}, w);
    connect(_cancel, &QPushButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty std::function throws.
        if (_onCancel) {
            _onCancel();
        }
    });
    row->addWidget(_cancel);
    _save = _editMode ? new pform::BusyButton(QStringLiteral("Salvar"), QStringLiteral("save"),
                                              pform::kDark, w)
                      : new pform::BusyButton(QStringLiteral("Salvar e Avançar"),
                                              QStringLiteral("arrow_forward"), pform::kDark, w);
    _save->setObjectName(QStringLiteral("DadosGeraisSalvar"));
    connect(_save, &QPushButton::clicked, this, [this] { _handleSave(); });
    row->addWidget(_save);
    return w;
}

// Derives the whole form from the editor's state, so it can run any number of times and in any
// order of events. Expensive parts, the product card and the watch on the types, are created only
// when needed.
void ProdutoDadosGeraisTab::_refresh()
{
    const auto &produto = _editor->selectedProduto();
    _search->setLocked(!_editor->canChangeProduto());
    _search->setHasChoice(produto.has_value());
    if (produto) {
        _search->setError(std::nullopt);
    }
    // The spinner is for loading without a product to show. When a product is already there, the
    // form stays visible and the busy save button shows the activity.
    _loadingSpinner->setVisible(_editor->isLoading() && !produto);
    // The failure card needs three things: no product, no load running, and an error. During a
    // retry an old error may still be set, but the running load hides the card and shows the
    // spinner.
    const bool falhou = !produto && !_editor->isLoading() && _editor->loadError().has_value();
    _loadFailureText->setText(_editor->loadError().value_or(QString()));
    _loadFailure->setVisible(falhou);
    _detail->setVisible(produto.has_value());
    // The card is rebuilt when it is missing or belongs to another product code; other changes,
    // such as a new type choice, keep it. When the product is cleared the old card stays, hidden
    // along with _detail.
    if (produto && (!_info || _infoFor != produto->codigo)) {
        // Deleting at once also takes the old card out of the layout, and the QPointer makes this
        // harmless when there is none yet.
        delete _info.data();
        _info = _buildReadOnlyProductInfo(*produto);
        _info->setParent(_detail);
        _infoHost->addWidget(_info);
        // A widget added to a parent that is already visible stays hidden until it is shown.
        _info->show();
        _infoFor = produto->codigo;
    }
    // Starts on the first product and is not repeated while the watch is active. Until then
    // _refreshTipos() returns early, so the provider is not touched while only the search is in
    // use.
    if (produto && !_tiposWatch.isActive()) {
        auto &source = _container->get<ProdutoModeloProviders>().tipoSubprodutoListProvider();
        _tiposWatch = source.watch(this, [this] { _refreshTipos(); });
    }
    // Runs on every editor change, not just on list changes, because the chosen type lives in the
    // editor and the dropdown must follow it.
    _refreshTipos();
    // Loading locks both buttons, so the form cannot be saved again or cancelled halfway.
    _save->setBusy(_editor->isLoading());
    _cancel->setEnabled(!_editor->isLoading());
}

// Shows one of three things in the same place: the dropdown, an error text or a spinner.
// _tiposContent points at whichever is there, and _tipoDropdown is set only while it is the
// dropdown.
void ProdutoDadosGeraisTab::_refreshTipos()
{
    if (!_tiposWatch.isActive()) {
        return;
    }
    const auto &v = _container->get<ProdutoModeloProviders>().tipoSubprodutoListProvider().peek();
    if (v.hasData()) {
        // The first data after a spinner or an error creates the dropdown; later data reuses it,
        // so its connections are made once per dropdown.
        if (!_tipoDropdown) {
            delete _tiposContent.data();
            _tipoDropdown = new DropdownWithCrud(QStringLiteral("Tipo de Subproduto"), _tiposHost);
            // The row number is turned into a code through _tipos, so that list must keep the
            // order of the combo. With codes 4 and 9, row 1 selects 9; a row outside the list is
            // ignored.
            connect(_tipoDropdown, &DropdownWithCrud::activated, this, [this](int index) {
                if (index >= 0 && index < _tipos.size()) {
                    _editor->setSelectedTipoSubproduto(_tipos.at(index).codigo);
                }
            });
            connect(_tipoDropdown, &DropdownWithCrud::addRequested, this,
                    [this] { _openTipoSubprodutoDialog(); });
            _tiposContent = _tipoDropdown;
            _tiposLayout->addWidget(_tipoDropdown);
            _tipoDropdown->show();
            // A new combo has no rows. Forgetting the old list makes the comparison below see a
            // difference and fill it, even when the data is the same as before.
            _tipos.clear();
        }
        // Items are set again only when the list changed or the row count does not match, so an
        // ordinary editor change does not refill the combo.
        if (_tipos != v.value() || _tipoDropdown->combo()->count() != v.value().size()) {
            _tipos = v.value();
            _tipoDropdown->setItems<TipoSubproduto>(_tipos, [](const TipoSubproduto &t) -> QString {
                // Code 3 with description "Retalho" reads "3 - Retalho".
                return QString::number(t.codigo) + QStringLiteral(" - ") + t.descricao;
            });
        }
        // The chosen type by its code; a code the list does not have shows no choice.
        int index = -1;
        // With codes 4, 9 and 12 in the list, a chosen 9 gives index 1, while 7 leaves -1.
        if (const auto codigo = _editor->selectedTipoSubproduto()) {
            for (int i = 0; i < _tipos.size(); ++i) {
                if (_tipos.at(i).codigo == *codigo) {
                    index = i;
                    break;
                }
            }
        }
        _tipoDropdown->setCurrentIndex(index);
        return;
    }
    // When the dropdown was showing, this deletes it. _tipoDropdown is a plain pointer, so it must
    // be cleared right after, or the next data would reuse a deleted widget.
    delete _tiposContent.data();
    _tipoDropdown = nullptr;
    if (v.hasError()) {
        auto *error = ui::label(QStringLiteral("Erro ao carregar: ") + v.errorText(), 14,
                                QFont::Normal, Colors::danger, _tiposHost);
        error->setObjectName(QStringLiteral("TiposErro"));
        _tiposContent = error;
    } else {
        _tiposContent = new Spinner(28, Colors::primary, _tiposHost);
    }
    _tiposLayout->addWidget(_tiposContent, 0, Qt::AlignLeft);
    _tiposContent->show();
}

// Does nothing more if the dialog ends without a result or the tab is gone by then. The new type
// is not selected here; the user still picks it from the list.
QCoro::Task<> ProdutoDadosGeraisTab::_openTipoSubprodutoDialog()
{
    QPointer<ProdutoDadosGeraisTab> self(this);
    const auto criado = co_await TipoSubprodutoCrudDialog::ask(this, *_container);
    if (!self || !criado) {
        co_return;
    }
    // The dialog has already reloaded the list; reload only when that is over.
    auto &source = _container->get<ProdutoModeloProviders>().tipoSubprodutoListProvider();
    if (!source.isLoadRunning()) {
        source.invalidate();
    }
}

// Used for the first load in edit mode and for the retry button. The test at the top makes a
// second call during a running load do nothing.
QCoro::Task<> ProdutoDadosGeraisTab::_loadProdutoData()
{
    if (_editor->isLoading()) {
        co_return;
    }
    QPointer<ProdutoDadosGeraisTab> self(this);
    const auto failure = co_await _editor->load();
    // The notice is a passing message; the lasting one is in the failure card, which _refresh()
    // fills from the editor's own error.
    if (self && failure) {
        pform::notice(this, *failure, pform::NoticeKind::Failure);
    }
}

// Leaves checking and storing to the editor and only turns the outcome into something visible: an
// error at the search field, or a notice. A call while the editor is loading is ignored, which
// covers a double click.
QCoro::Task<> ProdutoDadosGeraisTab::_handleSave()
{
    if (_editor->isLoading()) {
        co_return;
    }
    QPointer<ProdutoDadosGeraisTab> self(this);
    const auto r = co_await _editor->save();
    if (!self) {
        co_return;
    }
    switch (r.kind) {
    case DadosGeraisEditor::SaveResult::Kind::Invalid:
    case DadosGeraisEditor::SaveResult::Kind::Incomplete:
        // An empty message leaves the field's error and the focus as they are.
        if (!r.message.isEmpty()) {
            _search->setError(r.message);
            _search->edit()->setFocus();
        }
        break;
    case DadosGeraisEditor::SaveResult::Kind::Saved:
        pform::notice(this, r.message, pform::NoticeKind::Success);
        // The owner is told only when the result carries a record and a callback was given. This
        // comes last: no member is used after it, so the owner may replace the tab in response.
        // Keep new code above the call.
        if (r.record && _onProductCreated) {
            _onProductCreated(*r.record);
        }
        break;
    case DadosGeraisEditor::SaveResult::Kind::Failed:
        pform::notice(this, r.message, pform::NoticeKind::Failure);
        break;
    }
}
