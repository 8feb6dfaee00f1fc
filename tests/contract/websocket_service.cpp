#include "core/constants/app_constants.h"
#include "core/helper/clock.h"
#include "data/services/websocket_service.h"
#include "support/fake_backend.h"
#include "support/widget_helpers.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebSocket>

// The WebSocket client against a loopback server: sending, receiving, the fixed reconnect policy
// and the final close.
class WebSocketServiceTest : public QObject {
    Q_OBJECT

    static QUrl timerUrl(const QString &base) { return QUrl(AppConstants(base).timerWsUrl()); }

private Q_SLOTS:
    void sendWithoutConnectionIsDroppedWithWarning()
    {
        FakeBackend server;
        FakeClock clock;
        WebSocketService ws(timerUrl(server.baseUrl()), clock);
        th::LogCapture log;
        ws.send(JObject{{"type", "SYNC"}});
        QCOMPARE(log.count(QStringLiteral("⚠️ [WS] Tentativa de envio sem conexão.")), 1);
        QVERIFY(!th::waitUntil([&] { return server.webSocketConnectionsAccepted() > 0; }, 200));
        QVERIFY(server.webSocketFrames().isEmpty());
    }

    void connectsOnceSendsAndReceives()
    {
        FakeBackend server;
        FakeClock clock;
        WebSocketService ws(timerUrl(server.baseUrl()), clock);
        QSignalSpy received(&ws, &WebSocketService::messageReceived);
        ws.connect();
        QVERIFY(ws.isConnected()); // set at once, before the handshake completes
        ws.connect();              // already connected: nothing new
        // Sent during the opening handshake: delivered once open.
        ws.send(JObject{{"type", "SYNC"}, {"codOp", 1234}, {"codMaq", nullptr}});
        QVERIFY(th::waitUntil([&] { return server.webSocketFrames().size() == 1; }));
        QCOMPARE(server.webSocketConnectionsAccepted(), 1);
        QCOMPARE(server.webSocketFrames().first(), QStringLiteral(R"({"type":"SYNC","codOp":1234,"codMaq":null})"));

        server.sendToWebSockets(QStringLiteral("not json at all"));
        QVERIFY(received.wait(3000));
        QCOMPARE(received.first().first().toString(), QStringLiteral("not json at all"));
        QCOMPARE(server.webSocketConnectionsAccepted(), 1);
    }

    // An unreachable server: one attempt per reconnect delay, each announced in the log, never
    // two for one failure, and no end to the attempts.
    void reconnectsEveryDelayWhileUnreachable()
    {
        FakeClock clock;
        const QUrl url = timerUrl(unreachableBaseUrl());
        WebSocketService ws(url, clock);
        th::LogCapture log;
        ws.connect();
        QVERIFY(th::waitUntil([&] { return !ws.isConnected(); }));
        QVERIFY(ws.reconnectPending());
        QCOMPARE(log.count(QStringLiteral("🔄 [WS] Tentando reconectar...")), 0);

        for (int attempt = 1; attempt <= 3; ++attempt) {
            clock.advance(4999);
            QCOMPARE(log.count(QStringLiteral("🔄 [WS] Tentando reconectar...")), attempt - 1);
            clock.advance(1);
            QCOMPARE(log.count(QStringLiteral("🔄 [WS] Tentando reconectar...")), attempt);
            QCOMPARE(log.count(QStringLiteral("🔌 [WS] Conectando a ") + url.toString() + QStringLiteral("...")),
                     attempt + 1);
            QVERIFY(th::waitUntil([&] { return !ws.isConnected(); }));
            QCOMPARE(clock.pendingTimers(), 1); // error and close of one attempt: one schedule
        }
    }

    void reconnectsAfterServerCloses()
    {
        FakeBackend server;
        FakeClock clock;
        WebSocketService ws(timerUrl(server.baseUrl()), clock);
        th::LogCapture log;
        ws.connect();
        QVERIFY(th::waitUntil([&] { return server.webSockets().size() == 1; }));
        server.closeWebSockets();
        QVERIFY(th::waitUntil([&] { return log.contains(QStringLiteral("🔌 [WS] Conexão fechada.")); }));
        QVERIFY(!ws.isConnected());
        ws.send(JObject{{"type", "PAUSE"}}); // lost: no queue while disconnected
        clock.advance(5000);
        QVERIFY(th::waitUntil([&] { return server.webSocketConnectionsAccepted() == 2 && server.webSockets().size() == 1; }));
        ws.send(JObject{{"type", "RESUME"}});
        QVERIFY(th::waitUntil([&] { return server.webSocketFrames().size() == 1; }));
        QCOMPARE(server.webSocketFrames().first(), QStringLiteral(R"({"type":"RESUME"})"));
    }

    void disconnectIsFinal()
    {
        FakeBackend server;
        FakeClock clock;
        WebSocketService ws(timerUrl(server.baseUrl()), clock);
        QSignalSpy received(&ws, &WebSocketService::messageReceived);
        ws.connect();
        QVERIFY(th::waitUntil([&] { return server.webSockets().size() == 1; }));
        ws.disconnect();
        QVERIFY(!ws.isConnected());
        QVERIFY(th::waitUntil([&] { return !server.webSocketCloseCodes().isEmpty(); }));
        QCOMPARE(server.webSocketCloseCodes().first(), 1001);
        server.sendToWebSockets(QStringLiteral("late"));
        clock.advance(60000);
        QTest::qWait(100);
        QCOMPARE(server.webSocketConnectionsAccepted(), 1);
        QCOMPARE(received.count(), 0);
        ws.connect(); // closed for good
        QVERIFY(!ws.isConnected());
    }

    // Closed while the opening handshake is under way with a peer that went silent: the channel
    // waits to say goodbye owned by the application (so it cannot outlive it, even when the
    // event loop never runs again), and is dropped once the wait is over.
    void closedWhileOpeningIsNotLeftBehind()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        FakeClock clock;
        WebSocketService ws(
            QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/timer").arg(silent.serverPort())), clock);
        ws.setGoodbyeLimitMs(300);
        ws.connect();
        QVERIFY(th::waitUntil([&] { return silent.hasPendingConnections(); }));
        const auto lingering = [] {
            return QCoreApplication::instance()
                ->findChildren<QWebSocket *>(Qt::FindDirectChildrenOnly)
                .size();
        };
        ws.disconnect();
        QCOMPARE(lingering(), 1);
        QVERIFY(th::waitUntil([&] { return lingering() == 0; }, 3000));
    }

    // The real delay, once, on the system clock.
    // A peer that completed the handshake and then went silent (a half-open connection): pings
    // go unanswered, the connection counts as lost and the client connects again. A peer that
    // answers pings keeps its one connection.
    void aSilentPeerIsALostConnection()
    {
        QTcpServer mudo;
        QVERIFY(mudo.listen(QHostAddress::LocalHost));
        int aceitas = 0;
        connect(&mudo, &QTcpServer::newConnection, &mudo, [&] {
            while (QTcpSocket *sock = mudo.nextPendingConnection()) {
                ++aceitas;
                connect(sock, &QTcpSocket::readyRead, sock, [sock] {
                    if (sock->property("aberto").toBool()) {
                        sock->readAll(); // frames, pings included: never answered
                        return;
                    }
                    const QByteArray pedido = sock->readAll();
                    QByteArray chave;
                    for (const QByteArray &linha : pedido.split('\n')) {
                        if (linha.toLower().startsWith("sec-websocket-key:")) {
                            chave = linha.mid(linha.indexOf(':') + 1).trimmed();
                        }
                    }
                    const QByteArray aceite =
                        QCryptographicHash::hash(QByteArray(chave + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"),
                                                 QCryptographicHash::Sha1)
                            .toBase64();
                    sock->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                                "Connection: Upgrade\r\nSec-WebSocket-Accept: " + aceite + "\r\n\r\n");
                    sock->setProperty("aberto", true);
                });
            }
        });
        FakeClock clock;
        WebSocketService ws(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/timer").arg(mudo.serverPort())), clock,
                            0);
        ws.setHeartbeat(200, 300);
        ws.connect();
        QVERIFY(th::waitUntil([&] { return ws.isOpen(); }));
        QVERIFY(th::waitUntil([&] { return !ws.isOpen(); }, 3000));
        clock.advance(0);
        QVERIFY(th::waitUntil([&] { return aceitas == 2 && ws.isOpen(); }, 3000));

        FakeBackend server;
        WebSocketService vivo(timerUrl(server.baseUrl()), clock, 0);
        vivo.setHeartbeat(100, 300);
        vivo.connect();
        QVERIFY(th::waitUntil([&] { return vivo.isOpen(); }));
        QTest::qWait(1000);
        QVERIFY(vivo.isOpen());
        QCOMPARE(server.webSocketConnectionsAccepted(), 1);
    }

    void realReconnectDelayIsFiveSeconds()
    {
        FakeBackend server;
        SystemClock clock;
        WebSocketService ws(timerUrl(server.baseUrl()), clock);
        ws.connect();
        QVERIFY(th::waitUntil([&] { return server.webSockets().size() == 1; }));
        QElapsedTimer elapsed;
        server.closeWebSockets();
        elapsed.start();
        QVERIFY(th::waitUntil([&] { return server.webSocketConnectionsAccepted() == 2; }, 60000));
        // Not before its delay (how much later depends on the machine's load).
        QVERIFY2(elapsed.elapsed() >= 4900, qPrintable(QString::number(elapsed.elapsed())));
    }
};

QTEST_GUILESS_MAIN(WebSocketServiceTest)
#include "websocket_service.moc"
