#pragma once

#include "core/providers/write_journal_notifier.h"
#include "domain/models/production_records.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <type_traits>
#include <variant>

class ApontamentoProviders;

// The steps of the logging flow, in order (voltarEtapa and the host page rely on the order).
enum class ApontamentoFlowStep {
    loading = 0,               // a centred progress indicator
    identificacaoOperador = 1, // operator identification
    escolhaOP = 2,             // OP selection
    escolhaOperador = 3,       // department and machine selection
    telaApontamento = 4,       // the production logging screen
};

// One field given to ApontamentoFlowState::copyWith: not given (keep the old value), a value
// (set it), or std::nullopt (clear it).
template<typename T> class FieldChange {
public:
    FieldChange() = default;
    FieldChange(std::nullopt_t) : _given(true) {}
    FieldChange(T value) : _given(true), _value(std::move(value)) {}
    FieldChange(std::optional<T> value) : _given(true), _value(std::move(value)) {}

    [[nodiscard]] bool given() const { return _given; }
    [[nodiscard]] std::optional<T> applyTo(const std::optional<T> &old) const
    {
        return _given ? _value : old;
    }

private:
    bool _given = false;
    std::optional<T> _value;
};

// How an operator write ended: the server answered and accepted it; it failed (the server
// refused it, or there was nothing to write to: the flow's `error` says which); or it waits in
// the journal of operator writes because the server did not answer (it is sent by itself later,
// see WriteJournalNotifier; the flow has no error then).
enum class DesfechoEscrita { concluida, falhou, pendente };

// Where the operator is in the logging flow and what he has chosen so far. A value: the
// notifier replaces it as a whole on every change.
struct ApontamentoFlowState {
    ApontamentoFlowStep step = ApontamentoFlowStep::loading;
    std::optional<Departamento> departamentoSelecionado;
    std::optional<Operador> operadorSelecionado;
    std::optional<Maquina> maquinaSelecionada;
    std::optional<OrdemProducao> opSelecionada;
    std::optional<ApontamentoProducao> apontamentoAtivo; // the running logging, once created
    bool isLoading = false;                              // an operation is talking to the server
    std::optional<QString> error; // Portuguese message of the last failed operation
    std::optional<CicloFluxo> fluxoCiclo;

    // The fields to change in copyWith; designated initialisers in this order, e.g.
    // state.copyWith({.step = ApontamentoFlowStep::escolhaOP, .opSelecionada = std::nullopt}).
    struct Changes {
        std::optional<ApontamentoFlowStep> step = {};
        FieldChange<Departamento> departamentoSelecionado = {};
        FieldChange<Operador> operadorSelecionado = {};
        FieldChange<Maquina> maquinaSelecionada = {};
        FieldChange<OrdemProducao> opSelecionada = {};
        FieldChange<ApontamentoProducao> apontamentoAtivo = {};
        std::optional<bool> isLoading = {};
        std::optional<QString> error = {};
        FieldChange<CicloFluxo> fluxoCiclo = {};
    };

    // A new state with the given fields replaced. `error` is replaced on every call: a call
    // that does not give it clears it.
    [[nodiscard]] ApontamentoFlowState copyWith(const Changes &changes) const;
};

// The state machine of the production-logging flow; one for the whole application
// (ApontamentoProviders::apontamentoFlowProvider()), so leaving the logging page and coming back
// finds the flow where it was.
//
// Screens read state() and redraw on stateChanged(). Operations never throw: a failure ends
// with isLoading false and a Portuguese message in state().error. Operations that talk to the
// server are coroutines; a screen that needs the outcome awaits the task and then reads
// state().error and state().apontamentoAtivo; one that does not may drop the task (it still
// runs to the end). A screen that awaits must check that it still exists afterwards:
//
//     QPointer<QWidget> alive(this);
//     co_await flow.registrarProducaoParcial(quantidade);
//     if (!alive) co_return;
//     if (flow.state().error) Notices::failure(this, *flow.state().error);
//
// The writes (production, scrap, stop, finish) go through the journal of operator writes
// (WriteJournalNotifier): they answer a DesfechoEscrita, and a write the server did not answer
// ends without an error, waiting in the journal. When such a write reaches the server later, the
// flow applies what the operation would have applied then (the active logging, the reloads,
// the step after a finish).
//
// After each change on the server the operations tell the affected data sources to reload.
// Every assignment of apontamentoAtivo by an operation (start, production, scrap, restore,
// close, and the clearing of a present logging) emits apontamentoAtivoReplaced() - also when the
// new logging has the same content - on which the OP's history and progress reload.
class ApontamentoFlowNotifier : public QObject {
    Q_OBJECT
public:
    // Named arguments of restaurarApontamentoAtivo.
    struct Restauracao {
        ApontamentoProducao apontamento;
        Departamento departamento;
        Maquina maquina;
        OrdemProducao op;
        Operador operador;
    };

    // Starts in step loading and moves to identificacaoOperador at once.
    explicit ApontamentoFlowNotifier(ApontamentoProviders &providers, QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(ApontamentoFlowNotifier)

    [[nodiscard]] const ApontamentoFlowState &state() const { return _state; }
    // Counts the replacements of apontamentoAtivo.
    [[nodiscard]] quint64 apontamentoAtivoRevision() const { return _apontamentoAtivoRevision; }

    // Operator identified: go to OP choice (clears OP, department, machine, logging and error).
    void avancarParaEscolhaOP(Operador operador);
    // Loads the OP's cycle flow and goes to department and machine choice, with or without it.
    QCoro::Task<> selecionarOP(OrdemProducao op);
    // Remembers the department and machine chosen.
    void setDepartamentoMaquina(Departamento departamento, Maquina maquina);
    // Starts the logging for this operator; on success goes to the logging screen.
    QCoro::Task<> selecionarOperador(Operador operador);
    // Creates the logging on the server from the chosen OP, operator, department and machine.
    QCoro::Task<> iniciarApontamento();
    // Registers `quantidade` pieces produced since the last registration.
    QCoro::Task<DesfechoEscrita> registrarProducaoParcial(int quantidade);
    // Registers scrap of a defect type; the OP's progress shows it at once.
    QCoro::Task<DesfechoEscrita> registrarRefugo(int codDefeito, std::optional<QString> comentario,
                                                 int quantidade);
    // Begins a machine stop with the reason.
    QCoro::Task<DesfechoEscrita> registrarParada(int codigoMotivo);
    // Closes the logging with its total produced quantity and goes back to OP choice.
    QCoro::Task<DesfechoEscrita> finalizarApontamento(int qtProduzidaTotal);
    // Back to identification, keeping the operator and the cycle flow.
    void voltarParaIdentificacao();
    // Nobody is identified any more (a terminal left unattended).
    void esquecerOperador();
    // One step back: department -> OP -> identification; from the logging screen to a fresh
    // identification (the logging stays open on the server); nothing on the first two steps.
    void voltarEtapa();
    // Jumps straight to the logging screen of a running logging:
    // flow.restaurarApontamentoAtivo({.apontamento = a, .departamento = d, .maquina = m,
    //                                 .op = op, .operador = o});
    void restaurarApontamentoAtivo(Restauracao r);

Q_SIGNALS:
    void stateChanged();
    // apontamentoAtivo was assigned by an operation (see the class comment).
    void apontamentoAtivoReplaced();

private:
    void _carregarUltimaSelecao();
    void _update(const ApontamentoFlowState::Changes &changes);
    void _replace(ApontamentoFlowState newState);
    void _publish(ApontamentoFlowState newState, bool apontamentoAtribuido);
    [[nodiscard]] QString _nomeOperador() const;
    [[nodiscard]] int _codOperador(const ApontamentoProducao &apontamento) const;
    void _recarregarApontamentosAtivos(int codOperador);
    // Whether the flow still holds the logging with this id (an answer that arrives after the
    // operator left that logging must not bring it back).
    [[nodiscard]] bool _aindaAtivo(std::optional<int> idApProd) const;
    // Ends the loading and publishes "Erro ao <acao>: <reason>" as the flow's error.
    void _publicarFalha(const std::exception_ptr &falha, const QString &acao);
    // The same, after logging "ERRO ao <acao>" and the kind of failure.
    void _falhou(const std::exception_ptr &falha, const QString &acao);
    // The active logging an operation works on; without one the operation fails with
    // "Nenhum apontamento ativo" (logged first when `logar`).
    std::optional<ApontamentoProducao> _exigirApontamentoAtivo(bool logar);

    // What a server call answers, std::monostate for a call that answers nothing.
    template<typename Chamada>
    using Resposta =
        std::conditional_t<std::is_void_v<typename std::invoke_result_t<Chamada>::value_type>,
                           std::monostate, typename std::invoke_result_t<Chamada>::value_type>;
    enum class Falha { publicar, rastrearEPublicar };

    struct Escrita {
        DesfechoEscrita desfecho = DesfechoEscrita::falhou;
        WriteJournalNotifier::Resposta resposta;
    };
    [[nodiscard]] WriteJournalNotifier &_journal();
    // The skeleton of the journaled writes: the flow shows loading while `chamada` (a plain
    // function that starts the journal's write) runs; a refusal ends like a failed operation
    // ("Erro ao <acao>: <reason>"); a write left waiting ends the loading without an error.
    QCoro::Task<Escrita> _escrever(QString acao, Falha falhaComo,
                                   std::function<QCoro::Task<WriteJournalNotifier::Resultado>()> chamada);
    // A journaled write reached the server after its operation had ended: what the operation
    // would have done on success.
    void _aoConfirmarPendente(const JournalEntry &e, const WriteJournalNotifier::Resposta &resposta);

    // The one skeleton of the operations that talk to the server: the flow shows loading while
    // `chamada` (a plain function that starts the repository call) runs; a failure ends the
    // loading and publishes "Erro ao <acao>: <reason>", with the trace lines first when asked.
    // Answers the call's value; nothing when it failed or when the notifier went away meanwhile
    // (the operation then just stops).
    template<typename Chamada>
    QCoro::Task<std::optional<Resposta<Chamada>>> _executar(QString acao, Falha falhaComo,
                                                            Chamada chamada)
    {
        QPointer<ApontamentoFlowNotifier> self(this);
        _update({.isLoading = true});
        std::optional<Resposta<Chamada>> valor;
        std::exception_ptr falha;
        try {
            if constexpr (std::is_same_v<Resposta<Chamada>, std::monostate>) {
                co_await chamada();
                valor.emplace();
            } else {
                valor = co_await chamada();
            }
        } catch (...) {
            falha = std::current_exception();
        }
        if (!self) {
            co_return std::nullopt;
        }
        if (falha) {
            if (falhaComo == Falha::rastrearEPublicar) {
                _falhou(falha, acao);
            } else {
                _publicarFalha(falha, acao);
            }
            co_return std::nullopt;
        }
        co_return valor;
    }

    ApontamentoProviders *_providers;
    ApontamentoFlowState _state;
    quint64 _apontamentoAtivoRevision = 0;
};
