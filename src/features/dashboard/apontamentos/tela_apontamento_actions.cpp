// The logging screen's actions behind the control panel: register a quantity, scrap, pause with
// a stop reason, continue, and finish the logging.

#include "core/helper/logging.h"
#include "core/providers/apontamento_flow_notifier.h"
#include "core/providers/apontamento_providers.h"
#include "core/providers/op_timer_provider.h"
#include "core/providers/write_journal_notifier.h"
#include "core/state/state_container.h"
#include "core/widgets/icons.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/apontamentos/tela_apontamento_view.h"
#include "features/dashboard/apontamentos/widgets/combined_control_widget.h"
#include "features/dashboard/apontamentos/widgets/form_text_fields.h"
#include "features/dashboard/apontamentos/widgets/motivo_parada_dialog.h"
#include "features/dashboard/apontamentos/widgets/refugo_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kPausaManual = QStringLiteral("Pausa manual");

// Starts the timer; a start the server cannot hear now (the timer's connection is down) goes
// into the journal, and the timer says it again when the connection returns.
void continuarTimer(StateContainer &container, OpTimerNotifier &t, const TimerIdentifier &key)
{
    t.start();
    if (t.state().isRunning() && t.anuncioPendente()) {
        container.get<WriteJournalNotifier>().registrarContinuar(key);
    }
}
} // namespace

QCoro::Task<> TelaApontamentoView::_registrarProducaoParcial(int quantidade)
{
    QPointer<TelaApontamentoView> alive(this);
    ApontamentoFlowNotifier &fl = flow();
    ApontamentoProviders &ap = providers();
    const std::optional<OrdemProducao> op = fl.state().opSelecionada;
    std::optional<QString> falha;
    if (!op) {
        falha = QStringLiteral("Nenhuma OP selecionada");
    } else {
        const DesfechoEscrita desfecho = co_await fl.registrarProducaoParcial(quantidade);
        if (desfecho == DesfechoEscrita::pendente) {
            // Kept in the journal and sent by itself: the field stays empty, or the operator
            // would type it again.
            if (alive) {
                Notices::warning(alive, QString::number(quantidade) +
                                            QStringLiteral(" unidades guardadas: serão enviadas "
                                                           "quando a conexão voltar."));
            }
            co_return;
        }
        falha = fl.state().error;
    }
    if (falha) {
        OLOG(lcApp) << QStringLiteral("❌ [ERRO_REGISTRO] Erro ao registrar produção: ") + *falha;
        // The panel has already cleared its field: say that nothing was recorded and give the
        // quantity back, unless the operator has typed another one meanwhile.
        if (alive) {
            Notices::failure(alive, *falha);
            QLineEdit *campo = alive->controlWidget()->quantidadeField()->edit();
            if (campo->text().isEmpty()) {
                campo->setText(QString::number(quantidade));
            }
        }
        co_return;
    }
    if (!alive) {
        co_return;
    }
    Notices::success(this, QString::number(quantidade) +
                               QStringLiteral(" unidades registradas com sucesso!"));
    ap.progressoOPProvider(op->codOp).invalidate();
    ap.apontamentosPorOPProvider(op->codOp).invalidate();
    ap.progressoDepartamentosProvider(op->codOp).invalidate();
}

QCoro::Task<> TelaApontamentoView::_showRefugoDialog()
{
    QPointer<TelaApontamentoView> alive(this);
    ApontamentoFlowNotifier &fl = flow();
    const std::optional<RefugoRegistro> refugo = co_await RefugoDialog::pedir(this, *_container);
    if (!alive || !refugo) {
        co_return;
    }
    // The call is made in a statement of its own: g++ 12 may destroy a non-trivial temporary of
    // a co_await operand twice (here the copied comment).
    QCoro::Task<DesfechoEscrita> registro =
        fl.registrarRefugo(refugo->codDefeito, refugo->comentario, refugo->qtDefeito);
    const DesfechoEscrita desfecho = co_await std::move(registro);
    if (!alive) {
        co_return;
    }
    if (desfecho == DesfechoEscrita::pendente) {
        Notices::warning(this, QStringLiteral("Refugo de ") + QString::number(refugo->qtDefeito) +
                                   QStringLiteral(" unidades guardado: será enviado quando a "
                                                  "conexão voltar."));
    } else if (const auto &error = fl.state().error) {
        Notices::failure(this, *error);
    } else {
        Notices::success(this, QStringLiteral("Refugo de ") + QString::number(refugo->qtDefeito) +
                                   QStringLiteral(" unidades registrado com sucesso!"));
    }
}

QCoro::Task<> TelaApontamentoView::_showPauseReasonDialog()
{
    const ApontamentoFlowState s = flow().state();
    if (!s.opSelecionada || !s.operadorSelecionado) {
        co_return;
    }
    QPointer<TelaApontamentoView> alive(this);
    const int codOperador = s.operadorSelecionado->codOperador;
    const TimerIdentifier key = timerKey(s);
    StateContainer *container = _container;
    QPointer<OpTimerNotifier> t = &_container->get<OpTimerProviders>().opTimerProvider(key);
    t->pause(kPausaManual);
    ApontamentoProviders *ap = &providers();
    ap->apontamentosAtivosProvider(codOperador).invalidate();

    const std::optional<MotivoParadaResposta> resposta =
        co_await MotivoParadaDialog::pedir(this, *_container);
    if (!resposta) {
        co_return; // the dialog went away with its window: nobody answered
    }
    if (!resposta->codMotivo) {
        // Closed without a reason: the timer continues from its own time (refused outside
        // working hours).
        if (t) {
            continuarTimer(*container, *t, key);
        }
    } else if (alive) {
        co_await _registrarParada(*resposta->codMotivo);
    }
    ap->apontamentosAtivosProvider(codOperador).invalidate();
}

QCoro::Task<> TelaApontamentoView::_registrarParada(int codMotivo)
{
    QPointer<TelaApontamentoView> alive(this);
    ApontamentoFlowNotifier &fl = flow();
    const DesfechoEscrita desfecho = co_await fl.registrarParada(codMotivo);
    if (!alive) {
        co_return;
    }
    if (desfecho == DesfechoEscrita::pendente) {
        Notices::warning(this, QStringLiteral("Parada guardada: será enviada quando a conexão "
                                              "voltar."));
    } else if (const auto &error = fl.state().error) {
        // The timer is already paused: tell the operator that the stop itself was not recorded.
        Notices::failure(this, *error);
    } else {
        Notices::show(
            this,
            Notice{
                QStringLiteral("Parada registrada"), QColor(0x32, 0x32, 0x32), 4000, {}, {}, {}});
    }
}

void TelaApontamentoView::_continuar()
{
    if (OpTimerNotifier *t = timer()) {
        continuarTimer(*_container, *t, timerKey(flow().state()));
    }
}

QCoro::Task<> TelaApontamentoView::_finalizarApontamento()
{
    QPointer<TelaApontamentoView> alive(this);
    // The window outlives this screen: after a successful finish the flow moves on at once and
    // the screen is replaced, but the operator must still learn the outcome.
    QPointer<QWidget> janela = window();
    ApontamentoFlowNotifier &fl = flow();
    ApontamentoProviders &ap = providers();
    StateContainer &container = *_container;
    const ApontamentoFlowState s = fl.state();
    // Quantities still waiting in the journal go before the finish: they are part of its total.
    const int pendentes = s.apontamentoAtivo && s.apontamentoAtivo->idApProd
                              ? container.get<WriteJournalNotifier>().producaoPendente(
                                    *s.apontamentoAtivo->idApProd)
                              : 0;
    const int total =
        (s.apontamentoAtivo ? s.apontamentoAtivo->qtProduzida.value_or(0) : 0) + pendentes;

    auto *d = OverlayDialog::open(
        this, {.title = QStringLiteral("Finalizar Apontamento"), .maxWidth = 460});
    auto *pergunta = ui::label(QStringLiteral("Confirma a finalização do apontamento?"), 15,
                               QFont::Bold, QColor(0, 0, 0, 222));
    d->body()->addWidget(pergunta);
    d->body()->addWidget(ui::label(QStringLiteral("Quantidade total acumulada: ") +
                                       QString::number(total) + QStringLiteral(" unidades"),
                                   14, QFont::Normal, QColor(0, 0, 0, 222)));
    d->body()->addWidget(ui::label(
        QStringLiteral("Esta ação encerrará o apontamento e você retornará à seleção de OP."), 12,
        QFont::Normal, QColor(0x75, 0x75, 0x75)));
    d->addAction(QStringLiteral("Cancelar"), false);
    QPushButton *finalizar = d->addAction(QStringLiteral("Finalizar"), true);
    finalizar->setStyleSheet(
        QStringLiteral("QPushButton { background: #F44336; color: white; border: none; padding: "
                       "8px 20px; border-radius: 20px; }"
                       "QPushButton:hover { background: #E53935; }"
                       "QPushButton:focus { border: 2px solid #FFCDD2; }"));
    const std::optional<bool> resposta = co_await d->resultAs<bool>();
    if (!resposta.value_or(false) || !alive) {
        co_return;
    }

    // The timer is reset before the server is asked; if the server does not close the logging,
    // the time is put back, so the logging that stays open keeps the time worked on it.
    QPointer<OpTimerNotifier> timer;
    std::optional<OpTimerState> antesDoReset;
    if (s.opSelecionada && s.operadorSelecionado) {
        timer = &container.get<OpTimerProviders>().opTimerProvider(timerKey(s));
        antesDoReset = timer->state();
        timer->reset();
    }
    const DesfechoEscrita desfecho = co_await fl.finalizarApontamento(total);
    if (desfecho == DesfechoEscrita::pendente) {
        // The finish waits in the journal and the logging is over on this terminal: the timer
        // stays stopped and the flow has left the screen. Should the server refuse it later,
        // the refusal is listed for the operator to decide.
        if (janela) {
            Notices::warning(janela, QStringLiteral("Finalização guardada: será enviada quando a "
                                                    "conexão voltar. O apontamento foi encerrado "
                                                    "neste terminal."),
                             6000);
        }
        co_return;
    }
    if (const auto &error = fl.state().error) {
        OLOG(lcApp) << QStringLiteral("Erro ao finalizar apontamento: ") + *error;
        if (timer && antesDoReset) {
            timer->restore(*antesDoReset);
        }
        // A refusal by the server leaves the logging open: say so. Without a logging there was
        // nothing to finish, and the failure is only logged.
        if (alive && s.apontamentoAtivo) {
            Notices::failure(alive, *error);
        }
        co_return;
    }

    if (s.opSelecionada) {
        ap.apontamentosPorOPProvider(s.opSelecionada->codOp).invalidate();
        ap.progressoOPProvider(s.opSelecionada->codOp).invalidate();
    }
    ap.opsDisponiveisProvider(std::nullopt).invalidate();
    if (s.operadorSelecionado) {
        ap.apontamentosAtivosProvider(s.operadorSelecionado->codOperador).invalidate();
    }

    std::optional<ProgressoOP> progresso;
    if (s.opSelecionada) {
        try {
            progresso = co_await ap.progressoOPProvider(s.opSelecionada->codOp).future();
        } catch (...) {
            OLOG(lcApp) << QStringLiteral("Erro ao carregar progresso após finalizar: ") +
                               errorText(std::current_exception());
        }
    }
    if (!janela) {
        co_return;
    }
    if (progresso && progresso->qtdeProduzida >= progresso->qtdeProduzir) {
        co_await _mostrarOpConcluida(janela, fl, s.opSelecionada->codOp, *progresso);
        co_return;
    }
    Notices::success(janela, QStringLiteral("Apontamento finalizado! Total: ") +
                                 QString::number(total) + QStringLiteral(" unidades"));
}

QCoro::Task<> TelaApontamentoView::_mostrarOpConcluida(QPointer<QWidget> janela,
                                                       ApontamentoFlowNotifier &fl, int codOp,
                                                       ProgressoOP progresso)
{
    auto *d = OverlayDialog::open(
        janela, {.title = {}, .dismissible = false, .maxWidth = 420, .minWidth = 420});
    auto *content = new QWidget;
    auto *l = new QVBoxLayout(content);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    l->addWidget(new IconLabel(QStringLiteral("celebration"), Colors::success, 64, content), 0,
                 Qt::AlignCenter);
    auto *titulo = ui::label(QStringLiteral("OP Finalizada com Sucesso!"), 20, QFont::Bold,
                             Colors::success, content);
    titulo->setAlignment(Qt::AlignCenter);
    l->addWidget(titulo);
    l->addSpacing(6);
    const auto centred = [content](const QString &text, double px, QFont::Weight w,
                                   const QColor &c) {
        auto *label = ui::label(text, px, w, c, content);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    l->addWidget(
        centred(QStringLiteral("OP ") + QString::number(codOp) + QStringLiteral(" foi concluída!"),
                18, QFont::Bold, Colors::primary));
    l->addWidget(
        centred(QStringLiteral("Quantidade produzida: ") + QString::number(progresso.qtdeProduzida),
                15, QFont::Normal, Colors::primary));
    l->addWidget(centred(QStringLiteral("Meta: ") + QString::number(progresso.qtdeProduzir), 15,
                         QFont::Normal, Colors::primary));
    l->addWidget(centred(QStringLiteral("Parabéns! A ordem de produção foi completada."), 14,
                         QFont::Normal, QColor(0x75, 0x75, 0x75)));
    l->addSpacing(8);
    auto *ok = ui::filledButton(QStringLiteral("OK"), Colors::success, QString(), content);
    ok->setFixedHeight(48);
    QPointer<OverlayDialog> host(d);
    QObject::connect(ok, &QPushButton::clicked, d, [host] {
        if (host) {
            host->done(true);
        }
    });
    l->addWidget(ok);
    d->body()->addWidget(content);
    co_await d->resultAs<bool>();
    if (janela) {
        fl.voltarParaIdentificacao(); // the next operator starts at identification
    }
}
