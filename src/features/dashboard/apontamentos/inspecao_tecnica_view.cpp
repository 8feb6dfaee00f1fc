/*
 * Shows the product of one OP with a form for its measurements, as a page laid over the whole
 * window, and sends the form through the write journal. The product's provider drives it: _rebuild
 * either swaps the content for the current state or, when the form already stands, refreshes the
 * expected values and leaves the typed text alone. The drawing is a second column, built and
 * dropped apart from the form. An event filter on the application keeps focus and keys away from
 * the covered widgets for as long as the page is visible and on top.
 */
#include "features/dashboard/apontamentos/inspecao_tecnica_view.h"

#include "core/constants/app_constants.h"
#include "core/helper/errors.h"
#include "core/helper/logging.h"
#include "core/helper/number_text.h"
#include "core/providers/inspecao_providers.h"
#include "core/providers/write_journal_notifier.h"
#include "core/state/state_container.h"
#include "core/widgets/icons.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "domain/repositories/inspecao_repository.h"
#include "features/dashboard/apontamentos/widgets/form_text_fields.h"
#include "features/dashboard/apontamentos/widgets/produto_info_completo_card.h"
#include "presentation/widgets/web_pdf_viewer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {
const QColor kFundoCampo(0xFA, 0xFA, 0xFA);
// Row captions; the row index 0 to 2 is also the index into _medidas and _status.
const char *const kLabels[3] = {"Comprimento", "Largura", "Espessura"};

// The blue gradient button "Registrar Inspeção".
class GradientButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // Replaces the style's painting altogether, so a state without code here, such as hover, has
    // no look of its own.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        const bool down = isDown();
        g.setColorAt(0, down ? QColor(0x19, 0x76, 0xD2) : QColor(0x1E, 0x88, 0xE5));
        g.setColorAt(1, down ? QColor(0x0D, 0x47, 0xA1) : QColor(0x15, 0x65, 0xC0));
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(path, g);
        // The style draws no focus frame for this button, so this ring is what tells a keyboard
        // user where he is.
        if (hasFocus()) {
            p.setPen(QPen(QColor(0x90, 0xCA, 0xF9), 2));
            p.drawPath(path);
        }
        const QPixmap icon = Icons::pixmap(QStringLiteral("check_circle"), Qt::white, 22, devicePixelRatioF());
        const QFont f = Theme::font(18, QFont::Bold);
        const QFontMetrics fm(f);
        const int textW = fm.horizontalAdvance(text());
        // Icon, gap and text are centred as one block. In a button 300 px wide with 168 px of text
        // the block is 200 px, x is 50, and the text begins at 50 + 32 = 82.
        const int totalW = 22 + 10 + textW;
        const int x = (width() - totalW) / 2;
        p.drawPixmap(QRect(x, (height() - 22) / 2, 22, 22), icon);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(x + 32, 0, textW + 4, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};
} // namespace

// Makes the page a child of the anchor's top-level window, sized before it is shown and raised
// above its siblings. The window owns it and fechar deletes it, so the returned pointer must not
// be used after the page has closed.
InspecaoTecnicaView *InspecaoTecnicaView::open(QWidget *anchor, StateContainer &container, Args args)
{
    QWidget *window = anchor->window();
    auto *page = new InspecaoTecnicaView(container, std::move(args), window);
    page->_cobrirJanela();
    window->installEventFilter(page);
    page->show();
    page->raise();
    page->setFocus(Qt::OtherFocusReason);
    return page;
}

// Lists the visible pages from bottom to top: raise() moves a widget to the end of its parent's
// children, so the last one lies over the others. A page that fechar has hidden still waits for
// its deletion and is left out. A null anchor gives an empty list.
QList<InspecaoTecnicaView *> InspecaoTecnicaView::openPages(QWidget *anchor)
{
    QList<InspecaoTecnicaView *> out;
    if (QWidget *w = anchor ? anchor->window() : nullptr) {
        for (QObject *child : w->children()) {
            if (auto *p = qobject_cast<InspecaoTecnicaView *>(child); p && p->isVisible()) {
                out << p;
            }
        }
    }
    return out;
}

InspecaoTecnicaView::InspecaoTecnicaView(StateContainer &container, Args args, QWidget *parent)
    : QWidget(parent), _container(&container), _args(std::move(args))
{
    setObjectName(QStringLiteral("InspecaoTecnicaView"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#InspecaoTecnicaView { background: #F5F7FA; }"));
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Title bar.
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("InspecaoTitleBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#InspecaoTitleBar { background: #2C3E50; }"));
    bar->setMinimumHeight(60);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 12, 6);
    barRow->setSpacing(8);
    auto *voltar = ui::iconButton(QStringLiteral("arrow_back"), Qt::white, QStringLiteral("Voltar"), 44, bar);
    connect(voltar, &QPushButton::clicked, this, [this] { fechar(); });
    barRow->addWidget(voltar);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(ui::label(QStringLiteral("Inspeção Técnica"), 20, QFont::DemiBold, Qt::white, bar));
    _subtitulo = ui::label(QString(), 12, QFont::Normal, Qt::white, bar);
    _subtitulo->setObjectName(QStringLiteral("InspecaoSubtitulo"));
    _subtitulo->hide();
    titles->addWidget(_subtitulo);
    barRow->addLayout(titles, 1);
    auto *pdf = ui::iconButton(QStringLiteral("picture_as_pdf"), Qt::white, QStringLiteral("Ver Desenho Técnico"),
                               44, bar);
    pdf->setObjectName(QStringLiteral("TogglePdfButton"));
    connect(pdf, &QPushButton::clicked, this, [this] { setDesenhoVisivel(!_desenhoVisivel); });
    barRow->addWidget(pdf);
    layout->addWidget(bar);

    auto *bodyHost = new QWidget(this);
    // This layout stays for the page's life; _rebuild exchanges the one content widget in it.
    _body = new QVBoxLayout(bodyHost);
    _body->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(bodyHost, 1);

    // The product is kept for the application's life: one that failed to load is asked for
    // again when the page opens, so that the page can be used again once the server answers.
    auto &produto = container.get<InspecaoProviders>().produtoPorOPProvider(_args.codOp);
    if (produto.peek().hasError()) {
        produto.reset();
    }
    _produtoWatch = produto.watch(this, [this] { _rebuild(); });
    // The first display, in whatever state the product is: one already loaded gives the form at
    // once, one still loading the spinner.
    _rebuild();
    // Keeps the keyboard inside the page (see _foraDaPagina).
    qApp->installEventFilter(this);
}

InspecaoTecnicaView::~InspecaoTecnicaView()
{
    // Taken off first, so that events sent while the page is being torn down are no longer
    // filtered by it.
    qApp->removeEventFilter(this);
}

// Hiding takes effect at once: openPages leaves the page out and keys reach the screen below
// again. The deletion waits for the event loop, because the call can come from the page's own back
// button or from _registrarInspecao, which are still running.
void InspecaoTecnicaView::fechar()
{
    hide();
    deleteLater();
}

// Being installed on the application, this sees the events of every widget on the main thread, so
// whatever does not concern the page has to pass unchanged.
bool InspecaoTecnicaView::eventFilter(QObject *watched, QEvent *event)
{
    // No layout places the page in the window, so it follows the size here. The event is not
    // consumed; the window still handles it.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        _cobrirJanela();
    }
    switch (event->type()) {
    case QEvent::FocusIn:
        // Tab (or a click) took the focus to the covered screen: bring it back, at the first
        // field when going forward, at the last when going back.
        if (_foraDaPagina(watched)) {
            const bool ultimo =
                static_cast<QFocusEvent *>(event)->reason() == Qt::BacktabFocusReason;
            // Put off until the current focus change is complete, since setting the focus from
            // inside a FocusIn would nest one change in another. The covered widget therefore
            // holds the focus for a moment, which is why keys are caught below as well.
            QTimer::singleShot(0, this, [this, ultimo] { _focarDentro(ultimo); });
        }
        break;
    case QEvent::KeyPress:
    // Qt sends ShortcutOverride ahead of the KeyPress for the same stroke, so both are caught.
    case QEvent::ShortcutOverride:
        if (_foraDaPagina(watched)) {
            return true; // typed while the focus was away: it belongs to nobody below
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Tells whether an event is meant for the covered screen while this page is in charge. Objects
// that are not widgets, the page itself and its descendants do not count as outside.
bool InspecaoTecnicaView::_foraDaPagina(QObject *watched) const
{
    auto *w = qobject_cast<QWidget *>(watched);
    // A widget in another window is left alone. That includes the open list of a status combo,
    // which is a popup window of its own and needs its keys.
    if (!w || !isVisible() || w == this || w->window() != window() || isAncestorOf(w)) {
        return false;
    }
    // A dialog opened over the page holds the keyboard itself; a page pushed over this one too.
    if (OverlayDialog::topDialog(const_cast<InspecaoTecnicaView *>(this))) {
        return false;
    }
    // With several pages in one window only the topmost acts; otherwise the pages underneath would
    // each pull the focus to themselves.
    const auto pages = openPages(const_cast<InspecaoTecnicaView *>(this));
    return !pages.isEmpty() && pages.last() == this;
}

void InspecaoTecnicaView::_focarDentro(bool ultimo)
{
    // This runs one turn of the event loop after the focus left, and the page may have been closed
    // in between.
    if (!isVisible()) {
        return;
    }
    QWidget *first = nullptr;
    QWidget *last = nullptr;
    // The focus chain is a ring, so the walk starts behind the page and ends when it comes round
    // to it. With fields A, B and C inside, first becomes A and last becomes C. If nothing inside
    // can take the focus, the page itself gets it, which its StrongFocus policy allows.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        // The chain also runs through widgets outside the page and through those that Tab skips.
        // The policy is tested as a bit: StrongFocus contains TabFocus, ClickFocus does not.
        if (isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            if (!first) {
                first = w;
            }
            last = w;
        }
    }
    QWidget *target = ultimo ? last : first;
    (target ? target : this)->setFocus(ultimo ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

void InspecaoTecnicaView::_cobrirJanela()
{
    if (QWidget *w = parentWidget()) {
        // A child's geometry is given in its parent's coordinates, so rect(), which starts at 0,0,
        // is the right source; the window's geometry() would bring in its position on the screen.
        setGeometry(w->rect());
    }
}

QString InspecaoTecnicaView::formatarEsperado(double value)
{
    return numtext::decimal(value);
}

// Gives the number, or nothing when the text is not one: "12.5" gives 12.5, ".5" gives 0.5, "12."
// gives 12 and "1e3" gives 1000, while "abc" and an empty text give nullopt.
std::optional<double> InspecaoTecnicaView::lerMedida(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (!number.match(text).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Catches what has the form of a number but does not fit a double, such as "1e999".
    if (!ok || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

// Rebuilds the drawing column alone, so the form keeps what was typed. Before the product is there
// only the flag changes, and _rebuild acts on it when it builds the form.
void InspecaoTecnicaView::setDesenhoVisivel(bool visivel)
{
    _desenhoVisivel = visivel;
    OLOG(lcApp) << QStringLiteral("📱 [BOTÃO PDF] Toggle PDF: ") +
                       (visivel ? QStringLiteral("true") : QStringLiteral("false"));
    _rebuildDesenho();
}

void InspecaoTecnicaView::_rebuild()
{
    const auto &v = _container->get<InspecaoProviders>().produtoPorOPProvider(_args.codOp).peek();
    // 0 is loading, 1 an error, 2 an answer without a product, 3 a product. The order decides:
    // loading goes before an error, and an error before a missing value, so the value is read only
    // in state 3.
    const int estado = v.isLoading() ? 0 : v.hasError() ? 1 : !v.value() ? 2 : 3;
    if (estado == 3) {
        const ProdutoInspecao &p = *v.value();
        _subtitulo->setText(QStringLiteral("OP ") + QString::number(_args.codOp) + QStringLiteral(" - ") +
                            p.produto.value_or(QString()));
        _subtitulo->setVisible(p.produto.has_value());
    } else {
        _subtitulo->hide();
    }
    if (estado == _estadoMostrado && estado == 3) {
        // The same form (what the operator typed stays) with the product's current expected
        // values; the drawing is downloaded again only when its file is another one.
        _produtoMostrado = *v.value();
        _mostrarEsperados(*_produtoMostrado);
        const bool mesmoDesenho =
            _desenhoMostrado && *_desenhoMostrado == _produtoMostrado->prodImagem;
        // A hidden drawing needs no work here: the toggle builds it from _produtoMostrado, which
        // has just been updated.
        if (_desenhoVisivel && !mesmoDesenho) {
            _rebuildDesenho();
        }
        return;
    }
    _estadoMostrado = estado;
    if (_conteudo) {
        // The old content exists until the event loop deletes it; hidden, it takes no room beside
        // the new one.
        _conteudo->hide();
        _conteudo->deleteLater();
        _conteudo = nullptr;
    }
    // These all point into the content just discarded. Being null is also how _rebuildDesenho,
    // _mostrarEsperados and _montarInput can tell that no form stands.
    _row = nullptr;
    _formColumn = nullptr;
    _desenhoColumn = nullptr;
    _quantidade = nullptr;
    _observacoes = nullptr;
    for (int i = 0; i < 3; ++i) {
        _medidas[i] = nullptr;
        _status[i] = nullptr;
    }

    if (estado != 3) {
        _produtoMostrado.reset();
        auto *box = new QWidget;
        auto *l = new QVBoxLayout(box);
        // One part of the free height goes above and two below: of 300 spare pixels, 100 lie over
        // the message and 200 under it.
        l->addStretch(1);
        if (estado == 0) {
            l->addWidget(new Spinner(40), 0, Qt::AlignCenter);
        } else {
            auto *text = ui::label(estado == 1 ? QStringLiteral("Erro ao carregar produto: ") + v.errorText()
                                               : QStringLiteral("Produto não encontrado para esta OP"),
                                   16, QFont::Normal, Colors::primary, box);
            text->setAlignment(Qt::AlignCenter);
            l->addWidget(text);
        }
        l->addStretch(2);
        _conteudo = box;
        _body->addWidget(box);
        return;
    }

    _produtoMostrado = *v.value();
    // A white raised card, centred, holding the form and (when shown) the drawing.
    auto *centre = new QWidget;
    auto *centreRow = new QHBoxLayout(centre);
    centreRow->setContentsMargins(0, 0, 0, 0);
    auto *card = new QFrame(centre);
    card->setObjectName(QStringLiteral("InspecaoCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#InspecaoCard { background: white; border-radius: 16px; }"));
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 40));
    card->setGraphicsEffect(shadow);
    card->setMaximumWidth(responsiveValue(this, QWIDGETSIZE_MAX, 900, 1400, 1200));
    centreRow->addWidget(card, 1);
    _row = new QHBoxLayout(card);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(0);
    _formColumn = _buildFormulario(*_produtoMostrado);
    _row->addWidget(_formColumn, 1);
    _conteudo = centre;
    _body->addWidget(centre, 1);
    // Comes last because it needs _row and _produtoMostrado; it brings the drawing back if it was
    // switched on before the content was replaced.
    _rebuildDesenho();
}

void InspecaoTecnicaView::_rebuildDesenho()
{
    // No card stands while the spinner or a message is shown, so there is nowhere to put the
    // column.
    if (!_row) {
        return;
    }
    if (_desenhoColumn) {
        _desenhoColumn->hide();
        _desenhoColumn->deleteLater();
        _desenhoColumn = nullptr;
    }
    // Forgotten before the early return: once the column is gone, _rebuild must not take the
    // former file for one still on show.
    _desenhoMostrado.reset();
    if (!_desenhoVisivel || !_produtoMostrado) {
        return;
    }
    const ProdutoInspecao &p = *_produtoMostrado;
    _desenhoMostrado = p.prodImagem;
    // A product without a file gets a column with a note, so the toggle has a visible effect in
    // that case too.
    if (p.prodImagem) {
        _desenhoColumn = _buildPDFViewer(*p.prodImagem);
    } else {
        OLOG(lcApp) << QStringLiteral("⚠️ [INSPECAO_TECNICA] PDF solicitado mas prodImagem é null");
        OLOG(lcApp) << QStringLiteral("  - Produto: ") + p.produto.value_or(QStringLiteral("null"));
        OLOG(lcApp) << QStringLiteral("  - Código: ") +
                           (p.codigo ? QString::number(*p.codigo) : QStringLiteral("null"));
        auto *box = new QWidget;
        auto *l = new QVBoxLayout(box);
        auto *text = ui::label(QStringLiteral("Nenhum PDF disponível para este produto"), 16, QFont::Normal,
                               Colors::textMuted, box);
        text->setAlignment(Qt::AlignCenter);
        l->addWidget(text, 1);
        _desenhoColumn = box;
    }
    // The same stretch as the form column, so the two share the card's width equally as far as
    // their minimum sizes allow.
    _row->addWidget(_desenhoColumn, 1);
}

QWidget *InspecaoTecnicaView::_buildPDFViewer(const QString &fileName)
{
    const QString url = _container->constants().pdfUrl(fileName);
    OLOG(lcApp) << QStringLiteral("🔍 [INSPECAO_TECNICA] Carregando PDF:");
    OLOG(lcApp) << QStringLiteral("  - Nome do arquivo: ") + fileName;
    OLOG(lcApp) << QStringLiteral("  - URL completa: ") + url;
    const QString caption = QStringLiteral("Desenho Técnico: ") + fileName;
    // Created without a parent; adding it to _row makes it a child of the white card.
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("DesenhoCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#DesenhoCard { background: white; border-left: 1px solid %1; }")
                            .arg(Theme::cssAlpha(Colors::border, 0.5)));
    auto *l = new QVBoxLayout(card);
    l->setContentsMargins(12, 12, 12, 12);
    l->setSpacing(8);
    l->addWidget(ui::label(caption, 15, QFont::DemiBold, Colors::primary, card));
    l->addWidget(new WebPdfViewer(*_container, url, caption, card), 1);
    return card;
}

// Builds the form and sets _quantidade, _medidas, _status and _observacoes, from which
// _montarInput reads later. The expected values are those at the time of building;
// _mostrarEsperados renews them. The returned scroll area owns everything in it.
QWidget *InspecaoTecnicaView::_buildFormulario(const ProdutoInspecao &produto)
{
    auto *content = new QWidget;
    auto *l = new QVBoxLayout(content);
    l->setContentsMargins(20, 20, 20, 20);
    l->setSpacing(16);

    l->addWidget(new ProdutoInfoCompletoCard(produto, content));

    auto *band = new QFrame(content);
    band->setObjectName(QStringLiteral("RegistrarMedicoesBand"));
    band->setAttribute(Qt::WA_StyledBackground);
    band->setStyleSheet(QStringLiteral("#RegistrarMedicoesBand { background: #E3F2FD; border: 1px solid #90CAF9; border-radius: 12px; }"));
    auto *bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(16, 12, 16, 12);
    bandRow->setSpacing(10);
    bandRow->addWidget(new IconLabel(QStringLiteral("edit"), QColor(0x19, 0x76, 0xD2), 24, band));
    bandRow->addWidget(ui::label(QStringLiteral("Registrar Medições"), 20, QFont::Bold, QColor(0x0D, 0x47, 0xA1), band), 1);
    l->addWidget(band);

    _quantidade = new FormTextField({.label = QStringLiteral("Quantidade Inspecionada"),
                                     .icon = QStringLiteral("inventory"),
                                     .fill = kFundoCampo,
                                     .radius = 12,
                                     .outlined = true},
                                    content);
    // A hint for on-screen keyboards only. Other text can still be typed on a real keyboard, so
    // _montarInput checks the value.
    _quantidade->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    l->addWidget(_quantidade);

    auto *medHeader = new QHBoxLayout;
    medHeader->setSpacing(8);
    medHeader->addWidget(new IconLabel(QStringLiteral("straighten"), QColor(0x7B, 0x1F, 0xA2), 22, content));
    medHeader->addWidget(ui::label(QStringLiteral("Medições Dimensionais"), 16, QFont::Bold, QColor(0x42, 0x42, 0x42), content), 1);
    l->addLayout(medHeader);
    l->addWidget(ui::divider(content));

    auto *rows = new QVBoxLayout;
    rows->setSpacing(8);
    // The order altura, largura, espessura is repeated in _mostrarEsperados, and _montarInput
    // reads the rows by the same index. All three have to change together, or a value ends up
    // under another caption.
    rows->addWidget(_buildMedicaoRow(0, QString::fromUtf8(kLabels[0]), produto.altura));
    rows->addWidget(_buildMedicaoRow(1, QString::fromUtf8(kLabels[1]), produto.largura));
    rows->addWidget(_buildMedicaoRow(2, QString::fromUtf8(kLabels[2]), produto.espessura));
    l->addLayout(rows);

    _observacoes = new FormTextArea(QStringLiteral("Observações"),
                                    QStringLiteral("Adicione observações sobre a inspeção..."),
                                    QStringLiteral("notes"), 4, 0, kFundoCampo, content);
    l->addWidget(_observacoes);

    auto *registrar = new GradientButton(QStringLiteral("Registrar Inspeção"), content);
    registrar->setObjectName(QStringLiteral("RegistrarInspecaoButton"));
    registrar->setCursor(Qt::PointingHandCursor);
    registrar->setFixedHeight(56);
    auto *glow = new QGraphicsDropShadowEffect(registrar);
    glow->setBlurRadius(16);
    glow->setOffset(0, 4);
    glow->setColor(QColor(0x1E, 0x88, 0xE5, 90));
    registrar->setGraphicsEffect(glow);
    // The task is not kept: the coroutine runs on by itself and checks for the page after its
    // wait.
    connect(registrar, &QPushButton::clicked, this, [this] { _registrarInspecao(); });
    l->addWidget(registrar);
    l->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("InspecaoFormScroll"));
    // The content follows the viewport's width. That matters because the horizontal scroll bar is
    // switched off, so a wider form could not be scrolled into view.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

// Fills entry i of _medidas and _status, so i has to be 0, 1 or 2. Without an expected value the
// suffix is empty.
QWidget *InspecaoTecnicaView::_buildMedicaoRow(int i, const QString &label, const std::optional<double> &esperado)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    _medidas[i] = new FormTextField({.label = label, .radius = 12}, row);
    _medidas[i]->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _medidas[i]->setSuffix(esperado ? QStringLiteral("Esperado: ") + formatarEsperado(*esperado)
                                    : QString());
    // The field takes two parts of the width and the status one: in a row of 612 px, 12 px are
    // spacing, 400 go to the field and 200 to the status.
    h->addWidget(_medidas[i], 2, Qt::AlignTop);

    auto *statusBox = new QWidget(row);
    auto *sv = new QVBoxLayout(statusBox);
    sv->setContentsMargins(0, 0, 0, 0);
    sv->setSpacing(4);
    auto *statusCaption =
        ui::label(QStringLiteral("Status"), 13, QFont::Medium, Colors::textMuted, statusBox);
    sv->addWidget(statusCaption);
    _status[i] = new QComboBox(statusBox);
    _status[i]->setObjectName(QStringLiteral("StatusCombo"));
    // Three lists share the caption "Status": their names say which measurement each one judges
    // (a screen reader names a list by its caption, and by its choice once there is one).
    const QString nomeStatus = QStringLiteral("Status de ") + label.toLower();
    statusCaption->setAccessibleName(nomeStatus);
    statusCaption->setBuddy(_status[i]);
    _status[i]->setAccessibleName(nomeStatus);
    _status[i]->view()->setAccessibleName(nomeStatus);
    _status[i]->setPlaceholderText(QStringLiteral("Selecione"));
    // The caption is for the eye; the second argument, "C" or "N", is what _montarInput sends, so
    // a caption can be reworded without changing the data.
    _status[i]->addItem(QStringLiteral("✓ Conforme"), QStringLiteral("C"));
    _status[i]->addItem(QStringLiteral("✗ Não Conforme"), QStringLiteral("N"));
    // No choice to begin with: the placeholder shows, and _montarInput reads -1 as no verdict. A
    // preselected first entry would record a measurement nobody judged as conforming.
    _status[i]->setCurrentIndex(-1);
    // Narrow columns (the drawing beside the form) elide the choice rather than overflow.
    _status[i]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _status[i]->setMinimumContentsLength(4);
    _status[i]->setMinimumHeight(_medidas[i]->edit()->minimumHeight() + 10);
    _status[i]->setFont(Theme::font(14));
    _status[i]->setStyleSheet(QStringLiteral(
        "QComboBox { background: white; border: 1px solid #C7D0D8; border-radius: 12px; padding: 6px 12px; color: #2C3E50; }"
        "QComboBox:focus { border: 2px solid #2C3E50; }"
        "QComboBox::drop-down { border: none; width: 24px; }"));
    sv->addWidget(_status[i]);
    h->addWidget(statusBox, 1, Qt::AlignTop);
    return row;
}

// Changes the suffixes and leaves the fields' text alone, so a product that changes under an open
// form does not cost the operator his entries.
void InspecaoTecnicaView::_mostrarEsperados(const ProdutoInspecao &produto)
{
    const std::optional<double> esperados[3] = {produto.altura, produto.largura, produto.espessura};
    for (int i = 0; i < 3; ++i) {
        if (_medidas[i]) {
            _medidas[i]->setSuffix(esperados[i] ? QStringLiteral("Esperado: ") +
                                                      formatarEsperado(*esperados[i])
                                                : QString());
        }
    }
}

// Collects the form, or gives nullopt when the quantity is missing or unusable, with the reason
// shown at its field. The quantity is the one required entry; measurements, verdicts and remarks
// left blank are sent as absent.
std::optional<RegistrarInspecaoTecnicaInput> InspecaoTecnicaView::_montarInput()
{
    // Null while no form stands; the other fields are set and cleared together with this one, so
    // one test covers them.
    if (!_quantidade) {
        return std::nullopt;
    }
    const QString qt = _quantidade->text();
    bool ok = false;
    // Takes whole numbers within the range of int: "10" passes, while "1.5", "abc" and
    // "3000000000" leave ok false.
    const int quantidade = qt.toInt(&ok);
    // An empty text fails the conversion too, so it is tested before ok in order to get its own
    // message.
    if (qt.isEmpty()) {
        _quantidade->setError(QStringLiteral("Campo obrigatório"));
        return std::nullopt;
    }
    if (!ok) {
        _quantidade->setError(QStringLiteral("Valor inválido"));
        return std::nullopt;
    }
    // Removes the error of an earlier attempt now that the value is good.
    _quantidade->setError(std::nullopt);

    RegistrarInspecaoTecnicaInput input;
    input.codOp = _args.codOp;
    input.codDepto = _args.codDepto;
    input.qtInspecionada = quantidade;
    input.comprimento = lerMedida(_medidas[0]->text());
    input.largura = lerMedida(_medidas[1]->text());
    input.espessura = lerMedida(_medidas[2]->text());
    // Gives the item data of the choice: the first entry yields "C", the second "N", and a list
    // left at its placeholder yields nothing.
    const auto verdict = [](QComboBox *c) -> std::optional<QString> {
        if (c->currentIndex() < 0) {
            return std::nullopt;
        }
        return c->currentData().toString();
    };
    input.comprimentoOperador = verdict(_status[0]);
    input.larguraOperador = verdict(_status[1]);
    input.espessuraOperador = verdict(_status[2]);
    const QString obs = _observacoes->text();
    // An empty remark is sent as absent, not as an empty string.
    input.obsInsp = obs.isEmpty() ? std::nullopt : std::optional<QString>(obs);
    input.usrNomeGravacao = _args.nomeOperador;
    input.cotas = {};
    return input;
}

// Sends the form through the journal and acts on one of three outcomes. A refusal leaves the page
// open; a stored or an answered inspection closes it.
QCoro::Task<> InspecaoTecnicaView::_registrarInspecao()
{
    const auto input = _montarInput();
    if (!input) {
        co_return;
    }
    QPointer<InspecaoTecnicaView> alive(this);
    InspecaoProviders &providers = _container->get<InspecaoProviders>();
    WriteJournalNotifier &journal = _container->get<WriteJournalNotifier>();
    const int codOp = _args.codOp;
    // The OP's inspections as last read: what a reading back compares with.
    const auto &lista = providers.inspecoesPorOPProvider(codOp).peek();
    // Without a value this means the list has not been read, whereas an empty list means it was
    // read and held no inspections. The journal receives the two as different things.
    std::optional<QList<int>> conhecidas;
    if (lista.hasData()) {
        QList<int> ids;
        for (const auto &i : lista.value()) {
            // An inspection without an id goes in as -1, so the list still has one entry for each
            // inspection read.
            ids.append(i.inspecao.idApInsp.value_or(-1));
        }
        conhecidas = ids;
    }
    // In a statement of its own: g++ 12 may destroy a temporary of a co_await operand twice.
    QCoro::Task<WriteJournalNotifier::Resultado> envio =
        journal.registrarInspecao(*input, _args.codOperador, conhecidas);
    const WriteJournalNotifier::Resultado r = co_await std::move(envio);
    // The back button works during the wait and may have closed the page; nothing that uses this
    // may run then.
    if (!alive) {
        co_return;
    }
    switch (r.desfecho) {
    // The page stays open with all that was typed, so the operator can correct it and send again.
    case WriteJournalNotifier::Desfecho::recusada:
        Notices::failure(this, QStringLiteral("Erro ao registrar inspeção: ") + errorText(r.erro));
        co_return;
    case WriteJournalNotifier::Desfecho::pendente:
        // Kept in the journal and sent by itself: the page closes, or it would be sent twice.
        Notices::warning(this,
                         QStringLiteral("Inspeção guardada: será enviada quando a conexão voltar."),
                         6000);
        fechar();
        co_return;
    case WriteJournalNotifier::Desfecho::respondida:
        break;
    }
    // The list as last read lacks the new inspection, so it is marked stale. The pending case
    // leaves it alone, because the server has no answer to show yet.
    providers.inspecoesPorOPProvider(codOp).invalidate();
    Notices::success(this, QStringLiteral("Inspeção técnica registrada com sucesso!"), 4000);
    fechar();
}
