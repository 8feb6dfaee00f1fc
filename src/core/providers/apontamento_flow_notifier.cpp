/*
 * Holds the state of an operator's production logging, from identification through the choice of
 * order, department and machine to the logging screen. State changes go through _update, which
 * replaces some fields, or _replace, which sets them all; both end in _publish, which assigns the
 * state and emits the signals. Production, scrap, stop and finish are sent through the journal by
 * _escrever and end answered, failed or pending. A pending write confirmed later comes back
 * through _aoConfirmarPendente. Answers to these writes touch the active logging only while its id
 * still matches.
 */
#include "core/providers/apontamento_flow_notifier.h"
#include "core/providers/memoria_terminal.h"

#include "core/helper/errors.h"
#include "core/helper/logging.h"
#include "core/providers/apontamento_providers.h"
#include "core/providers/inspecao_providers.h"
#include "core/providers/op_timer_provider.h"
#include "core/services/graphql_service.h"
#include "core/state/state_container.h"
#include "domain/repositories/apontamento_repository.h"

#include <QTimer>
#include <QPointer>

namespace {

const QString kNenhumApontamento = QStringLiteral("Nenhum apontamento ativo");

// An empty optional prints as "null" in the trace, which keeps a missing quantity apart from a 0.
QString texto(const std::optional<QString> &v) { return v ? *v : QStringLiteral("null"); }
QString texto(const std::optional<int> &v)
{
    return v ? QString::number(*v) : QStringLiteral("null");
}

// C++ failures carry no stack trace; the trace line names the kind of failure instead, which
// tells a server refusal from an unreadable answer.
QString tipoDaFalha(const std::exception_ptr &e)
{
    // The first handler that matches wins, so a derived type must stand above its base, with
    // std::exception and the catch-all last. The pointer must hold an exception: rethrowing an
    // empty one is undefined.
    try {
        std::rethrow_exception(e);
    } catch (const GraphQLException &) {
        return QStringLiteral("GraphQLException");
    } catch (const JsonReadError &) {
        return QStringLiteral("JsonReadError");
    } catch (const AppException &) {
        return QStringLiteral("AppException");
    } catch (const TransportError &) {
        return QStringLiteral("TransportError");
    } catch (const std::exception &) {
        return QStringLiteral("std::exception");
    } catch (...) {
        return QStringLiteral("desconhecida");
    }
}

void log(const QString &line) { OLOG(lcApp) << line; }

} // namespace

ApontamentoFlowState ApontamentoFlowState::copyWith(const Changes &c) const
{
    // Starts from a default state, so a field added to the struct must be copied here too, or each
    // update would reset it. For the fields with applyTo, a change that names std::nullopt empties
    // the field, while one that leaves it out keeps the current value.
    ApontamentoFlowState s;
    s.step = c.step.value_or(step);
    s.departamentoSelecionado = c.departamentoSelecionado.applyTo(departamentoSelecionado);
    s.operadorSelecionado = c.operadorSelecionado.applyTo(operadorSelecionado);
    s.maquinaSelecionada = c.maquinaSelecionada.applyTo(maquinaSelecionada);
    s.opSelecionada = c.opSelecionada.applyTo(opSelecionada);
    s.apontamentoAtivo = c.apontamentoAtivo.applyTo(apontamentoAtivo);
    s.isLoading = c.isLoading.value_or(isLoading);
    // Unlike the other fields, the error is not carried over: an update that names no error clears
    // the last one. Even {.isLoading = true} does so, which is how a new attempt drops the old
    // message.
    s.error = c.error;
    s.fluxoCiclo = c.fluxoCiclo.applyTo(fluxoCiclo);
    return s;
}

ApontamentoFlowNotifier::ApontamentoFlowNotifier(ApontamentoProviders &providers, QObject *parent)
    : QObject(parent), _providers(&providers)
{
    _carregarUltimaSelecao();
    // With this as context, both connections end when the notifier is destroyed, so the lambdas
    // never run on a dead object.
    connect(&_journal(), &WriteJournalNotifier::confirmada, this,
            [this](const JournalEntry &e, const WriteJournalNotifier::Resposta &r) {
                _aoConfirmarPendente(e, r);
            });
    // A late refusal is only traced here; neither the state nor its error text changes.
    connect(&_journal(), &WriteJournalNotifier::recusada, this,
            [](const JournalEntry &e, const QString &erro) {
                log(QStringLiteral("🔴 [ApontamentoFlow] Envio pendente recusado pelo servidor (") +
                    e.operacao + QStringLiteral(", OP ") + QString::number(e.codOp) +
                    QStringLiteral("): ") + erro);
            });
}

WriteJournalNotifier &ApontamentoFlowNotifier::_journal()
{
    return _providers->container().get<WriteJournalNotifier>();
}

// Runs one write and turns its outcome into state. Loading is raised here and lowered here for a
// pending or failed write. After an answered one the caller must lower it, which lets it publish
// the new logging in the same update.
QCoro::Task<ApontamentoFlowNotifier::Escrita> ApontamentoFlowNotifier::_escrever(
    QString acao, Falha falhaComo,
    std::function<QCoro::Task<WriteJournalNotifier::Resultado>()> chamada)
{
    // The notifier may be destroyed while the call is suspended, so no member may be touched after
    // the wait before this pointer is checked.
    QPointer<ApontamentoFlowNotifier> self(this);
    _update({.isLoading = true});
    WriteJournalNotifier::Resultado r;
    try {
        r = co_await chamada();
    } catch (...) {
        // An exception out of the call is treated as a refusal, so both kinds of failure take the
        // same path below with r.erro filled in.
        r.desfecho = WriteJournalNotifier::Desfecho::recusada;
        r.erro = std::current_exception();
    }
    if (!self) {
        // The callers keep no guard of their own and rely on this default outcome being falhou,
        // since finalizarApontamento goes on to use members after any other.
        co_return Escrita{};
    }
    switch (r.desfecho) {
    case WriteJournalNotifier::Desfecho::pendente:
        log(QStringLiteral("🟠 [ApontamentoFlow] Sem resposta do servidor: ") + acao +
            QStringLiteral(" guardado para envio automático"));
        // No error is published: the write is kept and will be sent later, so for the screen this
        // is not a failure.
        _update({.isLoading = false});
        co_return Escrita{DesfechoEscrita::pendente, {}};
    case WriteJournalNotifier::Desfecho::recusada:
        // Both branches publish the error; this one writes it to the trace first. Production and
        // scrap ask for the trace, stop and finish do not.
        if (falhaComo == Falha::rastrearEPublicar) {
            _falhou(r.erro, acao);
        } else {
            _publicarFalha(r.erro, acao);
        }
        co_return Escrita{DesfechoEscrita::falhou, {}};
    case WriteJournalNotifier::Desfecho::respondida:
        break;
    }
    co_return Escrita{DesfechoEscrita::concluida, std::move(r.resposta)};
}

// The confirmation can come when the flow shows another logging or none. Reloads therefore use the
// codes stored in the entry, and the active logging is changed only if its id is the entry's.
void ApontamentoFlowNotifier::_aoConfirmarPendente(const JournalEntry &e,
                                                   const WriteJournalNotifier::Resposta &resposta)
{
    log(QStringLiteral("✅ [ApontamentoFlow] Envio pendente confirmado: ") + e.operacao +
        QStringLiteral(", OP ") + QString::number(e.codOp));
    // Null when the answer carries no ApontamentoProducao. Production then only reloads, and scrap
    // falls back to adding the quantity locally.
    const auto *lido = std::get_if<ApontamentoProducao>(&resposta);
    switch (e.tipo) {
    case JournalEntry::Tipo::producao:
        if (lido && _aindaAtivo(e.idApProd)) {
            _update({.apontamentoAtivo = *lido});
        }
        _providers->recarregarAposProducao(e.codOp);
        break;
    case JournalEntry::Tipo::refugo: {
        // The quantity comes from the variables saved with the write, as the call that made it is
        // long over. A missing value reads as 0 and adds nothing.
        const int quantidade = e.variaveis.value(QStringLiteral("qtDefeito")).toInt();
        _providers->recarregarRefugosPorOP(e.codOp);
        _providers->incrementarRefugoDaOP(e.codOp, quantidade);
        if (_aindaAtivo(e.idApProd)) {
            const ApontamentoProducao atual = *_state.apontamentoAtivo;
            // The total in the answer wins. Without one, the confirmed quantity is added to what
            // is shown, an absent figure counting as 0: 3 shown and 2 confirmed give 5.
            _update({.apontamentoAtivo =
                         lido ? atual.copyWith(lido->qtRefugo)
                              : atual.copyWith(atual.qtRefugo.value_or(0) + quantidade)});
        }
        _recarregarApontamentosAtivos(e.codOperador);
        break;
    }
    case JournalEntry::Tipo::parada:
        _recarregarApontamentosAtivos(e.codOperador);
        break;
    case JournalEntry::Tipo::finalizar: {
        // The finish waited with the timer as it was: the timer starts over now.
        TimerIdentifier key;
        key.codOp = e.codOp;
        key.codOperador = e.codOperador;
        key.idApProd = e.idApProd;
        key.codMaq = e.codMaq;
        _providers->container().get<OpTimerProviders>().opTimerProvider(key).reset();
        _recarregarApontamentosAtivos(e.codOperador);
        _providers->recarregarAposFinalizar(e.codOp);
        // The flow leaves the logging from the event loop: the logging screen hears of the
        // confirmation after this notifier, and must still be showing to tell the operator.
        QTimer::singleShot(0, this, [this, idApProd = e.idApProd] {
            // Checked when the event loop gets here, because another logging may have become
            // active since and must not be closed. The id is captured by value, as the entry is
            // only a reference that may be gone by then. With this as the timer's context, the
            // call is dropped if the notifier dies first.
            if (_aindaAtivo(idApProd)) {
                _update({.step = ApontamentoFlowStep::escolhaOP, .apontamentoAtivo = std::nullopt});
            }
        });
        break;
    }
    case JournalEntry::Tipo::inspecao:
        _providers->container().get<InspecaoProviders>().inspecoesPorOPProvider(e.codOp).invalidate();
        break;
    case JournalEntry::Tipo::continuar:
        break;
    }
}

void ApontamentoFlowNotifier::_carregarUltimaSelecao()
{
    // Nothing of the flow is kept between runs: start at identification.
    _update({.step = ApontamentoFlowStep::identificacaoOperador});
}

// The one place that assigns _state. The state and the revision are set before the signals go out,
// so a listener to either signal reads the new values. stateChanged goes first, for each change;
// apontamentoAtivoReplaced follows only when the logging was assigned.
void ApontamentoFlowNotifier::_publish(ApontamentoFlowState newState, bool apontamentoAtribuido)
{
    // Assigning "no logging" over "no logging" replaces nothing.
    const bool replaced =
        apontamentoAtribuido && (_state.apontamentoAtivo || newState.apontamentoAtivo);
    // The replaced flag has to be worked out above this line, since it compares the old state with
    // the new one.
    _state = std::move(newState);
    if (replaced) {
        // The revision rises even when the logging assigned equals the old one: assignment counts,
        // not difference.
        ++_apontamentoAtivoRevision;
        // What this terminal needs to go on with the logging while the server is away.
        if (_state.step == ApontamentoFlowStep::telaApontamento && _state.apontamentoAtivo &&
            _state.departamentoSelecionado && _state.maquinaSelecionada && _state.opSelecionada &&
            _state.operadorSelecionado) {
            _providers->container().get<MemoriaTerminal>().lembrarRestauracao(
                {*_state.apontamentoAtivo, *_state.departamentoSelecionado,
                 *_state.maquinaSelecionada, *_state.opSelecionada, *_state.operadorSelecionado});
        }
    }
    Q_EMIT stateChanged();
    if (replaced) {
        Q_EMIT apontamentoAtivoReplaced();
    }
}

// Naming apontamentoAtivo counts as an assignment, even with std::nullopt. A change that leaves it
// out, such as {.isLoading = true}, leaves the revision alone.
void ApontamentoFlowNotifier::_update(const ApontamentoFlowState::Changes &changes)
{
    _publish(_state.copyWith(changes), changes.apontamentoAtivo.given());
}

void ApontamentoFlowNotifier::_replace(ApontamentoFlowState newState)
{
    // A whole new state assigns the active logging as well, hence the fixed true.
    _publish(std::move(newState), true);
}

QString ApontamentoFlowNotifier::_nomeOperador() const
{
    return _state.operadorSelecionado ? _state.operadorSelecionado->nomeOperador : QString();
}

// The selected operator goes before the one stored in the logging: with 7 selected on a logging of
// operator 9, writes go out as 7. The stored code serves when no operator is selected.
int ApontamentoFlowNotifier::_codOperador(const ApontamentoProducao &apontamento) const
{
    return _state.operadorSelecionado ? _state.operadorSelecionado->codOperador
                                      : apontamento.codOperador;
}

void ApontamentoFlowNotifier::_recarregarApontamentosAtivos(int codOperador)
{
    _providers->recarregarApontamentosAtivos(codOperador);
}

// Traces the failure and its kind, then publishes it as _publicarFalha does alone.
void ApontamentoFlowNotifier::_falhou(const std::exception_ptr &falha, const QString &acao)
{
    log(QStringLiteral("🔴 [ApontamentoFlow] ERRO ao ") + acao + QStringLiteral(": ")
        + errorText(falha));
    log(QStringLiteral("🔴 [ApontamentoFlow] StackTrace: ") + tipoDaFalha(falha));
    _publicarFalha(falha, acao);
}

// The action is an infinitive that completes the sentence: "registrar parada" gives "Erro ao
// registrar parada: " and the cause. Loading and error must go in one update, because lowering the
// loading afterwards would clear the message.
void ApontamentoFlowNotifier::_publicarFalha(const std::exception_ptr &falha, const QString &acao)
{
    _update({.isLoading = false,
             .error = QStringLiteral("Erro ao ") + acao + QStringLiteral(": ") + errorText(falha)});
}

// Returns a copy, so a caller can keep the logging it began with across a wait while the state
// moves on. With none active it publishes the error and returns empty; the flag only adds a trace
// line.
std::optional<ApontamentoProducao> ApontamentoFlowNotifier::_exigirApontamentoAtivo(bool logar)
{
    if (!_state.apontamentoAtivo) {
        if (logar) {
            log(QStringLiteral("🔴 [ApontamentoFlow] Nenhum apontamento ativo"));
        }
        _update({.error = kNenhumApontamento});
    }
    return _state.apontamentoAtivo;
}

// Compares optionals: an active logging without an id matches an empty argument, and no active
// logging matches nothing. A write for 12 that returns while 15 is active gives false, so its
// answer is not applied to 15.
bool ApontamentoFlowNotifier::_aindaAtivo(std::optional<int> idApProd) const
{
    return _state.apontamentoAtivo && _state.apontamentoAtivo->idApProd == idApProd;
}

void ApontamentoFlowNotifier::avancarParaEscolhaOP(Operador operador)
{
    // The code is read before the operator is moved into the state below.
    _journal().ativarOperador(operador.codOperador);
    _update({.step = ApontamentoFlowStep::escolhaOP,
             .departamentoSelecionado = std::nullopt,
             .operadorSelecionado = std::move(operador),
             .maquinaSelecionada = std::nullopt,
             .opSelecionada = std::nullopt,
             .apontamentoAtivo = std::nullopt});
}

// The cycle flow is an extra: if it can't be fetched, the failure is traced and the order is
// selected all the same, with no error shown. The operator already chosen is kept.
QCoro::Task<> ApontamentoFlowNotifier::selecionarOP(OrdemProducao op)
{
    QPointer<ApontamentoFlowNotifier> self(this);
    _update({.isLoading = true});
    std::optional<CicloFluxo> fluxo;
    try {
        fluxo = co_await _providers->apontamentoRepositoryProvider().getFluxoCiclo(op.codOp);
    } catch (...) {
        if (self) {
            log(QStringLiteral("Erro ao buscar fluxo do ciclo: ")
                + errorText(std::current_exception()));
        }
        fluxo.reset();
    }
    if (!self) {
        co_return;
    }
    // The cycle flow is named even when empty, so the flow of an order chosen earlier does not
    // stay beside the new one.
    _update({.step = ApontamentoFlowStep::escolhaOperador,
             .departamentoSelecionado = std::nullopt,
             .maquinaSelecionada = std::nullopt,
             .opSelecionada = std::move(op),
             .apontamentoAtivo = std::nullopt,
             .isLoading = false,
             .fluxoCiclo = std::move(fluxo)});
}

// Must come before selecionarOperador, because the start it triggers is refused without a
// department and a machine. Neither the step nor the active logging changes.
void ApontamentoFlowNotifier::setDepartamentoMaquina(Departamento departamento, Maquina maquina)
{
    _update({.departamentoSelecionado = std::move(departamento),
             .maquinaSelecionada = std::move(maquina)});
}

// Creates the logging and makes it active but leaves the step alone; selecionarOperador reads the
// result from the state and moves on. It calls the repository directly, not the journal as the
// later writes do.
QCoro::Task<> ApontamentoFlowNotifier::iniciarApontamento()
{
    log(QStringLiteral("🟢 [ApontamentoFlow] iniciarApontamento - INÍCIO"));
    if (!_state.opSelecionada || !_state.operadorSelecionado) {
        log(QStringLiteral("🔴 [ApontamentoFlow] Dados incompletos"));
        _update({.error = QStringLiteral("Dados incompletos: OP e Operador são obrigatórios")});
        co_return;
    }
    // Copies, because the state may change while the request is out. The lambda below refers to
    // these locals, which live in the coroutine frame until the wait is over.
    const OrdemProducao op = *_state.opSelecionada;
    const Operador operador = *_state.operadorSelecionado;
    log(QStringLiteral("🟢 [ApontamentoFlow] OP Selecionada: ") + QString::number(op.codOp));
    log(QStringLiteral("🟢 [ApontamentoFlow] Operador Selecionado: ")
        + QString::number(operador.codOperador) + QStringLiteral(" - ") + operador.nomeOperador);

    if (!_state.maquinaSelecionada || !_state.departamentoSelecionado) {
        log(QStringLiteral("🔴 [ApontamentoFlow] Faltam departamento ou máquina"));
        // Sent back to the step where department and machine are chosen, whereas a missing order
        // or operator above leaves the step as it was.
        _update({.step = ApontamentoFlowStep::escolhaOperador,
                 .error = QStringLiteral("Por favor, selecione o departamento e a máquina")});
        co_return;
    }
    const Departamento departamento = *_state.departamentoSelecionado;
    const Maquina maquina = *_state.maquinaSelecionada;
    log(QStringLiteral("🟢 [ApontamentoFlow] Departamento: ")
        + QString::number(departamento.codDepto));
    log(QStringLiteral("🟢 [ApontamentoFlow] Máquina: ") + QString::number(maquina.codMaq));
    log(QStringLiteral("🟢 [ApontamentoFlow] Chamando repository.iniciarApontamento com:"));
    log(QStringLiteral("  - codOp: ") + QString::number(op.codOp));
    log(QStringLiteral("  - codMaq: ") + QString::number(maquina.codMaq));
    log(QStringLiteral("  - codDepto: ") + QString::number(departamento.codDepto));
    log(QStringLiteral("  - codOperador: ") + QString::number(operador.codOperador));
    log(QStringLiteral("  - usrGravacao: ") + operador.nomeOperador);

    ApontamentoRepository &repo = _providers->apontamentoRepositoryProvider();
    const auto criado =
        co_await _executar(QStringLiteral("iniciar apontamento"), Falha::rastrearEPublicar, [&] {
            return repo.iniciarApontamento(departamento.codDepto, maquina.codMaq, op.codOp,
                                           operador.codOperador, operador.nomeOperador);
        });
    if (!criado) {
        co_return;
    }
    log(QStringLiteral("✅ [ApontamentoFlow] Apontamento criado com sucesso: ")
        + texto(criado->idApProd));
    // One update for both, so no listener sees loading over with the logging still absent.
    _update({.apontamentoAtivo = *criado, .isLoading = false});
    _recarregarApontamentosAtivos(operador.codOperador);
}

QCoro::Task<> ApontamentoFlowNotifier::selecionarOperador(Operador operador)
{
    QPointer<ApontamentoFlowNotifier> self(this);
    // Done before the start, and before the move below empties the parameter.
    _journal().ativarOperador(operador.codOperador);
    _update({.operadorSelecionado = std::move(operador)});
    co_await iniciarApontamento();
    if (!self) {
        co_return;
    }
    log(QStringLiteral("DEBUG selecionarOperador - error: ") + texto(_state.error)
        + QStringLiteral(", apontamentoAtivo: ")
        + texto(_state.apontamentoAtivo ? _state.apontamentoAtivo->idApProd : std::nullopt));
    // The update before the start cleared any older error, so one found here belongs to this
    // attempt. Both conditions are needed, as the start reports its outcome only through the
    // state.
    if (!_state.error && _state.apontamentoAtivo) {
        log(QStringLiteral("DEBUG: Navegando para telaApontamento"));
        _update({.step = ApontamentoFlowStep::telaApontamento});
    } else {
        log(QStringLiteral("DEBUG: NÃO navegando - error: ") + texto(_state.error));
    }
}

// The produced quantity is never added up here: the logging in the answer replaces the active one
// whole. A pending write leaves the shown quantity unchanged until _aoConfirmarPendente brings the
// answer.
QCoro::Task<DesfechoEscrita> ApontamentoFlowNotifier::registrarProducaoParcial(int quantidade)
{
    log(QStringLiteral("🟢 [ApontamentoFlow] registrarProducaoParcial - Quantidade: ")
        + QString::number(quantidade));
    const auto apontamento = _exigirApontamentoAtivo(true);
    if (!apontamento) {
        co_return DesfechoEscrita::falhou;
    }
    log(QStringLiteral("🟢 [ApontamentoFlow] Registrando produção para apontamento ") +
        texto(apontamento->idApProd));
    WriteJournalNotifier &journal = _journal();
    const int codOperador = _codOperador(*apontamento);
    // In a statement of its own: g++ 12 may destroy a temporary of a co_await operand twice.
    QCoro::Task<Escrita> envio =
        _escrever(QStringLiteral("registrar produção"), Falha::rastrearEPublicar, [&] {
            // The captured locals stay alive because this coroutine waits for envio before it
            // ends.
            return journal.registrarProducao(*apontamento, quantidade, _nomeOperador(),
                                             codOperador);
        });
    const Escrita escrita = co_await std::move(envio);
    if (escrita.desfecho != DesfechoEscrita::concluida) {
        co_return escrita.desfecho;
    }
    const auto *resposta = std::get_if<ApontamentoProducao>(&escrita.resposta);
    log(QStringLiteral("✅ [ApontamentoFlow] Produção registrada! Quantidade total agora: ")
        + texto(resposta ? resposta->qtProduzida : std::nullopt));
    // If the flow left this logging during the wait, the answer must not overwrite the one now
    // active; then only the loading is lowered.
    if (resposta && _aindaAtivo(apontamento->idApProd)) {
        _update({.apontamentoAtivo = *resposta, .isLoading = false});
    } else {
        _update({.isLoading = false});
    }
    // Runs whichever logging is active now, since it concerns the order and not the screen.
    _providers->recarregarHorasDesdeInspecao(apontamento->codOp);
    co_return DesfechoEscrita::concluida;
}

// Registers scrap and adds it to the local figures, without using the quantity in the answer. A
// pending write returns early and adds nothing, which leaves the same additions to
// _aoConfirmarPendente and keeps them from counting twice.
QCoro::Task<DesfechoEscrita> ApontamentoFlowNotifier::registrarRefugo(int codDefeito,
                                                                      std::optional<QString> comentario,
                                                                      int quantidade)
{
    log(QStringLiteral("🔴 [ApontamentoFlow] registrarRefugo - Defeito: ")
        + QString::number(codDefeito) + QStringLiteral(", Qtd: ") + QString::number(quantidade));
    const auto apontamento = _exigirApontamentoAtivo(true);
    if (!apontamento) {
        co_return DesfechoEscrita::falhou;
    }
    const int codOperador = _codOperador(*apontamento);
    log(QStringLiteral("🔴 [ApontamentoFlow] Registrando refugo para apontamento ") +
        texto(apontamento->idApProd));
    WriteJournalNotifier &journal = _journal();
    // In a statement of its own: g++ 12 may destroy a temporary of a co_await operand twice.
    QCoro::Task<Escrita> envio =
        _escrever(QStringLiteral("registrar refugo"), Falha::rastrearEPublicar, [&] {
            return journal.registrarRefugo(*apontamento, codDefeito, comentario, quantidade,
                                           _nomeOperador(), codOperador);
        });
    const Escrita escrita = co_await std::move(envio);
    if (escrita.desfecho != DesfechoEscrita::concluida) {
        co_return escrita.desfecho;
    }
    log(QStringLiteral("✅ [ApontamentoFlow] Refugo registrado com sucesso!"));
    _providers->recarregarRefugosPorOP(apontamento->codOp);
    _providers->incrementarRefugoDaOP(apontamento->codOp, quantidade);
    // Lowered in an update of its own, so that loading ends even if the logging is no longer
    // active.
    _update({.isLoading = false});
    if (_aindaAtivo(apontamento->idApProd)) {
        // Read again from the state, not from the copy taken before the wait, so that changes made
        // meanwhile are kept. With 4 shown and 3 registered, the new figure is 7; an absent figure
        // counts as 0.
        const ApontamentoProducao atual = *_state.apontamentoAtivo;
        const int antes = atual.qtRefugo.value_or(0);
        log(QStringLiteral("✅ [ApontamentoFlow] Atualizando estado local: Refugo de ")
            + QString::number(antes) + QStringLiteral(" para ")
            + QString::number(antes + quantidade));
        _update({.apontamentoAtivo = atual.copyWith(antes + quantidade)});
    }
    _recarregarApontamentosAtivos(codOperador);
    co_return DesfechoEscrita::concluida;
}

// A stop changes nothing in the active logging held here; only the operator's list of active
// loggings is reloaded. Failures are published without a trace.
QCoro::Task<DesfechoEscrita> ApontamentoFlowNotifier::registrarParada(int codigoMotivo)
{
    const auto apontamento = _exigirApontamentoAtivo(false);
    if (!apontamento) {
        co_return DesfechoEscrita::falhou;
    }
    const int codOperador = _codOperador(*apontamento);
    WriteJournalNotifier &journal = _journal();
    // In a statement of its own: g++ 12 may destroy a temporary of a co_await operand twice.
    QCoro::Task<Escrita> envio =
        _escrever(QStringLiteral("registrar parada"), Falha::publicar, [&] {
            return journal.registrarParada(*apontamento, codOperador, codigoMotivo,
                                           _nomeOperador());
        });
    const Escrita escrita = co_await std::move(envio);
    if (escrita.desfecho != DesfechoEscrita::concluida) {
        co_return escrita.desfecho;
    }
    _recarregarApontamentosAtivos(codOperador);
    _update({.isLoading = false});
    co_return DesfechoEscrita::concluida;
}

QCoro::Task<DesfechoEscrita> ApontamentoFlowNotifier::finalizarApontamento(int qtProduzidaTotal)
{
    const auto apontamento = _exigirApontamentoAtivo(false);
    if (!apontamento) {
        co_return DesfechoEscrita::falhou;
    }
    const int codOperador = _codOperador(*apontamento);
    WriteJournalNotifier &journal = _journal();
    // In a statement of its own: g++ 12 may destroy a temporary of a co_await operand twice.
    QCoro::Task<Escrita> envio =
        _escrever(QStringLiteral("finalizar apontamento"), Falha::publicar, [&] {
            return journal.finalizar(*apontamento, qtProduzidaTotal, _nomeOperador(),
                                     codOperador);
        });
    const Escrita escrita = co_await std::move(envio);
    // A finish that waits in the journal is the end of the logging here as well: the journal
    // takes no further write for it, so the flow leaves the screen as after a finish.
    if (escrita.desfecho == DesfechoEscrita::falhou) {
        co_return escrita.desfecho;
    }
    // Runs for a pending finish too, as only a failed one has returned by now.
    _recarregarApontamentosAtivos(codOperador);
    // A logging that became active during the wait is left on the screen; only the one finished
    // here is closed.
    if (_aindaAtivo(apontamento->idApProd)) {
        _update({.step = ApontamentoFlowStep::escolhaOP,
                 .apontamentoAtivo = std::nullopt,
                 .isLoading = false});
    } else {
        _update({.isLoading = false});
    }
    // Lets the caller tell a confirmed finish from a waiting one. For the latter, the timer is
    // reset later, in _aoConfirmarPendente.
    co_return escrita.desfecho;
}

// Clears the order, department, machine and logging but keeps the operator; esquecerOperador is
// the separate call that drops it.
void ApontamentoFlowNotifier::voltarParaIdentificacao()
{
    _update({.step = ApontamentoFlowStep::identificacaoOperador,
             .departamentoSelecionado = std::nullopt,
             .maquinaSelecionada = std::nullopt,
             .opSelecionada = std::nullopt,
             .apontamentoAtivo = std::nullopt});
}

void ApontamentoFlowNotifier::esquecerOperador()
{
    _update({.operadorSelecionado = std::nullopt});
}

void ApontamentoFlowNotifier::voltarEtapa()
{
    switch (_state.step) {
    case ApontamentoFlowStep::escolhaOperador:
    case ApontamentoFlowStep::escolhaOP:
        // One step back from either choice: operator to order, order to identification. The
        // selections are cleared, but the operator stays, and so does the active logging, which is
        // not named here.
        _update({.step = _state.step == ApontamentoFlowStep::escolhaOperador
                             ? ApontamentoFlowStep::escolhaOP
                             : ApontamentoFlowStep::identificacaoOperador,
                 .departamentoSelecionado = std::nullopt,
                 .maquinaSelecionada = std::nullopt,
                 .opSelecionada = std::nullopt});
        break;
    case ApontamentoFlowStep::telaApontamento: {
        // Leaving the logging screen drops everything, the operator and the cycle flow included.
        // No write is sent, so this finishes nothing on the server.
        ApontamentoFlowState fresh;
        fresh.step = ApontamentoFlowStep::identificacaoOperador;
        _replace(std::move(fresh));
        break;
    }
    case ApontamentoFlowStep::loading:
    case ApontamentoFlowStep::identificacaoOperador:
        break;
    }
}

// Puts the flow straight on the logging screen with a logging that already exists, skipping the
// choices and the start.
void ApontamentoFlowNotifier::restaurarApontamentoAtivo(Restauracao r)
{
    log(QStringLiteral("🟢 [RESTAURAR] Iniciando restauração"));
    log(QStringLiteral("🟢 [RESTAURAR] OP: ") + QString::number(r.op.codOp));
    log(QStringLiteral("🟢 [RESTAURAR] Apontamento ID: ") + texto(r.apontamento.idApProd));
    log(QStringLiteral("🟢 [RESTAURAR] Qtd Produzida: ") + texto(r.apontamento.qtProduzida));
    log(QStringLiteral("🟢 [RESTAURAR] dtIniProd: ") + texto(r.apontamento.dtIniProd));
    log(QStringLiteral("🟢 [RESTAURAR] hrIniProd: ") + texto(r.apontamento.hrIniProd));
    // Kept apart because r.operador is moved away below, while the code is still needed for the
    // reload at the end.
    const int codOperador = r.operador.codOperador;
    _journal().ativarOperador(codOperador);
    // Built from a default state, so no error, loading flag or cycle flow of the previous state
    // survives the restoration.
    ApontamentoFlowState s;
    s.step = ApontamentoFlowStep::telaApontamento;
    s.departamentoSelecionado = std::move(r.departamento);
    s.operadorSelecionado = std::move(r.operador);
    s.maquinaSelecionada = std::move(r.maquina);
    s.opSelecionada = std::move(r.op);
    s.apontamentoAtivo = std::move(r.apontamento);
    // The step and all five values are set by now, which is what _publish requires before it hands
    // them to MemoriaTerminal.
    _replace(std::move(s));
    // Read from _state, since both r and s have been moved from.
    log(QStringLiteral("✅ [RESTAURAR] Estado atualizado - apontamentoAtivo.idApProd: ")
        + texto(_state.apontamentoAtivo->idApProd));
    _recarregarApontamentosAtivos(codOperador);
}
