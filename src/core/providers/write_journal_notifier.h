#pragma once

#include "core/helper/clock.h"
#include "core/storage/write_journal.h"
#include "domain/models/inspection_records.h"
#include "domain/models/op_timer_state.h"
#include "domain/models/production_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class StateContainer;

// Sends the operator's writes through the journal of operator writes (WriteJournal, whose header
// holds the design): each write is on disk before its request goes out; an answered write
// behaves as without the journal; one that got no answer waits in the journal and is sent by
// itself, in order, once the server answers again, after reading the logging back when the
// server may already have it. One per state container: container.get<WriteJournalNotifier>().
//
//   auto r = co_await journal.registrarProducao(apontamento, 7, nomeOperador, codOperador);
//   switch (r.desfecho) {
//   case Desfecho::respondida: ... std::get<ApontamentoProducao>(r.resposta) ...
//   case Desfecho::recusada:   ... errorText(r.erro) ...
//   case Desfecho::pendente:   ... waits in the journal: confirmada()/recusada() later ...
//   }
class WriteJournalNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr int kRetryMs = 5000;
    static constexpr int kReadBackLimitMs = 20'000;
    // How long after a write was sent the server may still be working on it: longer than a
    // server's own request limit. An unknown write whose logging reads unchanged is judged
    // "not stored" only after this, and on two readings that agree. ORVANTO_PRAZO_SERVIDOR_S
    // sets it in seconds.
    static constexpr int kPrazoServidorMs = 60'000;

    enum class Desfecho { respondida, recusada, pendente };
    using Resposta = std::variant<std::monostate, ApontamentoProducao, ApontamentoRefugo,
                                  InspecaoTecnicaCompleta>;
    struct Resultado {
        Desfecho desfecho = Desfecho::pendente;
        Resposta resposta;
        std::exception_ptr erro; // the refusal
        qint64 id = 0;           // the journal entry
    };

    explicit WriteJournalNotifier(StateContainer &container);
    ~WriteJournalNotifier() override;
    Q_DISABLE_COPY_MOVE(WriteJournalNotifier)

    // --- the writes: journaled, then sent at once unless earlier entries of the same logging
    // wait (the answer then comes later, through confirmada() or recusada()) -------------------
    QCoro::Task<Resultado> registrarProducao(ApontamentoProducao apontamento, int quantidade,
                                             QString usrAlteracao, int codOperador);
    QCoro::Task<Resultado> registrarRefugo(ApontamentoProducao apontamento, int codDefeito,
                                           std::optional<QString> comentario, int quantidade,
                                           QString usrGravacao, int codOperador);
    QCoro::Task<Resultado> registrarParada(ApontamentoProducao apontamento, int codOperador,
                                           int codigoMotivo, QString usrGravacao);
    QCoro::Task<Resultado> finalizar(ApontamentoProducao apontamento, int total,
                                     QString usrAlteracao, int codOperador);
    // `idsConhecidos`: the ids of the OP's inspections as last read, when they were (otherwise
    // they are read before the inspection is sent).
    QCoro::Task<Resultado> registrarInspecao(RegistrarInspecaoTecnicaInput input, int codOperador,
                                             std::optional<QList<int>> idsConhecidos);
    // A "Continuar" whose announcement could not go out (the timer's connection was down): the
    // timer announces it again when its connection returns and closes the entry.
    void registrarContinuar(const TimerIdentifier &key);

    // The operator identified himself in this run: his entries may be sent.
    void ativarOperador(int codOperador);
    [[nodiscard]] bool operadorAtivo(int codOperador) const
    {
        return _operadoresAtivos.contains(codOperador);
    }
    // Open entries, of one operator when given, oldest first.
    [[nodiscard]] std::vector<JournalEntry> pendentes(std::optional<int> codOperador = std::nullopt);
    // The entry is being read back right now.
    [[nodiscard]] bool verificando(qint64 id) const { return _verificando.contains(id); }
    // Pieces of the open production entries of a logging.
    [[nodiscard]] int producaoPendente(int idApProd);
    // The operator's decision on an entry the reading did not settle (or on any open entry).
    void reenviar(qint64 id);
    void descartar(qint64 id);
    // Tries the waiting and unknown entries of the identified operators now.
    void tentarAgora();
    // Closed entries the operator has yet to see (refused or discarded out of his sight), of one
    // operator when given; ciente() takes one off that list.
    [[nodiscard]] std::vector<JournalEntry> avisos(std::optional<int> codOperador = std::nullopt);
    void ciente(qint64 id);
    [[nodiscard]] int prazoServidorMs() const { return _prazoServidorMs; }
    void setPrazoServidorMs(int ms) { _prazoServidorMs = ms; }

    // Texts of the list "Não enviados".
    [[nodiscard]] static QString descricao(const JournalEntry &e);
    // The operator who typed it, by the name the write carries.
    [[nodiscard]] static QString quem(const JournalEntry &e);
    [[nodiscard]] QString situacao(const JournalEntry &e) const;

Q_SIGNALS:
    void entradasChanged();
    // An entry settled after its caller stopped waiting (sent from the queue or read back).
    // `resposta` is the server's record when there is one (for a reading back, the logging or
    // inspection as read).
    void confirmada(const JournalEntry &entrada, const WriteJournalNotifier::Resposta &resposta);
    void recusada(const JournalEntry &entrada, const QString &erro);
    // A write could not be journaled and went to the server unprotected (`oque`: what it is).
    void semProtecao(const QString &oque);

private:
    struct Espera;
    struct Leitura {
        std::optional<int> produzido;
        std::optional<int> refugo;
    };

    QCoro::Task<Resultado> _registrar(JournalEntry entrada);
    QCoro::Task<Resultado> _semJournal(JournalEntry entrada);
    QCoro::Task<> _processar(QString fila);
    // Sends the head of a queue; answers whether the queue may go on.
    QCoro::Task<bool> _enviar(JournalEntry e, bool imediato);
    // Reads an unknown entry back; answers whether the queue may go on.
    QCoro::Task<bool> _verificar(JournalEntry e);
    QCoro::Task<Resposta> _despachar(const JournalEntry &e);
    // Reads what an entry about to go out for the first time is judged against later, where it
    // is not known (the OP's inspections; the logging's figures); answers false when the reading
    // failed and the entry must wait.
    QCoro::Task<bool> _lerBase(JournalEntry &e, bool imediato);
    // The server will answer a resend of this entry with the first answer, not run it twice.
    [[nodiscard]] bool _reenvioSeguro(const JournalEntry &e) const;
    // Keeps on disk what the last answer said of the server keeping keys.
    void _lembrarChaves();
    std::optional<JournalEntry> _cabeca(const QString &fila);
    // The open entries as the disk holds them, with the changes the disk refused applied.
    // `lida` (when given) tells whether the disk could be read at all.
    std::vector<JournalEntry> _abertas(bool *lida = nullptr);
    // Writes the entry's new state; when the disk refuses, the state is kept in memory so that
    // the queue never takes the entry for what it was before (a write answered must not be
    // sent again because its answer could not be recorded).
    bool _salvar(JournalEntry &e);
    void _resolver(qint64 id, Resultado r);
    void _resolverEsperasDaFila(const QString &fila);
    void _aoResponder(const JournalEntry &e, const Resposta &resposta);
    void _tentar();
    void _ajustarRetentativa();

    StateContainer *_container;
    Clock &_clock;
    WriteJournal *_journal;
    QSet<int> _operadoresAtivos;
    QSet<QString> _ocupadas;                          // queues being worked on
    QSet<qint64> _verificando;                        // entries being read back
    std::map<qint64, std::shared_ptr<Espera>> _esperas; // callers waiting for their entry
    std::map<int, Leitura> _leituras;                 // per logging: the figures last known
    std::map<qint64, QDateTime> _inalteradas;         // unknown entries: first "unchanged" reading
    int _prazoServidorMs = kPrazoServidorMs;
    bool _honraChaves = false; // as last kept on disk
    std::map<int, int> _paradas;                      // per logging: the stop last recorded
    std::map<qint64, JournalEntry> _naoGravadas;      // states the disk refused
    TimerHandle _retentativa;
};
