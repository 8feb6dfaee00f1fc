#include "data/services/websocket_service.h"

#include "core/helper/logging.h"

#include <QCoreApplication>
#include <QSslError>
#include <QTimer>
#include <QWebSocket>

WebSocketService::WebSocketService(QUrl url, Clock &clock, int reconnectDelayMs, QObject *parent)
    : QObject(parent), _url(std::move(url)), _clock(&clock), _reconnectDelayMs(reconnectDelayMs),
      _pings(new QTimer(this)), _semPong(new QTimer(this))
{
    _pings->setSingleShot(true);
    _semPong->setSingleShot(true);
    QObject::connect(_pings, &QTimer::timeout, this, [this] { ping(); });
    QObject::connect(_semPong, &QTimer::timeout, this, [this] {
        if (!_channel || _closed) {
            return;
        }
        OLOG(lcWebSocket) << QStringLiteral("❌ [WS] Sem resposta ao ping em %1 s: conexão perdida")
                                 .arg(_pongLimitMs / 1000.0);
        // abort() ends the socket; its disconnected signal reconnects as after any loss.
        _channel->abort();
    });
}

void WebSocketService::setHeartbeat(int pingIntervalMs, int pongLimitMs)
{
    _pingIntervalMs = pingIntervalMs;
    _pongLimitMs = pongLimitMs;
}

void WebSocketService::ping()
{
    if (!isOpen()) {
        return;
    }
    _channel->ping();
    _semPong->start(_pongLimitMs);
}

WebSocketService::~WebSocketService()
{
    _reconnect.cancel();
    if (_channel) {
        _channel->disconnect(this);
        _channel->abort();
        delete _channel.data();
    }
}

bool WebSocketService::isOpen() const
{
    return _connected && _channel && _channel->state() == QAbstractSocket::ConnectedState;
}

void WebSocketService::connect()
{
    if (_connected || _closed) {
        return;
    }
    OLOG(lcWebSocket) << QStringLiteral("🔌 [WS] Conectando a ") + _url.toString() +
                             QStringLiteral("...");
    dropChannel();
    if (!_url.isValid() || (_url.scheme() != QLatin1String("ws") && _url.scheme() != QLatin1String("wss"))) {
        OLOG(lcWebSocket) << QStringLiteral("❌ [WS] Erro ao conectar: endereço inválido ") +
                                 _url.toString();
        _connected = false;
        scheduleReconnect();
        return;
    }
    auto *channel = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    _channel = channel;
    _connected = true;
    const bool again = ++_attempts > 1;

    QObject::connect(channel, &QWebSocket::textMessageReceived, this, [this](const QString &m) {
        if (!_closed) {
            Q_EMIT messageReceived(m);
        }
    });
    QObject::connect(channel, &QWebSocket::pong, this, [this, channel] {
        if (channel == _channel) {
            _semPong->stop();
            _pings->start(_pingIntervalMs);
        }
    });
    QObject::connect(channel, &QWebSocket::connected, this, [this, channel, again] {
        _pings->start(_pingIntervalMs);
        const QStringList pending = std::exchange(_pendingWhileOpening, {});
        for (const auto &text : pending) {
            channel->sendTextMessage(text);
        }
        if (again) {
            Q_EMIT reconnected();
        }
    });
#ifndef QT_NO_SSL
    // A wss server whose certificate cannot be verified is refused (the handshake fails and the
    // error below reconnects later); say why, not only that the connection failed.
    QObject::connect(channel, &QWebSocket::sslErrors, this, [](const QList<QSslError> &errors) {
        QStringList reasons;
        for (const QSslError &e : errors) {
            reasons << e.errorString();
        }
        OLOG(lcWebSocket) << QStringLiteral("❌ [WS] Certificado do servidor não verificado, "
                                            "conexão recusada: ") +
                                 reasons.join(QStringLiteral("; "));
    });
#endif
    QObject::connect(channel, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this, channel](QAbstractSocket::SocketError) {
                         if (channel != _channel) {
                             return;
                         }
                         OLOG(lcWebSocket) << QStringLiteral("❌ [WS] Erro: ") + channel->errorString();
                         _pings->stop();
                         _semPong->stop();
                         _connected = false;
                         _pendingWhileOpening.clear();
                         scheduleReconnect();
                     });
    QObject::connect(channel, &QWebSocket::disconnected, this, [this, channel] {
        if (channel != _channel) {
            return;
        }
        OLOG(lcWebSocket) << QStringLiteral("🔌 [WS] Conexão fechada.");
        _pings->stop();
        _semPong->stop();
        _connected = false;
        _pendingWhileOpening.clear();
        scheduleReconnect();
    });
    channel->open(_url);
}

void WebSocketService::send(const JObject &message)
{
    if (!_channel || !_connected) {
        OLOG(lcWebSocket) << QStringLiteral("⚠️ [WS] Tentativa de envio sem conexão.");
        return;
    }
    const QString text = QString::fromUtf8(message.toJson());
    if (_channel->state() == QAbstractSocket::ConnectedState) {
        _channel->sendTextMessage(text);
    } else {
        // The opening handshake is still under way: delivered once open, or lost with it.
        _pendingWhileOpening << text;
    }
}

void WebSocketService::disconnect()
{
    _reconnect.cancel();
    _pings->stop();
    _semPong->stop();
    _closed = true;
    _connected = false;
    _pendingWhileOpening.clear();
    if (_channel) {
        QWebSocket *channel = _channel;
        channel->disconnect(this);
        // The channel outlives the service while it says goodbye. The application owns it
        // meanwhile: a goodbye still under way when the application ends goes with it instead
        // of being left behind (its deleteLater never runs once the event loop has stopped).
        channel->setParent(QCoreApplication::instance());
        if (channel->state() == QAbstractSocket::ConnectedState) {
            channel->close(QWebSocketProtocol::CloseCodeGoingAway);
            channel->deleteLater();
        } else if (channel->state() == QAbstractSocket::UnconnectedState) {
            channel->deleteLater();
        } else {
            // Still opening: no close frame can be written yet. Say goodbye with 1001 as soon as
            // the handshake completes (or drop the channel if it fails); nothing reaches the
            // listeners any more either way.
            QObject::connect(channel, &QWebSocket::connected, channel, [channel] {
                channel->close(QWebSocketProtocol::CloseCodeGoingAway);
                channel->deleteLater();
            });
            QObject::connect(channel, &QWebSocket::disconnected, channel, &QObject::deleteLater);
            QObject::connect(channel, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                             channel, &QObject::deleteLater);
            // A peer that accepted the connection and then went silent would keep the channel
            // for ever: give up on the goodbye after a while.
            QTimer::singleShot(_goodbyeLimitMs, channel, [channel] {
                channel->abort();
                channel->deleteLater();
            });
        }
        _channel = nullptr;
    }
}

void WebSocketService::scheduleReconnect()
{
    if (_closed) {
        return;
    }
    // A new schedule replaces the pending one: an error followed by a close makes one attempt.
    _reconnect = _clock->singleShot(_reconnectDelayMs, this, [this] {
        OLOG(lcWebSocket) << QStringLiteral("🔄 [WS] Tentando reconectar...");
        connect();
    });
}

void WebSocketService::dropChannel()
{
    if (_channel) {
        QWebSocket *old = _channel;
        old->disconnect(this);
        old->abort();
        old->deleteLater();
        _channel = nullptr;
    }
}
