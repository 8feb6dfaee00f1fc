#include "core/providers/op_timer_provider.h"
#include "core/providers/write_journal_notifier.h"
#include "core/storage/box_store.h"
#include "core/storage/write_journal.h"
#include "core/helper/errors.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>

// The OP timer against a scripted WebSocket server: the messages it sends, how it takes the
// server's UPDATEs (a local pause wins over a server that says "running"), and what a lost
// connection does to it. Business time runs on a FakeClock; socket events need the event loop.
namespace {

using namespace std::chrono_literals;

const TimerIdentifier kKey{.codOp = 1234, .codOperador = 5, .idApProd = 88, .codMaq = 7};

struct Fixture {
    FakeBackend server;
    TestEnv env{server.baseUrl(), true};
    th::LogCapture log;

    OpTimerNotifier &timer(const TimerIdentifier &key = kKey)
    {
        return env.container().get<OpTimerProviders>().opTimerProvider(key);
    }
    FakeClock &clock() { return env.clock(); }

    // Creates the timer, waits until its first SYNC has reached the server and takes it
    // through its start-up (second SYNC, first working-hours check).
    OpTimerNotifier &connected(const TimerIdentifier &key = kKey)
    {
        auto &t = timer(key);
        if (!th::waitUntil([this] { return !server.webSocketFrames().isEmpty(); })) {
            qFatal("the timer's first SYNC never reached the server");
        }
        clock().advance(2000);
        return t;
    }

    // Sends an UPDATE and waits until the timer has taken it in.
    void update(const QJsonObject &payload)
    {
        serverSays(QJsonObject{{"type", "UPDATE"}, {"payload", payload}});
    }
    void serverSays(const QJsonObject &message)
    {
        serverSays(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
    void serverSays(const QString &text)
    {
        const int before = handled();
        server.sendToWebSockets(text);
        if (!th::waitUntil([&] { return handled() > before; })) {
            qFatal("the timer never handled the server's message");
        }
    }
    int handled() const
    {
        return log.count(QStringLiteral("📥 [OP_TIMER] Mensagem recebida: ")) +
               log.count(QStringLiteral("Erro ao processar mensagem WS: "));
    }

    // The frames the server has received of one type, as sent.
    QStringList frames(const QString &type) const
    {
        QStringList out;
        for (const auto &f : server.webSocketFrames()) {
            if (f.startsWith(QStringLiteral("{\"type\":\"") + type + QStringLiteral("\""))) {
                out << f;
            }
        }
        return out;
    }
    bool waitForFrames(const QString &type, int count)
    {
        return th::waitUntil([&] { return frames(type).size() >= count; });
    }
    int sent(const QString &type) const
    {
        return log.count(QStringLiteral("📤 [OP_TIMER] Enviando mensagem WS: {\"type\":\"") + type +
                         QStringLiteral("\""));
    }
};

QJsonObject session(int id, int tempo, bool ativo, int codMaq = 7)
{
    return QJsonObject{{"id", id},           {"codOp", 1234},
                       {"codOperador", 6},   {"idApProd", 88},
                       {"codMaq", codMaq},   {"tempoDecorridoSegundos", tempo},
                       {"inicioSessao", "2026-03-02T09:00:00.000Z"},
                       {"ultimaAtualizacao", "2026-03-02T09:59:00.000Z"},
                       {"isAtivo", ativo},   {"motivoPausa", QJsonValue::Null}};
}

QString reasonText(const OpTimerState &s) { return s.motivoPausa().value_or(QStringLiteral("null")); }

} // namespace

class OpTimerProtocolTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void asksForTheServersViewTwiceAtCreation()
    {
        Fixture f;
        f.timer();
        QVERIFY(f.waitForFrames("SYNC", 1));
        QCOMPARE(f.server.webSocketFrames().first(),
                 QStringLiteral(R"({"type":"SYNC","codOp":1234,"codOperador":5,"idApProd":88,)"
                                R"("codMaq":7,"motivoPausa":null,"tempoDecorridoSegundos":null,"payload":null})"));
        f.clock().advance(499);
        QCOMPARE(f.sent("SYNC"), 1);
        f.clock().advance(1);
        QCOMPARE(f.sent("SYNC"), 2);
        QVERIFY(f.waitForFrames("SYNC", 2));
        QCOMPARE(f.server.webSocketConnectionsAccepted(), 1);
    }

    // START before the server has named the session, RESUME with its id afterwards, the
    // elapsed-time reports every 5 counted seconds, PAUSE with its reason.
    void messageShapes()
    {
        Fixture f;
        auto &timer = f.connected();

        timer.start();
        QVERIFY(f.waitForFrames("START", 1));
        QCOMPARE(f.frames("START").first(),
                 QStringLiteral(R"({"type":"START","codOp":1234,"codOperador":5,"idApProd":88,)"
                                R"("codMaq":7,"motivoPausa":null,"tempoDecorridoSegundos":null,"payload":null})"));
        f.clock().advance(5000);
        QCOMPARE(f.sent("UPDATE_TIME"), 0); // no session id yet: nothing to report to

        f.update(session(42, 0, false));
        QCOMPARE(timer.state().id(), std::optional<int>(42));
        QCOMPARE(timer.state().codOperador(), 6); // the server's operator
        QVERIFY(!timer.state().isRunning());

        timer.start(90s);
        QVERIFY(f.waitForFrames("RESUME", 1));
        QCOMPARE(f.frames("RESUME").first(),
                 QStringLiteral(R"({"type":"RESUME","codOp":1234,"codOperador":6,"idApProd":88,)"
                                R"("codMaq":7,"motivoPausa":null,"tempoDecorridoSegundos":90,"payload":{"id":42}})"));
        f.clock().advance(4999);
        QCOMPARE(f.sent("UPDATE_TIME"), 0);
        f.clock().advance(1);
        QVERIFY(f.log.contains("🔄 [OP_TIMER] Sincronizando tempo com servidor: 95s"));
        f.clock().advance(5000);
        QVERIFY(f.waitForFrames("UPDATE_TIME", 2));
        QCOMPARE(f.frames("UPDATE_TIME"),
                 (QStringList{R"({"type":"UPDATE_TIME","codOp":1234,"codOperador":6,"idApProd":88,"codMaq":7,)"
                              R"("motivoPausa":null,"tempoDecorridoSegundos":95,"payload":{"id":42}})",
                              R"({"type":"UPDATE_TIME","codOp":1234,"codOperador":6,"idApProd":88,"codMaq":7,)"
                              R"("motivoPausa":null,"tempoDecorridoSegundos":100,"payload":{"id":42}})"}));

        timer.pause(QStringLiteral("Pausa manual"));
        timer.reset();
        QVERIFY(f.waitForFrames("PAUSE", 2));
        QCOMPARE(f.frames("PAUSE"),
                 (QStringList{R"({"type":"PAUSE","codOp":1234,"codOperador":6,"idApProd":88,"codMaq":7,)"
                              R"("motivoPausa":"Pausa manual","tempoDecorridoSegundos":null,"payload":{"id":42}})",
                              R"({"type":"PAUSE","codOp":1234,"codOperador":6,"idApProd":88,"codMaq":7,)"
                              R"("motivoPausa":"Reset manual","tempoDecorridoSegundos":null,"payload":{"id":42}})"}));
        QCOMPARE(timer.state().elapsed(), 0s);
        f.clock().advance(10'000);
        QCOMPARE(f.sent("UPDATE_TIME"), 2); // a paused timer reports nothing
    }

    // How an UPDATE meets the local state. Each row starts from a timer that is stopped at 0 s,
    // running at 10 s, or paused by hand at 10 s.
    void updateRules_data()
    {
        QTest::addColumn<QString>("local");     // stopped | running | paused
        QTest::addColumn<int>("timerMaq");      // -1: a timer without machine
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<bool>("applied");      // the "Recebido update" line was written
        QTest::addColumn<int>("id");            // -1: still absent
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("ticking");
        QTest::addColumn<QString>("logLine");

        QJsonObject stoppedBySetup = session(42, 30, false);
        stoppedBySetup["motivoPausa"] = "Setup";
        QJsonObject noMachine = session(42, 30, false);
        noMachine["codMaq"] = QJsonValue::Null;
        QJsonObject otherOp = session(42, 30, false);
        otherOp["codOp"] = 1235;
        QJsonObject noId = session(42, 30, true);
        noId.remove("id");

        QTest::newRow("stopped, server running: counts from the server's time")
            << "stopped" << 7 << session(42, 30, true) << true << 42 << 30 << true << "null" << true
            << "▶️ [OP_TIMER] Iniciando/reiniciando ticker (servidor confirmou ativo, sem pausa local)";
        QTest::newRow("running, server stops it")
            << "running" << 7 << session(42, 30, false) << true << 42 << 30 << false << "null" << false
            << "⏸️ [OP_TIMER] Pausando ticker local (isRunning=false, motivoPausa=null)";
        QTest::newRow("running, server running: keeps counting, time set back")
            << "running" << 7 << session(42, 4, true) << true << 42 << 4 << true << "null" << true
            << "🔄 [OP_TIMER] Estado atualizado: isRunning=true, elapsed=4s, motivoPausa=null";
        QTest::newRow("running, server pauses with its reason")
            << "running" << 7 << stoppedBySetup << true << 42 << 30 << false << "Setup" << false
            << "⏸️ [OP_TIMER] Pausando ticker local (isRunning=false, motivoPausa=Setup)";
        QTest::newRow("without id the id stays absent")
            << "stopped" << 7 << noId << true << -1 << 30 << true << "null" << true
            << "🔄 [OP_TIMER] Recebido update do servidor: ID=null, Ativo=true, Tempo=30s, Motivo=null";
        QTest::newRow("paused locally, server running: conflict, ignored")
            << "paused" << 7 << session(42, 99, true) << true << -1 << 10 << false << "Pausa manual" << false
            << "⚠️ [OP_TIMER] CONFLITO: Local com pausa \"Pausa manual\" mas servidor ativo - IGNORANDO update do servidor";
        QTest::newRow("paused locally, server stopped: local time kept")
            << "paused" << 7 << session(42, 99, false) << true << 42 << 10 << false << "Pausa manual" << false
            << "⚠️ [OP_TIMER] Pausado localmente - mantendo tempo local: 10s";
        QTest::newRow("paused locally, server's reason taken")
            << "paused" << 7 << stoppedBySetup << true << 42 << 10 << false << "Setup" << false
            << "⚠️ [OP_TIMER] Pausado localmente - mantendo tempo local: 10s";
        QTest::newRow("another machine of the same OP is ignored")
            << "running" << 7 << session(42, 30, false, 8) << false << -1 << 10 << true << "null" << true << "";
        QTest::newRow("a session without machine is another machine")
            << "running" << 7 << noMachine << false << -1 << 10 << true << "null" << true << "";
        QTest::newRow("another OP is ignored")
            << "running" << 7 << otherOp << false << -1 << 10 << true << "null" << true << "";
        QTest::newRow("a timer without machine takes any machine")
            << "running" << -1 << session(42, 30, false, 8) << true << 42 << 30 << false << "null" << false
            << "🔄 [OP_TIMER] Estado atualizado: isRunning=false, elapsed=30s, motivoPausa=null";
    }

    void updateRules()
    {
        QFETCH(QString, local);
        QFETCH(int, timerMaq);
        QFETCH(QJsonObject, payload);
        QFETCH(bool, applied);
        QFETCH(int, id);
        QFETCH(int, elapsed);
        QFETCH(bool, running);
        QFETCH(QString, reason);
        QFETCH(bool, ticking);
        QFETCH(QString, logLine);

        Fixture f;
        TimerIdentifier key = kKey;
        key.codMaq = timerMaq < 0 ? std::nullopt : std::optional<int>(timerMaq);
        auto &timer = f.connected(key);
        if (local != QLatin1String("stopped")) {
            timer.start();
            f.clock().advance(10'000);
        }
        if (local == QLatin1String("paused")) {
            timer.pause(QStringLiteral("Pausa manual"));
        }
        const OpTimerState before = timer.state();

        f.log.clear();
        f.update(payload);
        const auto &s = timer.state();
        QCOMPARE(f.log.contains("🔄 [OP_TIMER] Recebido update do servidor: "), applied);
        if (!applied) {
            QCOMPARE(s, before);
        }
        QCOMPARE(s.id(), id < 0 ? std::nullopt : std::optional<int>(id));
        QCOMPARE(s.elapsed().count(), elapsed);
        QCOMPARE(s.isRunning(), running);
        QCOMPARE(reasonText(s), reason);
        QCOMPARE(timer.isTicking(), ticking);
        if (!logLine.isEmpty()) {
            QVERIFY2(f.log.lines().contains(logLine), qPrintable(f.log.lines().join('\n')));
        }
        // What the timer holds is what it has stored.
        QCOMPARE(f.env.timers().get(timer.storageKey()).value_or(QByteArray()),
                 s.toJson().toJson());
        // And it counts exactly when it says it ticks.
        f.clock().advance(3000);
        QCOMPARE(timer.state().elapsed().count(), elapsed + (ticking ? 3 : 0));
    }

    // A ticker that runs when the server confirms "running" keeps its count: the next report
    // still comes 5 counted seconds after the start, not 5 seconds after the UPDATE.
    void confirmationDoesNotRestartTheTicker()
    {
        Fixture f;
        auto &timer = f.connected();
        f.update(session(42, 0, false));
        timer.start();
        f.clock().advance(3000);
        f.update(session(42, 3, true));
        QVERIFY(timer.isTicking());
        QVERIFY(!f.log.contains("Iniciando/reiniciando ticker"));
        f.clock().advance(2000);
        QCOMPARE(f.sent("UPDATE_TIME"), 1);
        QVERIFY(f.log.contains("🔄 [OP_TIMER] Sincronizando tempo com servidor: 5s"));
    }

    void unreadableOrForeignMessages_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error"); // empty: ignored without an error

        QTest::newRow("not JSON") << "{type: UPDATE" << "Erro ao processar mensagem WS: Exception: JSON inválido";
        QTest::newRow("payload without codOp")
            << R"({"type":"UPDATE","payload":{"id":1,"codOperador":5,"isAtivo":true}})"
            << "Erro ao processar mensagem WS: " + JsonReadError("codOp", "um inteiro").text();
        QTest::newRow("payload that is not an object")
            << R"({"type":"UPDATE","payload":"ativo"})"
            << "Erro ao processar mensagem WS: " + JsonReadError("payload", "um objeto").text();
        QTest::newRow("date that does not parse")
            << R"({"type":"UPDATE","payload":{"codOp":1234,"codOperador":5,"codMaq":7,"ultimaAtualizacao":"agora"}})"
            << "Erro ao processar mensagem WS: " +
                   JsonReadError("ultimaAtualizacao", "uma data-hora ISO-8601").text();
        QTest::newRow("another type") << R"({"type":"HELLO","payload":{"codOp":1234}})" << "";
        QTest::newRow("null payload") << R"({"type":"UPDATE","payload":null})" << "";
        QTest::newRow("a list") << R"([{"type":"UPDATE"}])" << "";
    }

    void unreadableOrForeignMessages()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        Fixture f;
        auto &timer = f.connected();
        timer.start();
        f.clock().advance(3000);
        const OpTimerState before = timer.state();

        f.serverSays(text);
        QCOMPARE(timer.state(), before);
        QVERIFY(timer.isTicking());
        if (error.isEmpty()) {
            QVERIFY(!f.log.contains("Erro ao processar mensagem WS"));
            QVERIFY(f.log.contains("📥 [OP_TIMER] Mensagem recebida: "));
        } else {
            QVERIFY2(f.log.contains(error), qPrintable(f.log.lines().join('\n')));
        }
    }

    // The server goes away: reports are dropped with the client's warning while counting goes
    // on, and they reach the server again once the client has reconnected by itself.
    void keepsCountingThroughALostConnection()
    {
        Fixture f;
        auto &timer = f.connected();
        f.update(session(42, 0, true)); // running, counter at 0
        QVERIFY(timer.isTicking());
        f.clock().advance(2000);

        f.server.closeWebSockets();
        QVERIFY(th::waitUntil([&] { return f.log.contains("🔌 [WS] Conexão fechada."); }));
        f.server.clearWebSocketFrames();
        f.log.clear();

        f.clock().advance(3000); // 5th counted tick: its report has nowhere to go
        QCOMPARE(f.sent("UPDATE_TIME"), 1);
        QCOMPARE(f.log.count("⚠️ [WS] Tentativa de envio sem conexão."), 1);
        QCOMPARE(timer.state().elapsed(), 5s);

        f.clock().advance(2000); // 5 s after the loss: reconnect
        QVERIFY(f.log.contains("🔄 [WS] Tentando reconectar..."));
        QVERIFY(th::waitUntil([&] { return f.server.webSocketConnectionsAccepted() == 2 &&
                                           f.server.webSockets().size() == 1; }));
        f.clock().advance(3000); // 10th counted tick
        QCOMPARE(timer.state().elapsed(), 10s);
        QVERIFY(f.waitForFrames("UPDATE_TIME", 1));
        QCOMPARE(f.frames("UPDATE_TIME").size(), 1);
        QVERIFY(f.frames("UPDATE_TIME").first().contains(R"("tempoDecorridoSegundos":10,)"));

        // And the server's messages reach the timer again.
        f.update(session(42, 60, false));
        QVERIFY(!timer.state().isRunning());
        QCOMPARE(timer.state().elapsed(), 60s);
    }

    // A "Continuar" made while the connection is down is kept in the journal. When the
    // connection returns the timer asks the server first, keeps counting although the server
    // still says "paused", announces itself again with the time it counted, and the entry closes
    // once the server agrees. A pause made before that replaces the "Continuar".
    void aContinueMadeOfflineIsAnnouncedWhenTheConnectionReturns()
    {
        Fixture f;
        auto &timer = f.connected();
        f.update(session(42, 30, false)); // stopped here and on the server, at 30 s
        QVERIFY(!timer.state().isRunning());
        WriteJournal &journal = f.env.boxStore().journal();
        const auto continuar = [&] {
            std::vector<JournalEntry> out;
            for (const JournalEntry &e : journal.todas()) {
                if (e.tipo == JournalEntry::Tipo::continuar) {
                    out.push_back(e);
                }
            }
            return out;
        };

        f.server.goAway();
        QVERIFY(th::waitUntil([&] { return f.log.contains("❌ [WS] Erro: ") || f.log.contains("🔌 [WS] Conexão fechada."); }));
        timer.start(); // "Continuar": the RESUME has nowhere to go
        QVERIFY(timer.anuncioPendente());
        f.env.container().get<WriteJournalNotifier>().registrarContinuar(kKey);
        QCOMPARE(continuar().size(), size_t(1));
        QCOMPARE(continuar().front().estado, JournalEntry::Estado::aguardando);
        f.clock().advance(3000);
        QCOMPARE(timer.state().elapsed(), 33s);

        QVERIFY(f.server.comeBack());
        f.server.clearWebSocketFrames();
        f.clock().advance(2000); // 5 s after the loss: reconnects
        QVERIFY(f.waitForFrames("SYNC", 1));
        QCOMPARE(f.frames("RESUME").size(), 0); // it reads before it speaks
        f.update(session(42, 30, false)); // the server never heard the "Continuar"
        QVERIFY(timer.state().isRunning());
        QCOMPARE(timer.state().elapsed(), 35s);
        QVERIFY(f.waitForFrames("RESUME", 1));
        QVERIFY2(f.frames("RESUME").first().contains(R"("tempoDecorridoSegundos":35,)"),
                 qPrintable(f.frames("RESUME").first()));
        QCOMPARE(continuar().front().estado, JournalEntry::Estado::aguardando);
        f.update(session(42, 35, true)); // now it has
        QVERIFY(!timer.anuncioPendente());
        QCOMPARE(continuar().front().estado, JournalEntry::Estado::confirmado);
        QVERIFY(timer.state().isRunning());

        // Down again: a pause after a "Continuar" the server did not hear replaces it.
        f.server.goAway();
        QVERIFY(th::waitUntil([&] { return !timer.conexaoAberta(); }));
        timer.pause(QStringLiteral("Pausa manual"));
        timer.start();
        f.env.container().get<WriteJournalNotifier>().registrarContinuar(kKey);
        timer.pause(QStringLiteral("Pausa manual"));
        QCOMPARE(continuar().size(), size_t(2));
        QCOMPARE(continuar().back().estado, JournalEntry::Estado::substituido);
    }

    // Created while the server is down, the timer's SYNCs are lost. When the connection comes
    // back it asks again (once per reconnection), learns its session, and its reports reach the
    // server from then on.
    void asksAgainWhenTheConnectionReturns()
    {
        FakeBackend server;
        const quint16 port = server.port();
        QTcpServer *tcp = server.servers().value(0);
        QVERIFY(tcp);
        tcp->close(); // the server is down
        TestEnv env{server.baseUrl(), true};
        th::LogCapture log;
        auto &timer = env.container().get<OpTimerProviders>().opTimerProvider(kKey);
        QVERIFY(th::waitUntil([&] { return log.contains("❌ [WS] Erro: "); }));
        env.clock().advance(2000); // the second SYNC has nowhere to go either
        timer.start();
        QCOMPARE(server.webSocketConnectionsAccepted(), 0);

        QVERIFY(tcp->listen(QHostAddress::LocalHost, port)); // back up
        env.clock().advance(3000); // 5 s after the loss: the client reconnects
        QVERIFY(th::waitUntil([&] { return !server.webSocketFrames().isEmpty(); }));
        QVERIFY(th::waitUntil([&] { return server.webSocketFrames().size() >= 1; }));
        QTest::qWait(50);
        const auto syncs = [&server] {
            int n = 0;
            for (const QJsonObject &m : server.webSocketMessages()) {
                n += m.value("type").toString() == QLatin1String("SYNC") ? 1 : 0;
            }
            return n;
        };
        QCOMPARE(syncs(), 1);
        QVERIFY(log.contains("🔄 [OP_TIMER] Conexão restabelecida - pedindo o estado ao servidor"));

        // The server answers the SYNC: from now on the timer reports to that session.
        server.sendToWebSockets(QJsonObject{{"type", "UPDATE"}, {"payload", session(42, 5, true)}});
        QVERIFY(th::waitUntil([&] { return timer.state().id() == std::optional<int>(42); }));
        env.clock().advance(5000);
        QVERIFY(th::waitUntil([&] {
            for (const QJsonObject &m : server.webSocketMessages()) {
                if (m.value("type").toString() == QLatin1String("UPDATE_TIME")) {
                    return true;
                }
            }
            return false;
        }));

        // Lost and back once more: one more SYNC.
        log.clear();
        server.closeWebSockets();
        QVERIFY(th::waitUntil([&] { return log.contains("🔌 [WS] Conexão fechada."); }));
        env.clock().advance(5000);
        QVERIFY(th::waitUntil([&] { return syncs() == 2; }));
        QTest::qWait(50);
        QCOMPARE(syncs(), 2);
    }

    // A resume goes to the server after the stop of its logging that waits in the journal: held
    // while the stop waits (here, for the operator's decision), said once the stop has reached
    // the server.
    void aResumeWaitsForAStopOfItsLogging()
    {
        Fixture f;
        OpTimerNotifier &t = f.connected();
        auto &journal = f.env.container().get<WriteJournalNotifier>();
        journal.ativarOperador(5);
        f.server.onGraphQL(QStringLiteral("iniciarParada"),
                           ScriptedResponse::graphqlData(QStringLiteral("iniciarParada"), QJsonObject{{"idParada", 1}}));
        f.server.onGraphQL(QStringLiteral("iniciarParada"), ScriptedResponse::text("{}", 500), 1);
        ApontamentoProducao a;
        a.idApProd = 88;
        a.codOp = 1234;
        a.codMaq = 7;
        a.codDepto = 30;
        a.qtProduzida = 0;
        a.qtRefugo = 0;
        t.pause(QStringLiteral("Setup"));
        const auto parada = th::await(journal.registrarParada(a, 5, 1, QStringLiteral("Ana")));
        QCOMPARE(parada.desfecho, WriteJournalNotifier::Desfecho::pendente);
        QVERIFY(th::waitUntil([&] { return t.anuncioSegurado(); }));
        f.server.clearWebSocketFrames();
        t.start();
        QVERIFY(t.state().isRunning());
        QVERIFY(t.anuncioPendente());
        QVERIFY(!th::waitUntil([&] { return !f.frames("START").isEmpty(); }, 300));

        journal.reenviar(parada.id);
        QVERIFY(f.waitForFrames("START", 1));
        QCOMPARE(f.server.graphqlRequests(QStringLiteral("iniciarParada")).size(), 2);
        QVERIFY(!t.anuncioSegurado());
    }
};

QTEST_GUILESS_MAIN(OpTimerProtocolTest)
#include "op_timer_protocol.moc"
