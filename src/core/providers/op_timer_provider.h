#pragma once

#include "core/helper/clock.h"
#include "domain/models/op_timer_state.h"

#include <QObject>
#include <QTime>
#include <chrono>
#include <memory>
#include <optional>
#include <unordered_map>

class Box;
class StateContainer;
class WebSocketService;
class WriteJournal;

// The working-time counter of one OP on one machine. It ticks once a second while it runs,
// keeps its state in the box "timers" after every change, and keeps in step with the server over
// its own WebSocket connection: it announces starts, resumes and pauses, reports the elapsed time
// every 5 counted seconds once the server has named the session, and takes the server's UPDATEs,
// except that a local pause always wins over a server that says "running". Outside working hours
// it pauses itself, and it starts again by itself when they begin if that was why it stopped.
//
// An announcement (START, RESUME, PAUSE) counts as heard once an UPDATE from the server agrees
// with it, whether or not the connection looked open when it was written (a half-open connection
// swallows what is written to it). Until then an UPDATE that contradicts it does not change the timer, and when the
// connection returns the timer asks the server (SYNC) and announces itself again if the server
// does not agree (a start carries the timer's own time, counted while the server was away).
// A "Continuar" made while the connection was down is kept in the journal of operator writes;
// the timer closes that entry once the server agrees, and finds it again after a restart.
class OpTimerNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr auto kMotivoForaDoHorario = "Fora do horário de trabalho";
    static constexpr auto kMotivoReset = "Reset manual";

    // Takes ownership of `webSocket` (not yet connected) and starts at once: loads the stored
    // state, connects, asks the server for its view, and schedules the working-hours checks.
    OpTimerNotifier(Box &box, std::unique_ptr<WebSocketService> webSocket, Clock &clock, int codOp,
                    int codOperador, std::optional<int> idApProd, std::optional<int> codMaq,
                    WriteJournal *journal = nullptr, QObject *parent = nullptr);
    ~OpTimerNotifier() override;
    Q_DISABLE_COPY_MOVE(OpTimerNotifier)

    [[nodiscard]] const OpTimerState &state() const { return _state; }
    [[nodiscard]] QString storageKey() const;
    [[nodiscard]] bool isTicking() const { return _ticker.isActive(); }
    // The timer's connection is open: an announcement made now goes out.
    [[nodiscard]] bool conexaoAberta() const;
    // The last announcement has not been confirmed by the server yet.
    [[nodiscard]] bool anuncioPendente() const { return _anuncioPendente; }
    // While held, a resume or start is not said to the server (a stop of the logging still waits
    // in the journal and must reach it first); released, the timer says where it stands.
    void segurarAnuncio(bool segurar);
    [[nodiscard]] bool anuncioSegurado() const { return _segurado; }
    // How long the timer waits for the server's answer to its question after a reconnection
    // before it announces itself again.
    static constexpr int kEsperaLeituraMs = 3000;

    // Starts or resumes counting, from `initialElapsed` when given, else from the current
    // elapsed time. Does nothing outside working hours.
    void start(std::optional<std::chrono::seconds> initialElapsed = std::nullopt);
    // Stops counting and remembers the reason.
    void pause(const QString &motivo);
    // Pauses with "Reset manual" and sets the elapsed time back to zero.
    void reset();
    // Undoes a reset whose reason fell through (the server refused to close the logging): puts
    // back the elapsed time, the running flag with its times and the pause reason of `before`,
    // keeps the session id learnt meanwhile, and stores it. The server hears only where the timer
    // stands again (RESUME/START or PAUSE with the reason), never a time: nothing sent lowers
    // its count.
    void restore(const OpTimerState &before);
    // Stops the ticker and the working-hours timer, stops listening and disconnects the
    // WebSocket. Runs when the state container is torn down; idempotent.
    void dispose();

    // Working hours: from 08:00:00 up to 17:48:59, every day.
    [[nodiscard]] static bool isHorarioDeTrabalho(const QTime &t);

    // Reads a message of the timer's WebSocket: the session of an UPDATE; absent for any other
    // JSON message; AppException for text that is not JSON, JsonReadError for a malformed
    // session. Logs the message.
    [[nodiscard]] static std::optional<OpTimerSessionDTO> readMessage(const QString &message);

Q_SIGNALS:
    void stateChanged(const OpTimerState &state);
    // The connection returned before the server agreed with a "Continuar": it may have been lost
    // on the way, and is kept in the journal until the server agrees.
    void continuarNaoConfirmado();

private:
    void _setState(OpTimerState next);
    void _init();
    void _loadFromLocal();
    void _initWebSocket();
    void _saveToLocal();
    void _startTicker();
    void _onTick();
    void _syncTimeWithServer();
    // `retomar`: start again by itself when the hours begin and that was why it stopped (false
    // from start(), which starts anyway).
    bool _checkHorarioTrabalho(bool retomar = true);
    void _onMessage(const QString &message);
    void _handleUpdate(const OpTimerSessionDTO &session);
    void _send(const QString &type, const std::optional<QString> &motivoPausa = std::nullopt,
               std::optional<qint64> tempoDecorridoSegundos = std::nullopt);
    // Says where the timer stands (RESUME/START with its time, or PAUSE with its reason).
    void _anunciar();
    // After a reconnection with an unheard announcement: wait for the server's answer to SYNC.
    void _lerServidor();
    // Closes the open "Continuar" entries of this timer in the journal.
    void _fecharContinuar(bool confirmado);

    Box &_box;
    std::unique_ptr<WebSocketService> _webSocket;
    Clock &_clock;
    OpTimerState _state;
    TimerHandle _ticker;
    TimerHandle _horarioTimer;
    TimerHandle _initStep;
    TimerHandle _esperaLeitura;
    WriteJournal *_journal;
    int _tickCount = 0;
    bool _disposed = false;
    bool _anuncioPendente = false;
    bool _segurado = false;
    bool _aguardaEco = false; // the last announcement has had no UPDATE since
    bool _lendo = false; // a SYNC after a reconnection waits for its answer
};

// The OP timers of one state container: one notifier per OP and machine, created at its first
// read and kept until the container is torn down.
//
//   auto &timer = container.get<OpTimerProviders>().opTimerProvider(key);
//   connect(&timer, &OpTimerNotifier::stateChanged, this, [this](const OpTimerState &s) { … });
//   timer.start(); timer.pause(QStringLiteral("Pausa manual")); timer.reset();
class OpTimerProviders {
public:
    explicit OpTimerProviders(StateContainer &container);
    ~OpTimerProviders();
    OpTimerProviders(const OpTimerProviders &) = delete;
    OpTimerProviders &operator=(const OpTimerProviders &) = delete;

    // The timer of the key's OP and machine; created (with the key's operator and logging id)
    // when it does not exist yet.
    OpTimerNotifier &opTimerProvider(const TimerIdentifier &key);
    [[nodiscard]] bool contains(const TimerIdentifier &key) const { return _timers.count(key) > 0; }
    [[nodiscard]] std::size_t size() const { return _timers.size(); }

private:
    // Holds each timer's resume while a stop of its logging waits in the journal.
    void _ajustarSegurados();

    StateContainer &_container;
    std::unordered_map<TimerIdentifier, std::unique_ptr<OpTimerNotifier>> _timers;
    QMetaObject::Connection _aoMudarJournal;
};
