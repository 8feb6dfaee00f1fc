/*
 * Shows the screen an operator works on while logging production, and keeps it in step with the
 * flow state, the OP timer, the write journal and the server connection. The constructor builds
 * three pages and connects the signals, and the first show starts a delayed decision about
 * starting the timer. A flow change picks the page, points the watches at the current OP and
 * refreshes the regions; a change in a watched source then rebuilds just the regions it feeds.
 * Region builders reuse a widget that already exists, so they can run repeatedly. Once the flow
 * leaves this step, _saindo stops those rebuilds from the flow.
 */
#include "features/dashboard/apontamentos/tela_apontamento_view.h"

#include "core/constants/app_constants.h"
#include "core/helper/clock.h"
#include "core/helper/date_time_text.h"
#include "core/helper/log_text.h"
#include "core/helper/logging.h"
#include "core/helper/timer_startup.h"
#include "core/providers/apontamento_flow_notifier.h"
#include "core/providers/apontamento_providers.h"
#include "core/providers/inspecao_providers.h"
#include "core/providers/op_timer_provider.h"
#include "core/providers/write_journal_notifier.h"
#include "core/services/graphql_service.h"
#include "core/state/state_container.h"
#include "core/widgets/bloqueio_f5/bloqueio_f5_wrapper.h"
#include "core/widgets/icons.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/apontamentos/inspecao_tecnica_view.h"
#include "features/dashboard/apontamentos/widgets/apontamento_header.h"
#include "features/dashboard/apontamentos/widgets/combined_control_widget.h"
#include "features/dashboard/apontamentos/widgets/cycle_flow_stepper.h"
#include "features/dashboard/apontamentos/widgets/historico_apontamentos.h"
#include "features/dashboard/apontamentos/widgets/info_history_panel.h"
#include "features/dashboard/apontamentos/widgets/inspecoes_tecnicas_list_widget.h"
#include "features/dashboard/apontamentos/widgets/inspection_alert_banner.h"
#include "features/dashboard/apontamentos/widgets/nao_enviados_panel.h"
#include "features/dashboard/apontamentos/widgets/ops_filhas_section.h"
#include "features/dashboard/apontamentos/widgets/progresso_op_widget.h"
#include "features/dashboard/apontamentos/widgets/region_content.h"
#include "presentation/widgets/dialogs/pdf_viewer_dialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QTimer>

namespace {
using logtext::flag;
using logtext::value;
} // namespace

// --- TelaApontamentoView -------------------------------------------------------------------

TelaApontamentoView::TelaApontamentoView(StateContainer &container, QWidget *parent)
    : QWidget(parent), _container(&container)
{
    setObjectName(QStringLiteral("TelaApontamentoView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    _pages = new QStackedLayout(content);
    layout->addWidget(new BloqueioF5Wrapper(content, this));
    // The pages must exist before the handlers below run: _onFlowChanged uses _erroTexto, _pages
    // and _naoEnviados without testing them for null.
    _buildPages();
    connect(&flow(), &ApontamentoFlowNotifier::stateChanged, this, [this] { _onFlowChanged(); });
    auto &journal = _container->get<WriteJournalNotifier>();
    connect(&journal, &WriteJournalNotifier::confirmada, this,
            [this](const JournalEntry &e) { _aoConfirmarPendente(e); });
    connect(&journal, &WriteJournalNotifier::recusada, this,
            [this](const JournalEntry &e, const QString &erro) { _aoRecusarPendente(e, erro); });
    // Quantities still waiting count against the department's limit.
    connect(&journal, &WriteJournalNotifier::entradasChanged, this, [this] {
        // Once the control exists, this call makes no new widget; it works out the limits again,
        // pending quantities included, and hands them to the same one.
        if (_control) {
            _buildCombinedControlWidget();
        }
    });
    connect(&journal, &WriteJournalNotifier::semProtecao, this, [this](const QString &oque) {
        // The notice goes to the top-level window, which can be showing another page, so this
        // screen's own visibility is tested too.
        if (QWidget *janela = window(); janela && isVisible()) {
            Notices::warning(janela,
                             QStringLiteral("Atenção: não foi possível guardar neste terminal (") +
                                 oque +
                                 QStringLiteral("). Se a conexão falhar, o registro pode se "
                                                "perder."),
                             8000);
        }
    });
    connect(&_container->graphQL().conexao(), &ConexaoServidor::estadoChanged, this,
            [this] { _aoMudarConexao(); });
    // The signals above report changes only. Both handlers run once by hand so that the screen
    // starts from the present state; without the second, a connection already lost when the screen
    // opens would start no probe.
    _onFlowChanged();
    _aoMudarConexao();
}

TelaApontamentoView::~TelaApontamentoView() = default;

ApontamentoFlowNotifier &TelaApontamentoView::flow() const
{
    return providers().apontamentoFlowProvider();
}

ApontamentoProviders &TelaApontamentoView::providers() const
{
    return _container->get<ApontamentoProviders>();
}

InspecaoProviders &TelaApontamentoView::inspecao() const
{
    return _container->get<InspecaoProviders>();
}

// Gives 0 when no OP is selected, so the region builders can still ask their providers for a
// source, under key 0, without a branch of their own.
int TelaApontamentoView::codOp() const
{
    const auto &op = flow().state().opSelecionada;
    return op ? op->codOp : 0;
}

// Identifies a timer by OP, operator, logging and machine. A missing OP or operator becomes 0,
// while a missing logging id or machine stays empty. The key therefore changes when a new logging
// receives its id, even though OP, operator and machine are the same, and _rewatch has to look the
// timer up again.
TimerIdentifier TelaApontamentoView::timerKey(const ApontamentoFlowState &state)
{
    TimerIdentifier key;
    key.codOp = state.opSelecionada ? state.opSelecionada->codOp : 0;
    key.codOperador = state.operadorSelecionado ? state.operadorSelecionado->codOperador : 0;
    key.idApProd = state.apontamentoAtivo ? state.apontamentoAtivo->idApProd : std::nullopt;
    key.codMaq = state.maquinaSelecionada ? std::optional<int>(state.maquinaSelecionada->codMaq)
                                          : std::nullopt;
    return key;
}

// Null until both an OP and an operator are selected, so callers must test the result.
OpTimerNotifier *TelaApontamentoView::timer() const
{
    const auto &s = flow().state();
    if (!s.opSelecionada || !s.operadorSelecionado) {
        return nullptr;
    }
    return &_container->get<OpTimerProviders>().opTimerProvider(timerKey(s));
}

QString TelaApontamentoView::_formatarTempo(std::chrono::seconds duration)
{
    return datetext::hms(duration);
}

QString TelaApontamentoView::_formatUtcDateTime(const std::optional<QString> &date,
                                                const std::optional<QString> &time,
                                                const QString &pattern)
{
    return datetext::utcAsLocal(date, time, pattern);
}

// --- pages ---------------------------------------------------------------------------------

void TelaApontamentoView::_buildPages()
{
    // 1. Starting.
    auto *iniciando = new InfoCard(QStringLiteral("Iniciando Apontamento"));
    iniciando->body()->addWidget(new Spinner(40), 0, Qt::AlignCenter);
    _iniciandoPage = new QWidget;
    auto *il = new QVBoxLayout(_iniciandoPage);
    il->addWidget(iniciando);
    il->addStretch(1);
    _pages->addWidget(_iniciandoPage);

    // 2. Error without OP or operator.
    auto *erro = new InfoCard(QStringLiteral("Erro"));
    erro->body()->addWidget(new IconLabel(QStringLiteral("error"), Colors::danger, 64), 0,
                            Qt::AlignCenter);
    // Starts empty; _onFlowChanged fills it just before this page is shown.
    _erroTexto = ui::label(QString(), 15, QFont::Normal, Colors::danger);
    _erroTexto->setAlignment(Qt::AlignCenter);
    erro->body()->addWidget(_erroTexto);
    auto *voltar =
        ui::filledButton(QStringLiteral("Voltar"), Colors::primary, QStringLiteral("arrow_back"));
    connect(voltar, &QPushButton::clicked, this, [this] { flow().voltarEtapa(); });
    erro->body()->addWidget(voltar, 0, Qt::AlignCenter);
    _erroPage = new QWidget;
    auto *el = new QVBoxLayout(_erroPage);
    el->addWidget(erro);
    el->addStretch(1);
    _pages->addWidget(_erroPage);

    // 3. Normal: the regions in one centred column. The column takes its whole height: the
    // page that hosts the logging flow scrolls it.
    _normalPage = new QWidget;
    _normalPage->setObjectName(QStringLiteral("TelaApontamentoNormal"));
    auto *centre = new QHBoxLayout(_normalPage);
    centre->setContentsMargins(0, 0, 0, 0);
    _column = new QWidget(_normalPage);
    _column->setObjectName(QStringLiteral("TelaApontamentoColumn"));
    // Only the vertical alignment is given, so the column fills the width up to the maximum set in
    // resizeEvent and sits in the middle when the page is wider.
    centre->addWidget(_column, 1, Qt::AlignTop);
    auto *col = new QVBoxLayout(_column);
    col->setContentsMargins(0, 0, 0, 16);
    col->setSpacing(0);

    // The empty host layouts hold each region's place in the column. Their widgets can then be
    // created, replaced or removed later without disturbing the order.
    _headerHost = new QVBoxLayout;
    col->addLayout(_headerHost);
    col->addSpacing(16);
    // What the operator typed that the server does not have yet (hidden while nothing waits;
    // it brings its own space below).
    _naoEnviados = new NaoEnviadosPanel(_container->get<WriteJournalNotifier>(), _column);
    col->addWidget(_naoEnviados);
    _alertHost = new QVBoxLayout;
    col->addLayout(_alertHost);
    // This first call only creates _control and returns, which the addWidget below depends on. Its
    // inputs arrive with the first _refreshAll.
    _buildCombinedControlWidget();
    col->addWidget(_control);
    col->addSpacing(16);
    _progressHost = new QVBoxLayout;
    col->addLayout(_progressHost);
    col->addSpacing(16);
    _stepperHost = new QVBoxLayout;
    col->addLayout(_stepperHost);
    // Creates _infoPanel, so it has to run before the panel is added on the next line.
    _buildInfoAndHistoryPanel();
    col->addWidget(_infoPanel);
    col->addStretch(1);
    _pages->addWidget(_normalPage);
}

void TelaApontamentoView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The limit is worked out again at each resize, because responsiveValue chooses between no
    // limit, 900, 1400 and 1200 for the screen as it is now.
    if (_column) {
        _column->setMaximumWidth(responsiveValue(this, QWIDGETSIZE_MAX, 900, 1400, 1200));
    }
}

void TelaApontamentoView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_column) {
        _column->setMaximumWidth(responsiveValue(this, QWIDGETSIZE_MAX, 900, 1400, 1200));
    }
    // A widget gets a show event each time it is shown again, for example after its page was
    // hidden. The flag is set before the timer fires, so a second show cannot queue the sequence
    // twice and start another logging.
    if (!_sequenciaAgendada) {
        _sequenciaAgendada = true;
        // Right after the first frame, once.
        QTimer::singleShot(0, this, [this] { _sequenciaInicial(); });
    }
}

// --- start-up ------------------------------------------------------------------------------

void TelaApontamentoView::_sequenciaInicial()
{
    const QString tag = QStringLiteral("🔍 [TELA_APONTAMENTO] ");
    // A copy, not a reference: iniciarApontamento below can change the flow's state, and ativo
    // must go on pointing at the values read here.
    const ApontamentoFlowState primeira = flow().state();
    const auto &ativo = primeira.apontamentoAtivo;
    OLOG(lcApp) << tag + QStringLiteral("apontamentoAtivo: ") +
                       value(ativo ? ativo->idApProd : std::nullopt);
    if (!ativo) {
        OLOG(lcApp) << tag + QStringLiteral("Iniciando novo apontamento");
        flow().iniciarApontamento(); // not awaited: it runs while the screen waits below
    } else {
        OLOG(lcApp) << tag + QStringLiteral("Continuando apontamento existente ID: ") +
                           value(ativo->idApProd);
        OLOG(lcApp) << tag + QStringLiteral("dtIniProd: ") + value(ativo->dtIniProd);
        OLOG(lcApp) << tag + QStringLiteral("hrIniProd: ") + value(ativo->hrIniProd);
    }
    // One second later the flow may hold the logging just created. The wait ends with the
    // screen (the handle and its context are the screen's).
    _esperaInicial = _container->clock().singleShot(1000, this, [this] { _decidirTimer(); });
}

// Second half of the start-up. It reads the flow afresh, since the logging requested by
// _sequenciaInicial may have arrived during the wait, and lets timerstartup::decide judge from the
// logging and the timer together.
void TelaApontamentoView::_decidirTimer()
{
    const ApontamentoFlowState segunda = flow().state();
    // No timer can be identified without an OP and an operator, so the sequence counts as finished
    // with nothing started.
    if (!segunda.opSelecionada || !segunda.operadorSelecionado) {
        _sequenciaConcluida = true;
        return;
    }
    // Uses the same key function as timer(), so the timer started here is the one the control's
    // running state is read from.
    OpTimerNotifier &t = _container->get<OpTimerProviders>().opTimerProvider(timerKey(segunda));
    // One snapshot feeds both the log line and the decision, so the two cannot disagree even if
    // the timer ticks in between.
    const OpTimerState estado = t.state();
    const qint64 s = estado.elapsed().count();
    OLOG(lcApp) << QStringLiteral("🔍 [TELA_APONTAMENTO] Timer state: isRunning=") +
                       flag(estado.isRunning()) + QStringLiteral(", elapsed=") +
                       QString::number(s) + QStringLiteral("s, motivoPausa=") +
                       value(estado.motivoPausa());
    // The logging's id and the timer's own id are passed as separate facts: a logging can exist
    // before its id is known, and a timer can hold an id or not regardless of that.
    const timerstartup::Decision d = timerstartup::decide(
        {.hasLogging = segunda.apontamentoAtivo.has_value(),
         .idApProd = segunda.apontamentoAtivo ? segunda.apontamentoAtivo->idApProd : std::nullopt,
         .timerHasId = estado.id().has_value(),
         .running = estado.isRunning(),
         .motivoPausa = estado.motivoPausa(),
         .seconds = s});
    OLOG(lcApp) << d.caseLine;
    OLOG(lcApp) << d.decisionLine;
    if (d.start) {
        t.start();
    }
    _sequenciaConcluida = true;
}

// --- rebuilding from the flow --------------------------------------------------------------

void TelaApontamentoView::_onFlowChanged()
{
    // Works in three stages: notice whether the step was left, choose the page, then renew the
    // watches and refresh the regions. The last stage is skipped once the screen is leaving.
    const ApontamentoFlowState &s = flow().state();
    if (s.step == ApontamentoFlowStep::telaApontamento) {
        // Other steps count as leaving only after this one was reached, so a screen built slightly
        // before the flow arrives here does not shut itself down.
        _naEtapa = true;
        if (s.operadorSelecionado) {
            // Kept aside because the flow may have cleared the operator by the time he leaves, and
            // the warning below still needs his code to count his waiting entries.
            _codOperadorDaTela = s.operadorSelecionado->codOperador;
        }
    } else if (_naEtapa) {
        // Finished or gone back: the host page is replacing this screen. What it shows stays as
        // it was for the transition; it asks for nothing more (the flow may already have cleared
        // the OP, and OP 0 has nothing to show).
        if (!_saindo) {
            // Set on the first state outside the step and not cleared here afterwards, so the
            // warning appears once however many changes follow.
            _saindo = true;
            // The operator leaves with entries waiting: he is told they stay on this terminal.
            if (s.step == ApontamentoFlowStep::identificacaoOperador && _codOperadorDaTela) {
                const size_t n = _container->get<WriteJournalNotifier>()
                                     .pendentes(*_codOperadorDaTela)
                                     .size();
                // With nothing waiting he leaves without a message; with 2 entries the text begins
                // "2 registro(s) não enviado(s)".
                if (n > 0 && window()) {
                    Notices::warning(window(),
                                     QStringLiteral("%1 registro(s) não enviado(s) ficam neste "
                                                    "terminal: serão enviados quando a conexão "
                                                    "voltar e aparecem na identificação.")
                                         .arg(n),
                                     6000);
                }
            }
            // Without this, a late timer tick or provider result would rebuild regions from a flow
            // that may hold no OP, and the screen would change during the transition.
            disconnect(_timerConnection);
            for (Watch *w : {&_produtoWatch, &_deptosWatch, &_progressoWatch, &_historicoWatch,
                             &_filhasWatch}) {
                w->release();
            }
        }
    }
    if (_saindo) {
        return;
    }
    Estado novo = Estado::normal;
    // Loading hides the screen only while there is no logging yet. With a logging active, loading
    // leaves the normal page up and is passed to the control instead. This test comes first, so an
    // error that arrives while a first logging is loading does not replace the spinner.
    if (s.isLoading && !s.apontamentoAtivo) {
        novo = Estado::iniciando;
    } else if (s.error) {
        OLOG(lcApp) << QStringLiteral("Erro no flowState: ") + *s.error;
        // The error page is for errors that leave nothing to show. With an OP and an operator both
        // present, the normal page stays and the error is only logged.
        if (!s.opSelecionada || !s.operadorSelecionado) {
            novo = Estado::erro;
            _erroTexto->setText(*s.error);
        } else {
            // The lambda runs later, when the flow's error may have changed or been cleared, so it
            // carries its own copy of the text.
            const QString error = *s.error;
            QTimer::singleShot(0, this, [this, error] {
                if (isVisible()) {
                    OLOG(lcApp) << QStringLiteral("⚠️ [TELA_APONTAMENTO] ") + error;
                }
            });
        }
    }
    _estado = novo;
    QWidget *pagina = novo == Estado::iniciando ? _iniciandoPage
                      : novo == Estado::erro    ? _erroPage
                                                : _normalPage;
    // Only the page shown counts for the screen's size.
    for (QWidget *p : {_iniciandoPage, _erroPage, _normalPage}) {
        // QStackedLayout asks for the size of its largest page, but a page with the Ignored policy
        // adds nothing. Without this, the tall normal page would stretch the short starting and
        // error pages.
        p->setSizePolicy(p == pagina ? QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred)
                                     : QSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored));
    }
    _pages->setCurrentWidget(pagina);
    _naoEnviados->setOperador(s.operadorSelecionado
                                  ? std::optional<int>(s.operadorSelecionado->codOperador)
                                  : std::nullopt);
    // Must come before _refreshAll: it sets _watchedTimer, which the control reads for its running
    // state. The other way round, the control would be drawn from the previous timer.
    _rewatch(s);
    _refreshAll();
}

// --- the connection and the journal --------------------------------------------------------

void TelaApontamentoView::_aoMudarConexao()
{
    // A screen that is leaving needs no probe, so the periodic timer is stopped whichever way the
    // connection changed.
    if (_saindo) {
        _sonda.cancel();
        return;
    }
    if (_container->graphQL().conexao().online()) {
        // An active probe is the sign that the connection was seen down earlier. On the first call
        // from the constructor with the server online it is not active, so nothing is reloaded.
        if (_sonda.isActive()) {
            _sonda.cancel();
            // Back: what failed to load while the server was away loads again.
            const int op = codOp();
            auto &ap = providers();
            // Only sources in error are asked again; those that hold data or are still loading are
            // left alone, which avoids needless requests on a connection that has just come back.
            const auto recarregar = [](auto &fonte) {
                if (fonte.peek().hasError()) {
                    fonte.invalidate();
                }
            };
            // The same five sources that _rewatch watches. A source added there needs a line here
            // too, or its error would stay on the screen after the connection returns.
            recarregar(inspecao().produtoPorOPProvider(op));
            recarregar(ap.progressoDepartamentosProvider(op));
            recarregar(ap.progressoOPProvider(op));
            recarregar(ap.apontamentosPorOPProvider(op));
            recarregar(ap.opsFilhasProvider(op));
        }
    } else if (!_sonda.isActive()) {
        // Reached only when no probe is active, so repeated offline signals do not stack up
        // timers.
        _sonda = _container->clock().periodic(kSondaMs, this, [this] { _sondar(); });
    }
}

// Runs at each probe interval while offline. A hidden screen asks nothing, and the timer keeps
// running so that probing resumes when the screen is shown again.
void TelaApontamentoView::_sondar()
{
    if (_saindo || !isVisible() || _container->graphQL().conexao().online()) {
        return;
    }
    // The journal tries its own entries; without any, one read of the screen asks the server.
    if (const auto &s = flow().state(); s.operadorSelecionado) {
        for (const JournalEntry &e :
             _container->get<WriteJournalNotifier>().pendentes(s.operadorSelecionado->codOperador)) {
            // An entry that is neither of type continuar nor in state decidir is one the journal
            // sends by itself, and that attempt already tests the server. One such entry is enough
            // to skip the read; if all the entries are continuar or decidir, the screen asks.
            if (e.tipo != JournalEntry::Tipo::continuar &&
                e.estado != JournalEntry::Estado::decidir) {
                return;
            }
        }
    }
    // A single source is read per probe. The others wait for _aoMudarConexao, which reloads the
    // failed ones once the connection reports online.
    providers().progressoOPProvider(codOp()).invalidate();
}

// Tells the operator that an entry from the journal has reached the server. Nothing is shown while
// the screen is hidden, and no data is reloaded from here.
void TelaApontamentoView::_aoConfirmarPendente(const JournalEntry &e)
{
    QWidget *janela = window();
    if (!janela || !isVisible()) {
        return;
    }
    // Quantities come from the entry's stored variables, not from the flow, which may have moved
    // on since. With qtProduzida 25 the message reads "25 unidades registradas com sucesso!"; a
    // missing or non-integer value reads as 0.
    const QJsonObject &v = e.variaveis;
    switch (e.tipo) {
    case JournalEntry::Tipo::producao:
        Notices::success(janela, QString::number(v.value(QStringLiteral("qtProduzida")).toInt()) +
                                     QStringLiteral(" unidades registradas com sucesso!"));
        break;
    case JournalEntry::Tipo::refugo:
        Notices::success(janela, QStringLiteral("Refugo de ") +
                                     QString::number(v.value(QStringLiteral("qtDefeito")).toInt()) +
                                     QStringLiteral(" unidades registrado com sucesso!"));
        break;
    case JournalEntry::Tipo::parada:
        Notices::show(janela, Notice{QStringLiteral("Parada registrada"),
                                     QColor(0x32, 0x32, 0x32),
                                     4000,
                                     {},
                                     {},
                                     {}});
        break;
    case JournalEntry::Tipo::finalizar:
        Notices::success(janela, QStringLiteral("Apontamento finalizado! Total: ") +
                                     QString::number(v.value(QStringLiteral("qtProduzida")).toInt()) +
                                     QStringLiteral(" unidades"));
        break;
    case JournalEntry::Tipo::inspecao:
        Notices::success(janela, QStringLiteral("Inspeção técnica registrada com sucesso!"));
        break;
    // Resuming is confirmed without a message.
    case JournalEntry::Tipo::continuar:
        break;
    }
}

// Counterpart of _aoConfirmarPendente for entries the server refused. Each type supplies the verb
// phrase that completes "Erro ao ...", so a refused refugo reads "Erro ao registrar refugo: "
// followed by the error.
void TelaApontamentoView::_aoRecusarPendente(const JournalEntry &e, const QString &erro)
{
    QWidget *janela = window();
    if (!janela || !isVisible()) {
        return;
    }
    // The switch has no default: a new entry type must get its own phrase here, or the message
    // would be shown with a gap in it.
    QString acao;
    switch (e.tipo) {
    case JournalEntry::Tipo::producao:
        acao = QStringLiteral("registrar produção");
        break;
    case JournalEntry::Tipo::refugo:
        acao = QStringLiteral("registrar refugo");
        break;
    case JournalEntry::Tipo::parada:
        acao = QStringLiteral("registrar parada");
        break;
    case JournalEntry::Tipo::finalizar:
        acao = QStringLiteral("finalizar apontamento");
        break;
    case JournalEntry::Tipo::inspecao:
        acao = QStringLiteral("registrar inspeção");
        break;
    case JournalEntry::Tipo::continuar:
        // Returns rather than breaks, so a refused resume gives no notice, just as a confirmed one
        // gives none.
        return;
    }
    Notices::failure(janela, QStringLiteral("Erro ao ") + acao + QStringLiteral(": ") + erro, 6000);
}

void TelaApontamentoView::_rewatch(const ApontamentoFlowState &s)
{
    // The timer of the OP and machine: only its running flag is shown here.
    OpTimerNotifier *t = timer();
    // Checked on each flow change, before the OP test below, because the operator, logging or
    // machine can change the timer while the OP stays the same.
    if (t != _watchedTimer) {
        // The old timer may live on in its provider, so its connection is cut first; otherwise its
        // ticks would go on rebuilding the control.
        disconnect(_timerConnection);
        _watchedTimer = t;
        if (t) {
            _timerConnection = connect(t, &OpTimerNotifier::stateChanged, this,
                                       [this] { _buildCombinedControlWidget(); });
        }
    }

    const int op = s.opSelecionada ? s.opSelecionada->codOp : 0;
    // The data sources depend on the OP alone. A flow change within OP 10 stops here and keeps the
    // watches; moving from OP 10 to OP 20 replaces all five.
    if (_watchedCodOp == op) {
        return;
    }
    _watchedCodOp = op;
    auto &ap = providers();
    _produtoWatch = inspecao().produtoPorOPProvider(op).watch(this, [this] { _buildNewHeader(); });
    // Department progress feeds two regions: the control takes its quantity limits from it and the
    // stepper takes its steps.
    _deptosWatch = ap.progressoDepartamentosProvider(op).watch(this, [this] {
        _buildCombinedControlWidget();
        _buildCycleFlowStepper();
    });
    _progressoWatch = ap.progressoOPProvider(op).watch(this, [this] { _buildProgressSection(); });
    _historicoWatch = ap.apontamentosPorOPProvider(op).watch(this, [this] { _buildHistoryList(); });
    _filhasWatch = ap.opsFilhasProvider(op).watch(this, [this] { _buildOpsFilhas(); });
    // The inspections list is created once with the OP of that moment, so it has to be told about
    // each new one.
    if (_inspecoes) {
        _inspecoes->setCodOp(op);
    }
}

// Brings the regions up to date after a flow change, also when no watched source changed, since
// selections such as department and machine come from the flow. The inspection alert has no watch
// of its own and is updated only through here.
void TelaApontamentoView::_refreshAll()
{
    _buildNewHeader();
    _buildInspectionAlert();
    _buildCombinedControlWidget();
    _buildProgressSection();
    _buildCycleFlowStepper();
    _buildHistoryList();
    _buildOpsFilhas();
}

// --- regions -------------------------------------------------------------------------------

void TelaApontamentoView::_buildNewHeader()
{
    if (!_headerHost) {
        return;
    }
    const ApontamentoFlowState &s = flow().state();
    // The inputs are built whole at each call, so a value that has gone from the flow also goes
    // from the header.
    ApontamentoHeaderInputs in;
    in.op = s.opSelecionada;
    in.departamento = s.departamentoSelecionado;
    in.maquina = s.maquinaSelecionada;
    in.operador = s.operadorSelecionado;
    in.apontamentoAtivo = s.apontamentoAtivo;
    const auto &produto = inspecao().produtoPorOPProvider(codOp()).peek();
    // While the product is loading or has failed, only the name line changes. The three callbacks
    // stay unset until the load is complete.
    if (produto.isLoading()) {
        in.nomeProduto = QStringLiteral("Carregando...");
    } else if (produto.hasError()) {
        in.nomeProduto = QStringLiteral("Erro ao carregar produto");
    } else {
        const std::optional<ProdutoInspecao> p = produto.value();
        if (p) {
            in.nomeProduto = p->produto;
            if (p->codigo) {
                in.codigoProduto = QString::number(*p->codigo);
            }
        }
        // The callbacks are handed to another widget, so they hold a QPointer, which turns null
        // when this screen is destroyed, and they test it before use.
        QPointer<TelaApontamentoView> self(this);
        // The file name is captured by value for this product. After an OP change the header needs
        // the new callbacks from setInputs, or its buttons would open the earlier product's file.
        const std::optional<QString> imagem = p ? p->prodImagem : std::nullopt;
        in.onImagem = [self, imagem] {
            if (!self) {
                return;
            }
            if (imagem) {
                self->_showPDFViewer(*imagem, QStringLiteral("Imagem do Produto"));
            } else {
                Notices::show(self, Notice{QStringLiteral("Nenhuma imagem disponível."),
                                           QColor(0x32, 0x32, 0x32),
                                           4000,
                                           {},
                                           {},
                                           {}});
            }
        };
        in.onDesenho = [self, imagem] {
            if (!self) {
                return;
            }
            if (imagem && !imagem->isEmpty()) {
                self->_showPDFViewer(*imagem, QStringLiteral("Desenho Técnico"));
            } else {
                Notices::show(self, Notice{QStringLiteral("Nenhum desenho técnico disponível."),
                                           QColor(0x32, 0x32, 0x32),
                                           4000,
                                           {},
                                           {},
                                           {}});
            }
        };
        in.onInspecao = [self] {
            if (self) {
                self->_abrirInspecao();
            }
        };
    }
    // Created on the first call only; later calls change the inputs of the same header, so it
    // keeps its place in the layout.
    if (!_header) {
        _header = new ApontamentoHeader(*_container, in);
        _headerHost->addWidget(_header);
    } else {
        _header->setInputs(in);
    }
}

void TelaApontamentoView::_buildInspectionAlert()
{
    if (!_alertHost) {
        return;
    }
    const ApontamentoFlowState &s = flow().state();
    // The alert needs a department as well as an OP. When either is missing, the banner is removed
    // rather than left showing the last OP.
    const bool mostra = s.opSelecionada && s.departamentoSelecionado;
    if (!mostra) {
        if (_alert) {
            // deleteLater acts only when control returns to the event loop, so the banner is
            // hidden and detached first and disappears at once. Clearing the pointer lets the next
            // call create a new banner.
            _alert->hide();
            _alert->setParent(nullptr);
            _alert->deleteLater();
            _alert = nullptr;
        }
        return;
    }
    if (!_alert) {
        QPointer<TelaApontamentoView> self(this);
        _alert = new InspectionAlertBanner(*_container, codOp(), [self] {
            if (self) {
                self->_abrirInspecao();
            }
        });
        _alertHost->addWidget(_alert); // it hides itself when there is nothing to say
    } else {
        _alert->setCodOp(codOp());
    }
}

// Does two jobs: the first call creates the control with its callbacks and returns, and later
// calls only compute inputs. The timer, the department source, the journal and _refreshAll all
// call it.
void TelaApontamentoView::_buildCombinedControlWidget()
{
    if (!_control) {
        QPointer<TelaApontamentoView> self(this);
        _control = new CombinedControlWidget({.registrar =
                                                  [self](int q) {
                                                      if (self)
                                                          self->_registrarProducaoParcial(q);
                                                  },
                                              .pausar =
                                                  [self] {
                                                      if (self)
                                                          self->_showPauseReasonDialog();
                                                  },
                                              .continuar =
                                                  [self] {
                                                      if (self)
                                                          self->_continuar();
                                                  },
                                              .finalizar =
                                                  [self] {
                                                      if (self)
                                                          self->_finalizarApontamento();
                                                  },
                                              .refugo =
                                                  [self] {
                                                      if (self)
                                                          self->_showRefugoDialog();
                                                  }});
        return;
    }
    const ApontamentoFlowState &s = flow().state();
    CombinedControlWidget::Inputs in;
    in.isLoading = s.isLoading;
    OpTimerNotifier *t = _watchedTimer;
    // A missing timer, OP or operator counts as not running.
    in.isRunning = t && s.opSelecionada && s.operadorSelecionado ? t->state().isRunning() : false;
    const auto &deptos = providers().progressoDepartamentosProvider(codOp()).peek();
    // Without department data, or with an empty list, the quantity fields keep the defaults of
    // Inputs.
    if (deptos.hasData() && !deptos.value().isEmpty()) {
        const auto &lista = deptos.value();
        // The first department stands in when none is selected or the selected one is not in the
        // list; otherwise the entry with the same codDepto replaces it.
        const ProgressoDepto *entry = &lista.first();
        if (s.departamentoSelecionado) {
            for (const auto &d : lista) {
                if (d.codDepto == s.departamentoSelecionado->codDepto) {
                    entry = &d;
                    break;
                }
            }
        }
        in.qtdeMaxima = entry->qtdeMaxima;
        in.qtdeJaApontada = entry->qtdeProduzida;
        if (s.apontamentoAtivo && s.apontamentoAtivo->idApProd) {
            // Adds what this logging has in the journal and the server does not know yet. With 80
            // produced and 15 waiting, the control receives 95 as already logged, so against a
            // maximum of 100 only 5 remain.
            in.qtdeJaApontada += _container->get<WriteJournalNotifier>().producaoPendente(
                *s.apontamentoAtivo->idApProd);
        }
        // Completion goes by the server's figure alone. With a maximum of 100, 80 produced and 20
        // waiting, the quantity already logged is 100 but the department is not yet complete.
        // Without a maximum it does not count as complete.
        in.departamentoCompleto = entry->qtdeMaxima && entry->qtdeProduzida >= *entry->qtdeMaxima;
    }
    _control->setInputs(in);
}

void TelaApontamentoView::_buildProgressSection()
{
    if (!_progressHost) {
        return;
    }
    const auto &v = providers().progressoOPProvider(codOp()).peek();
    const auto &ativo = flow().state().apontamentoAtivo;
    // Stays empty, rather than 0, when there is no active logging or it has no quantity.
    const std::optional<int> nestaSessao = ativo ? ativo->qtProduzida : std::nullopt;
    if (v.hasData()) {
        if (_progresso) {
            _progresso->setProgresso(v.value(), nestaSessao); // keeps its expanded section
            return;
        }
        // Clears the spinner or error card that stood here before the first data arrived.
        clearLayout(_progressHost);
        _progresso = new ProgressoOPWidget(v.value(), nestaSessao);
        _progressHost->addWidget(_progresso);
        return;
    }
    clearLayout(_progressHost);
    // The widget has just been cleared from the layout, so the pointer must not be used again; the
    // next data creates a new widget.
    _progresso = nullptr;
    auto *card = new InfoCard(QStringLiteral("Progresso"));
    // There is no data at this point, so a source that is not loading has failed and its error
    // text is shown.
    if (v.isLoading()) {
        card->body()->addWidget(centredSpinner());
    } else {
        card->body()->addWidget(
            centredErrorText(QStringLiteral("Erro ao carregar progresso: ") + v.errorText()));
    }
    _progressHost->addWidget(card);
}

void TelaApontamentoView::_buildCycleFlowStepper()
{
    if (!_stepperHost) {
        return;
    }
    const ApontamentoFlowState &s = flow().state();
    const auto &v = providers().progressoDepartamentosProvider(codOp()).peek();
    const std::optional<int> atual = s.departamentoSelecionado
                                         ? std::optional<int>(s.departamentoSelecionado->codDepto)
                                         : std::nullopt;
    // The stepper needs an OP and at least one department. An existing stepper only receives the
    // new list and the current department.
    if (s.opSelecionada && v.hasData() && !v.value().isEmpty()) {
        if (_stepper) {
            _stepper->setDepartamentos(v.value(), atual);
            return;
        }
        clearLayout(_stepperHost);
        QPointer<TelaApontamentoView> self(this);
        _stepper = new CycleFlowStepper(v.value(), atual, [self](const ProgressoDepto &d) {
            if (self) {
                self->_onStepAction(d);
            }
        });
        _stepperHost->addWidget(_stepper);
        _stepperHost->addSpacing(16);
        return;
    }
    clearLayout(_stepperHost);
    _stepper = nullptr;
    // Only loading leaves something visible here. On an error or an empty list the place stays
    // blank, without the spacing that comes with the stepper.
    if (s.opSelecionada && v.isLoading()) {
        _stepperHost->addWidget(centredSpinner(60));
    }
}

void TelaApontamentoView::_onStepAction(const ProgressoDepto &depto)
{
    Notices::show(this, Notice{QStringLiteral("Departamento selecionado: ") + depto.descDepto,
                               Colors::success,
                               2000,
                               {},
                               {},
                               {}});
}

// Runs once, from _buildPages. The history box starts empty and is filled by _buildHistoryList,
// while the child OPs get their place from the panel's own layout in _buildOpsFilhas.
void TelaApontamentoView::_buildInfoAndHistoryPanel()
{
    _infoPanel = new InfoHistoryPanel;
    _infoPanel->setObjectName(QStringLiteral("InfoHistoryPanel"));
    _historico = new HistoricoApontamentosBox;
    _infoPanel->setHistorico(_historico);

    QPointer<TelaApontamentoView> self(this);
    _inspecoes = new InspecoesTecnicasListWidget(*_container, codOp(), [self] {
        if (self) {
            self->_abrirInspecao();
        }
    });
    _infoPanel->setInspecoes(_inspecoes);
}

void TelaApontamentoView::_buildHistoryList()
{
    if (_historico) {
        // Rebuilds its entries only when the loggings differ from those shown.
        _historico->setApontamentos(providers().apontamentosPorOPProvider(codOp()).peek());
    }
}

void TelaApontamentoView::_buildOpsFilhas()
{
    if (!_infoPanel) {
        return;
    }
    // The layout belongs to the panel, so this section is placed there and not in the main column.
    QVBoxLayout *host = _infoPanel->filhasLayout();
    const auto &v = providers().opsFilhasProvider(codOp()).peek();
    if (v.hasData()) {
        if (_filhas) {
            _filhas->setOpsFilhas(v.value()); // keeps its expanded section
            return;
        }
        clearLayout(host);
        _filhas = new OpsFilhasSection(v.value());
        host->addWidget(_filhas);
        return;
    }
    clearLayout(host);
    // Reset together with the cleared layout, so that the next data builds a new section instead
    // of using the removed one.
    _filhas = nullptr;
    // The two branches of the conditional must share one pointer type, hence the cast to QWidget
    // on the error text.
    host->addWidget(v.isLoading()
                        ? centredSpinner()
                        : static_cast<QWidget *>(centredErrorText(
                              QStringLiteral("Erro ao carregar OPs filhas: ") + v.errorText())));
}

// --- dialogs and pages ---------------------------------------------------------------------

void TelaApontamentoView::_showPDFViewer(const QString &fileName, const QString &title)
{
    // Product image and technical drawing both come through here with a file name, which is turned
    // into a full address first; they differ only in the title.
    const QString url = _container->constants().pdfUrl(fileName);
    OLOG(lcApp) << QStringLiteral("🔍 [TELA_APONTAMENTO] Abrindo PDF:");
    OLOG(lcApp) << QStringLiteral("  - Título: ") + title;
    OLOG(lcApp) << QStringLiteral("  - Nome do arquivo: ") + fileName;
    OLOG(lcApp) << QStringLiteral("  - URL completa: ") + url;

    PdfViewerDialog::open(this, *_container, url, title, PdfViewerDialog::Look::TintedBand);
}

// Shared by the header, the alert banner and the inspections list. The flow is read at the moment
// of the click, so the inspection opens for the current selection even if the button was built
// earlier; a missing OP, department or operator code is passed as 0 and a missing name as empty
// text.
void TelaApontamentoView::_abrirInspecao()
{
    const ApontamentoFlowState &s = flow().state();
    InspecaoTecnicaView::open(
        this, *_container,
        {.codOp = s.opSelecionada ? s.opSelecionada->codOp : 0,
         .codDepto = s.departamentoSelecionado ? s.departamentoSelecionado->codDepto : 0,
         .nomeOperador = s.operadorSelecionado ? s.operadorSelecionado->nomeOperador : QString(),
         .codOperador = s.operadorSelecionado ? s.operadorSelecionado->codOperador : 0});
}
