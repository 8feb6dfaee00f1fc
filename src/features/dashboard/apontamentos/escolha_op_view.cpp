/*
 * Builds the order-picking screen: a search field over a stack of pages (loading, error, empty,
 * list), with expandable cards in the list page. The available orders come from a watched source;
 * when it changes, the view picks the page and, once there is a value, replaces the cards and
 * applies the search to them. Typing only hides or shows existing cards and never asks the source
 * again. An expanded card watches a second source, keyed by its order number, for its components.
 * A tap on a card or on a component row ends in the same call, which hands the chosen order to the
 * flow.
 */
#include "features/dashboard/apontamentos/escolha_op_view.h"

#include "core/providers/apontamento_providers.h"
#include "core/state/state_container.h"
#include "core/widgets/icons.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/apontamentos/widgets/op_filha_item.h"
#include "features/dashboard/apontamentos/widgets/op_status.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

const QColor kCinza(0x75, 0x75, 0x75);

} // namespace

// --- OpCard ----------------------------------------------------------------------------------

OpCard::OpCard(StateContainer &container, OrdemProducao op, QWidget *parent)
    : QFrame(parent), _container(&container), _op(std::move(op))
{
    // The name is what the #OpCard selector matches, so the border and white background stay on
    // the card itself and do not cascade to the labels and frames inside it.
    setObjectName(QStringLiteral("OpCard"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#OpCard { background: white; border: 1px solid %1; "
                                 "border-radius: 10px; }")
                      .arg(Theme::cssAlpha(Colors::border, 0.8)));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    _linha = new TapFrame(this);
    _linha->setObjectName(QStringLiteral("OpCardLinha"));
    _linha->setStyleSheet(
        QStringLiteral("#OpCardLinha { background: transparent; border: none; "
                       "border-radius: 10px; }"
                       "#OpCardLinha:hover { background: rgba(44,62,80,0.05); }"
                       "#OpCardLinha:focus { background: rgba(44,62,80,0.10); }"));
    auto *row = new QHBoxLayout(_linha);
    row->setContentsMargins(14, 10, 8, 10);
    row->setSpacing(14);

    auto *avatar = new QLabel(_op.status, _linha);
    avatar->setObjectName(QStringLiteral("AvatarStatus"));
    // A fixed 40 px square with the 20 px border radius below gives a circle; changing one size
    // needs the other changed to half of it.
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFont(Theme::font(15, QFont::Bold));
    avatar->setStyleSheet(QStringLiteral("#AvatarStatus { color: white; background: %1; "
                                         "border-radius: 20px; }")
                              .arg(Theme::css(OpStatus::corAvatar(_op.status))));
    row->addWidget(avatar);

    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    // A missing description and an empty one are treated alike: order 1234 without text is titled
    // "OP #1234".
    const QString titulo = _op.descricao && !_op.descricao->isEmpty()
                               ? *_op.descricao
                               : QStringLiteral("OP #") + QString::number(_op.codOp);
    // A screen reader says which OP the row chooses: its number and what it makes.
    _linha->setAccessibleName(OpStatus::nomeAcessivel(_op));
    auto *tituloLabel = ui::label(titulo, 16, QFont::DemiBold, Colors::primary, _linha);
    tituloLabel->setObjectName(QStringLiteral("TituloOp"));
    textos->addWidget(tituloLabel);
    textos->addWidget(ui::label(QStringLiteral("Status: ") + OpStatus::texto(_op.status), 13,
                                QFont::Normal, Colors::textMuted, _linha));
    // Tests whether the quantity is present, not its value, so a quantity of zero still gets its
    // line.
    if (_op.qtdeProduzir) {
        textos->addWidget(
            ui::label(QStringLiteral("Qtd a produzir: ") + QString::number(*_op.qtdeProduzir), 13,
                      QFont::Normal, Colors::textMuted, _linha));
    }
    row->addLayout(textos, 1);

    _botao = ui::iconButton(QStringLiteral("expand_more"), Colors::primary,
                            QStringLiteral("Ver componentes"), 40, _linha);
    _botao->setObjectName(QStringLiteral("BotaoComponentes"));
    row->addWidget(_botao);
    col->addWidget(_linha);

    // Starts hidden and empty; _rebuildComponentes fills its layout when the card is first
    // expanded.
    _componentes = new QWidget(this);
    _componentes->setObjectName(QStringLiteral("ComponentesOp"));
    auto *comp = new QVBoxLayout(_componentes);
    comp->setContentsMargins(12, 0, 12, 10);
    comp->setSpacing(0);
    _componentes->hide();
    col->addWidget(_componentes);

    connect(_linha, &TapFrame::clicked, this, [this] { _selecionar(_op); });
    connect(_botao, &QPushButton::clicked, this, [this] { setExpanded(!_expanded); });
}

// Returning early when the state is unchanged keeps a repeated call from taking a second watch or
// rebuilding the rows. Otherwise the icon, tooltip and accessible name change together, so the
// button describes what the next click will do.
void OpCard::setExpanded(bool expanded)
{
    if (expanded == _expanded) {
        return;
    }
    _expanded = expanded;
    _botao->setIcon(Icons::icon(
        expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), Colors::primary));
    const QString dica =
        expanded ? QStringLiteral("Ocultar componentes") : QStringLiteral("Ver componentes");
    _botao->setToolTip(dica);
    _botao->setAccessibleName(dica);
    if (expanded) {
        // The children are watched only while the list is open.
        _watch = _container->get<ApontamentoProviders>().opsFilhasProvider(_op.codOp).watch(
            this, [this] { _rebuildComponentes(); });
        // Fills the rows from the source's present state before they are shown; later changes
        // arrive through the watch callback.
        _rebuildComponentes();
        _componentes->show();
    } else {
        // Ends the callbacks while the list is closed. The old rows stay in the hidden container
        // and are replaced at the next expansion.
        _watch.release();
        _componentes->hide();
    }
}

// Empties the container, then draws one of four results from the source's current state: a loading
// row, an error row, a "none found" row, or a header with the count followed by the component
// rows. It runs on expansion and again on each change while the card is open.
void OpCard::_rebuildComponentes()
{
    QLayout *comp = _componentes->layout();
    // takeAt hands over the layout item but not its widget, so the two are freed separately. The
    // widget is hidden first because deleteLater waits for the event loop, and until then the old
    // row would still show beside the new ones.
    while (QLayoutItem *item = comp->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const auto &v = _container->get<ApontamentoProviders>().opsFilhasProvider(_op.codOp).peek();

    // Callers create the icon and the text without a parent; adding them to this row's layout
    // gives them to the row, which belongs to the container and goes away with it at the next
    // rebuild.
    auto linhaComIcone = [this](QWidget *icone, QLabel *texto) {
        auto *w = new QWidget(_componentes);
        auto *row = new QHBoxLayout(w);
        row->setContentsMargins(12, 8, 8, 8);
        row->setSpacing(8);
        row->addWidget(icone);
        row->addWidget(texto, 1);
        return w;
    };

    // Loading and error are ruled out before value() is read further down, so keep this order.
    if (v.isLoading()) {
        auto *texto = ui::label(QStringLiteral("Carregando componentes..."), 13, QFont::Normal,
                                Colors::textMuted);
        comp->addWidget(linhaComIcone(new Spinner(18, Colors::primary), texto));
        return;
    }
    if (v.hasError()) {
        auto *texto = ui::label(QStringLiteral("Erro ao carregar componentes"), 13, QFont::Normal,
                                Colors::danger);
        comp->addWidget(linhaComIcone(
            new IconLabel(QStringLiteral("error_outline"), Colors::danger, 18), texto));
        return;
    }
    const QList<OrdemProducao> &filhas = v.value();
    if (filhas.isEmpty()) {
        auto *texto = ui::label(QStringLiteral("Nenhum componente encontrado"), 13, QFont::Normal,
                                Colors::textMuted);
        QFont f = texto->font();
        f.setItalic(true);
        texto->setFont(f);
        comp->addWidget(linhaComIcone(
            new IconLabel(QStringLiteral("info_outline"), Colors::textMuted, 18), texto));
        return;
    }
    auto *cabecalho = ui::label(QStringLiteral("Componentes (") + QString::number(filhas.size()) +
                                    QStringLiteral(")"),
                                14, QFont::DemiBold, Colors::primary);
    cabecalho->setObjectName(QStringLiteral("CabecalhoComponentes"));
    comp->addWidget(linhaComIcone(
        new IconLabel(QStringLiteral("account_tree"), Colors::primary, 18), cabecalho));
    for (const OrdemProducao &filha : filhas) {
        // The component is captured by copy because the tap comes long after the loop variable and
        // the list reference are gone.
        comp->addWidget(new OpFilhaItem(
            filha, [this, filha] { _selecionar(filha); }, _componentes));
    }
}

void OpCard::_selecionar(const OrdemProducao &op)
{
    // The flow loads the OP's cycle and moves on; it never throws.
    _container->get<ApontamentoProviders>().apontamentoFlowProvider().selecionarOP(op);
}

// --- EscolhaOpView ---------------------------------------------------------------------------

EscolhaOpView::EscolhaOpView(StateContainer &container, QWidget *parent)
    : QWidget(parent), _container(&container)
{
    setObjectName(QStringLiteral("EscolhaOpView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new InfoCard(QStringLiteral("Escolha de Ordem de Produção"), this);
    outer->addWidget(card);
    QVBoxLayout *body = card->body();
    body->setSpacing(14);

    auto *rotulo = ui::label(QStringLiteral("Buscar OP"), 13, QFont::Medium, Colors::primary, card);
    body->addWidget(rotulo);
    _busca = new QLineEdit(card);
    _busca->setObjectName(QStringLiteral("CampoBuscaOp"));
    _busca->setPlaceholderText(QStringLiteral("Digite o número ou descrição da OP"));
    _busca->setAccessibleName(QStringLiteral("Buscar OP"));
    _busca->setMinimumHeight(44);
    _busca->setFont(Theme::font(15));
    ui::fieldIcon(_busca, QStringLiteral("search"), Colors::textMuted);
    _limpar = ui::fieldButton(_busca, QStringLiteral("close"), Colors::textMuted,
                              QStringLiteral("Limpar"));
    _limpar->setObjectName(QStringLiteral("LimparBusca"));
    rotulo->setBuddy(_busca);
    body->addWidget(_busca);

    auto *area = new QWidget(card);
    // Shows one page at a time. _rebuild chooses the loading and error pages; _aplicarFiltro
    // chooses between the list and the empty message.
    _estado = new QStackedLayout(area);

    _carregando = new QWidget(area);
    auto *carregando = new QVBoxLayout(_carregando);
    carregando->setContentsMargins(0, 32, 0, 32);
    carregando->addWidget(new Spinner(36, Colors::primary, _carregando), 0, Qt::AlignCenter);
    _estado->addWidget(_carregando);

    _erro = new QWidget(area);
    auto *erro = new QVBoxLayout(_erro);
    erro->setContentsMargins(0, 24, 0, 24);
    erro->setSpacing(8);
    erro->addWidget(new IconLabel(QStringLiteral("error_outline"), Colors::danger, 48, _erro), 0,
                    Qt::AlignHCenter);
    auto *erroTitulo = ui::label(QStringLiteral("Erro ao carregar OPs"), 16, QFont::DemiBold,
                                 Colors::danger, _erro);
    erroTitulo->setAlignment(Qt::AlignCenter);
    erro->addWidget(erroTitulo);
    _erroTexto = ui::label(QString(), 13, QFont::Normal, kCinza, _erro);
    _erroTexto->setObjectName(QStringLiteral("TextoErroOps"));
    _erroTexto->setAlignment(Qt::AlignCenter);
    erro->addWidget(_erroTexto);
    auto *tentar = ui::filledButton(QStringLiteral("Tentar novamente"), Colors::primary,
                                    QStringLiteral("refresh"), _erro);
    erro->addWidget(tentar, 0, Qt::AlignHCenter);
    _estado->addWidget(_erro);

    _vazio = ui::label(QStringLiteral("Nenhuma OP encontrada"), 15, QFont::Normal, kCinza, area);
    _vazio->setAlignment(Qt::AlignCenter);
    _vazio->setContentsMargins(0, 32, 0, 32);
    _estado->addWidget(_vazio);

    _rolagem = new QScrollArea(area);
    _rolagem->setObjectName(QStringLiteral("ListaOps"));
    _rolagem->setWidgetResizable(true);
    _rolagem->setFrameShape(QFrame::NoFrame);
    _rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _rolagem->setFixedHeight(kAlturaLista);
    auto *listaWidget = new QWidget;
    _lista = new QVBoxLayout(listaWidget);
    _lista->setContentsMargins(0, 0, 6, 0);
    _lista->setSpacing(8);
    // The trailing stretch keeps a short list at the top of the scroll area. _rebuild relies on it
    // being the last item when it inserts cards.
    _lista->addStretch(1);
    _rolagem->setWidget(listaWidget);
    _estado->addWidget(_rolagem);
    body->addWidget(area);

    connect(_busca, &QLineEdit::textChanged, this, &EscolhaOpView::_aoBuscar);
    // Clearing the field emits textChanged, so the filter is reset through _aoBuscar like any
    // typed change.
    connect(_limpar, &QAction::triggered, this, [this] { _busca->clear(); });
    // Resets the same source the view watches, and leaves the page alone: what follows is shown
    // through the watch callback.
    connect(tentar, &QPushButton::clicked, this, [this] {
        _container->get<ApontamentoProviders>().opsDisponiveisProvider(std::nullopt).reset();
    });

    // Comes after the widgets are built, since _rebuild uses the stack, the list layout and the
    // error label. The direct call then shows the state the source already has.
    _watch = _container->get<ApontamentoProviders>()
                 .opsDisponiveisProvider(std::nullopt)
                 .watch(this, [this] { _rebuild(); });
    _rebuild();
}

// The filter must already be in lower case, because only the description is lowered here: "mesa"
// finds "Mesa 4", while "Mesa" would not. Digits match anywhere in the number, so "23" finds order
// 1234.
bool EscolhaOpView::passaNoFiltro(const OrdemProducao &op, const QString &filtro)
{
    if (filtro.isEmpty()) {
        return true;
    }
    if (QString::number(op.codOp).contains(filtro)) {
        return true;
    }
    return op.descricao && op.descricao->toLower().contains(filtro);
}

// Cards from an earlier load can still exist behind the loading or error page, so nothing is
// returned unless the list page is current. isHidden reflects the filter's own choice, whereas
// isVisible would also be false whenever a parent is not on screen.
QList<OpCard *> EscolhaOpView::cardsVisiveis() const
{
    QList<OpCard *> out;
    if (_estado->currentWidget() != _rolagem) {
        return out;
    }
    for (const QPointer<OpCard> &c : _cards) {
        if (c && !c->isHidden()) {
            out << c;
        }
    }
    return out;
}

void EscolhaOpView::_aoBuscar(const QString &texto)
{
    // Kept as a member so that a list arriving later is filtered by what was already typed.
    _filtro = texto.toLower();
    _limpar->setVisible(!_filtro.isEmpty());
    _aplicarFiltro();
}

// While loading or after an error only the page changes; the old cards stay behind it. That way
// their expanded state can still be read when the next list arrives.
void EscolhaOpView::_rebuild()
{
    const auto &v =
        _container->get<ApontamentoProviders>().opsDisponiveisProvider(std::nullopt).peek();
    if (v.isLoading()) {
        _estado->setCurrentWidget(_carregando);
        return;
    }
    if (v.hasError()) {
        _erroTexto->setText(v.errorText());
        _estado->setCurrentWidget(_erro);
        return;
    }
    // New cards for the new list; a card that was open stays open.
    QSet<int> abertos;
    // Open cards are remembered by order number because the card objects are replaced. If 1234 was
    // open, the new card for 1234 is expanded and takes its own watch; an open order absent from
    // the new list is simply dropped.
    for (const QPointer<OpCard> &c : std::as_const(_cards)) {
        if (c) {
            if (c->isExpanded()) {
                abertos.insert(c->op().codOp);
            }
            c->hide();
            c->deleteLater();
        }
    }
    _cards.clear();
    for (const OrdemProducao &op : v.value()) {
        auto *card = new OpCard(*_container, op);
        // Inserts just before the stretch, which keeps the source's order: with only the stretch
        // present the first card goes to index 0, the next to index 1. Old cards awaiting deletion
        // may still be counted, but they are hidden and sit ahead of the new ones.
        _lista->insertWidget(_lista->count() - 1, card);
        if (abertos.contains(op.codOp)) {
            card->setExpanded(true);
        }
        _cards << card;
    }
    _aplicarFiltro();
}

// Hides the cards that fail the filter instead of destroying them, so an expanded card that is
// filtered out comes back expanded. The empty message serves both an empty list and a search that
// matches nothing.
void EscolhaOpView::_aplicarFiltro()
{
    const auto &v =
        _container->get<ApontamentoProviders>().opsDisponiveisProvider(std::nullopt).peek();
    // Typing during a load or after an error must not replace that page with the list or the empty
    // message; the stored filter is applied once _rebuild has cards.
    if (!v.hasData()) {
        return;
    }
    int visiveis = 0;
    for (const QPointer<OpCard> &c : std::as_const(_cards)) {
        if (!c) {
            continue;
        }
        const bool passa = passaNoFiltro(c->op(), _filtro);
        c->setVisible(passa);
        // Counts the filter's result instead of asking the widgets, which may not be on screen yet
        // because the list page is selected only afterwards.
        visiveis += passa ? 1 : 0;
    }
    _estado->setCurrentWidget(visiveis > 0 ? static_cast<QWidget *>(_rolagem) : _vazio);
}
