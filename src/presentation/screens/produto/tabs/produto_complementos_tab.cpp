/*
 * Shows a product's complementary record as one card, or an empty, loading or error page in its
 * place. A watch on the record's provider calls _refresh(), which picks the page and builds a new
 * card when the record has changed. The card starts four lookups that turn stored codes into
 * descriptions, each filling its line as it arrives. The PDF section and the edit button share one
 * RecordWork, so work on the picture disables editing. A saved dialog only invalidates the
 * provider; the new record comes back through the watch.
 */
#include "presentation/screens/produto/tabs/produto_complementos_tab.h"

#include "core/providers/produto_modelo_providers.h"
#include "core/state/state_container.h"
#include "core/widgets/icons.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "presentation/screens/produto/tabs/card_list_area.h"
#include "presentation/widgets/dialogs/complementos_crud_dialog.h"
#include "presentation/widgets/pdf_attachment_section.h"
#include "presentation/widgets/produto_notices.h"
#include "presentation/widgets/produto_page_style.h"
#include "presentation/widgets/record_work.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace produtomodelo;

namespace {

const QString kLabels[5] = {QStringLiteral("Depósito"), QStringLiteral("Tipo Material"),
                            QStringLiteral("Ciclo"), QStringLiteral("Tipo Subproduto"),
                            QStringLiteral("Cor")};

// Writes a line twice: as rich text for the eye and as plain text in the accessible name, which
// lines() reads back. Label "Cor" with value "A & B" gives the text "<b>Cor: </b>A &amp; B" and
// the name "Cor: A & B".
void setTile(QLabel *l, const QString &label, const QString &value)
{
    // Both values go through one arg() call, so a "%1" or "%2" inside a value is not replaced in
    // turn. Escaping keeps markup in stored data from being rendered.
    l->setText(QStringLiteral("<b>%1: </b>%2").arg(label.toHtmlEscaped(), value.toHtmlEscaped()));
    l->setAccessibleName(label + QStringLiteral(": ") + value);
}

// Data is tested first, so a value that is present is shown even if an error is set too. Without
// data or error the lookup counts as still loading.
QString textOf(const AsyncValue<QString> &v)
{
    if (v.hasData()) {
        return v.value();
    }
    return v.hasError() ? QStringLiteral("Erro") : QStringLiteral("Carregando...");
}

} // namespace

ProdutoComplementosTab::ProdutoComplementosTab(StateContainer &container, QString produtoCodigo,
                                               QWidget *parent)
    : QWidget(parent), _container(&container), _produtoCodigo(std::move(produtoCodigo)),
      _work(new RecordWork(this))
{
    setObjectName(QStringLiteral("ProdutoComplementosTab"));
    // This can fire before the first card exists; _refreshEdit() then does nothing.
    connect(_work, &RecordWork::changed, this, [this] { _refreshEdit(); });
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    outer->addWidget(scroll);
    auto *page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("ComplementosPage"));
    page->setStyleSheet(QStringLiteral("#ComplementosPage { background: transparent; }"));
    scroll->setWidget(page);

    auto *col = new QVBoxLayout(page);
    // The margin is worked out once, here; resizing the tab later does not change it.
    const int margin = responsiveValue<int>(this, 16, 20, 24, 24);
    col->setContentsMargins(margin, margin, margin, margin);
    col->setSpacing(16);
    col->addWidget(pform::sectionHeader(
        QStringLiteral("Detalhes Adicionais"),
        QStringLiteral("Informações de depósito, material, ciclo e cor."), nullptr, page));

    _area = new CardListArea(QStringLiteral("ComplementosErro"), page);

    // Empty state: a flat card tinted in the surface colour.
    auto *empty = new QFrame(_area);
    empty->setObjectName(QStringLiteral("ComplementosVazio"));
    empty->setAttribute(Qt::WA_StyledBackground);
    // The selector names the object, so the style stays on this frame and does not spread to its
    // children. It must match the object name set above.
    empty->setStyleSheet(
        QStringLiteral("#ComplementosVazio { background: #F5F7F9; border-radius: 12px; }"));
    auto *emptyCol = new QVBoxLayout(empty);
    emptyCol->setContentsMargins(24, 32, 24, 32);
    emptyCol->setSpacing(12);
    emptyCol->addWidget(
        new IconLabel(QStringLiteral("extension_off"), QColor(0x9E, 0x9E, 0x9E), 48, empty), 0,
        Qt::AlignHCenter);
    auto *semDados = ui::label(QStringLiteral("Nenhuma informação complementar cadastrada."), 15,
                               QFont::Normal, Colors::textMuted, empty);
    semDados->setAlignment(Qt::AlignHCenter);
    emptyCol->addWidget(semDados);
    auto *cadastrar = pform::primaryButton(QStringLiteral("Cadastrar Complementos"), {}, empty);
    cadastrar->setObjectName(QStringLiteral("CadastrarComplementos"));
    // Called without a record, the dialog creates one; the busy test in _showComplementosDialog()
    // applies to edits only.
    connect(cadastrar, &QPushButton::clicked, this, [this] { _showComplementosDialog(); });
    emptyCol->addWidget(cadastrar, 0, Qt::AlignHCenter);

    _cardHost = new QWidget(_area);
    _cardLayout = new QVBoxLayout(_cardHost);
    _cardLayout->setContentsMargins(0, 0, 0, 0);
    _area->setPages(empty, _cardHost);
    col->addWidget(_area);
    col->addStretch(1);

    // The watch reports later changes; the direct _refresh() call after it draws the state the
    // provider has right now.
    _watch = _container->get<ProdutoModeloProviders>()
                 .complementoByProdutoProvider(_produtoCodigo)
                 .watch(this, [this] { _refresh(); });
    _refresh();
}

QString ProdutoComplementosTab::state() const
{
    return _area->state();
}

QStringList ProdutoComplementosTab::lines() const
{
    QStringList out;
    // The labels exist only once a card was built, and they keep the old text when the record goes
    // away or an error page covers them. The page name decides, not the pointers.
    if (state() != QLatin1String("card")) {
        return out;
    }
    for (QLabel *l : _lines) {
        out << l->accessibleName();
    }
    return out;
}

// Reads the provider's current value and picks one of four pages. Error and loading leave _shown
// and the card alone, so the same record coming back shows the same card again.
void ProdutoComplementosTab::_refresh()
{
    const auto &v = _container->get<ProdutoModeloProviders>()
                        .complementoByProdutoProvider(_produtoCodigo)
                        .peek();
    if (v.hasData()) {
        // The load succeeded but there is no record. Clearing _shown makes a later record, even an
        // identical one, build a fresh card and start the lookups that are released here.
        if (!v.value()) {
            _shown.reset();
            for (Watch &w : _descricaoWatches) {
                w.release();
            }
            _area->showEmpty();
            return;
        }
        // Only a record that differs from the shown one rebuilds the card; a reload with equal
        // data keeps the card and its PDF section.
        if (_shown != v.value()) {
            _buildComplementosCard(*v.value());
        }
        // This name is what state() returns and what lines() compares against, so they must change
        // together.
        _area->showContent(QStringLiteral("card"));
    } else if (v.hasError()) {
        _area->showError(QStringLiteral("Erro ao carregar complementos: ") + v.errorText());
    } else {
        _area->showLoading();
    }
}

// Replaces the card and points _edit, _pdf and _lines at the new widgets. _shown is set first
// because the lookups and the edit button read the record from it.
void ProdutoComplementosTab::_buildComplementosCard(const ProdItemComplemento &c)
{
    _shown = c;
    // The old card is hidden at once so two cards are not seen together, but deleted only from the
    // event loop, so a signal from one of its children can finish first.
    if (_card) {
        _card->hide();
        _card->deleteLater();
    }
    auto *card = new QFrame(_cardHost);
    card->setObjectName(QStringLiteral("ComplementosCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(
        QStringLiteral("#ComplementosCard { background: white; border-radius: 12px; "
                       "border: 1px solid rgba(199,208,216,0.5); }"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->addWidget(ui::label(QStringLiteral("Dados Complementares"), 17, QFont::DemiBold,
                                Colors::primary, card),
                      1);
    _edit = ui::iconButton(QStringLiteral("edit"), Colors::primary,
                           QStringLiteral("Editar Complementos"), 40, card);
    _edit->setObjectName(QStringLiteral("EditarComplementos"));
    connect(_edit, &QPushButton::clicked, this, [this] { _showComplementosDialog(_shown); });
    header->addWidget(_edit);
    col->addLayout(header);
    col->addWidget(ui::divider(card));
    for (int i = 0; i < 5; ++i) {
        _lines[i] = pform::infoTile(kLabels[i], QString(), card);
        col->addWidget(_lines[i]);
    }
    setTile(_lines[0], kLabels[0], c.deposito.value_or(QStringLiteral("N/A")));
    col->addWidget(ui::divider(card));
    pdfanexo::Config config;
    config.alvo = pdfanexo::Alvo::Complemento;
    config.produtoCodigo = _produtoCodigo;
    config.fileName = c.prodImagem;
    // Passing _work here ties the section to the same busy state the edit button follows.
    _pdf = new PdfAttachmentSection(*_container, config, this, _work, card);
    col->addWidget(_pdf);
    _card = card;
    _cardLayout->addWidget(card);
    card->show();
    // Must come after _card is set, and makes a card built during running work start with its
    // button disabled.
    _refreshEdit();

    // Each code is looked up on its own; "N/A" without a code, with no request.
    auto &p = _container->get<ProdutoModeloProviders>();
    const auto update = [this] { _refreshDescricoes(); };
    _descricaoWatches[0] = p.tipoMaterialDescricaoProvider(c.tipoMaterial).watch(this, update);
    _descricaoWatches[1] = p.cicloDescricaoProvider(c.idCiclo).watch(this, update);
    _descricaoWatches[2] = p.tipoSubprodutoDescricaoProvider(c.tipoSubproduto).watch(this, update);
    _descricaoWatches[3] = p.corDescricaoProvider(c.idCor).watch(this, update);
    _refreshDescricoes();
}

// _card is a QPointer and turns null when the card is destroyed, so testing it also guards _edit,
// a plain pointer to one of the card's children.
void ProdutoComplementosTab::_refreshEdit()
{
    // An edit built while the picture changes would write the old name back.
    if (_edit && _card) {
        const bool busy = _work->isBusy(_produtoCodigo);
        _edit->setEnabled(!busy);
        _edit->setToolTip(busy ? _work->text(_produtoCodigo)
                               : QStringLiteral("Editar Complementos"));
    }
}

// Rewrites all four looked-up lines from the providers' current values, whichever of them changed.
// Without a record there are no codes to look up, and before the first card there are no labels.
void ProdutoComplementosTab::_refreshDescricoes()
{
    if (!_shown) {
        return;
    }
    auto &p = _container->get<ProdutoModeloProviders>();
    setTile(_lines[1], kLabels[1],
            textOf(p.tipoMaterialDescricaoProvider(_shown->tipoMaterial).peek()));
    setTile(_lines[2], kLabels[2], textOf(p.cicloDescricaoProvider(_shown->idCiclo).peek()));
    setTile(_lines[3], kLabels[3],
            textOf(p.tipoSubprodutoDescricaoProvider(_shown->tipoSubproduto).peek()));
    setTile(_lines[4], kLabels[4], textOf(p.corDescricaoProvider(_shown->idCor).peek()));
}

// With a record the dialog edits it, without one it creates it. The record is taken by value, so
// it does not depend on _shown while the coroutine is suspended.
QCoro::Task<> ProdutoComplementosTab::_showComplementosDialog(std::optional<ProdItemComplemento> c)
{
    if (c && _work->isBusy(_produtoCodigo)) {
        co_return;
    }
    // The tab may be destroyed while the dialog is open, so self must be tested before any member
    // is touched after the co_await.
    QPointer<ProdutoComplementosTab> self(this);
    const auto salvo =
        co_await ComplementosCrudDialog::ask(this, *_container, _produtoCodigo, std::move(c));
    if (!self || !salvo) {
        co_return;
    }
    _container->get<ProdutoModeloProviders>().invalidateComplemento(_produtoCodigo);
    pform::notice(this, QStringLiteral("Complementos salvos com sucesso!"));
}
