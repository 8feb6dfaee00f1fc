#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

// The journal of operator writes: what an operator typed on the shop floor (a produced quantity,
// scrap, a machine stop, "Continuar", the finish of a logging, a technical inspection), kept in
// the local store until the server has it, so that nothing typed is lost and nothing is counted
// twice on a network that drops.
//
// Design
// ------
// Storage. One table, `journal_escritas`, in the SQLite file of the box store (beside the box
// "timers"), on a connection of its own with synchronous=FULL: an entry is on disk when add()
// returns, before its request is sent, and survives a kill of the application (and a power cut).
// Each entry holds the operation (the GraphQL root field, or the timer's RESUME), its variables
// (the members of the write's input, as the repository sends them), the logging's figures as
// last read (produced, scrap, open stop; the OP's inspection count), the OP, logging, machine and
// operator it belongs to, and a state. Closed entries stay a week for support, then go.
//
// Three outcomes. The transport tells them apart (GraphQLService: Entrega):
//  - answered (success or refusal, any HTTP status): exactly as without the journal; the entry
//    is closed (confirmado / recusado);
//  - not delivered (refused, unreachable, name not resolved, or failed before the request went
//    out): the server certainly has nothing. The entry waits (`aguardando`, shown as "aguardando
//    conexão") and is sent by itself, in order, when the server answers again;
//  - sent, no answer (time-out, connection dropped after sending; Qt is kept from sending a write
//    again by itself): unknown (`incerto`). When the server answers again the logging is read back
//    with the queries the screen already uses (the OP's loggings; the OP's inspections) and
//    compared with the figures the entry was sent against: moved by exactly the entry's amount →
//    confirmed; unchanged → sent again; anything else → the operator decides (`decidir`, with
//    "Reenviar" / "Descartar"). Nothing is sent twice without that reading. A stop cannot be read
//    back (no query shows open stops), so an unknown stop is the operator's to decide.
// An entry that was being sent when the application died (`enviando`) is unknown at the next
// start.
//
// Order. Entries form one queue per logging (per OP for inspections): only the oldest open entry
// of a queue is sent or read back, the others wait behind it, so a quantity never overtakes an
// earlier one and a finish goes after the quantities typed before it. A finish that waited is
// sent with the logging's total as known once the entries before it are settled. An entry the
// operator must decide holds its queue until he does.
//
// Sending (WriteJournalNotifier). A write is journaled and sent at once when its queue is empty
// (the online path: same request, same answer handling as before); otherwise it waits its turn.
// Waiting and unknown entries are retried every few seconds and as soon as any request is
// answered again. After a restart nothing is sent at start-up: the entries of an operator are
// offered again (listed on his logging screen and sent) once he has identified himself.
//
// The timer. "Continuar" is announced over the timer's WebSocket; one made while that connection
// is down is journaled (RESUME), and the timer announces it again when the connection returns,
// after asking the server where it stands; until the server agrees, a server update that says
// "paused" does not stop the timer. A finish that waits leaves the timer as it was; it is reset
// when the finish is confirmed.
struct JournalEntry {
    enum class Tipo { producao, refugo, parada, continuar, finalizar, inspecao };
    enum class Estado {
        aguardando, // never reached the server: sent by itself, in order
        enviando,   // handed to the network; at the next start this means unknown
        incerto,    // sent, no answer: read back before anything else
        decidir,    // the reading did not settle it: the operator resends or discards
        confirmado, // closed: the server has it
        recusado,   // closed: the server refused it
        descartado, // closed: the operator dropped it
        substituido // closed: overtaken by a later change (a pause after "Continuar")
    };
    // The logging's figures as last read, the baseline of the reading back.
    struct Leitura {
        std::optional<int> produzido;
        std::optional<int> refugo;
        std::optional<int> paradaAberta; // reason code of the stop this client last recorded
        std::optional<int> inspecoes;    // the OP's inspection count (entries of older versions)
        std::optional<QList<int>> idsInspecoes; // the ids of the OP's inspections before the send
    };

    qint64 id = 0;
    QDateTime criado;
    QDateTime atualizado;
    Tipo tipo = Tipo::producao;
    QString operacao;
    QJsonObject variaveis;
    Leitura leitura;
    int codOp = 0;
    std::optional<int> idApProd;
    std::optional<int> codMaq;
    int codOperador = 0;
    Estado estado = Estado::aguardando;
    int tentativas = 0; // times sent
    QString motivo;     // the refusal, or why the operator must decide
    // The Idempotency-Key of every send of this entry, made when it is journaled. Empty for an
    // entry a previous version sent without one: such an entry is never resent on its key.
    QString chave;
    QDateTime enviadoEm; // when it was last handed to the network
    // A closed entry the operator has not seen close (refused or discarded while its screen was
    // gone): listed until he acknowledges it.
    bool avisar = false;

    [[nodiscard]] bool aberta() const
    {
        return estado == Estado::aguardando || estado == Estado::enviando ||
               estado == Estado::incerto || estado == Estado::decidir;
    }
    // The queue the entry belongs to: its logging, else (inspections) its OP.
    [[nodiscard]] QString fila() const;

    [[nodiscard]] static QString tipoTexto(Tipo t);
    [[nodiscard]] static std::optional<Tipo> tipoDeTexto(const QString &s);
    [[nodiscard]] static QString estadoTexto(Estado e);
    [[nodiscard]] static std::optional<Estado> estadoDeTexto(const QString &s);
    [[nodiscard]] static QJsonObject leituraJson(const Leitura &l);
    [[nodiscard]] static Leitura leituraDeJson(const QJsonObject &o);
};

// The journal's table (see the design above). Writes are synchronous and raise AppException when
// the disk refuses them; the caller then cannot count on the entry.
class WriteJournal : public QObject {
    Q_OBJECT
public:
    static constexpr auto kTable = "journal_escritas";
    static constexpr int kKeepClosedDays = 7;

    // Opens the table in the database file at `path` on a connection of its own. Entries left
    // `enviando` by the previous run become `incerto`. Raises AppException on failure.
    explicit WriteJournal(const QString &path, QObject *parent = nullptr);
    ~WriteJournal() override;
    Q_DISABLE_COPY_MOVE(WriteJournal)

    // Writes a new entry (its id, creation and update times are set here) and answers its id.
    qint64 add(JournalEntry &entry);
    // Writes the entry's state, variables, figures, attempts and reason.
    void save(JournalEntry &entry);
    [[nodiscard]] std::optional<JournalEntry> entry(qint64 id);
    // Open entries, oldest first.
    [[nodiscard]] std::vector<JournalEntry> abertas();
    // Closed entries still to be acknowledged by the operator (JournalEntry::avisar), oldest first.
    [[nodiscard]] std::vector<JournalEntry> avisos();
    // Every entry, oldest first (closed ones too, for as long as they are kept).
    [[nodiscard]] std::vector<JournalEntry> todas();
    // Whether the server at `endpoint` was last seen keeping Idempotency-Keys (false when unknown).
    [[nodiscard]] bool honraChaves(const QString &endpoint);
    void setHonraChaves(const QString &endpoint, bool honra);
    // Drops closed entries last changed before `antes`; answers how many.
    int purgeFechadas(const QDateTime &antes);

Q_SIGNALS:
    // An entry was added or changed.
    void changed();

private:
    std::vector<JournalEntry> select(const QString &where);
    QString _connection;
};
