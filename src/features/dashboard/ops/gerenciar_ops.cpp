/*
 * Builds the home page in its constructor and connects its title buttons to three flows. The
 * import button is handed to an ImportarExcel object that handles its clicks, while the other two
 * lead to methods here that navigate through the Router found from this widget. The system access
 * flow is a coroutine that waits for a login dialog before it navigates. The title button row has
 * to exist before the first button is added.
 */
#include "features/dashboard/ops/gerenciar_ops.h"

#include "core/helper/errors.h"
#include "core/helper/logging.h"
#include "core/routes/router.h"
#include "core/state/state_container.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "data/services/auth_service.h"
#include "features/dashboard/ops/importar_excel.h"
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
    // The logo is scaled in physical pixels and then tagged with the ratio, so it stays sharp at
    // 25 logical pixels: a ratio of 1.5 gives 37.5, rounded to 38 pixels.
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
    // This stretch is the first item of the body, so a widget appended later lands below it;
    // insert before it to keep content at the top.
    _body->addStretch(1);
    _scroll->setWidget(content);
    layout->addWidget(_scroll, 1);
    // The scroll area was created after the bar and would be painted over its shadow, so the bar
    // is brought back to the front.
    bar->raise();

    // The title buttons, left to right: "Importar Excel", "Apontamento", "Acesso ao Sistema".
    QPushButton *importar = addTitleButton(QStringLiteral("Importar Excel"));
    importar->setObjectName(QStringLiteral("BotaoImportarExcel"));
    // No click is connected here, since ImportarExcel connects the button itself; a second
    // connection would start the import twice.
    _importarExcel = new ImportarExcel(container, this, importar, this);
    QPushButton *apontamento = addTitleButton(QStringLiteral("Apontamento"));
    apontamento->setObjectName(QStringLiteral("BotaoApontamento"));
    connect(apontamento, &QPushButton::clicked, this, &GerenciarOps::_abrirApontamento);
    QPushButton *acesso = addTitleButton(QStringLiteral("Acesso ao Sistema"));
    acesso->setObjectName(QStringLiteral("BotaoAcessoSistema"));
    // The lambda drops the returned task; a QCoro task starts at once and runs on without its
    // handle.
    connect(acesso, &QPushButton::clicked, this, [this] { _abrirAcessoSistema(); });
}

void GerenciarOps::_abrirApontamento()
{
    if (Router *router = Router::of(this)) {
        router->goNamed(QStringLiteral("apontamento"));
    }
}

QCoro::Task<> GerenciarOps::_abrirAcessoSistema()
{
    // The page can be destroyed while the login is open, so this guard is tested after the wait,
    // before any member is used.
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
    // Buttons are appended, so the order of calls is their order from left to right. Adding one to
    // the layout also makes the bar its parent in place of the page.
    _titleButtons->addWidget(b);
    return b;
}
