#include "features/dashboard/ops/gerenciar_ops.h"

#include "core/helper/errors.h"
#include "core/helper/logging.h"
#include "core/helper/statistics_rules.h"
#include "core/providers/statistics_providers.h"
#include "core/routes/router.h"
#include "core/state/state_container.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/stat_card.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "data/services/auth_service.h"
#include "features/dashboard/ops/importar_excel.h"
#include "features/dashboard/ops/monthly_production_chart.h"
#include "features/dashboard/ops/ops_flow_widget.h"
#include "features/dashboard/ops/progress_by_section.h"
#include "presentation/widgets/dialogs/auth_dialog.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

GerenciarOps::GerenciarOps(StateContainer &container, QWidget *parent)
    : QWidget(parent), _container(&container)
{
    setObjectName(QStringLiteral("GerenciarOps"));
    ui::setBackground(this, Colors::background);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Title bar: pinned above the scrolling body, in the page colour with a slight shadow.
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("GerenciarOpsBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#GerenciarOpsBar { background: #F5F7FA; }"));
    bar->setFixedHeight(56);
    auto *shadow = new QGraphicsDropShadowEffect(bar);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 40));
    bar->setGraphicsEffect(shadow);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 8, 0);
    row->setSpacing(4);
    auto *logo = new QLabel(bar);
    logo->setObjectName(QStringLiteral("GerenciarOpsLogo"));
    const qreal dpr = devicePixelRatioF();
    QPixmap image = QPixmap(QStringLiteral(":/assets/images/orvanto.png"))
                        .scaledToHeight(qRound(25 * dpr), Qt::SmoothTransformation);
    image.setDevicePixelRatio(dpr);
    logo->setPixmap(image);
    logo->setFixedHeight(25);
    row->addWidget(logo, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch(1);
    _titleButtons = new QHBoxLayout;
    _titleButtons->setSpacing(4);
    row->addLayout(_titleButtons);
    layout->addWidget(bar);

    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setVerticalScrollBarPolicy(
        Qt::ScrollBarAsNeeded); // no empty track while the body fits
    auto *content = new QWidget;
    _body = new QVBoxLayout(content);
    _body->setContentsMargins(16, 2, 16, 16);
    _body->setSpacing(16);
    // The cards, in one or two columns (see _layoutColumns).
    auto *columns = new QHBoxLayout;
    columns->setSpacing(16);
    _left = new QVBoxLayout;
    _left->setSpacing(16);
    _left->setContentsMargins(0, 0, 0, 0);
    columns->addLayout(_left, 1);
    _rightHost = new QWidget(content);
    _right = new QVBoxLayout(_rightHost);
    _right->setSpacing(16);
    _right->setContentsMargins(0, 0, 0, 0);
    columns->addWidget(_rightHost, 1, Qt::AlignTop);
    _body->addLayout(columns);
    _body->addStretch(1);
    _opsFlow = new OpsFlowWidget(
        container, [this] { _expand(ExpandedCard::opsFlow); }, content);
    _progress = new ProgressBySectionCard(
        container, [this] { _expand(ExpandedCard::progressBySection); }, content);
    _monthly = new MonthlyProductionChart(container, content);
    _opsFlowEntrance = new CardEntrance(_opsFlow, content);
    _progressEntrance = new CardEntrance(_progress, content);
    _monthlyEntrance = new CardEntrance(_monthly, content);
    for (CardEntrance *e : {_opsFlowEntrance, _progressEntrance, _monthlyEntrance}) {
        e->setShown(false, false);
    }
    StatisticsProviders &stats = container.get<StatisticsProviders>();
    _departamentosWatch =
        stats.producaoPorDepartamentosProvider().watch(this, [this] { _checkFilled(); });
    _fillWatches.push_back(stats.producaoStatsProvider().watch(this, [this] { _checkFilled(); }));
    _fillWatches.push_back(
        stats.monthlyProductionProvider().watch(this, [this] { _checkFilled(); }));
    _scroll->setWidget(content);
    layout->addWidget(_scroll, 1);
    bar->raise();

    // The title buttons, left to right: "Importar Excel", "Apontamento", "Acesso ao Sistema".
    QPushButton *importar = addTitleButton(QStringLiteral("Importar Excel"));
    importar->setObjectName(QStringLiteral("BotaoImportarExcel"));
    _importarExcel = new ImportarExcel(container, this, importar, this);
    QPushButton *apontamento = addTitleButton(QStringLiteral("Apontamento"));
    apontamento->setObjectName(QStringLiteral("BotaoApontamento"));
    connect(apontamento, &QPushButton::clicked, this, &GerenciarOps::_abrirApontamento);
    QPushButton *acesso = addTitleButton(QStringLiteral("Acesso ao Sistema"));
    acesso->setObjectName(QStringLiteral("BotaoAcessoSistema"));
    connect(acesso, &QPushButton::clicked, this, [this] { _abrirAcessoSistema(); });

    _layoutColumns();
    _applyVisibility(true); // every card enters
}

bool GerenciarOps::event(QEvent *event)
{
    if (event->type() == QEvent::Paint && !_sinceFirstFrame.isValid()) {
        _sinceFirstFrame.start();
        QMetaObject::invokeMethod(this, &GerenciarOps::_checkFilled, Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

bool GerenciarOps::cardsFilled()
{
    StatisticsProviders &stats = _container->get<StatisticsProviders>();
    const auto &deps = stats.producaoPorDepartamentosProvider().peek();
    if (!stats.producaoStatsProvider().peek().hasData() ||
        !stats.monthlyProductionProvider().peek().hasData() || !deps.hasData()) {
        return false;
    }
    for (const stats::Section &s : stats::cardSections(deps.value())) {
        if (!stats.hasOpsPorDepartamento(s.codigoDepartamento) ||
            !stats.opsPorDepartamentoProvider(s.codigoDepartamento).peek().hasData()) {
            return false;
        }
    }
    return true;
}

void GerenciarOps::_checkFilled()
{
    if (_filledLogged || !_sinceFirstFrame.isValid()) {
        return;
    }
    StatisticsProviders &stats = _container->get<StatisticsProviders>();
    if (const auto *deps = stats.producaoPorDepartamentosProvider().peek().valueOrNull()) {
        // Follow the sections' OP lists too (the card's tiles load them).
        for (const stats::Section &s : stats::cardSections(*deps)) {
            if (stats.hasOpsPorDepartamento(s.codigoDepartamento) &&
                !_fillWatched.contains(s.codigoDepartamento)) {
                _fillWatched.insert(s.codigoDepartamento);
                _fillWatches.push_back(
                    stats.opsPorDepartamentoProvider(s.codigoDepartamento).watch(this, [this] {
                        _checkFilled();
                    }));
            }
        }
    }
    if (!cardsFilled()) {
        return;
    }
    _filledLogged = true;
    OLOG(lcApp) << QStringLiteral("📊 [HOME] cards filled: %1 ms after the home's first frame")
                       .arg(_sinceFirstFrame.elapsed());
    // The measurement is done: the cards keep their own watches.
    QMetaObject::invokeMethod(
        this, [this] { _fillWatches.clear(); }, Qt::QueuedConnection);
}

GerenciarOps::Visibility GerenciarOps::visibilityFor(ExpandedCard expanded)
{
    switch (expanded) {
    case ExpandedCard::opsFlow:
        return {false, true, false};
    case ExpandedCard::progressBySection:
        return {true, false, false};
    case ExpandedCard::none:
        break;
    }
    return {true, true, true};
}

void GerenciarOps::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _layoutColumns();
}

void GerenciarOps::_layoutColumns()
{
    // By the window's width class: one column below 1024 (mobile, tablet), two from 1024.
    const bool two = responsiveValue<bool>(this, false, false, true, true);
    if (_laidOut && two == _twoColumns) {
        return;
    }
    _laidOut = true;
    _twoColumns = two;
    for (CardEntrance *e : {_opsFlowEntrance, _progressEntrance, _monthlyEntrance}) {
        _left->removeWidget(e);
        _right->removeWidget(e);
    }
    if (two) {
        _left->addWidget(_opsFlowEntrance);
        _left->addWidget(_monthlyEntrance);
        _right->addWidget(_progressEntrance);
        _rightHost->show();
    } else {
        _left->addWidget(_opsFlowEntrance);
        _left->addWidget(_progressEntrance);
        _left->addWidget(_monthlyEntrance);
        _rightHost->hide();
    }
}

void GerenciarOps::_applyVisibility(bool animate)
{
    const Visibility v = visibilityFor(_expandedCard);
    _opsFlowEntrance->setShown(v.opsFlow, animate);
    _progressEntrance->setShown(v.progressBySection, animate);
    _monthlyEntrance->setShown(v.monthly, animate);
}

QCoro::Task<> GerenciarOps::_expand(ExpandedCard card)
{
    if (_expandedCard != ExpandedCard::none || card == ExpandedCard::none) {
        co_return;
    }
    QPointer<GerenciarOps> alive(this);
    _expandedCard = card;
    _applyVisibility(true);

    auto *host = OverlayDialog::open(this, {.title = {},
                                            .maxWidth = 0,
                                            .minWidth = 0,
                                            .widthFraction = 0.8,
                                            .heightFraction = 0.8,
                                            .scrollBody = false,
                                            .fadeMs = 300,
                                            .padding = 16,
                                            .bottomPadding = 16});
    QPointer<OverlayDialog> hostGuard(host);
    const auto close = [hostGuard] {
        if (hostGuard) {
            hostGuard->done();
        }
    };
    if (card == ExpandedCard::opsFlow) {
        host->setObjectName(QStringLiteral("OpsFlowDialogHost"));
        host->body()->addWidget(new OpsFlowDialog(*_container, close));
    } else {
        host->setObjectName(QStringLiteral("ProgressBySectionDialogHost"));
        host->body()->addWidget(new ProgressBySectionDialog(*_container, close));
    }
    // Closed by its button, a click beside it or Escape: the cards come back.
    QVariant closed = co_await host->result();
    Q_UNUSED(closed);
    if (!alive) {
        co_return;
    }
    _expandedCard = ExpandedCard::none;
    _applyVisibility(true);
}

void GerenciarOps::_abrirApontamento()
{
    if (Router *router = Router::of(this)) {
        router->goNamed(QStringLiteral("apontamento"));
    }
}

QCoro::Task<> GerenciarOps::_abrirAcessoSistema()
{
    QPointer<GerenciarOps> alive(this);
    AuthService &auth = _container->get<AuthService>();
    QString permissao = QStringLiteral("produto-BOM");
    auto login = AuthDialog::ask(this, auth, std::move(permissao));
    const std::optional<AuthResponse> ok = co_await login;
    if (!alive || !ok) {
        co_return;
    }
    // The dialog has closed; the product page goes over the home, which keeps its state.
    if (Router *router = Router::of(this)) {
        router->pushNamed(QStringLiteral("produtos"));
    }
}

QPushButton *GerenciarOps::addTitleButton(const QString &text)
{
    auto *b = ui::textButton(text, Colors::primary, {}, this);
    b->setFont(Theme::font(15, QFont::Medium));
    _titleButtons->addWidget(b);
    return b;
}
