/*
 * Shows how far production has come per section: foldable tiles with sums and a bar, the OPs
 * beneath them, and a detail card on hover. Data flows down one level at a time: SectionList turns
 * the department list into tiles, each tile loads its own OPs and makes rows, and a hovered row
 * creates a card that loads its details. These three loaders share a pattern: the constructor
 * builds the widgets, registers a watch that calls _rebuild(), then calls _rebuild() once itself.
 * Font sizes follow the window width down through applySizes(), and lists and tiles remember them
 * for children made later.
 */
#include "features/dashboard/ops/progress_by_section.h"

#include "core/providers/statistics_providers.h"
#include "core/state/state_container.h"
#include "core/widgets/chart_palette.h"
#include "core/widgets/icons.h"
#include "core/widgets/stat_card.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/apontamentos/tap_frame.h"
#include "features/dashboard/ops/period_card_frame.h"

#include <QButtonGroup>
#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Used twice: as the card's fixed width and as the least width _placeDetail() reckons with when it
// centres the card, so both places must go on using the same value.
constexpr int kDetailWidth = 300;
// Gap in pixels that _placeDetail() keeps between the detail card and the window's edges.
constexpr int kWindowMargin = 8;

// A 14 px label that stays on one line; callers that need another size set the font afterwards.
QLabel *plain(const QString &text, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *l = ui::label(text, 14, weight, color, parent);
    l->setWordWrap(false);
    return l;
}

QWidget *centredSpinner(int size, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(8, 8, 8, 8);
    h->addWidget(new Spinner(size, Colors::primary, w), 0, Qt::AlignCenter);
    return w;
}

} // namespace

// --- OpDetailCard -----------------------------------------------------------------------------

OpDetailCard::OpDetailCard(StateContainer &container, OpDetalhadaParams key, QWidget *parent)
    : QFrame(parent), _container(&container), _key(key)
{
    setObjectName(QStringLiteral("OpDetailCard"));
    setAttribute(Qt::WA_StyledBackground);
    // Without this, a card lying over its own row would take the pointer, the row would get
    // leaveEvent() and the card would vanish under the user's hand.
    setAttribute(Qt::WA_TransparentForMouseEvents); // the pointer stays "on the row" beneath
    setStyleSheet(QStringLiteral("#OpDetailCard { background: white; border-radius: 8px; "
                                 "border: 1px solid rgba(0,0,0,0.08); }"));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 60));
    setGraphicsEffect(shadow);
    // With the width fixed, a change of content alters the height alone, which is what the row has
    // to react to when it places the card.
    setFixedWidth(kDetailWidth);
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(16, 16, 16, 16);
    _layout->setSpacing(6);
    // The watch is a member, so it lasts as long as the card. It is registered last, once _layout
    // exists, because _rebuild() fills that layout.
    _watch = _container->get<StatisticsProviders>().opDetalhadaProvider(_key).watch(
        this, [this] { _rebuild(); });
    _rebuild();
}

// Redraws the card from the provider's current state: a spinner while loading, one red line on
// failure, otherwise the title and the detail lines. The constructor calls it for the first
// drawing and the watch calls it for later changes.
void OpDetailCard::_rebuild()
{
    while (QLayoutItem *item = _layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const AsyncValue<OpDetalhadaModel> &v =
        _container->get<StatisticsProviders>().opDetalhadaProvider(_key).peek();
    if (v.isLoading()) {
        _layout->addWidget(centredSpinner(24, this));
    } else if (v.hasError()) {
        _layout->addWidget(plain(QStringLiteral("Erro ao carregar detalhes da OP"), QFont::Normal,
                                 Colors::danger, this));
    } else {
        const OpDetalhadaModel &d = v.value();
        auto *title = new QHBoxLayout;
        title->setSpacing(8);
        title->addWidget(new IconLabel(QStringLiteral("info"), Colors::danger, 24, this));
        title->addWidget(plain(QStringLiteral("Informações"), QFont::Bold, Colors::danger, this),
                         1);
        _layout->addLayout(title);
        _layout->addWidget(ui::divider(this));
        // Only a missing value becomes "N/A"; a text that is present but empty is shown as it is.
        const auto na = [](const std::optional<QString> &s) {
            return s.value_or(QStringLiteral("N/A"));
        };
        // The order here is the order on screen and also the order in which lines() returns the
        // pairs. Losses are the exception to "N/A": when absent they read "0,0000".
        const QList<std::tuple<QString, QString, QString>> lines{
            {QStringLiteral("event"), QStringLiteral("Data Entrega"), na(d.dataEntrega)},
            {QStringLiteral("person"), QStringLiteral("Cliente"), na(d.nomeCliente)},
            {QStringLiteral("receipt"), QStringLiteral("Nr. Pedido"), na(d.numeroPedido)},
            {QStringLiteral("engineering"), QStringLiteral("Operador"), na(d.operador)},
            {QStringLiteral("play_arrow"), QStringLiteral("Início"), na(d.dataInicio)},
            {QStringLiteral("flag"), QStringLiteral("Conclusão"), na(d.dataFim)},
            {QStringLiteral("delete_outline"), QStringLiteral("Perdas"),
             d.perdas ? QString::number(*d.perdas) : QStringLiteral("0,0000")},
            {QStringLiteral("verified"), QStringLiteral("Avaliação Qualidade"),
             na(d.avaliacaoQualidade)}};
        for (const auto &[icon, label, value] : lines) {
            auto *row = new QWidget(this);
            row->setObjectName(QStringLiteral("LinhaDetalhe"));
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 2, 0, 2);
            h->setSpacing(8);
            h->addWidget(new IconLabel(icon, QColor(0x9E, 0x9E, 0x9E), 16, row));
            auto *l = plain(label + QLatin1Char(':'), QFont::Bold, Colors::primary, row);
            l->setObjectName(QStringLiteral("RotuloDetalhe"));
            // The font has to be set before the text is cut, because fontMetrics() measures with
            // the label's current font and the 130 pixel limit would otherwise be checked against
            // the wrong glyph widths.
            l->setFont(Theme::font(13, QFont::Bold));
            l->setText(l->fontMetrics().elidedText(label + QLatin1Char(':'), Qt::ElideRight, 130));
            // The visible text may end in an ellipsis and carries a colon, so the full label is
            // kept as a property for lines() to read.
            l->setProperty("texto", label);
            h->addWidget(l);
            auto *val = plain(value, QFont::Normal, Colors::primary, row);
            val->setObjectName(QStringLiteral("ValorDetalhe"));
            val->setFont(Theme::font(13));
            val->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            val->setText(val->fontMetrics().elidedText(value, Qt::ElideRight, 120));
            // Same as for the label: the uncut value stays readable for lines(), while the tooltip
            // shows it to the user.
            val->setProperty("texto", value);
            val->setToolTip(value);
            h->addWidget(val, 1);
            _layout->addWidget(row);
        }
    }
    adjustSize(); // the row that shows it places it again on the resize
}

// Reads the lines back from the row widgets by object name instead of from the model, so it
// reports what the card currently holds. The uncut texts come from the "texto" properties. While
// loading or after a failure there are no such rows and the list is empty.
QList<QPair<QString, QString>> OpDetailCard::lines() const
{
    QList<QPair<QString, QString>> out;
    for (QWidget *row : findChildren<QWidget *>(QStringLiteral("LinhaDetalhe"))) {
        out.append({row->findChild<QLabel *>(QStringLiteral("RotuloDetalhe"))
                        ->property("texto")
                        .toString(),
                    row->findChild<QLabel *>(QStringLiteral("ValorDetalhe"))
                        ->property("texto")
                        .toString()});
    }
    return out;
}

// --- OpItemRow --------------------------------------------------------------------------------

OpItemRow::OpItemRow(StateContainer &container, OpEmAndamentoModel op, int codigoDepartamento,
                     QWidget *parent)
    : QFrame(parent), _container(&container), _op(std::move(op)),
      _codigoDepartamento(codigoDepartamento)
{
    setObjectName(QStringLiteral("OpItemRow"));
    setAttribute(Qt::WA_Hover);
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(8, 6, 8, 6);
    h->setSpacing(8);
    _numero = plain(QString::number(_op.codigoOp), QFont::Bold, Colors::primary, this);
    _numero->setObjectName(QStringLiteral("NumeroOp"));
    h->addWidget(_numero);
    // Both badge colours and its text come from the status alone; the row does not follow later
    // changes of the OP, since the tile replaces its rows on a rebuild.
    const ChartPalette::StatusBadge badge = ChartPalette::statusInfo(_op.status);
    _badge = plain(badge.descricao, QFont::Medium, badge.cor, this);
    _badge->setObjectName(QStringLiteral("StatusBadge"));
    _badge->setProperty("cor", badge.cor.name());
    _badge->setProperty("fundo", badge.fundo.name());
    _badge->setStyleSheet(QStringLiteral("#StatusBadge { color: %1; background: %2; "
                                         "border-radius: 4px; padding: 2px 6px; }")
                              .arg(badge.cor.name(), badge.fundo.name()));
    h->addWidget(_badge);
    h->addStretch(1);
    _produzida =
        plain(QStringLiteral("Qtd. Produzida: ") + QString::number(_op.quantidadeJaProduzida),
              QFont::Normal, QColor(0x75, 0x75, 0x75), this);
    _produzida->setObjectName(QStringLiteral("QtdProduzida"));
    h->addWidget(_produzida);
}

// The detail card is a child of the window, not of the row, so Qt would not remove it together
// with the row. A tile that rebuilds its rows under the pointer would leave the card floating over
// the window without this call.
OpItemRow::~OpItemRow()
{
    _hideDetail();
}

// The tile passes its title, section and filter sizes in this order. With the tile's starting
// values the OP number gets 14, the produced quantity 16 and the badge 12.
void OpItemRow::applySizes(double numberPx, double textPx, double badgePx)
{
    _numero->setFont(Theme::font(numberPx, QFont::Bold));
    _produzida->setFont(Theme::font(textPx));
    _badge->setFont(Theme::font(badgePx, QFont::Medium));
}

void OpItemRow::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    _isHovering = true;
    _showDetail();
}

void OpItemRow::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    _isHovering = false;
    _hideDetail();
}

// Does nothing when a card is already open, so a row has at most one. Creating the card is also
// what starts the loading of the details, which is why it happens on hover and not when the row is
// built.
void OpItemRow::_showDetail()
{
    if (_detail || !window()) {
        return;
    }
    // Above everything else in the window (dialogs included), outside any scroll area's clip.
    _detail = new OpDetailCard(*_container, OpDetalhadaParams{_op.codigoOp, _codigoDepartamento},
                               window());
    // Installed after the card's constructor has run, so the filter misses the first sizing. The
    // explicit _placeDetail() below makes up for that and puts the card in position before it
    // becomes visible.
    _detail->installEventFilter(this);
    _placeDetail();
    _detail->show();
    _detail->raise();
}

// Closes the card if there is one; called on leave and from the destructor. The next hover creates
// a new card with its own watch.
void OpItemRow::_hideDetail()
{
    if (_detail) {
        OpDetailCard *d = _detail;
        // Cleared before the card is touched, so events that hiding causes no longer find a card
        // to place. hide() takes it off the screen at once, because deleteLater() waits for the
        // event loop.
        _detail = nullptr;
        d->hide();
        d->deleteLater(); // its watch goes with it: the details are discarded
    }
}

// Watches the card for changes of size and passes the events on unconsumed. Placing the card can
// itself cause a Resize and bring control back here, but the second pass computes the same
// rectangle, which Qt treats as no change, so it ends there.
bool OpItemRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _detail &&
        (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)) {
        _placeDetail(); // the content changed (loading → details): keep it in place
    }
    return QFrame::eventFilter(watched, event);
}

// Computes the card's rectangle in window coordinates. For a window of 1200 x 800 and a row at x
// 200, y 700, 400 wide and 32 high, the anchor is (400, 732) and a 300 wide card starts at x 250.
// If it is 260 high, 732 + 260 passes the limit of 792, so it moves above the row to y = 700 - 260
// = 440.
void OpItemRow::_placeDetail()
{
    if (!_detail) {
        return;
    }
    QWidget *win = window();
    const QSize s = _detail->sizeHint().expandedTo(QSize(kDetailWidth, 0));
    // Its top centre on the row's bottom centre ...
    const QPoint anchor = mapTo(win, QPoint(width() / 2, height()));
    int x = anchor.x() - s.width() / 2;
    int y = anchor.y();
    // ... kept inside the window: shifted sideways near an edge, above the row near the bottom.
    x = std::clamp(x, kWindowMargin,
                   std::max(kWindowMargin, win->width() - s.width() - kWindowMargin));
    if (y + s.height() > win->height() - kWindowMargin) {
        // When there is no room above either, the card stops at the top margin and may cover the
        // row. Hovering goes on regardless, since the card lets mouse events through.
        y = std::max(kWindowMargin, mapTo(win, QPoint(0, 0)).y() - s.height());
    }
    _detail->setGeometry(x, y, s.width(), s.height());
}

// --- DepartmentProgressTile -------------------------------------------------------------------

DepartmentProgressTile::DepartmentProgressTile(StateContainer &container, int codigoDepartamento,
                                               QString nomeDepartamento, QWidget *parent)
    : QWidget(parent), _container(&container), _codigoDepartamento(codigoDepartamento),
      _nomeDepartamento(std::move(nomeDepartamento))
{
    setObjectName(QStringLiteral("DepartmentProgressTile"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _state = new QStackedWidget(this);
    outer->addWidget(_state);
    // The pages are chosen by number in _rebuild(), so the order of adding counts: 0 is the
    // spinner, 1 the failure text, 2 the tile itself.
    _state->addWidget(centredSpinner(20, _state));
    // The failure's text comes from the server: it wraps inside the tile, however long.
    _error = ui::wrappingLabel(QString(), 14, QFont::Normal, Colors::danger, _state);
    _state->addWidget(_error);
    _state->installEventFilter(this); // a failure's text takes the height it needs at each width

    auto *tile = new QWidget(_state);
    auto *col = new QVBoxLayout(tile);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The heading: name and sums, the bar; a click or Enter / Space folds it in or out. Screen
    // readers see a push button named by the section, its sums as its description.
    auto *heading = new TapFrame(tile);
    _heading = heading;
    _heading->setObjectName(QStringLiteral("TileHeading"));
    _heading->setAccessibleName(_nomeDepartamento);
    _heading->setStyleSheet(
        QStringLiteral("#TileHeading { border-radius: 8px; }"
                       "#TileHeading:hover { background: rgba(44,62,80,0.04); }"
                       "#TileHeading:focus { background: rgba(44,62,80,0.08); }"));
    // The new state is taken from _expanded at the moment of the click, so calls to setExpanded()
    // from elsewhere and clicks on the heading stay in step.
    connect(heading, &TapFrame::clicked, this, [this] { setExpanded(!_expanded); });
    auto *headCol = new QVBoxLayout(_heading);
    headCol->setContentsMargins(8, 8, 8, 8);
    headCol->setSpacing(6);
    auto *headRow = new QHBoxLayout;
    headRow->setSpacing(8);
    _nome = plain(_nomeDepartamento, QFont::Bold, Colors::primary, _heading);
    _nome->setObjectName(QStringLiteral("NomeSecao"));
    headRow->addWidget(_nome, 1);
    _soma = plain(QString(), QFont::Bold, Colors::primary, _heading);
    _soma->setObjectName(QStringLiteral("SomaSecao"));
    headRow->addWidget(_soma);
    _arrow = new IconLabel(QStringLiteral("expand_more"), Colors::textMuted, 22, _heading);
    headRow->addWidget(_arrow);
    headCol->addLayout(headRow);
    _bar = new ColorProgressBar(10, _heading);
    _bar->setObjectName(QStringLiteral("BarraSecao"));
    _bar->setTrackColor(QColor(0xF5, 0xF7, 0xFA, 128));
    headCol->addWidget(_bar);
    col->addWidget(_heading);

    // Unfolded: the status filter, the OPs, a divider.
    _content = new QWidget(tile);
    auto *contentCol = new QVBoxLayout(_content);
    contentCol->setContentsMargins(8, 4, 8, 4);
    contentCol->setSpacing(4);
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    // One button per status filter. The value is stored in "valor" so that _rebuild() can tell
    // which button matches the active filter, and the lambda copies it because f ends with the
    // loop.
    for (const stats::StatusFilter &f : stats::statusFilters()) {
        auto *b = new QPushButton(f.label, _content);
        b->setObjectName(QStringLiteral("FiltroStatus"));
        b->setProperty("valor", f.value);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral(
            "QPushButton { border: 1px solid #B0BEC5; padding: 3px 10px; color: #2C3E50; "
            "background: white; }"
            "QPushButton:checked { background: rgba(44,62,80,0.14); font-weight: 600; }"
            "QPushButton:focus { border-color: #2C3E50; }"));
        connect(b, &QPushButton::clicked, this,
                [this, value = f.value] { setStatusFilter(value); });
        segments->addWidget(b);
        _segments << b;
    }
    segments->addStretch(1);
    contentCol->addLayout(segments);
    auto *rowsHost = new QWidget(_content);
    _rows = new QVBoxLayout(rowsHost);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    contentCol->addWidget(rowsHost);
    contentCol->addWidget(ui::divider(_content));
    // Matches the initial _expanded = false; from then on _rebuild() keeps the visibility in line
    // with that flag.
    _content->setVisible(false);
    col->addWidget(_content);
    _state->addWidget(tile);

    // Registered after the pages are complete, because _rebuild() writes to the labels, the bar,
    // the filter buttons and the rows layout.
    _watch = _container->get<StatisticsProviders>()
                 .opsPorDepartamentoProvider(_codigoDepartamento)
                 .watch(this, [this] { _rebuild(); });
    _rebuild();
}

// Recomputes the height of the failure text when the stack's width changes, since wrapped text
// needs more lines in a narrow tile. The other pages are left alone. Setting the height causes one
// more Resize, but at the same width the height comes out equal and the chain stops.
bool DepartmentProgressTile::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _state && event->type() == QEvent::Resize &&
        _state->currentWidget() == _error) {
        _state->setFixedHeight(_error->heightForWidth(_state->width()));
    }
    return QWidget::eventFilter(watched, event);
}

// Folds or unfolds the tile; a call with the current state changes nothing. While the OPs are
// loading or have failed, _rebuild() returns early, yet the flag is already stored and takes
// effect when the data arrives.
void DepartmentProgressTile::setExpanded(bool expanded)
{
    if (_expanded == expanded) {
        return;
    }
    _expanded = expanded;
    _arrow->setProperty("aberto", expanded);
    // _arrow is declared as a QLabel, but the constructor put an IconLabel there, which is what
    // the cast relies on.
    static_cast<IconLabel *>(_arrow)->setIcon(expanded ? QStringLiteral("expand_less")
                                                       : QStringLiteral("expand_more"),
                                              Colors::textMuted);
    _rebuild();
}

// Rebuilds even when the value is unchanged, and must: clicking the active button makes Qt uncheck
// it, and it is the rebuild that checks it again.
void DepartmentProgressTile::setStatusFilter(const QString &value)
{
    _statusFilter = value;
    _rebuild();
}

void DepartmentProgressTile::applySizes(double titlePx, double sectionPx, double filterPx)
{
    // Kept because rows are destroyed and made again on each rebuild; new ones get their fonts
    // from these members, and _rebuild() uses the filter size for the buttons.
    _titlePx = titlePx;
    _sectionPx = sectionPx;
    _filterPx = filterPx;
    _nome->setFont(Theme::font(sectionPx, QFont::Bold));
    _soma->setFont(Theme::font(sectionPx, QFont::Bold));
    for (QPushButton *b : std::as_const(_segments)) {
        b->setFont(Theme::font(filterPx, b->isChecked() ? QFont::DemiBold : QFont::Normal));
    }
    for (OpItemRow *r : rows()) {
        r->applySizes(titlePx, sectionPx, filterPx);
    }
}

QString DepartmentProgressTile::sumsText() const
{
    return _soma->text();
}

QString DepartmentProgressTile::stateText() const
{
    return _error->text();
}

// Takes the rows from the layout, so they come in display order. A folded tile has none and gives
// an empty list.
QList<OpItemRow *> DepartmentProgressTile::rows() const
{
    QList<OpItemRow *> out;
    for (int i = 0; i < _rows->count(); ++i) {
        if (auto *r = qobject_cast<OpItemRow *>(_rows->itemAt(i)->widget())) {
            out << r;
        }
    }
    return out;
}

// Shows the page that fits the provider's state and, once there is data, recomputes the sums, the
// bar, the buttons and the rows with the current filter. It is the one place where fold, filter
// and new data come together, so each of them just changes its member and calls it.
void DepartmentProgressTile::_rebuild()
{
    const AsyncValue<QList<OpEmAndamentoModel>> &v =
        _container->get<StatisticsProviders>()
            .opsPorDepartamentoProvider(_codigoDepartamento)
            .peek();
    if (v.isLoading()) {
        _state->setCurrentIndex(0);
        // A QStackedWidget asks for the height of its tallest page, hidden ones included. Fixing
        // the height to the spinner's keeps a loading tile from taking up the space of the full
        // one.
        _state->setFixedHeight(_state->currentWidget()->sizeHint().height());
        return;
    }
    if (v.hasError()) {
        _error->setText(QStringLiteral("Erro: ") + v.errorText());
        _state->setCurrentIndex(1);
        // Uses the width the stack has now, which may still change when the tile is laid out;
        // eventFilter() corrects the height then.
        _state->setFixedHeight(_error->heightForWidth(_state->width()));
        return;
    }
    // Heading, bar and rows all follow the status filter.
    const stats::SectionProgress progress = stats::sectionProgress(v.value(), _statusFilter);
    _soma->setText(QString::number(progress.produced) + QStringLiteral(" / ") +
                   QString::number(progress.ordered));
    _heading->setAccessibleDescription(QString::number(progress.produced) +
                                       QStringLiteral(" itens produzidos de ") +
                                       QString::number(progress.ordered));
    // More can be produced than was ordered. A progress of 1.2 fills the bar to 1.0, while the
    // sums and the tooltip keep the real quantities.
    _bar->setValue(std::min(1.0, progress.progress), ChartPalette::sectionColor(_nomeDepartamento));
    _bar->setToolTip(QString::number(progress.produced) + QStringLiteral(" itens produzidos de ") +
                     QString::number(progress.ordered));
    // Leaves just the button of the active filter checked, whatever the click did to the others,
    // and gives it the heavier font.
    for (QPushButton *b : std::as_const(_segments)) {
        b->setChecked(b->property("valor").toString() == _statusFilter);
        b->setFont(Theme::font(_filterPx, b->isChecked() ? QFont::DemiBold : QFont::Normal));
    }
    _content->setVisible(_expanded);
    _rebuildRows(progress);
    _state->setCurrentIndex(2);
    // Undoes setFixedHeight(), which had set both the minimum and the maximum. Without these two
    // lines the tile would stay as low as the spinner or the failure text, even when unfolded.
    _state->setMinimumHeight(0);
    _state->setMaximumHeight(QWIDGETSIZE_MAX);
}

// Replaces the rows. They can be deleted at once because the heading and the filter buttons that
// lead here lie outside this layout, so no widget is destroyed in its own click.
void DepartmentProgressTile::_rebuildRows(const stats::SectionProgress &progress)
{
    while (QLayoutItem *item = _rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!_expanded) {
        return; // rows are built only while the tile is unfolded
    }
    for (const OpEmAndamentoModel &op : progress.ops) {
        auto *row = new OpItemRow(*_container, op, _codigoDepartamento, _rows->parentWidget());
        // A new row starts with the fonts from its constructor; this gives it the sizes the tile
        // last received.
        row->applySizes(_titlePx, _sectionPx, _filterPx);
        _rows->addWidget(row);
    }
}

// --- SectionList ------------------------------------------------------------------------------

SectionList::SectionList(StateContainer &container, Grouping grouping, QWidget *parent)
    : QWidget(parent), _container(&container), _grouping(grouping)
{
    setObjectName(QStringLiteral("SectionList"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _state = new QStackedWidget(this);
    outer->addWidget(_state);
    // Page numbers used by _rebuild(): 0 spinner, 1 failure text, 2 the tiles.
    _state->addWidget(centredSpinner(32, _state));
    auto *error =
        plain(QStringLiteral("Erro ao carregar os dados"), QFont::Normal, Colors::danger, _state);
    error->setAlignment(Qt::AlignCenter);
    _state->addWidget(error);
    auto *host = new QWidget(_state);
    _tiles = new QVBoxLayout(host);
    _tiles->setContentsMargins(0, 0, 0, 0);
    _tiles->setSpacing(4);
    _state->addWidget(host);
    _watch = _container->get<StatisticsProviders>().producaoPorDepartamentosProvider().watch(
        this, [this] { _rebuild(); });
    _rebuild();
}

// The tiles in display order, read from the layout. They remain in the list while the spinner or
// the failure text is in front, because those states merely switch the page.
QList<DepartmentProgressTile *> SectionList::tiles() const
{
    QList<DepartmentProgressTile *> out;
    for (int i = 0; i < _tiles->count(); ++i) {
        if (auto *t = qobject_cast<DepartmentProgressTile *>(_tiles->itemAt(i)->widget())) {
            out << t;
        }
    }
    return out;
}

void SectionList::applySizes(double titlePx, double sectionPx, double filterPx)
{
    // Stored as well as passed on, because _rebuild() may replace the tiles later and new ones
    // need the same sizes.
    _titlePx = titlePx;
    _sectionPx = sectionPx;
    _filterPx = filterPx;
    for (DepartmentProgressTile *t : tiles()) {
        t->applySizes(titlePx, sectionPx, filterPx);
    }
}

// Loading and failure leave the existing tiles untouched behind the other page, so a reload that
// brings the same sections also brings back their folds and filters.
void SectionList::_rebuild()
{
    const AsyncValue<QList<ProducaoDepartamentoModel>> &v =
        _container->get<StatisticsProviders>().producaoPorDepartamentosProvider().peek();
    if (v.isLoading()) {
        _state->setCurrentIndex(0);
        return;
    }
    if (v.hasError()) {
        _state->setCurrentIndex(1);
        return;
    }
    const QList<stats::Section> sections = _grouping == Grouping::Card
                                               ? stats::cardSections(v.value())
                                               : stats::dialogSections(v.value());
    // Switched before the comparison, because the early return below must also bring the tiles
    // back to the front after a reload.
    _state->setCurrentIndex(2);
    // The comparison includes the order, so the same sections in another order count as a change.
    // The count check makes sure the layout really holds the tiles that _shown describes.
    if (sections == _shown && _tiles->count() == sections.size()) {
        return; // the same sections: the tiles keep their filters and folds
    }
    _shown = sections;
    // A change in one section replaces the whole list: the new tiles start folded and with the
    // filter "P", and each begins to load its OPs in its constructor.
    while (QLayoutItem *item = _tiles->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const stats::Section &s : sections) {
        auto *tile = new DepartmentProgressTile(*_container, s.codigoDepartamento,
                                                s.nomeDepartamento, _tiles->parentWidget());
        tile->applySizes(_titlePx, _sectionPx, _filterPx);
        _tiles->addWidget(tile);
    }
}

// --- ProgressBySectionCard --------------------------------------------------------------------

ProgressBySectionCard::ProgressBySectionCard(StateContainer &container,
                                             std::function<void()> onExpand, QWidget *parent)
    : QWidget(parent), _container(&container)
{
    setObjectName(QStringLiteral("ProgressBySectionCard"));
    const PeriodCardFrame frame =
        buildPeriodCard(this, QStringLiteral("Progresso por Seção"),
                        QStringLiteral("PeriodoSecoes"), std::move(onExpand));
    _card = frame.card;
    _expand = frame.expand;
    _period = frame.period;
    _sections = new SectionList(container, SectionList::Grouping::Card, _card);
    _card->body()->addWidget(_sections);
    // The period label has its own connection to the date range, separate from the data, so it
    // changes at once while the sections may still be loading.
    connect(&_container->get<StatisticsProviders>().dateRangeProvider(),
            &DateRangeNotifier::stateChanged, this, &ProgressBySectionCard::_refreshPeriod);
    _refreshPeriod();
    // Gives the parts sizes before the first resize event. If the card later sits in a window of
    // another width, resizeEvent() applies them again.
    _applySizes();
}

void ProgressBySectionCard::_refreshPeriod()
{
    _period->setText(
        stats::periodText(_container->get<StatisticsProviders>().dateRangeProvider().state()));
}

void ProgressBySectionCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _applySizes();
}

// Sizes depend on the window's width, not the card's, so resizes that leave the window width alone
// are skipped. _sizedForWidth starts at -1, which lets the first call through.
void ProgressBySectionCard::_applySizes()
{
    const int w = window()->width();
    if (w == _sizedForWidth) {
        return;
    }
    // Noted before the fonts change: new fonts can resize the card and lead back here, and the
    // check above then ends the round.
    _sizedForWidth = w;
    // This size reaches the card title, the period text and, through the tiles, the OP numbers.
    // The second one passed on sets section names, sums and produced quantities, the third the
    // filter buttons and status badges.
    const double titlePx = Theme::sp(this, responsiveValue<double>(this, 14, 9, 3, 4));
    _card->setTitleSize(titlePx);
    _period->setFont(Theme::font(titlePx));
    _sections->applySizes(titlePx, Theme::sp(this, responsiveValue<double>(this, 16, 9, 3, 4)),
                          Theme::sp(this, responsiveValue<double>(this, 12, 8, 2.5, 3)));
}

// --- ProgressBySectionDialog ------------------------------------------------------------------

ProgressBySectionDialog::ProgressBySectionDialog(StateContainer &container,
                                                 std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ProgressBySectionDialog"));
    // The lambda captures by reference and sets _sections, so it has to run before this
    // constructor returns; resizeEvent() then uses the pointer without checking it.
    buildExpandedFrame(
        this, QStringLiteral("Progresso por Seção"), std::move(onClose), [&](QWidget *content) {
            _sections = new SectionList(container, SectionList::Grouping::Dialog, content);
            return _sections;
        });
}

// Applies the sizes here alone, not in the constructor: Qt sends a resize event before a widget is
// first shown. Until then the list keeps its starting sizes of 14, 16 and 12.
void ProgressBySectionDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = window()->width();
    if (w == _sizedForWidth) {
        return;
    }
    _sizedForWidth = w;
    _sections->applySizes(Theme::sp(this, responsiveValue<double>(this, 14, 9, 3, 4)),
                          Theme::sp(this, responsiveValue<double>(this, 16, 9, 3, 4)),
                          Theme::sp(this, responsiveValue<double>(this, 12, 8, 2.5, 3)));
}
