/*
 * Hosts the logging flow on one page: a title bar above a body that shows a spinner, a failure
 * text or the screen of the current step. The preferences decide first; once they have data the
 * flow notifier is used, and its state changes run _rebuild again, which swaps the step screen.
 * Badge reads arrive at the page and are routed by step, while an idle timer sends an abandoned
 * terminal back to the identification. Reader, input filter and timer are switched on when the
 * page is shown and off when the application hides it.
 */
#include "features/dashboard/apontamentos/apontamento_ops.h"

#include "core/helper/logging.h"
#include "core/providers/apontamento_providers.h"
#include "core/providers/write_journal_notifier.h"
#include "core/services/graphql_service.h"
#include "core/routes/router.h"
#include "core/state/state_container.h"
#include "core/widgets/leitor_cracha.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/apontamentos/escolha_op_view.h"
#include "features/dashboard/apontamentos/identificacao_operador_screen.h"
#include "features/dashboard/apontamentos/tela_apontamento_view.h"
#include "features/dashboard/apontamentos/widgets/nao_enviados_panel.h"
#include "features/dashboard/view_models/escolha_operador_view.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>
#include <memory>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

const QString kRotaInicio = QStringLiteral("dashboard");

} // namespace

// Restarts the wait of an unattended terminal on every input of a person (or a reader).
class ApontamentoOps::Atividade : public QObject {
public:
    // The filter only borrows the timer; the page is the parent of both.
    Atividade(QTimer *ocioso, QObject *parent) : QObject(parent), _ocioso(ocioso) {}

protected:
    // Installed on the application object, so it sees the events of other widgets too, dialogs
    // included. It returns false so that each event still reaches its receiver.
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
            // Starting a running QTimer begins its full interval anew, so an event seen more than
            // once does no harm. It would also wake a stopped timer, which is why hideEvent
            // removes the filter before it stops the timer.
            _ocioso->start();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QTimer *_ocioso;
};

ApontamentoOps::ApontamentoOps(StateContainer &container, QWidget *parent)
    : QWidget(parent), _container(&container)
{
    setObjectName(QStringLiteral("ApontamentoOps"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Colors::white);
    setPalette(p);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Title bar: back, the title, home; all in white on #2C3E50.
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("ApontamentoOpsBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#ApontamentoOpsBar { background: #2C3E50; }"));
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(8);
    _botaoVoltar = ui::iconButton(QStringLiteral("arrow_back"), Colors::white,
                                  QStringLiteral("Voltar"), 40, bar);
    _botaoVoltar->setObjectName(QStringLiteral("ApontamentoVoltar"));
    row->addWidget(_botaoVoltar);
    _titulo = new QLabel(QStringLiteral("Tela de Apontamento"), bar);
    _titulo->setObjectName(QStringLiteral("ApontamentoTitulo"));
    _titulo->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    row->addWidget(_titulo, 1);
    // Whether the server answers, always in sight while the operator works.
    row->addWidget(new IndicadorConexao(_container->graphQL().conexao(), IndicadorConexao::Fundo::escuro, bar));
    _botaoInicio =
        ui::iconButton(QStringLiteral("home"), Colors::white, QStringLiteral("Início"), 40, bar);
    _botaoInicio->setObjectName(QStringLiteral("ApontamentoInicio"));
    row->addWidget(_botaoInicio);
    layout->addWidget(bar);
    connect(_botaoVoltar, &QPushButton::clicked, this, &ApontamentoOps::_voltar);
    connect(_botaoInicio, &QPushButton::clicked, this, &ApontamentoOps::_irParaInicio);

    // Body: loading, the store's failure, or the step screen in a vertical scroll area.
    auto *body = new QWidget(this);
    // One of three pages is visible at a time, and _rebuild chooses it. currentStepKey and
    // currentStepScreen compare against _rolagem to know whether a step is showing.
    _corpo = new QStackedLayout(body);
    _carregando = new QWidget(body);
    auto *carregandoLayout = new QVBoxLayout(_carregando);
    carregandoLayout->addWidget(new Spinner(36, Colors::primary, _carregando), 0, Qt::AlignCenter);
    _corpo->addWidget(_carregando);

    _erro = ui::label(QString(), 16, QFont::Normal, Colors::primary, body);
    _erro->setObjectName(QStringLiteral("ApontamentoErroPreferencias"));
    _erro->setAlignment(Qt::AlignCenter);
    _corpo->addWidget(_erro);

    _rolagem = new QScrollArea(body);
    _rolagem->setObjectName(QStringLiteral("ApontamentoRolagem"));
    // The content follows the width of the viewport. With the horizontal bar switched off, a step
    // screen wider than that would be cut, not scrolled.
    _rolagem->setWidgetResizable(true);
    _rolagem->setFrameShape(QFrame::NoFrame);
    _rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *conteudo = new QWidget;
    auto *coluna = new QVBoxLayout(conteudo);
    coluna->setContentsMargins(16, 16, 16, 16);
    coluna->setSpacing(0);
    auto *linha = new QHBoxLayout;
    linha->setContentsMargins(0, 0, 0, 0);
    // The stretches of 1, 1000 and 1 give the step nearly the whole row until it reaches its
    // maximum width; the rest is then shared by both sides and centres it. With a limit of 800 in
    // a row of 1200, about 200 stay free on each side.
    linha->addStretch(1);
    _etapa = new AnimatedSwitcher(kFadeMs, conteudo);
    _etapa->setObjectName(QStringLiteral("ApontamentoEtapa"));
    _etapa->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    linha->addWidget(_etapa, 1000);
    linha->addStretch(1);
    coluna->addLayout(linha);
    // Takes the spare height, so a short step stays at the top.
    coluna->addStretch(1);
    _rolagem->setWidget(conteudo);
    _corpo->addWidget(_rolagem);
    layout->addWidget(body, 1);

    // The badge reader is heard by the page, wherever the keyboard is.
    _leitor = new LeitorCracha(this);
    // The task is not awaited. _aoLerCracha takes the code by value, so it survives the wait for
    // the dialog after this lambda has returned.
    connect(_leitor, &LeitorCracha::lido, this, [this](const QString &codigo) { _aoLerCracha(codigo); });
    connect(_leitor, &LeitorCracha::leituraInvalida, this, [this](const QString &texto) {
        Notices::failure(window(),
                         QStringLiteral("Leitura de crachá não reconhecida (") + texto +
                             QStringLiteral("): confira o crachá e o layout de teclado do leitor."),
                         5000);
    });

    // Unattended: any key, click, wheel or touch on the application starts the wait again.
    _ocioso = new QTimer(this);
    // Fires once per wait. After a timeout it stays still until the next input or the next show.
    _ocioso->setSingleShot(true);
    bool definido = false;
    const int segundos = qEnvironmentVariableIntValue("ORVANTO_TERMINAL_OCIOSO_S", &definido);
    // The variable counts in seconds and replaces the default only if it is a positive whole
    // number: 90 gives 90000 ms, while 0, a negative number or a text that is no number leaves
    // kOciosoMs.
    _ocioso->setInterval(definido && segundos > 0 ? segundos * 1000 : kOciosoMs);
    connect(_ocioso, &QTimer::timeout, this, &ApontamentoOps::_aoFicarOcioso);
    _atividade = new Atividade(_ocioso, this);

    // Needs _etapa, and the first _rebuild below needs the whole body, so both come after the
    // widgets are built.
    _aplicarLarguraMaxima();
    auto &preferencias = _container->get<ApontamentoProviders>().preferencesProvider();
    _preferencias = preferencias.watch(this, [this] { _rebuild(); });
    _rebuild();
}

ApontamentoOps::~ApontamentoOps() = default;

// Gives each step its own key, by which _etapa and currentStepKey tell the screens apart. The
// switch has no default, so a compiler can warn about a new step without a key; the return after
// it covers values outside the enum.
QString ApontamentoOps::chaveDaEtapa(ApontamentoFlowStep step)
{
    switch (step) {
    case ApontamentoFlowStep::loading:
        return QStringLiteral("loading");
    case ApontamentoFlowStep::identificacaoOperador:
        return QStringLiteral("identificacao");
    case ApontamentoFlowStep::escolhaOP:
        return QStringLiteral("op");
    case ApontamentoFlowStep::escolhaOperador:
        return QStringLiteral("operador");
    case ApontamentoFlowStep::telaApontamento:
        return QStringLiteral("timer");
    }
    return QStringLiteral("loading");
}

// Empty while the spinner or the failure text is showing, even if a step screen still exists
// behind it.
QString ApontamentoOps::currentStepKey() const
{
    return _corpo->currentWidget() == _rolagem ? _etapa->currentKey() : QString();
}

// Null in the same cases. Callers pass the result to qobject_cast, which accepts null, so a
// missing screen and a different screen are handled alike.
QWidget *ApontamentoOps::currentStepScreen() const
{
    return _corpo->currentWidget() == _rolagem ? _etapa->current() : nullptr;
}

// Chosen from the page's responsive size. 0 means no limit, which _aplicarLarguraMaxima has to
// translate.
int ApontamentoOps::larguraMaxima() const
{
    return responsiveValue(this, 0, 600, 1000, 800);
}

void ApontamentoOps::_rebuild()
{
    auto &providers = _container->get<ApontamentoProviders>();
    const auto &preferencias = providers.preferencesProvider().peek();
    _titulo->setFont(Theme::font(responsiveValue(this, 18, 20, 22, 20), QFont::DemiBold));
    // A failure is tested before missing data, otherwise it could hide behind the spinner. The
    // flow provider is asked for only below both tests; _voltar, _aoLerCracha and _aoFicarOcioso
    // keep the same rule by checking hasData first.
    if (preferencias.hasError()) {
        _erro->setText(QStringLiteral("Erro ao carregar: ") + preferencias.errorText());
        _corpo->setCurrentWidget(_erro);
        return;
    }
    if (!preferencias.hasData()) {
        _corpo->setCurrentWidget(_carregando);
        return;
    }
    ApontamentoFlowNotifier &flow = providers.apontamentoFlowProvider();
    // Connected once, since this method is itself the slot: a new connection on each run would
    // multiply the calls with each change of state.
    if (!_fluxoConectado) {
        _fluxoConectado = true;
        connect(&flow, &ApontamentoFlowNotifier::stateChanged, this, [this] { _rebuild(); });
    }
    _corpo->setCurrentWidget(_rolagem);
    const ApontamentoFlowStep step = flow.state().step;
    // The step is captured by value because the builder can run after this call has returned, when
    // the old screen has faded.
    _etapa->display(chaveDaEtapa(step), [this, step] { return _construirEtapa(step); });
}

// The screens are created without a parent and handed to the switcher to place. The loading step
// leaves the switch and gets a spinner of its own, separate from the one shown while the
// preferences load.
QWidget *ApontamentoOps::_construirEtapa(ApontamentoFlowStep step)
{
    switch (step) {
    case ApontamentoFlowStep::identificacaoOperador:
        return new IdentificacaoOperadorScreen(*_container);
    case ApontamentoFlowStep::escolhaOP:
        return new EscolhaOpView(*_container);
    case ApontamentoFlowStep::escolhaOperador:
        return new EscolhaOperadorView(*_container);
    case ApontamentoFlowStep::telaApontamento:
        return new TelaApontamentoView(*_container);
    case ApontamentoFlowStep::loading:
        break;
    }
    auto *carregando = new QWidget;
    carregando->setObjectName(QStringLiteral("ApontamentoEtapaCarregando"));
    auto *l = new QVBoxLayout(carregando);
    l->setContentsMargins(0, 48, 0, 48);
    l->addWidget(new Spinner(36, Colors::primary, carregando), 0, Qt::AlignCenter);
    return carregando;
}

void ApontamentoOps::_voltar()
{
    // Within the flow one step back; at identification (or before the flow exists) home.
    auto &providers = _container->get<ApontamentoProviders>();
    if (providers.preferencesProvider().peek().hasData()) {
        ApontamentoFlowNotifier &flow = providers.apontamentoFlowProvider();
        if (flow.state().step != ApontamentoFlowStep::identificacaoOperador) {
            flow.voltarEtapa();
            return;
        }
    }
    _irParaInicio();
}

// What a badge does depends on the step: it identifies at the identification, replaces the
// operator while an OP or operator is being chosen, and asks first on the logging screen. Before
// the preferences have loaded it is dropped.
QCoro::Task<> ApontamentoOps::_aoLerCracha(QString codigo)
{
    auto &providers = _container->get<ApontamentoProviders>();
    if (!providers.preferencesProvider().peek().hasData()) {
        co_return;
    }
    ApontamentoFlowNotifier &flow = providers.apontamentoFlowProvider();
    const ApontamentoFlowState &s = flow.state();
    // True only if an operator is selected, has a badge code and that code matches regardless of
    // case, so "ab12" equals "AB12". An operator without a code counts as somebody else. s refers
    // to the live state of the flow, so it is used only ahead of the co_await below.
    const bool mesmo = s.operadorSelecionado && s.operadorSelecionado->codCracha &&
                       s.operadorSelecionado->codCracha->compare(codigo, Qt::CaseInsensitive) == 0;
    switch (s.step) {
    case ApontamentoFlowStep::loading:
        co_return;
    case ApontamentoFlowStep::identificacaoOperador:
        // The screen can be missing while the switcher still fades; the read is then dropped
        // without a notice.
        if (auto *tela = qobject_cast<IdentificacaoOperadorScreen *>(currentStepScreen())) {
            if (tela->isProcessing()) {
                Notices::warning(window(), QStringLiteral("Leitura ignorada: aguarde o crachá "
                                                          "anterior ser conferido."),
                                 3000);
            } else {
                tela->_processarQRCode(codigo);
            }
        }
        co_return;
    case ApontamentoFlowStep::escolhaOP:
    case ApontamentoFlowStep::escolhaOperador:
        if (mesmo) {
            Notices::show(window(), Notice{QStringLiteral("Operador já identificado: ") +
                                               s.operadorSelecionado->nomeOperador,
                                           Colors::primary, 2500, {}, {}, {}});
        } else {
            // Another operator: nothing of the first is written; the flow starts again with him.
            _identificarDeNovo(codigo);
        }
        co_return;
    case ApontamentoFlowStep::telaApontamento:
        // The same operator has nothing to change, and a second read while the question is open
        // must not stack another dialog.
        if (mesmo || _perguntandoTroca) {
            co_return;
        }
        break;
    }
    // On the logging screen: asked once; the running logging stays running, and in his list.
    _perguntandoTroca = true;
    // The dialog hangs on the window, so the page can be destroyed while the answer is awaited.
    // Then not even the flag may be touched.
    QPointer<ApontamentoOps> alive(this);
    auto *d = OverlayDialog::open(window(), {.title = QStringLiteral("Trocar de operador"),
                                             .maxWidth = 460,
                                             .focusDialog = true});
    auto *texto = ui::label(QStringLiteral("Crachá ") + codigo +
                                QStringLiteral(" lido. Trocar de operador? O apontamento atual "
                                               "continua em andamento e na lista do operador."),
                            14, QFont::Normal, QColor(0, 0, 0, 222));
    texto->setWordWrap(true);
    d->body()->addWidget(texto);
    d->addAction(QStringLiteral("Cancelar"), false);
    d->addAction(QStringLiteral("Trocar"), true, true);
    const std::optional<bool> trocar = co_await d->resultAs<bool>();
    if (!alive) {
        co_return;
    }
    // Cleared for either answer, so the next badge can ask again. A dialog that ends without a
    // value counts as "Cancelar".
    _perguntandoTroca = false;
    if (trocar.value_or(false)) {
        _identificarDeNovo(codigo);
    }
}

void ApontamentoOps::_identificarDeNovo(const QString &codigo)
{
    // Open dialogs belong to the step being left, so they are closed before the flow changes.
    for (OverlayDialog *d : OverlayDialog::openDialogs(window())) {
        d->done();
    }
    _container->get<ApontamentoProviders>().apontamentoFlowProvider().voltarParaIdentificacao();
    // The identification screen is built as the flow changes (after the switch's fade): the
    // badge goes to it as soon as it is there.
    auto *espera = new QTimer(this);
    // Shared because the lambda's captures are constant: the count has to live outside it to be
    // raised from call to call.
    auto tentativas = std::make_shared<int>(0);
    connect(espera, &QTimer::timeout, this, [this, espera, tentativas, codigo] {
        // Looks every 25 ms. As soon as the screen is there the timer is given up and the code
        // handed over once; the 41st miss, after about a second (41 × 25 = 1025 ms), gives up and
        // drops the code. The page is the timer's parent, so leaving no page leaves no timer.
        if (auto *tela = qobject_cast<IdentificacaoOperadorScreen *>(currentStepScreen())) {
            espera->deleteLater();
            tela->_processarQRCode(codigo);
        } else if (++*tentativas > 40) {
            espera->deleteLater();
        }
    });
    espera->start(25);
}

void ApontamentoOps::_irParaInicio()
{
    // The flow stays where it is: coming back shows the same step.
    if (Router *router = Router::of(this)) {
        router->goNamed(kRotaInicio);
    }
}

void ApontamentoOps::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _leitor->setAtivo(true);
    // Coming back from a minimised window lands here again without a removal in between. Qt keeps
    // a filter installed once per object, so events are not seen twice.
    qApp->installEventFilter(_atividade);
    _ocioso->start();
}

void ApontamentoOps::setTempoOciosoMs(int ms)
{
    _ocioso->setInterval(ms);
    // A hidden page keeps its timer stopped; the new interval then counts from the next show.
    if (isVisible()) {
        _ocioso->start();
    }
}

// Sends the terminal back to an empty identification if an operator left it while choosing, or
// right after identifying. Step and screen are read before anything changes, because the decision
// and the clean-up below depend on where the operator stopped.
void ApontamentoOps::_aoFicarOcioso()
{
    auto &providers = _container->get<ApontamentoProviders>();
    if (!isVisible() || !providers.preferencesProvider().peek().hasData()) {
        return;
    }
    ApontamentoFlowNotifier &flow = providers.apontamentoFlowProvider();
    const ApontamentoFlowStep step = flow.state().step;
    auto *tela = qobject_cast<IdentificacaoOperadorScreen *>(currentStepScreen());
    const bool identificado = tela && tela->operadorIdentificado();
    if (step != ApontamentoFlowStep::escolhaOP && step != ApontamentoFlowStep::escolhaOperador &&
        !(step == ApontamentoFlowStep::identificacaoOperador && identificado)) {
        return; // the logging screen and an empty identification stay as they are
    }
    OLOG(lcApp) << QStringLiteral("⏲️ [APONTAMENTO] Terminal sem uso: de volta à identificação");
    for (OverlayDialog *d : OverlayDialog::openDialogs(window())) {
        d->done();
    }
    // The flow steps back only if it is elsewhere, but the operator is forgotten in both cases.
    // The screen is cleared as well when it was already showing; coming from another step tela is
    // null.
    if (step != ApontamentoFlowStep::identificacaoOperador) {
        flow.voltarParaIdentificacao();
    }
    flow.esquecerOperador();
    if (tela) {
        tela->esquecerOperador();
    }
}

void ApontamentoOps::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, such as minimising. Reader, filter and
    // timer then stay on, so the wait of an unattended terminal goes on.
    if (!event->spontaneous()) {
        _leitor->setAtivo(false);
        qApp->removeEventFilter(_atividade);
        _ocioso->stop();
    }
    // A minimised window is not a page left.
    if (event->spontaneous() || !window() || window()->isHidden()) {
        return;
    }
    // Reached when the page is left while its window stays visible. The notice goes to the window,
    // because the page itself is already hidden.
    const std::size_t n = _container->get<WriteJournalNotifier>().pendentes().size();
    if (n > 0) {
        Notices::warning(window(),
                         QStringLiteral("%1 registro(s) não enviado(s) ficam neste terminal: "
                                        "serão enviados quando a conexão voltar e aparecem na "
                                        "identificação do operador.")
                             .arg(n),
                         6000);
    }
}

void ApontamentoOps::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Both the step's width limit and the title's size come from responsiveValue, so they are
    // worked out again for each new size.
    _aplicarLarguraMaxima();
    _titulo->setFont(Theme::font(responsiveValue(this, 18, 20, 22, 20), QFont::DemiBold));
}

void ApontamentoOps::_aplicarLarguraMaxima()
{
    const int limite = larguraMaxima();
    // A maximum of 0 would squeeze the step to nothing, so "no limit" becomes Qt's largest widget
    // size.
    _etapa->setMaximumWidth(limite > 0 ? limite : QWIDGETSIZE_MAX);
}
