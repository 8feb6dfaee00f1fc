#pragma once

#include "core/helper/clock.h"
#include "core/helper/ordered_json.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

class QTimer;
class QWebSocket;

// A client for one WebSocket address: connects, reconnects by itself every few seconds after a
// loss (fixed delay, no limit), sends JSON objects as text frames and hands every incoming text
// frame, undecoded, to its listeners (the messageReceived signal). disconnect() is final.
//
// A connection whose peer is gone without a close (a half-open TCP connection: a switch that
// lost power, a Wi-Fi roam) would look open for ever and swallow what is sent. While open, the
// client pings every kPingIntervalMs; a pong that does not come within kPongLimitMs ends the
// connection as lost (and it reconnects as after any loss). These are network times, kept on
// real timers, not on the application's clock.
class WebSocketService : public QObject {
    Q_OBJECT
public:
    static constexpr int kReconnectDelayMs = 5000;
    static constexpr int kGoodbyeLimitMs = 10'000;
    static constexpr int kPingIntervalMs = 10'000;
    static constexpr int kPongLimitMs = 5'000;

    WebSocketService(QUrl url, Clock &clock, int reconnectDelayMs = kReconnectDelayMs,
                     QObject *parent = nullptr);
    ~WebSocketService() override;
    Q_DISABLE_COPY_MOVE(WebSocketService)

    [[nodiscard]] const QUrl &url() const { return _url; }
    // True from the moment a connection is requested until it fails or closes.
    [[nodiscard]] bool isConnected() const { return _connected; }
    // The connection is open (its opening handshake done): what is sent now goes out.
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] bool isClosed() const { return _closed; }
    [[nodiscard]] bool reconnectPending() const { return _reconnect.isActive(); }

    void connect();
    // Sends one object as a JSON text frame; dropped with a warning when there is no connection.
    void send(const JObject &message);
    // Cancels a pending reconnect, closes the channel with code 1001 (going away) and closes the
    // incoming stream; nothing is received or reconnected afterwards. A channel still opening
    // says goodbye once open, or is dropped after kGoodbyeLimitMs if the handshake never ends.
    void disconnect();
    void setGoodbyeLimitMs(int ms) { _goodbyeLimitMs = ms; }
    void setHeartbeat(int pingIntervalMs, int pongLimitMs);

Q_SIGNALS:
    // The incoming stream: each text frame as it arrived.
    void messageReceived(const QString &message);
    // A connection opened again after the first attempt (it had failed or was lost): what was
    // sent meanwhile was dropped, so listeners may want to ask the server again.
    void reconnected();

private:
    void scheduleReconnect();
    void dropChannel();
    void ping();

    QUrl _url;
    Clock *_clock;
    int _reconnectDelayMs;
    int _goodbyeLimitMs = kGoodbyeLimitMs;
    QPointer<QWebSocket> _channel;
    bool _connected = false;
    bool _closed = false;
    QStringList _pendingWhileOpening;
    TimerHandle _reconnect;
    int _attempts = 0; // connection attempts made so far
    int _pingIntervalMs = kPingIntervalMs;
    int _pongLimitMs = kPongLimitMs;
    QTimer *_pings;    // while open: the next ping
    QTimer *_semPong;  // a ping is unanswered: the connection is lost when this fires
};
