/*
 * Builds the stop-reason grid inside an OverlayDialog and turns a card tap or the close button
 * into a MotivoParadaResposta. pedir relies on open to create the dialog and then awaits the
 * host's result. The constructor, the provider's watch and a resize that changes the column count
 * lead to _rebuild, which draws the grid from the provider's current state. _escolher and _fechar
 * finish the host, and that resumes the coroutine waiting in pedir.
 */
#include "features/dashboard/apontamentos/widgets/motivo_parada_dialog.h"

#include "core/providers/apontamento_providers.h"
#include "core/state/state_container.h"
#include "core/widgets/icons.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/apontamentos/widgets/scroll_areas.h"
#include "features/dashboard/apontamentos/widgets/selection_card.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

QCoro::Task<std::optional<MotivoParadaResposta>>
MotivoParadaDialog::pedir(QWidget *anchor, StateContainer &container)
{
    OverlayDialog *host = open(anchor, container)->host();
    co_return co_await host->resultAs<MotivoParadaResposta>();
}

MotivoParadaDialog *MotivoParadaDialog::open(QWidget *anchor, StateContainer &container)
{
    const int largura = responsiveValue(anchor, 400, 500, 600, 600);
    auto *host = OverlayDialog::open(
        anchor, {.title = {}, .dismissible = false, .maxWidth = largura - 48, .minWidth = largura, .scrollBody = false});
    auto *content = new MotivoParadaDialog(container, host);
    // Set before the widget joins the host's body, so that a size hint asked for by that layout
    // uses this width and not the default 600.
    content->_largura = largura;
    host->body()->addWidget(content);
    return content;
}

MotivoParadaDialog::MotivoParadaDialog(StateContainer &container, OverlayDialog *host)
    : _container(&container), _host(host)
{
    setObjectName(QStringLiteral("MotivoParadaDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new IconLabel(QStringLiteral("pause_circle"), Colors::primary, 28, this));
    header->addWidget(ui::label(QStringLiteral("Motivo da Parada"), 20, QFont::Bold, Colors::primary, this), 1);
    auto *fechar = ui::iconButton(QStringLiteral("close"), Colors::textMuted, QStringLiteral("Fechar"), 40, this);
    connect(fechar, &QPushButton::clicked, this, [this] { _fechar(); });
    header->addWidget(fechar);
    layout->addLayout(header);

    _gridHost = new QWidget;
    _grid = new QGridLayout(_gridHost);
    _grid->setContentsMargins(0, 0, 4, 0);
    _grid->setSpacing(12);
    _scroll = new FitScrollArea(_gridHost, this);
    layout->addWidget(_scroll, 1);

    // Needed before the first _rebuild, which divides by _colunas to place the cards; the initial
    // 0 would be a division by zero.
    _colunas = responsiveValue(this, 1, 2, 2, 2);
    // The reasons are kept for the application's life: a list that failed to load is asked for
    // again when the dialog opens, so that one failure does not leave every later stop without
    // reasons.
    auto &motivos = container.get<ApontamentoProviders>().motivosParadaProvider();
    if (motivos.peek().hasError()) {
        motivos.reset();
    }
    _watch = motivos.watch(this, [this] { _rebuild(); });
    // Draws the state the provider is in now; the watch covers the later ones.
    _rebuild();
}

// Until the widget sits in a window, window() returns the widget itself and the natural size
// stands. Afterwards, with _largura 600 in a 1280 by 800 window, the width is min(600, 1232) - 48
// = 552 and the height at most 640 - 40 = 600.
QSize MotivoParadaDialog::sizeHint() const
{
    QSize s = QWidget::sizeHint();
    if (const QWidget *w = window(); w && w != this) {
        // The dialog's width less its padding, within the window; at most 80 % of its height.
        s.setWidth(std::min(_largura, w->width() - 48) - 48);
        s.setHeight(std::min(s.height(), static_cast<int>(w->height() * 0.8) - 40));
    }
    return s;
}

void MotivoParadaDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int colunas = responsiveValue(this, 1, 2, 2, 2);
    // _rebuild asks for new geometry, which can bring another resize; comparing the counts ends
    // that chain and keeps the cards while the count stays the same.
    if (colunas != _colunas) {
        _colunas = colunas;
        _rebuild();
    }
}

void MotivoParadaDialog::_rebuild()
{
    // takeAt hands over the layout item but not its widget, so both are released. The widget is
    // hidden first because deleteLater leaves it alive until the event loop runs, and it would
    // show among the new cards.
    while (QLayoutItem *item = _grid->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Stretch factors outlive the items. After going from two columns to one, a stretch left on
    // column 1 would keep half the width empty.
    for (int c = 0; c < 2; ++c) {
        _grid->setColumnStretch(c, 0);
    }
    const auto &value = _container->get<ApontamentoProviders>().motivosParadaProvider().peek();
    if (value.isLoading()) {
        _grid->addWidget(new Spinner(32), 0, 0, Qt::AlignHCenter);
    } else if (value.hasError()) {
        _grid->addWidget(ui::label(QStringLiteral("Erro ao carregar motivos: ") + value.errorText(), 14,
                                   QFont::Normal, Colors::danger, _gridHost),
                         0, 0);
    } else if (value.value().isEmpty()) {
        _grid->addWidget(ui::label(QStringLiteral("Nenhum motivo de parada encontrado."), 14,
                                   QFont::Normal, Colors::textMuted, _gridHost),
                         0, 0);
    } else {
        const auto &motivos = value.value();
        for (qsizetype i = 0; i < motivos.size(); ++i) {
            // Copied so that the card's callback does not depend on the provider's list, which may
            // be replaced while the card exists.
            const int codMotivo = motivos.at(i).codMotivo;
            auto *card = new SelectionCard(motivos.at(i).descMotivo, [this, codMotivo] { _escolher(codMotivo); },
                                           _gridHost);
            card->setAspectRatio(3.5);
            // Fills row by row: with two columns, the fifth reason (i = 4) goes to row 2, column
            // 0.
            _grid->addWidget(card, static_cast<int>(i / _colunas), static_cast<int>(i % _colunas));
        }
        for (int c = 0; c < _colunas; ++c) {
            _grid->setColumnStretch(c, 1);
        }
    }
    _scroll->updateGeometry();
}

void MotivoParadaDialog::_fechar()
{
    if (_host && !_host->isFinished()) { // one answer per dialog
        _host->done(QVariant::fromValue(MotivoParadaResposta{}));
    }
}

// Reached from a card's callback. A tap on a card with codMotivo 7 ends the dialog with a response
// holding 7; once the host is finished or gone, further taps do nothing.
void MotivoParadaDialog::_escolher(int codMotivo)
{
    if (_host && !_host->isFinished()) {
        _host->done(QVariant::fromValue(MotivoParadaResposta{codMotivo}));
    }
}
