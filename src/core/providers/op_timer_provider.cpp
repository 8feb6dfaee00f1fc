/*
 * Counts the running seconds of one OP, on one machine or none, and keeps memory, the local box
 * and a server session reached by WebSocket in step. Local commands change the state, save it and
 * then announce it; server messages return through _handleUpdate, which accepts or ignores them.
 * Three flags steer that: _anuncioPendente marks an announcement to repeat, _aguardaEco one not
 * yet answered by an UPDATE, and _lendo a SYNC whose answer decides whether to repeat. The family
 * at the end owns one timer per key and holds back resumes while a stop of the same logging waits
 * in the journal.
 */
#include "core/providers/op_timer_provider.h"

#include "core/helper/errors.h"
#include "core/helper/json_read.h"
#include "core/helper/logging.h"
#include "core/providers/write_journal_notifier.h"
#include "core/state/state_container.h"
#include "core/storage/box_store.h"
#include "core/storage/write_journal.h"
#include "data/services/websocket_service.h"

#include <QJsonDocument>
#include <QSet>
#include <QUrl>

namespace {

constexpr int kTickMs = 1000;
constexpr int kSecondSyncMs = 500;
constexpr int kFirstHorarioCheckMs = 1500; // after the second SYNC: 2 s after creation
constexpr int kHorarioIntervalMs = 60'000;
constexpr int kTicksPerServerSync = 5;

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

QString optText(const std::optional<QString> &s) { return s ? *s : QStringLiteral("null"); }

QString optText(const std::optional<int> &i)
{
    return i ? QString::number(*i) : QStringLiteral("null");
}

QString secondsText(std::chrono::seconds d) { return QString::number(d.count()); }

} // namespace

// The box and the clock are kept by reference and must outlive the timer; the journal may be null,
// which skips the steps that use it. _init runs inside the constructor, so a stateChanged emitted
// while loading reaches no listener, and a new owner has to read the state once for itself.
OpTimerNotifier::OpTimerNotifier(Box &box, std::unique_ptr<WebSocketService> webSocket,
                                 Clock &clock, int codOp, int codOperador,
                                 std::optional<int> idApProd, std::optional<int> codMaq,
                                 WriteJournal *journal, QObject *parent)
    : QObject(parent), _box(box), _webSocket(std::move(webSocket)), _clock(clock),
      _state(OpTimerState::Fields{.codOp = codOp,
                                  .codOperador = codOperador,
                                  .idApProd = idApProd,
                                  .codMaq = codMaq}),
      _journal(journal)
{
    _init();
}

bool OpTimerNotifier::conexaoAberta() const { return _webSocket->isOpen(); }

OpTimerNotifier::~OpTimerNotifier() { dispose(); }

// Operator and logging are not part of the key, so timers that differ only in those share one
// stored record.
QString OpTimerNotifier::storageKey() const
{
    return OpTimerState::storageKey(_state.codOp(), _state.codMaq());
}

// The end is exclusive: 08:00:00 and 17:48:59 are inside, 07:59:59 and 17:49:00 are outside.
bool OpTimerNotifier::isHorarioDeTrabalho(const QTime &t)
{
    const int hour = t.hour();
    return hour >= 8 && (hour < 17 || (hour == 17 && t.minute() < 49));
}

// The signal goes out even when the new state equals the old one. A directly connected slot runs
// before the caller goes on to save and announce.
void OpTimerNotifier::_setState(OpTimerState next)
{
    _state = std::move(next);
    Q_EMIT stateChanged(_state);
}

// --- creation ------------------------------------------------------------------------------

void OpTimerNotifier::_init()
{
    // Loading comes first because each message carries the session id, which may be in the stored
    // state.
    _loadFromLocal();
    // A "Continuar" of an earlier run that the server never confirmed: the SYNCs of creation
    // are the reading, and the timer announces itself again if the server does not agree.
    if (_journal) {
        try {
            for (const JournalEntry &e : _journal->abertas()) {
                if (e.tipo == JournalEntry::Tipo::continuar && e.codOp == _state.codOp() &&
                    e.codMaq == _state.codMaq()) {
                    OLOG(lcApp) << QStringLiteral("📒 [OP_TIMER] Continuar pendente no registro "
                                                  "de envios - será anunciado ao servidor");
                    // Both flags are up before _initWebSocket sends its SYNC, so the first UPDATE
                    // for this timer is taken as the answer: if it agrees, the journal entry is
                    // closed, and if not, or if nothing comes in time, _anunciar repeats the
                    // state.
                    _anuncioPendente = true;
                    _lerServidor();
                    break;
                }
            }
        } catch (const std::exception &e) {
            OLOG(lcApp) << QStringLiteral("Erro ao ler o registro de envios: ") + errorText(e);
        }
    }
    _initWebSocket();
    // The first SYNC may be lost while the connection opens; ask once more shortly after.
    _initStep = _clock.singleShot(kSecondSyncMs, this, [this] {
        _send(QStringLiteral("SYNC"));
        _initStep = _clock.singleShot(kFirstHorarioCheckMs, this, [this] {
            // Checked before the ticker is considered: if the hours have ended since the stored
            // state, this pauses the timer and the test below finds it stopped.
            _checkHorarioTrabalho();
            _horarioTimer = _clock.periodic(kHorarioIntervalMs, this,
                                            [this] { _checkHorarioTrabalho(); });
            if (_state.isRunning() && !_state.motivoPausa()) {
                OLOG(lcApp) << QStringLiteral(
                    "▶️ [OP_TIMER] Init: Estado salvo indica rodando - reiniciando ticker");
                _startTicker();
            } else {
                OLOG(lcApp) << QStringLiteral(
                                   "⚠️ [OP_TIMER] Init completo. Timer NÃO foi auto-iniciado "
                                   "(isRunning=") +
                                   boolText(_state.isRunning()) + QStringLiteral(")");
            }
        });
    });
}

void OpTimerNotifier::_loadFromLocal()
{
    try {
        const auto stored = _box.getJson(storageKey());
        if (!stored) {
            return;
        }
        // The stored map decides everything but the operator, which comes from the key that
        // created this timer; OP and machine are the key's own.
        OpTimerState::Fields f = OpTimerState::fromJson(*stored).fields();
        f.codOp = _state.codOp();
        f.codMaq = _state.codMaq();
        f.codOperador = _state.codOperador();
        // A pause reason wins over the running flag, here as in _onTick and _handleUpdate, so the
        // pair is brought into line before anything reads it.
        if (f.motivoPausa && f.isRunning) {
            OLOG(lcApp) << QStringLiteral("⚠️ [OP_TIMER] Cache local inconsistente: tem motivoPausa "
                                          "mas isRunning=true. Corrigindo...");
            f.isRunning = false;
        }
        _setState(OpTimerState(std::move(f)));
        OLOG(lcApp) << QStringLiteral("📦 [OP_TIMER] Estado carregado do cache: isRunning=") +
                           boolText(_state.isRunning()) + QStringLiteral(", elapsed=") +
                           secondsText(_state.elapsed()) + QStringLiteral("s, motivoPausa=") +
                           optText(_state.motivoPausa());
        // Written back at once, so the box holds the corrected flag and the operator of the
        // present key.
        _saveToLocal();
    } catch (const std::exception &e) {
        OLOG(lcApp) << QStringLiteral("Erro ao carregar timer local: ") + errorText(e);
    }
}

void OpTimerNotifier::_initWebSocket()
{
    _webSocket->connect();
    QObject::connect(_webSocket.get(), &WebSocketService::messageReceived, this,
                     &OpTimerNotifier::_onMessage);
    // The SYNCs of creation are lost while the server is unreachable, and so is every change
    // announced during a loss: ask for the server's view again each time the connection returns.
    QObject::connect(_webSocket.get(), &WebSocketService::reconnected, this, [this] {
        OLOG(lcApp) << QStringLiteral(
            "🔄 [OP_TIMER] Conexão restabelecida - pedindo o estado ao servidor");
        // An announcement the server never echoed may have been lost with the connection.
        if (_aguardaEco) {
            // Until an UPDATE arrives, a message written to the old connection counts as lost,
            // even though the socket was open at the time.
            _anuncioPendente = true;
        }
        if (_anuncioPendente) {
            // The connection went before the server agreed: a "Continuar" in it may be lost.
            if (_state.isRunning() && !_state.motivoPausa()) {
                // The family answers this signal with registrarContinuar for the timer's key.
                Q_EMIT continuarNaoConfirmado();
            }
            // Makes the next UPDATE count as the answer to the SYNC below. Without it,
            // _handleUpdate would take a server that still says stopped for an outdated message
            // and ignore it instead of announcing again.
            _lerServidor();
        }
        _send(QStringLiteral("SYNC"));
    });
    _send(QStringLiteral("SYNC"));
}

void OpTimerNotifier::dispose()
{
    if (_disposed) {
        return;
    }
    // The order matters from here: the timers are cancelled first so that no callback sends any
    // more, and the signals are cut before the socket closes so that closing it cannot call back
    // into this object. The family disposes of its timers itself, and the destructor's second call
    // then does nothing.
    _disposed = true;
    _initStep.cancel();
    _esperaLeitura.cancel();
    _ticker.cancel();
    _horarioTimer.cancel();
    QObject::disconnect(_webSocket.get(), nullptr, this, nullptr);
    _webSocket->disconnect();
}

// --- storage -------------------------------------------------------------------------------

void OpTimerNotifier::_saveToLocal()
{
    const QString key = storageKey();
    try {
        _box.put(key, _state.toJson().toJson());
    } catch (const std::exception &e) {
        // The count goes on in memory; the next change tries again.
        qCCritical(lcApp).noquote() << QStringLiteral("❌ [OP_TIMER] Erro ao salvar timer local ") +
                                           key + QStringLiteral(": ") + errorText(e);
    }
}

// --- counting ------------------------------------------------------------------------------

void OpTimerNotifier::_startTicker()
{
    // Two tickers at once would count each second twice, so the old one goes first. The tick count
    // restarts as well, which puts the next UPDATE_TIME five ticks after each start.
    _ticker.cancel();
    _tickCount = 0;
    OLOG(lcApp) << QStringLiteral("⏱️ [OP_TIMER] Criando novo ticker. Estado inicial: isRunning=") +
                       boolText(_state.isRunning()) + QStringLiteral(", motivoPausa=") +
                       optText(_state.motivoPausa());
    _ticker = _clock.periodic(kTickMs, this, [this] { _onTick(); });
}

void OpTimerNotifier::_onTick()
{
    if (_state.isRunning() && !_state.motivoPausa()) {
        // Exactly one second per tick, however late the tick comes.
        _setState(_state.copyWith({.elapsed = _state.elapsed() + std::chrono::seconds(1)}));
        _saveToLocal();
        ++_tickCount;
        // The second is already added when this is tested. Started at 100 s, the fifth tick brings
        // elapsed to 105 and sends 105, the tenth sends 110, unless an UPDATE changes the time in
        // between.
        if (_tickCount % kTicksPerServerSync == 0) {
            _syncTimeWithServer();
        }
    } else if (!_state.motivoPausa()) {
        OLOG(lcApp) << QStringLiteral(
            "⚠️ [OP_TIMER] Ticker detectou isRunning=false - cancelando ticker");
        _ticker.cancel();
    } else {
        OLOG(lcApp) << QStringLiteral("⚠️ [OP_TIMER] Ticker detectou motivoPausa=\"") +
                           *_state.motivoPausa() + QStringLiteral("\" - cancelando ticker");
        _ticker.cancel();
    }
}

void OpTimerNotifier::_syncTimeWithServer()
{
    // The id comes from an UPDATE or from the stored state; until there is one, the server gets no
    // periodic time.
    if (!_state.id() || !_state.isRunning()) {
        return;
    }
    OLOG(lcApp) << QStringLiteral("🔄 [OP_TIMER] Sincronizando tempo com servidor: ") +
                       secondsText(_state.elapsed()) + QStringLiteral("s");
    _send(QStringLiteral("UPDATE_TIME"), std::nullopt, _state.elapsed().count());
}

// While held, _send drops RESUME and START, and start() and restore() mark their announcement as
// pending instead. The family calls this at every journal change, so a call that changes nothing
// must return early or it would announce again.
void OpTimerNotifier::segurarAnuncio(bool segurar)
{
    if (_segurado == segurar) {
        return;
    }
    _segurado = segurar;
    OLOG(lcApp) << (segurar ? QStringLiteral("⏳ [OP_TIMER] Anúncio de Continuar aguarda a parada "
                                             "guardada do apontamento")
                            : QStringLiteral("📢 [OP_TIMER] Parada guardada resolvida - anunciando"));
    if (!segurar && _anuncioPendente) {
        // Announces the state as it is now, not the message that was dropped: a timer started and
        // then paused during the hold sends PAUSE. The announcement stays pending until an UPDATE
        // agrees.
        _anunciar();
    }
}

void OpTimerNotifier::start(std::optional<std::chrono::seconds> initialElapsed)
{
    // The check must not start the timer itself (hours just begun after a stop for the hours):
    // this start does, and announces it once.
    if (!_checkHorarioTrabalho(false)) {
        return;
    }
    OLOG(lcApp) << QStringLiteral("▶️ [OP_TIMER] Iniciando timer ") +
                       (initialElapsed ? QStringLiteral("com tempo inicial: ") +
                                             secondsText(*initialElapsed) + QStringLiteral("s")
                                       : QString());
    // Clearing the reason is what makes this a start: with one left, _onTick would cancel the
    // ticker and _handleUpdate would go on treating the timer as paused.
    _setState(_state.copyWith({.elapsed = initialElapsed,
                               .isRunning = true,
                               .startTime = _clock.now(),
                               .clearMotivoPausa = true}));
    _saveToLocal();
    _startTicker();
    // RESUME continues a session whose id is known, START asks for a new one. Seconds go along
    // only if the caller gave an initial time.
    _send(_state.id() ? QStringLiteral("RESUME") : QStringLiteral("START"), std::nullopt,
          initialElapsed ? std::optional<qint64>(initialElapsed->count()) : std::nullopt);
    // Written on an open connection it is heard as before; otherwise it is dropped (or waits for
    // a handshake that may fail) and the timer says it again once the server is back. Either way
    // it counts as delivered only once an UPDATE agrees (a half-open connection swallows it).
    _anuncioPendente = _segurado || !_webSocket->isOpen();
    _aguardaEco = true;
}

void OpTimerNotifier::pause(const QString &motivo)
{
    OLOG(lcApp) << QStringLiteral("⏸️ [OP_TIMER] Solicitando pausa. Motivo: ") + motivo;
    if (_ticker.isActive()) {
        OLOG(lcApp) << QStringLiteral("⏸️ [OP_TIMER] Cancelando ticker ativo");
        _ticker.cancel();
    }
    _setState(_state.copyWith(
        {.isRunning = false, .lastPauseTime = _clock.now(), .motivoPausa = motivo}));
    _saveToLocal();
    _send(QStringLiteral("PAUSE"), motivo);
    // _send lets PAUSE through during a hold, yet it is marked pending then too, so the release
    // repeats it unless an UPDATE has agreed by that time.
    _anuncioPendente = _segurado || !_webSocket->isOpen();
    _aguardaEco = true;
    _fecharContinuar(false); // a pause overtakes a "Continuar" the server never heard
}

void OpTimerNotifier::reset()
{
    // The pause comes first because its reason protects the zero set below: while a reason stands,
    // _handleUpdate keeps the local time. The PAUSE carries no seconds, so the zero itself is not
    // announced.
    pause(QString::fromUtf8(kMotivoReset));
    _setState(_state.copyWith({.elapsed = std::chrono::seconds(0)}));
    _saveToLocal();
}

// Undoes a reset() from a state the caller copied beforehand. Only the fields a reset or its pause
// can change are taken back; id, operator and hours flag stay as they are now, since an UPDATE or
// a check may have renewed them in the meantime. Writing the fields directly also puts back times
// and reasons that were absent.
void OpTimerNotifier::restore(const OpTimerState &before)
{
    OLOG(lcApp) << QStringLiteral(
                       "↩️ [OP_TIMER] Restaurando estado anterior ao reset: isRunning=") +
                       boolText(before.isRunning()) + QStringLiteral(", elapsed=") +
                       secondsText(before.elapsed()) + QStringLiteral("s, motivoPausa=") +
                       optText(before.motivoPausa());
    _ticker.cancel();
    OpTimerState::Fields f = _state.fields();
    f.elapsed = before.elapsed();
    f.isRunning = before.isRunning();
    f.startTime = before.startTime();
    f.lastPauseTime = before.lastPauseTime();
    f.motivoPausa = before.motivoPausa();
    _setState(OpTimerState(std::move(f)));
    _saveToLocal();
    if (_state.motivoPausa()) {
        _send(QStringLiteral("PAUSE"), _state.motivoPausa());
        _anuncioPendente = _segurado || !_webSocket->isOpen();
        _aguardaEco = true;
    } else if (_state.isRunning()) {
        if (_state.isDentroDoHorario()) {
            _startTicker();
        }
        _send(_state.id() ? QStringLiteral("RESUME") : QStringLiteral("START"));
        _anuncioPendente = _segurado || !_webSocket->isOpen();
        _aguardaEco = true;
    }
}

// Repeats the present state and leaves the flags alone, so only an agreeing UPDATE ends the
// pending announcement. A reason is looked at first, so a pause wins over a running flag.
void OpTimerNotifier::_anunciar()
{
    if (_state.motivoPausa()) {
        OLOG(lcApp) << QStringLiteral("📢 [OP_TIMER] Anunciando de novo a pausa: ") +
                           *_state.motivoPausa();
        _send(QStringLiteral("PAUSE"), _state.motivoPausa());
    } else if (_state.isRunning()) {
        OLOG(lcApp) << QStringLiteral("📢 [OP_TIMER] Anunciando de novo que o timer corre, com ") +
                           secondsText(_state.elapsed()) + QStringLiteral("s");
        _send(_state.id() ? QStringLiteral("RESUME") : QStringLiteral("START"), std::nullopt,
              _state.elapsed().count());
    }
}

// Opens the wait for an answer but sends nothing; the SYNC is the caller's job. In _init and after
// a reconnection it follows directly.
void OpTimerNotifier::_lerServidor()
{
    _lendo = true;
    // A server without a session for this timer does not answer a SYNC at all.
    _esperaLeitura = _clock.singleShot(kEsperaLeituraMs, this, [this] {
        // Silence is treated like an answer that disagrees. If an UPDATE has settled the matter
        // meanwhile, the flags are down and nothing is repeated.
        if (_lendo && _anuncioPendente) {
            _lendo = false;
            _anunciar();
        }
    });
}

// Closes each open "Continuar" of this OP and machine, matched as in _init and therefore whatever
// its operator. An entry left open would be announced again at the next creation. A journal error
// is only logged, so the pause or update that called this carries on.
void OpTimerNotifier::_fecharContinuar(bool confirmado)
{
    if (!_journal) {
        return;
    }
    try {
        for (JournalEntry &e : _journal->abertas()) {
            if (e.tipo == JournalEntry::Tipo::continuar && e.codOp == _state.codOp() &&
                e.codMaq == _state.codMaq()) {
                e.estado = confirmado ? JournalEntry::Estado::confirmado
                                      : JournalEntry::Estado::substituido;
                _journal->save(e);
                OLOG(lcApp) << QStringLiteral("📒 [OP_TIMER] Continuar pendente ") +
                                   (confirmado ? QStringLiteral("confirmado pelo servidor")
                                               : QStringLiteral("substituído pela pausa"));
            }
        }
    } catch (const std::exception &e) {
        OLOG(lcApp) << QStringLiteral("Erro ao atualizar o registro de envios: ") + errorText(e);
    }
}

// --- working hours -------------------------------------------------------------------------

bool OpTimerNotifier::_checkHorarioTrabalho(bool retomar)
{
    const bool inside = isHorarioDeTrabalho(_clock.now().time());
    if (inside == _state.isDentroDoHorario()) {
        return inside;
    }
    // Set before pause() or start(), so that the check inside start() sees no change and simply
    // returns true.
    _setState(_state.copyWith({.isDentroDoHorario = inside}));
    const QString foraDoHorario = QString::fromUtf8(kMotivoForaDoHorario);
    if (!inside && _state.isRunning()) {
        pause(foraDoHorario);
    } else if (retomar && inside && !_state.isRunning() && _state.motivoPausa() == foraDoHorario) {
        start();
    }
    return inside;
}

// --- server messages -----------------------------------------------------------------------

void OpTimerNotifier::_send(const QString &type, const std::optional<QString> &motivoPausa,
                            std::optional<qint64> tempoDecorridoSegundos)
{
    // A resume goes after the stop the server has not got yet, never ahead of it.
    if (_segurado && (type == QLatin1String("RESUME") || type == QLatin1String("START"))) {
        OLOG(lcApp) << QStringLiteral("⏳ [OP_TIMER] ") + type +
                           QStringLiteral(" retido até a parada guardada ser enviada");
        return;
    }
    // Each message names the timer in full, and the payload adds the session id once it is known.
    const JObject message{
        {QStringLiteral("type"), type},
        {QStringLiteral("codOp"), _state.codOp()},
        {QStringLiteral("codOperador"), _state.codOperador()},
        {QStringLiteral("idApProd"), JValue(_state.idApProd())},
        {QStringLiteral("codMaq"), JValue(_state.codMaq())},
        {QStringLiteral("motivoPausa"), JValue(motivoPausa)},
        {QStringLiteral("tempoDecorridoSegundos"), JValue(tempoDecorridoSegundos)},
        {QStringLiteral("payload"),
         _state.id() ? JValue(JObject{{QStringLiteral("id"), *_state.id()}}) : JValue()},
    };
    OLOG(lcApp) << QStringLiteral("📤 [OP_TIMER] Enviando mensagem WS: ") +
                       QString::fromUtf8(message.toJson());
    _webSocket->send(message);
}

// Returns a session only for an object of type UPDATE with a payload. Other valid JSON, such as an
// array or {"type":"SYNC"}, gives nullopt, while text that is not JSON throws AppException, which
// _onMessage logs.
std::optional<OpTimerSessionDTO> OpTimerNotifier::readMessage(const QString &message)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(message.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw AppException(QStringLiteral("JSON inválido (") + error.errorString() +
                           QStringLiteral(" na posição ") + QString::number(error.offset) +
                           QStringLiteral(")"));
    }
    const QJsonValue decoded = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    OLOG(lcApp) << QStringLiteral("📥 [OP_TIMER] Mensagem recebida: ") +
                       QString::fromUtf8(jsonText(decoded));
    if (!doc.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = doc.object();
    if (object.value(QStringLiteral("type")) != QJsonValue(QStringLiteral("UPDATE"))) {
        return std::nullopt;
    }
    const auto payload = json::optObject(object, QStringLiteral("payload"));
    if (!payload) {
        return std::nullopt;
    }
    return OpTimerSessionDTO::fromJson(*payload);
}

void OpTimerNotifier::_onMessage(const QString &message)
{
    // Exceptions have to end here, because Qt does not support one leaving a slot.
    try {
        if (const auto session = readMessage(message)) {
            _handleUpdate(*session);
        }
    } catch (const std::exception &e) {
        OLOG(lcApp) << QStringLiteral("Erro ao processar mensagem WS: ") + errorText(e);
    }
}

void OpTimerNotifier::_handleUpdate(const OpTimerSessionDTO &session)
{
    // Sessions of another OP or machine must drop out before any flag changes, or a message meant
    // for another timer would count as the answer to this one.
    if (session.codOp != _state.codOp()) {
        return;
    }
    // A timer without machine accepts any machine; one with a machine only its own.
    if (_state.codMaq() && session.codMaq != _state.codMaq()) {
        return;
    }
    // The server's word on this timer: an announcement before it is heard or overruled.
    _aguardaEco = false;
    OLOG(lcApp) << QStringLiteral("🔄 [OP_TIMER] Recebido update do servidor: ID=") +
                       optText(session.id) + QStringLiteral(", Ativo=") +
                       boolText(session.isAtivo) + QStringLiteral(", Tempo=") +
                       QString::number(session.tempoDecorridoSegundos) +
                       QStringLiteral("s, Motivo=") + optText(session.motivoPausa);

    // Agreement means the same activity; time and reason are not compared. Suppose the timer runs
    // locally and the server says stopped: during a reading that is the answer, so the state is
    // announced again; otherwise the message is taken as older than the announcement and ignored.
    // A local pause against an active server outside a reading matches no branch and reaches the
    // conflict check further down, with the announcement still pending.
    if (_anuncioPendente) {
        const bool rodando = _state.isRunning() && !_state.motivoPausa();
        if (session.isAtivo == rodando) {
            // The server has heard the last announcement.
            _anuncioPendente = false;
            _lendo = false;
            _esperaLeitura.cancel();
            if (rodando) {
                _fecharContinuar(true);
            }
        } else if (_lendo) {
            // The answer to the question after a reconnection: the server missed it.
            _lendo = false;
            _esperaLeitura.cancel();
            // Only the id is taken from an answer that disagrees. With it _anunciar sends RESUME
            // for that session instead of START.
            if (!_state.id() && session.id) {
                _setState(_state.copyWith({.id = session.id}));
                _saveToLocal();
            }
            _anunciar();
            return;
        } else if (rodando) {
            // Sent before the announcement reached the server: the timer keeps running.
            OLOG(lcApp) << QStringLiteral("⚠️ [OP_TIMER] Servidor ainda não recebeu o anúncio "
                                          "local (rodando) - IGNORANDO update do servidor");
            return;
        }
    }

    if (!_state.motivoPausa()) {
        // No local pause: the server's view is taken as it is.
        _setState(_state.copyWith({.id = session.id,
                                   .codOperador = session.codOperador,
                                   .elapsed = std::chrono::seconds(session.tempoDecorridoSegundos),
                                   .isRunning = session.isAtivo,
                                   .motivoPausa = session.motivoPausa}));
        _saveToLocal();
        OLOG(lcApp) << QStringLiteral("🔄 [OP_TIMER] Estado atualizado: isRunning=") +
                           boolText(_state.isRunning()) + QStringLiteral(", elapsed=") +
                           secondsText(_state.elapsed()) + QStringLiteral("s, motivoPausa=") +
                           optText(_state.motivoPausa());
        if (_state.isRunning() && _state.isDentroDoHorario() && !_state.motivoPausa()) {
            // Counting goes on; a ticker that already runs keeps running (and its count).
            if (!_ticker.isActive()) {
                OLOG(lcApp) << QStringLiteral("▶️ [OP_TIMER] Iniciando/reiniciando ticker "
                                              "(servidor confirmou ativo, sem pausa local)");
                _startTicker();
            }
        } else if (_ticker.isActive()) {
            OLOG(lcApp) << QStringLiteral("⏸️ [OP_TIMER] Pausando ticker local (isRunning=") +
                               boolText(_state.isRunning()) + QStringLiteral(", motivoPausa=") +
                               optText(_state.motivoPausa()) + QStringLiteral(")");
            _ticker.cancel();
        }
        return;
    }

    // A local pause is not lifted by the server; start() clears it, or a restore() to a state
    // without one.
    if (session.isAtivo) {
        OLOG(lcApp) << QStringLiteral("⚠️ [OP_TIMER] CONFLITO: Local com pausa \"") +
                           *_state.motivoPausa() +
                           QStringLiteral("\" mas servidor ativo - IGNORANDO update do servidor");
        return;
    }

    OLOG(lcApp) << QStringLiteral("⚠️ [OP_TIMER] Pausado localmente - mantendo tempo local: ") +
                       secondsText(_state.elapsed()) + QStringLiteral("s");
    // elapsed is left out on purpose: after a reset the local 0 s stays, even if the server still
    // reports 300 s.
    _setState(_state.copyWith({.id = session.id,
                               .codOperador = session.codOperador,
                               .isRunning = false,
                               .motivoPausa = session.motivoPausa}));
    _saveToLocal();
}

// --- the family ----------------------------------------------------------------------------

OpTimerProviders::OpTimerProviders(StateContainer &container) : _container(container)
{
    // The notifier is the context object, so Qt would not end this connection when the family
    // goes; the handle is kept for the destructor to do it.
    _aoMudarJournal = QObject::connect(&container.get<WriteJournalNotifier>(),
                                       &WriteJournalNotifier::entradasChanged,
                                       &container.get<WriteJournalNotifier>(),
                                       [this] { _ajustarSegurados(); });
}

// Works out the holds afresh from the journal, so one pass both holds and releases. With a stop
// pending for logging 7, timers whose key has logging 7 are held and the others released; a key
// without a logging is not held.
void OpTimerProviders::_ajustarSegurados()
{
    QSet<int> paradas;
    for (const JournalEntry &e : _container.get<WriteJournalNotifier>().pendentes()) {
        if (e.tipo == JournalEntry::Tipo::parada && e.idApProd) {
            paradas.insert(*e.idApProd);
        }
    }
    for (auto &[key, timer] : _timers) {
        timer->segurarAnuncio(key.idApProd && paradas.contains(*key.idApProd));
    }
}

OpTimerProviders::~OpTimerProviders()
{
    // Cut first, because the lambda captures this and a later journal change would reach a family
    // that is gone.
    QObject::disconnect(_aoMudarJournal);
    for (auto &[key, timer] : _timers) {
        timer->dispose();
    }
    _timers.clear();
}

// Returns the timer already made for the key, or builds one, which connects to the server at once.
// The map holds it through a unique_ptr, so adding more timers does not move it and the reference
// stays valid.
OpTimerNotifier &OpTimerProviders::opTimerProvider(const TimerIdentifier &key)
{
    const auto it = _timers.find(key);
    if (it != _timers.end()) {
        return *it->second;
    }
    Box &box = _container.boxStore().openBox(QStringLiteral("timers"));
    auto webSocket = std::make_unique<WebSocketService>(QUrl(_container.constants().timerWsUrl()),
                                                        _container.clock());
    // If the journal cannot be opened the pointer stays null and the timer still counts, without
    // taking up or closing a "Continuar".
    WriteJournal *journal = nullptr;
    try {
        journal = &_container.boxStore().journal();
    } catch (const std::exception &e) {
        OLOG(lcApp) << QStringLiteral("Erro ao abrir o registro de envios: ") + errorText(e);
    }
    auto timer = std::make_unique<OpTimerNotifier>(box, std::move(webSocket), _container.clock(),
                                                   key.codOp, key.codOperador, key.idApProd,
                                                   key.codMaq, journal);
    OpTimerNotifier &ref = *timer;
    StateContainer *container = &_container;
    // The key is copied into the lambda, since the caller's reference may be gone when the signal
    // comes. The timer is the context, so the connection ends with it.
    QObject::connect(&ref, &OpTimerNotifier::continuarNaoConfirmado, &ref, [container, key] {
        container->get<WriteJournalNotifier>().registrarContinuar(key);
    });
    _timers.emplace(key, std::move(timer));
    // Needed after the insertion, as a stop of this logging may already be waiting. The
    // constructor itself sends only SYNC, so the hold is in place before a RESUME can be
    // announced.
    _ajustarSegurados();
    return ref;
}
