/*
 * Shows one product's technical sheets as a scrolling column of cards and runs the add, edit and
 * delete flows on them. A watch on the sheets provider calls _refresh, which rebuilds the column
 * only when the list differs from the one shown, then picks the page the list area displays.
 * _work, keyed by a sheet's codigo, is shared with the PDF sections and decides whether a sheet's
 * menu, edit and delete may run. The flows are coroutines: after each wait they check a QPointer
 * to the tab before touching it, since it may have been destroyed meanwhile.
 */
#include "presentation/screens/produto/tabs/produto_ficha_tecnica_tab.h"

#include "core/providers/produto_modelo_providers.h"
#include "core/state/state_container.h"
#include "core/widgets/icons.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "presentation/screens/produto/tabs/card_list_area.h"
#include "presentation/widgets/dialogs/ficha_form_editor.h"
#include "presentation/widgets/dialogs/ficha_tecnica_crud_dialog.h"
#include "presentation/widgets/pdf_attachment_section.h"
#include "presentation/widgets/popup_menu.h"
#include "presentation/widgets/produto_notices.h"
#include "presentation/widgets/produto_page_style.h"
#include "presentation/widgets/record_work.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace produtomodelo;

// _work must exist before the first card, because _buildFichaCard hands it to the PDF section. The
// closing _refresh needs _area and _listLayout, so it stays last.
ProdutoFichaTecnicaTab::ProdutoFichaTecnicaTab(StateContainer &container, QString produtoCodigo,
                                               QWidget *parent)
    : QWidget(parent), _container(&container), _produtoCodigo(std::move(produtoCodigo)),
      _work(new RecordWork(this))
{
    setObjectName(QStringLiteral("ProdutoFichaTecnicaTab"));
    // A change of work only switches the menu buttons. The cards are kept, along with the PDF
    // sections inside them.
    connect(_work, &RecordWork::changed, this, [this] { _refreshMenus(); });
    auto *col = new QVBoxLayout(this);
    const int margin = responsiveValue<int>(this, 16, 20, 24, 24);
    // The bottom margin is half of the others: a margin of 20 leaves 10 below the list.
    col->setContentsMargins(margin, margin, margin, margin / 2);
    col->setSpacing(16);
    _add = pform::primaryButton(QStringLiteral("Adicionar"), QStringLiteral("add"));
    _add->setObjectName(QStringLiteral("FichaAdicionar"));
    // Called without a sheet, so the dialog opens to add one. The returned task is dropped; a
    // QCoro task starts at once and runs on without its handle.
    connect(_add, &QPushButton::clicked, this, [this] { _showFichaDialog(); });
    col->addWidget(pform::sectionHeader(
        QStringLiteral("Fichas Técnicas"),
        QStringLiteral("Gerencie as revisões e detalhes das fichas do produto."), _add, this));

    _area = new CardListArea(QStringLiteral("FichasErro"), this);
    _area->errorLabel()->setWordWrap(true);

    QColor faded = Colors::textMuted;
    faded.setAlphaF(0.5);
    auto *empty = new QWidget(_area);
    auto *emptyCol = new QVBoxLayout(empty);
    emptyCol->addStretch(1);
    emptyCol->addWidget(new IconLabel(QStringLiteral("description"), faded, 80, empty), 0,
                        Qt::AlignHCenter);
    emptyCol->addWidget(pform::heading(QStringLiteral("Nenhuma ficha técnica"), empty), 0,
                        Qt::AlignHCenter);
    auto *dica = pform::subtitle(
        QStringLiteral("Clique em \"Adicionar\" para cadastrar a primeira ficha."), empty);
    dica->setAlignment(Qt::AlignHCenter);
    emptyCol->addWidget(dica, 0, Qt::AlignHCenter);
    // One part of the free height goes above the block and two below, so it sits above the middle:
    // 300 spare pixels split into 100 and 200.
    emptyCol->addStretch(2);

    auto *scroll = new QScrollArea(_area);
    // The scroll area fits _listHost to its viewport, so cards take the full width and the column
    // scrolls once it is taller than the view.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _listHost = new QWidget(scroll);
    _listHost->setObjectName(QStringLiteral("FichasLista"));
    _listLayout = new QVBoxLayout(_listHost);
    _listLayout->setContentsMargins(0, 0, 4, 0);
    scroll->setWidget(_listHost);
    _area->setPages(empty, scroll);
    col->addWidget(_area, 1);

    // Watching does not replace the first paint: _refresh is also called by hand below to show
    // whatever the provider holds now.
    _watch = _container->get<ProdutoModeloProviders>()
                 .fichasByProdutoProvider(_produtoCodigo)
                 .watch(this, [this] { _refresh(); });
    _refresh();
}

// Reads the page from the list area, so it reflects the last show call made by _refresh rather
// than the provider itself.
QString ProdutoFichaTecnicaTab::state() const
{
    return _area->state();
}

// codigoFicha is the optional code for display. It differs from codigo, the key by which cards are
// found and work is tracked.
QString ProdutoFichaTecnicaTab::titulo(const ProdFichaProduto &ficha)
{
    return QStringLiteral("Ficha: ") + ficha.codigoFicha.value_or(QStringLiteral("N/A"));
}

// The two halves fall back separately: revision 3 without a date gives "Revisão: 3 - Data: N/A".
QString ProdutoFichaTecnicaTab::linhaRevisao(const ProdFichaProduto &ficha)
{
    return QStringLiteral("Revisão: ") +
           (ficha.nrRevisao ? QString::number(*ficha.nrRevisao) : QStringLiteral("N/A")) +
           QStringLiteral(" - Data: ") + ficha.data.value_or(QStringLiteral("N/A"));
}

// Searches only the current _list, so cards of a replaced column that still awaits deletion are
// not returned. Before the first data arrives _list is null and the result is empty.
QList<QWidget *> ProdutoFichaTecnicaTab::cards() const
{
    QList<QWidget *> out;
    if (_list) {
        for (QWidget *w : _list->findChildren<QWidget *>(QStringLiteral("FichaCard"))) {
            out << w;
        }
    }
    return out;
}

// Compares the "codigo" property set by _buildFichaCard and returns the section inside the first
// card that matches.
PdfAttachmentSection *ProdutoFichaTecnicaTab::pdfSection(const QString &codigo) const
{
    for (QWidget *card : cards()) {
        if (card->property("codigo").toString() == codigo) {
            return card->findChild<PdfAttachmentSection *>();
        }
    }
    return nullptr;
}

QPushButton *ProdutoFichaTecnicaTab::menuButton(const QString &codigo) const
{
    for (QWidget *card : cards()) {
        if (card->property("codigo").toString() == codigo) {
            // Looked up by object name, so no other button inside the card can be taken for the
            // menu.
            return card->findChild<QPushButton *>(QStringLiteral("FichaMenu"));
        }
    }
    return nullptr;
}

// Runs on each change of work and after each rebuild, because fresh cards start with their menus
// enabled and would otherwise forget a running delete or upload.
void ProdutoFichaTecnicaTab::_refreshMenus()
{
    // A sheet with work running offers neither edit nor delete.
    for (QWidget *card : cards()) {
        const QString codigo = card->property("codigo").toString();
        if (auto *menu = card->findChild<QPushButton *>(QStringLiteral("FichaMenu"))) {
            menu->setEnabled(!_work->isBusy(codigo));
        }
    }
}

// Data is tested before error and loading, so the cards stay up for as long as the provider holds
// a list.
void ProdutoFichaTecnicaTab::_refresh()
{
    const auto &v =
        _container->get<ProdutoModeloProviders>().fichasByProdutoProvider(_produtoCodigo).peek();
    if (v.hasData()) {
        // An equal list keeps the existing cards. _built covers a first result that is empty,
        // which would otherwise compare equal to the initial _shown.
        if (!_built || _shown != v.value()) {
            _shown = v.value();
            _built = true;
            if (_list) {
                // deleteLater acts only once control is back in the event loop, so the old column
                // is hidden now to keep it from appearing beside the new one.
                _list->hide();
                _list->deleteLater();
            }
            auto *list = new QWidget(_listHost);
            auto *col = new QVBoxLayout(list);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(12);
            for (const ProdFichaProduto &f : _shown) {
                col->addWidget(_buildFichaCard(f, list));
            }
            // Takes up the spare height, so a few cards stay at the top instead of being
            // stretched.
            col->addStretch(1);
            // Has to be set before _refreshMenus, which reaches the new cards through _list.
            _list = list;
            _listLayout->addWidget(list);
            // A child created under an already visible parent stays hidden until it is shown.
            list->show();
            _refreshMenus();
        }
        // Chosen even when nothing was rebuilt, because the area may still be on the loading or
        // error page.
        if (_shown.isEmpty()) {
            _area->showEmpty();
        } else {
            _area->showContent();
        }
    } else if (v.hasError()) {
        _area->showError(QStringLiteral("Erro ao carregar fichas: ") + v.errorText());
    } else {
        _area->showLoading();
    }
}

QWidget *ProdutoFichaTecnicaTab::_buildFichaCard(const ProdFichaProduto &ficha, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("FichaCard"));
    // The key that pdfSection, menuButton and _refreshMenus read back to match a card to its
    // sheet.
    card->setProperty("codigo", ficha.codigo);
    card->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the border and background to the card itself; a bare rule would also
    // apply to its child widgets.
    card->setStyleSheet(QStringLiteral("#FichaCard { background: white; border-radius: 12px; "
                                       "border: 1px solid rgba(199,208,216,0.8); }"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(16, 12, 12, 16);
    col->setSpacing(10);

    auto *header = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = ui::label(titulo(ficha), 16, QFont::Bold, Colors::primary, card);
    title->setObjectName(QStringLiteral("FichaTitulo"));
    texts->addWidget(title);
    auto *rev = ui::label(linhaRevisao(ficha), 13, QFont::Normal, Colors::textMuted, card);
    rev->setObjectName(QStringLiteral("FichaRevisao"));
    texts->addWidget(rev);
    header->addLayout(texts, 1);
    auto *menu = ui::iconButton(QStringLiteral("more_vert"), Colors::primary,
                                QStringLiteral("Ações da ficha"), 40, card);
    menu->setObjectName(QStringLiteral("FichaMenu"));
    // The sheet is captured by value, because the reference points into _shown, which the next
    // reload replaces. The menu opens at the button's bottom left corner.
    connect(menu, &QPushButton::clicked, this, [this, menu, ficha] {
        _showMenu(ficha, menu->mapToGlobal(QPoint(0, menu->height())));
    });
    header->addWidget(menu, 0, Qt::AlignTop);
    col->addLayout(header);

    // Missing and empty actions are treated alike: the divider, the caption and the text are all
    // left out.
    if (ficha.acoes && !ficha.acoes->isEmpty()) {
        col->addWidget(ui::divider(card));
        col->addWidget(
            ui::label(QStringLiteral("Ações:"), 14, QFont::DemiBold, Colors::primary, card));
        auto *acoes = ui::label(*ficha.acoes, 14, QFont::Normal, Colors::primary, card);
        acoes->setObjectName(QStringLiteral("FichaAcoes"));
        acoes->setWordWrap(true);
        col->addWidget(acoes);
    }
    col->addWidget(ui::divider(card));
    pdfanexo::Config config;
    config.alvo = pdfanexo::Alvo::Ficha;
    config.produtoCodigo = _produtoCodigo;
    config.fichaKey = ficha.codigo;
    config.codigoFicha = ficha.codigoFicha;
    config.fileName = ficha.imagem;
    // The section belongs to the card but receives the tab and the shared _work, both of which
    // outlive a rebuild of the cards.
    col->addWidget(new PdfAttachmentSection(*_container, config, this, _work, card));
    return card;
}

// Returns null without opening anything when the sheet has work running. Otherwise the choice
// comes back through the callback as "edit" or "delete".
pform::PopupMenu *ProdutoFichaTecnicaTab::_showMenu(const ProdFichaProduto &ficha, QPoint globalPos)
{
    if (_work->isBusy(ficha.codigo)) {
        return nullptr;
    }
    QPointer<ProdutoFichaTecnicaTab> self(this);
    return pform::PopupMenu::show(this, globalPos,
                                  {{QStringLiteral("edit"), QStringLiteral("edit"),
                                    QStringLiteral("Editar"), Colors::primary},
                                   {QStringLiteral("delete"), QStringLiteral("delete"),
                                    QStringLiteral("Excluir"), Colors::danger}},
                                  [self, ficha](const QString &value) {
                                      // Checked again because work on this sheet may have started,
                                      // or the tab may have gone, while the menu was open.
                                      if (!self || self->_work->isBusy(ficha.codigo)) {
                                          return;
                                      }
                                      if (value == QLatin1String("edit")) {
                                          self->_showFichaDialog(ficha);
                                      } else if (value == QLatin1String("delete")) {
                                          self->_deleteFicha(ficha);
                                      }
                                  });
}

// Takes the sheet by value so that it lives in the coroutine's frame across the wait. No sheet
// means add, and then there is no key to check for work.
QCoro::Task<> ProdutoFichaTecnicaTab::_showFichaDialog(std::optional<ProdFichaProduto> ficha)
{
    if (ficha && _work->isBusy(ficha->codigo)) {
        co_return;
    }
    QPointer<ProdutoFichaTecnicaTab> self(this);
    const bool editing = ficha.has_value();
    const auto salvo =
        co_await FichaTecnicaCrudDialog::ask(this, *_container, _produtoCodigo, std::move(ficha));
    if (!self || !salvo) {
        co_return;
    }
    // Reached only after a save. The cards are not edited here; dropping the provider's list is
    // what leads to new ones.
    _container->get<ProdutoModeloProviders>().invalidateFichas(_produtoCodigo);
    pform::notice(this, editing ? QStringLiteral("Ficha técnica atualizada!")
                                : QStringLiteral("Ficha técnica adicionada!"));
}

// The order is busy check, confirmation, then removal. The sheet is held by value because its card
// may be rebuilt while the question is open.
QCoro::Task<> ProdutoFichaTecnicaTab::_deleteFicha(ProdFichaProduto ficha)
{
    if (_work->isBusy(ficha.codigo)) {
        co_return; // its delete, or its drawing's upload or removal, runs already
    }
    QPointer<ProdutoFichaTecnicaTab> self(this);
    const bool sim = co_await pform::confirm(this, QStringLiteral("Confirmar exclusão"),
                                             FichaFormEditor::textoConfirmacao(ficha),
                                             QStringLiteral("Excluir"), true);
    if (!self || !sim) {
        co_return;
    }
    const auto r =
        co_await FichaFormEditor::remove(_container, _produtoCodigo, ficha.codigo, this, _work);
    // The tab is checked anew, since the removal was a second wait. An empty message means there
    // is nothing to tell the user.
    if (!self || r.message.isEmpty()) {
        co_return;
    }
    pform::notice(this, r.message);
}
