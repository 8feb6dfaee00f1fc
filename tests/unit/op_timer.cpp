/*
 * Drives the OP timer through a whole application container while a fake clock supplies the time,
 * so hours of counting run at once and end on exact seconds. Asking the family for a key creates
 * the timer, which loads its stored state straight away and schedules its start-up work on the
 * clock. From then on a test advances the clock, calls start, pause or reset, and compares three
 * results: the state in memory, the bytes in the box, and the log lines. The log also stands in
 * for the network, since each attempted message is written there. Seeding the box or setting the
 * hour has to come before the first request for the timer.
 */
#include "core/providers/op_timer_provider.h"
#include "core/helper/errors.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

// The OP timer on its own (no server: the WebSocket points where nothing listens, so every
// message is only attempted): what it stores, how it loads, how it counts, working hours, and
// the family that hands out one timer per OP and machine. Time is a FakeClock.
namespace {

using namespace std::chrono_literals;

// The default key. Only codOp and codMaq go into the storage key, hence "timer_1234_7"; the other
// two members are merely initial values of the state.
const TimerIdentifier kKey{.codOp = 1234, .codOperador = 5, .idApProd = 88, .codMaq = 7};
const QDate kMonday(2026, 3, 2);

QDateTime at(const QDate &d, int h, int m, int s = 0) { return QDateTime(d, QTime(h, m, s)); }

struct Fixture {
    TestEnv env{unreachableBaseUrl(), true};

    OpTimerProviders &timers() { return env.container().get<OpTimerProviders>(); }
    // The first call for a key creates the timer and later calls return the same object, so this
    // serves both to set a timer up and to look at it again.
    OpTimerNotifier &timer(const TimerIdentifier &key = kKey) { return timers().opTimerProvider(key); }
    // An absent key gives empty bytes, which lets a test check that nothing has been written.
    QByteArray stored(const QString &key = OpTimerState::storageKey(1234, 7))
    {
        return env.timers().get(key).value_or(QByteArray());
    }
    // Takes a timer through its start-up (the second SYNC and the first working-hours check).
    void settle() { env.clock().advance(2000); }
};

// Writes an absent reason as "null", the same word the timer's log lines use, so table rows can
// state both cases as text.
QString reasonText(const OpTimerState &s) { return s.motivoPausa().value_or(QStringLiteral("null")); }

// Counts attempted messages by the start of their log line. The closing quote belongs to the
// search text, so a type does not match a longer one that begins alike.
int countSent(const th::LogCapture &log, const QString &type)
{
    return log.count(QStringLiteral("📤 [OP_TIMER] Enviando mensagem WS: {\"type\":\"") + type +
                     QStringLiteral("\""));
}

} // namespace

class OpTimerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt forgets the registered patterns after each test function, so they are set again here,
    // before every test and every table row.
    void init()
    {
        // A box write that fails, a socket misused: anything the timer warns about is a fault.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    }

    // --- stored form ------------------------------------------------------------------------

    void storesUnderItsKeyWithMembersInOrder_data()
    {
        QTest::addColumn<int>("codMaq"); // -1: no machine
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("text");
        // The times follow from the steps of the test: two seconds of start-up put the start at
        // 10:00:02, and three ticks later the pause falls at 10:00:05.
        QTest::newRow("with machine") << 7 << "timer_1234_7"
            << QByteArray(R"({"id":null,"codOp":1234,"codOperador":5,"idApProd":88,"codMaq":7,)"
                          R"("elapsedSeconds":3,"isRunning":false,"startTime":"2026-03-02T10:00:02.000",)"
                          R"("lastPauseTime":"2026-03-02T10:00:05.000","motivoPausa":"Pausa manual"})");
        // A missing machine is spelled "null" in the key as well as in the JSON, so it gets an
        // entry of its own beside the one for machine 7.
        QTest::newRow("without machine") << -1 << "timer_1234_null"
            << QByteArray(R"({"id":null,"codOp":1234,"codOperador":5,"idApProd":88,"codMaq":null,)"
                          R"("elapsedSeconds":3,"isRunning":false,"startTime":"2026-03-02T10:00:02.000",)"
                          R"("lastPauseTime":"2026-03-02T10:00:05.000","motivoPausa":"Pausa manual"})");
    }

    void storesUnderItsKeyWithMembersInOrder()
    {
        QFETCH(int, codMaq);
        QFETCH(QString, key);
        QFETCH(QByteArray, text);
        Fixture f;
        TimerIdentifier id = kKey;
        id.codMaq = codMaq < 0 ? std::nullopt : std::optional<int>(codMaq);
        auto &timer = f.timer(id);
        QCOMPARE(timer.storageKey(), key);
        // Passes the start-up checks first, so that what they do cannot mix with the start and
        // pause that follow.
        f.settle();
        QVERIFY(f.stored(key).isEmpty()); // nothing stored until something changes

        timer.start();
        f.env.clock().advance(3000);
        timer.pause(QStringLiteral("Pausa manual"));
        // Compares bytes, not parsed objects, so a change in member order or date format fails
        // here as well.
        QCOMPARE(f.stored(key), text);
        // The start, the ticks and the pause all wrote to one entry.
        QCOMPARE(f.env.timers().keys(), QStringList{key});
    }

    void readsBackWhatItWrites()
    {
        // isDentroDoHorario is given the opposite of the value it reads back as; with true here,
        // the comparison below could not tell that the member is left out of the stored text.
        const OpTimerState full(OpTimerState::Fields{
            .id = 42, .codOp = 1234, .codOperador = 5, .idApProd = 88, .codMaq = 7,
            .elapsed = 3725s, .isRunning = true,
            .startTime = at(kMonday, 9, 15, 30), .lastPauseTime = at(kMonday, 9, 10),
            .isDentroDoHorario = false, .motivoPausa = std::nullopt});
        const auto back = OpTimerState::fromJson(full.toJson().toQJson());
        // Everything but isDentroDoHorario, which is not stored and reads back as true.
        QCOMPARE(back, full.copyWith({.isDentroDoHorario = true}));

        // Only the required members: everything else takes its default.
        const auto minimal = OpTimerState::fromJson(QJsonObject{{"codOp", 1}, {"codOperador", 2}});
        // codOp and codOperador are the two members a stored value must have; a missing
        // codOperador is shown further down to make the load fail.
        QCOMPARE(minimal, OpTimerState(OpTimerState::Fields{.codOp = 1, .codOperador = 2}));
        QCOMPARE(minimal.elapsed(), 0s);
        QVERIFY(!minimal.isRunning());
    }

    void copyWithReplacesOnlyWhatItIsGiven()
    {
        const OpTimerState paused(OpTimerState::Fields{.id = 1, .codOp = 2, .codOperador = 3,
                                                       .elapsed = 10s,
                                                       .motivoPausa = QStringLiteral("x")});
        // A member left unset in the argument means "keep the old value". An empty motivoPausa
        // therefore cannot mean "remove it", which is why there is a separate clear flag.
        const auto a = paused.copyWith({.elapsed = 11s});
        QCOMPARE(a.elapsed(), 11s);
        QCOMPARE(a.motivoPausa(), std::optional<QString>(QStringLiteral("x")));
        QCOMPARE(a.id(), std::optional<int>(1));
        // The clear flag wins over a given reason.
        QVERIFY(!paused.copyWith({.motivoPausa = QStringLiteral("y"), .clearMotivoPausa = true})
                     .motivoPausa());
    }

    // What a timer finds in the box when it is created.
    void loadsStoredState_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("codOperador");
        QTest::addColumn<QStringList>("logLines");

        // The stored operator is 9 but 5 is expected: the load takes over the counted time and
        // flags, while the operator comes from the key that created the timer.
        QTest::newRow("absent members read as zero and stopped")
            << QByteArray(R"({"codOp":1234,"codOperador":9,"codMaq":7})") << false << 0 << "null" << 5
            << QStringList{"📦 [OP_TIMER] Estado carregado do cache: isRunning=false, elapsed=0s, motivoPausa=null"};
        QTest::newRow("running without reason")
            << QByteArray(R"({"id":3,"codOp":1234,"codOperador":9,"idApProd":88,"codMaq":7,"elapsedSeconds":42,"isRunning":true})")
            << true << 42 << "null" << 5
            << QStringList{"📦 [OP_TIMER] Estado carregado do cache: isRunning=true, elapsed=42s, motivoPausa=null"};
        // The two members contradict each other, and the reason wins: the timer loads as stopped,
        // keeps its 42 seconds, and logs the correction before the usual line.
        QTest::newRow("reason with isRunning true is corrected")
            << QByteArray(R"({"codOp":1234,"codOperador":5,"codMaq":7,"elapsedSeconds":42,"isRunning":true,"motivoPausa":"Pausa manual"})")
            << false << 42 << "Pausa manual" << 5
            << QStringList{"⚠️ [OP_TIMER] Cache local inconsistente: tem motivoPausa mas isRunning=true. Corrigindo...",
                           "📦 [OP_TIMER] Estado carregado do cache: isRunning=false, elapsed=42s, motivoPausa=Pausa manual"};
        QTest::newRow("not JSON")
            << QByteArray("{elapsed") << false << 0 << "null" << 5
            << QStringList{"Erro ao carregar timer local: Exception: valor armazenado inválido em timer_1234_7"};
        // One bad member discards the whole stored state: the elapsed 42 is readable but the timer
        // still begins at 0.
        QTest::newRow("date that does not parse")
            << QByteArray(R"({"codOp":1234,"codOperador":5,"elapsedSeconds":42,"startTime":"ontem"})")
            << false << 0 << "null" << 5
            << QStringList{"Erro ao carregar timer local: " +
                           JsonReadError("startTime", "uma data-hora ISO-8601").text()};
        // codOperador is required even though the key's operator would replace it, so its absence
        // also rejects the 42 seconds and the running flag.
        QTest::newRow("required member missing")
            << QByteArray(R"({"codOp":1234,"elapsedSeconds":42,"isRunning":true})") << false << 0 << "null" << 5
            << QStringList{"Erro ao carregar timer local: " + JsonReadError("codOperador", "um inteiro").text()};
    }

    void loadsStoredState()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, running);
        QFETCH(int, elapsed);
        QFETCH(QString, reason);
        QFETCH(int, codOperador);
        QFETCH(QStringList, logLines);
        Fixture f;
        // Has to come before the first f.timer(), because the box is read while the timer is being
        // created.
        f.env.timers().put(QStringLiteral("timer_1234_7"), stored);

        // Capturing starts before the timer exists; the lines looked for are written during its
        // creation.
        th::LogCapture log;
        const auto &s = f.timer().state();
        QCOMPARE(s.isRunning(), running);
        QCOMPARE(s.elapsed().count(), elapsed);
        QCOMPARE(reasonText(s), reason);
        QCOMPARE(s.codOperador(), codOperador); // the creating key's operator, not the stored one
        QVERIFY(s.isDentroDoHorario());
        for (const auto &line : logLines) {
            QVERIFY2(log.lines().contains(line), qPrintable(line));
        }
        // What was read (with its correction) is written back at once; an unreadable value is
        // left as it is until the timer next changes.
        const bool unreadable = logLines.first().startsWith("Erro");
        // For a readable value the stored bytes become the full form, with members that were
        // absent filled in. An unreadable one must still match the input byte for byte.
        QCOMPARE(f.stored(), unreadable ? stored : s.toJson().toJson());
    }

    void restartResumesAStoredRunningTimerAfterTwoSeconds()
    {
        Fixture f;
        f.timer();
        f.settle();
        f.timer().start();
        // Ten ticks, each one stored, so the restart below finds 10 seconds and isRunning true in
        // the box.
        f.env.clock().advance(10'000);
        QCOMPARE(f.timer().state().elapsed(), 10s);

        // What survives the restart is the box, so the timer is requested anew afterwards and
        // rebuilt from its stored text.
        f.env.restart();
        f.env.clock().setNow(at(kMonday, 11, 0)); // an hour closed: not counted locally
        auto &timer = f.timer();
        QVERIFY(timer.state().isRunning());
        QCOMPARE(timer.state().elapsed(), 10s);
        // The state says running as soon as it is loaded, but the ticker waits. The two can differ
        // during the first two seconds.
        QVERIFY(!timer.isTicking());

        th::LogCapture log;
        // 1999 ms and then 1 ms more pin the delay to exactly two seconds.
        f.env.clock().advance(1999);
        QVERIFY(!timer.isTicking());
        f.env.clock().advance(1);
        QVERIFY(timer.isTicking());
        QVERIFY(log.contains("▶️ [OP_TIMER] Init: Estado salvo indica rodando - reiniciando ticker"));
        // 10 stored seconds plus 3 ticks give 13; neither the closed hour nor the two-second wait
        // is added.
        f.env.clock().advance(3000);
        QCOMPARE(timer.state().elapsed(), 13s);
    }

    void disposingTheContainerStopsEverything()
    {
        Fixture f;
        f.timer().start();
        f.env.clock().advance(3000);
        // Makes sure there is something to cancel, otherwise the zero after disposal would prove
        // nothing.
        QVERIFY(f.env.clock().pendingTimers() > 0);
        const QByteArray before = f.stored();

        f.env.container().disposeAll();
        QCOMPARE(f.env.clock().pendingTimers(), 0); // ticker, hours check, reconnect all gone
        // Two minutes are long enough for many ticks and for the hours check that comes every
        // minute, so a callback left behind would have changed the stored bytes.
        f.env.clock().advance(120'000);
        QCOMPARE(f.stored(), before);
    }

    // --- counting ---------------------------------------------------------------------------

    void countsOneSecondPerTickAndStoresEachTick()
    {
        Fixture f;
        auto &timer = f.timer();
        f.settle();
        QSignalSpy changes(&timer, &OpTimerNotifier::stateChanged);

        th::LogCapture log;
        // A given time replaces the timer's own; counting goes on from 90, not from 0.
        timer.start(90s);
        // Compares the first two lines only, because sending the message adds more lines after
        // them.
        QCOMPARE(log.lines().mid(0, 2),
                 (QStringList{"▶️ [OP_TIMER] Iniciando timer com tempo inicial: 90s",
                              "⏱️ [OP_TIMER] Criando novo ticker. Estado inicial: isRunning=true, motivoPausa=null"}));
        QCOMPARE(timer.state().startTime(), std::optional<QDateTime>(at(kMonday, 10, 0, 2)));
        for (int i = 1; i <= 3; ++i) {
            f.env.clock().advance(1000);
            QCOMPARE(timer.state().elapsed(), 90s + std::chrono::seconds(i));
            // Looks in the box after each tick, so a crash would lose at most about one second of
            // counting.
            QVERIFY(f.stored().contains(QByteArray(QByteArray(R"("elapsedSeconds":)") + QByteArray::number(90 + i))));
        }
        // Ten ticks fit into 10.5 seconds: 93 + 10 = 103. The remaining half second is not
        // counted.
        f.env.clock().advance(10'500); // one tick per second, never more
        QCOMPARE(timer.state().elapsed(), 103s);
        // At least one change for the start and one for each of the 13 ticks.
        QVERIFY(changes.size() >= 14);
        QCOMPARE(changes.last().first().value<OpTimerState>(), timer.state());

        log.clear();
        timer.pause(QStringLiteral("Pausa manual"));
        QCOMPARE(log.lines().mid(0, 2),
                 (QStringList{"⏸️ [OP_TIMER] Solicitando pausa. Motivo: Pausa manual",
                              "⏸️ [OP_TIMER] Cancelando ticker ativo"}));
        QVERIFY(!timer.isTicking());
        // 10:00:02 plus 3 and 10.5 seconds is 10:00:15.500: the pause time keeps its milliseconds
        // although the count is in whole seconds.
        QCOMPARE(timer.state().lastPauseTime(), std::optional<QDateTime>(QDateTime(kMonday, QTime(10, 0, 15, 500))));
        f.env.clock().advance(5000);
        QCOMPARE(timer.state().elapsed(), 103s);

        log.clear();
        timer.start(); // continues from its own time, clears the reason
        // With no time given, the line ends after "timer " and names no seconds, unlike the start
        // with 90s above.
        QCOMPARE(log.lines().first(), QStringLiteral("▶️ [OP_TIMER] Iniciando timer "));
        QVERIFY(!timer.state().motivoPausa());
        f.env.clock().advance(2000);
        QCOMPARE(timer.state().elapsed(), 105s);

        // Reset does more than zero the count: it stops the ticker and leaves a pause reason, so
        // the timer then counts as paused until it is started again.
        timer.reset();
        QCOMPARE(timer.state().elapsed(), 0s);
        QCOMPARE(reasonText(timer.state()), QStringLiteral("Reset manual"));
        QVERIFY(!timer.state().isRunning());
        QVERIFY(f.stored().contains(R"("elapsedSeconds":0,"isRunning":false)"));
        QVERIFY(f.stored().contains(R"("motivoPausa":"Reset manual")"));
        f.env.clock().advance(3000);
        QCOMPARE(timer.state().elapsed(), 0s);
    }

    // --- working hours ----------------------------------------------------------------------

    void workingHours_data()
    {
        // The day runs from 08:00:00 inclusive to 17:49:00 exclusive. The rows sit one second
        // either side of both limits, and 12:30 shows that midday is not cut out.
        QTest::addColumn<QTime>("time");
        QTest::addColumn<bool>("inside");
        QTest::newRow("07:59:59") << QTime(7, 59, 59) << false;
        QTest::newRow("08:00:00") << QTime(8, 0) << true;
        QTest::newRow("12:30") << QTime(12, 30) << true;
        QTest::newRow("17:48:59") << QTime(17, 48, 59) << true;
        QTest::newRow("17:49:00") << QTime(17, 49) << false;
        QTest::newRow("18:05") << QTime(18, 5) << false;
        QTest::newRow("midnight") << QTime(0, 0) << false;
    }

    void workingHours()
    {
        QFETCH(QTime, time);
        QFETCH(bool, inside);
        QCOMPARE(OpTimerNotifier::isHorarioDeTrabalho(time), inside);
    }

    void startOnlyInsideWorkingHours_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<bool>("starts");
        QTest::newRow("17:48") << QTime(17, 48) << true;
        QTest::newRow("17:49") << QTime(17, 49) << false;
        QTest::newRow("07:59") << QTime(7, 59) << false;
        QTest::newRow("08:00") << QTime(8, 0) << true;
    }

    void startOnlyInsideWorkingHours()
    {
        QFETCH(QTime, time);
        QFETCH(bool, starts);
        Fixture f;
        // Set before the timer is created, so its first look at the clock already falls at the
        // hour of the row.
        f.env.clock().setNow(QDateTime(kMonday, time));
        auto &timer = f.timer();
        // A copy, not a reference, because it has to show the state as it was before start is
        // called.
        const OpTimerState before = timer.state();

        th::LogCapture log;
        timer.start(30s);
        QCOMPARE(timer.state().isRunning(), starts);
        QCOMPARE(timer.isTicking(), starts);
        QCOMPARE(timer.state().isDentroDoHorario(), starts);
        QCOMPARE(countSent(log, "START"), starts ? 1 : 0);
        QCOMPARE(log.contains("▶️ [OP_TIMER] Iniciando timer"), starts);
        if (!starts) {
            // A refused start changes just the working-hours flag. Nothing is written to the box,
            // so a refusal leaves no trace for the next run.
            QCOMPARE(timer.state(), before.copyWith({.isDentroDoHorario = false}));
            QVERIFY(f.stored().isEmpty());
        }
    }

    // A timer counting at the end of the day stops at the first check after 17:49 and starts
    // by itself at the first check after 08:00; one paused by hand stays paused.
    void endAndStartOfWorkingHours_data()
    {
        QTest::addColumn<bool>("pausedByHand");
        QTest::newRow("running") << false;
        QTest::newRow("paused by hand") << true;
    }

    void endAndStartOfWorkingHours()
    {
        QFETCH(bool, pausedByHand);
        Fixture f;
        auto &clock = f.env.clock();
        // Advances the clock instead of setting it, so the ticks and hours checks that fall due on
        // the way really run.
        const auto advanceTo = [&clock](const QDateTime &t) {
            clock.advance(clock.now().msecsTo(t));
        };
        // Created at 17:48:00: the hours are checked at 17:48:02 and then every minute at :02.
        clock.setNow(at(kMonday, 17, 48));
        auto &timer = f.timer();
        f.settle();
        timer.start();
        if (pausedByHand) {
            clock.advance(30'000);
            timer.pause(QStringLiteral("Pausa manual"));
        }
        // Started at 17:48:02, so 57 ticks have passed by 17:48:59; the one paused by hand stopped
        // after its 30 seconds.
        const auto counted = pausedByHand ? 30s : 57s; // ticks 17:48:03 .. 17:48:59
        advanceTo(at(kMonday, 17, 48, 59));
        QCOMPARE(timer.state().isRunning(), !pausedByHand);
        QCOMPARE(timer.state().elapsed(), counted);
        QVERIFY(timer.state().isDentroDoHorario());

        th::LogCapture log;
        advanceTo(at(kMonday, 17, 50)); // the check at 17:49:02 finds the hours over
        QVERIFY(!timer.state().isDentroDoHorario());
        QVERIFY(!timer.state().isRunning());
        QVERIFY(!timer.isTicking());
        // The automatic stop has its own reason text, which tells it apart from a manual pause; a
        // reason that is already there is not overwritten.
        QCOMPARE(reasonText(timer.state()),
                 pausedByHand ? QStringLiteral("Pausa manual") : "Fora do horário de trabalho");
        // A timer already paused by hand sends no second PAUSE when the hours end.
        QCOMPARE(countSent(log, "PAUSE"), pausedByHand ? 0 : 1);
        // Ticks from 17:48:03 to 17:49:01 make 59. At 17:49:02 the hours check comes before the
        // tick due at the same moment, so a 60th second is not counted.
        const auto frozen = pausedByHand ? 30s : 59s; // the last tick was 17:49:01
        QCOMPARE(timer.state().elapsed(), frozen);

        // One second past opening, but the next check is due at 08:00:02. Until it runs, the flag
        // still says outside and nothing starts.
        advanceTo(QDateTime(kMonday.addDays(1), QTime(8, 0, 1)));
        QVERIFY(!timer.state().isRunning());
        QVERIFY(!timer.state().isDentroDoHorario());
        QCOMPARE(timer.state().elapsed(), frozen);

        log.clear();
        advanceTo(QDateTime(kMonday.addDays(1), QTime(8, 1))); // the check at 08:00:02
        QVERIFY(timer.state().isDentroDoHorario());
        // The reason decides: a timer stopped for the hours goes on by itself, while a manual
        // pause waits for the operator although the flag is inside again.
        QCOMPARE(timer.state().isRunning(), !pausedByHand);
        QCOMPARE(timer.isTicking(), !pausedByHand);
        QCOMPARE(reasonText(timer.state()), pausedByHand ? QStringLiteral("Pausa manual") : "null");
        QCOMPARE(countSent(log, "START"), pausedByHand ? 0 : 1);
        // Counting goes on from where it stopped: ticks 08:00:03 .. 08:01:00.
        QCOMPARE(timer.state().elapsed(), pausedByHand ? frozen : frozen + 58s);
    }

    // At the morning change the operator may press "Continuar" before the first check after
    // 08:00 has run: the check inside start finds the hours begun; the timer starts and says so
    // once (two STARTs while the server has not named the session could open two sessions).
    void startAtTheMorningChangeAnnouncesOnce()
    {
        Fixture f;
        auto &clock = f.env.clock();
        clock.setNow(at(kMonday, 17, 48));
        auto &timer = f.timer();
        f.settle();
        timer.start();
        clock.advance(clock.now().msecsTo(at(kMonday, 17, 50))); // stopped for the hours
        QCOMPARE(reasonText(timer.state()), QStringLiteral("Fora do horário de trabalho"));

        clock.setNow(QDateTime(kMonday.addDays(1), QTime(8, 0, 0))); // before the next check
        th::LogCapture log;
        // start looks at the hours itself. That check alone would resume a timer stopped for the
        // hours, so start has to avoid starting and announcing it a second time.
        timer.start();
        QVERIFY(timer.state().isRunning());
        QVERIFY(timer.isTicking());
        // The two types are added up, so the test holds whichever one the timer chooses and fails
        // only if the total is not one.
        QCOMPARE(countSent(log, "START") + countSent(log, "RESUME"), 1);
        QCOMPARE(log.count("▶️ [OP_TIMER] Iniciando timer"), 1);
        // A full minute covers the next periodic check, which must not announce the running timer
        // again.
        clock.advance(60'000); // the periodic check finds nothing more to do
        QCOMPARE(countSent(log, "START") + countSent(log, "RESUME"), 1);
    }

    // A write the box refuses: the timer counts on in memory and the failure is an error line
    // naming the key.
    void failedWriteIsLoggedWithItsKey()
    {
        Fixture f;
        auto &timer = f.timer();
        f.settle();
        {
            // A second connection to the same file, because the store offers no way here to make
            // one of its own writes fail.
            QSqlDatabase other =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("saboteur"));
            other.setDatabaseName(f.env.boxStore().filePath());
            QVERIFY(other.open());
            QSqlQuery q(other);
            // A trigger is stored in the database file, so it outlasts this connection and also
            // stops inserts made by the store. ABORT undoes the statement and passes on "disco
            // cheio", which is the text expected at the end of the log line.
            QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER recusa BEFORE INSERT ON box_timers "
                                          "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END")));
            other.close();
        }
        // Comes after the block, once the query and connection objects are destroyed; otherwise Qt
        // would warn about a connection in use, and init turns warnings into failures.
        QSqlDatabase::removeDatabase(QStringLiteral("saboteur"));
        th::LogCapture log;
        timer.start();
        QVERIFY(timer.state().isRunning());
        QVERIFY2(
            log.contains(
                "❌ [OP_TIMER] Erro ao salvar timer local timer_1234_7: Exception: falha ao gravar "
                "timer_1234_7 na box timers: disco cheio"),
            qPrintable(log.lines().join('\n')));
        // The trigger is still in place, so these ticks run without a working box, and the count
        // must still reach 2.
        f.env.clock().advance(2000);
        QCOMPARE(timer.state().elapsed(), 2s);
    }

    // --- the family -------------------------------------------------------------------------

    void oneTimerPerOpAndMachine()
    {
        Fixture f;
        auto &first = f.timer(kKey);
        // Another operator and logging on the same OP and machine: the same timer, which keeps
        // the values it was created with.
        auto &again = f.timer({.codOp = 1234, .codOperador = 6, .idApProd = 99, .codMaq = 7});
        QCOMPARE(&again, &first);
        QCOMPARE(first.state().codOperador(), 5);
        QCOMPARE(first.state().idApProd(), std::optional<int>(88));

        // No machine is a key of its own, not a match for whichever machine the OP already has.
        auto &noMachine = f.timer({.codOp = 1234, .codOperador = 5});
        auto &otherMachine = f.timer({.codOp = 1234, .codOperador = 5, .codMaq = 8});
        auto &otherOp = f.timer({.codOp = 1235, .codOperador = 5, .codMaq = 7});
        QVERIFY(&noMachine != &first && &otherMachine != &first && &otherOp != &first);
        QVERIFY(&noMachine != &otherMachine);
        // The operator is ignored for a timer without a machine too, so this finds the existing
        // one.
        QCOMPARE(&f.timer({.codOp = 1234, .codOperador = 7}), &noMachine);
        // Six requests, four timers: asking again under another operator added no entry.
        QCOMPARE(f.timers().size(), std::size_t(4));
    }
};

// Creates a core application without a GUI, which gives the container's Qt objects an event loop
// and needs no display.
QTEST_GUILESS_MAIN(OpTimerTest)
#include "op_timer.moc"
