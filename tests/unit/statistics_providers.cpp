/*
 * Runs the statistics providers against a fake HTTP server and counts the requests that reach it.
 * Watching a provider starts its load, peek shows the current state, and setting the shared date
 * range reloads the sources that depend on it. Each slot scripts its answers before the first
 * watch, since that is when requests go out, and takes the providers from the container of a
 * TestEnv pointed at the server. The Watch handles and their owners stay in scope while the
 * results are checked.
 */
#include "core/providers/statistics_providers.h"
#include "core/helper/statistics_rules.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/fixtures.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QTest>

// The statistics data sources: one request per source however many watch it, the emission
// period starting at the current month, a changed period reloading each dependent source once,
// and a late answer for the earlier period dropped.
class StatisticsProvidersTest : public QObject {
    Q_OBJECT

    static void script(FakeBackend &server, int delayMs = 0)
    {
        auto answer = [delayMs](const QString &fixture) {
            ScriptedResponse r = ScriptedResponse::json(th::fixture(fixture));
            r.delayMs = delayMs;
            return r;
        };
        server.on("GET", "/api/dashboard/producao", answer("statistics/producao.json"));
        server.on("GET", "/api/dashboard/producao/departamentos",
                  answer("statistics/departamentos.json"));
        // Of the per-department lists only department 4 is scripted, so slots relying on this
        // helper have to watch that number.
        server.on("GET", "/api/dashboard/producao/departamentos/4/ops",
                  answer("statistics/ops_corte.json"));
    }

private Q_SLOTS:
    void initialPeriodIsTheCurrentMonthAndWatchersShareOneLoad()
    {
        FakeBackend server;
        script(server);
        // Fixes the clock inside February of a leap year, so a correct month end is the 29th, both
        // in the displayed text and in the endDate sent.
        TestEnv env({server.baseUrl(), true, QDateTime(QDate(2024, 2, 10), QTime(15, 0))});
        auto &p = env.container().get<StatisticsProviders>();
        QCOMPARE(stats::periodText(p.dateRangeProvider().state()),
                 QStringLiteral("01/02/24 a 29/02/24"));

        // Two owners stand for two independent watchers. They are declared before the Watch
        // handles and therefore outlive them.
        QObject card, dialog;
        // The status slices are empty while the figures load.
        Watch slices = p.statusStatsProvider().watch(&card, [] {});
        // The derived slices report data from the start, as an empty list, and not a loading state
        // of their own.
        QVERIFY(p.statusStatsProvider().peek().hasData());
        QVERIFY(p.statusStatsProvider().peek().value().isEmpty());
        Watch a = p.producaoStatsProvider().watch(&card, [] {});
        Watch b = p.producaoStatsProvider().watch(&dialog, [] {});
        Watch c = p.opsPorDepartamentoProvider(4).watch(&card, [] {});
        Watch d = p.opsPorDepartamentoProvider(4).watch(&dialog, [] {});
        QVERIFY(th::waitUntil([&] {
            return p.producaoStatsProvider().peek().hasData() &&
                   p.opsPorDepartamentoProvider(4).peek().hasData();
        }));
        // The two watchers and the slices, which are derived from the same figures, must together
        // cause a single request.
        QCOMPARE(server.requests("/api/dashboard/producao").size(), 1);
        QCOMPARE(server.requests("/api/dashboard/producao/departamentos/4/ops").size(), 1);
        // The period includes its last day in full, so the end is sent as 23:59:59 and not as
        // midnight.
        QCOMPARE(server.requests("/api/dashboard/producao")
                     .first()
                     .query.queryItemValue("endDate", QUrl::FullyDecoded),
                 QStringLiteral("2024-02-29T23:59:59.000"));

        const QList<StatusSlice> s = p.statusStatsProvider().peek().value();
        QCOMPARE(s.size(), 2);
        // The value_or fallbacks differ from the expected values, so an absent field fails the
        // comparison instead of passing unnoticed.
        QCOMPARE(s[0].descricao.value_or(QString()), QStringLiteral("Abertas"));
        QCOMPARE(s[0].quantidade.value_or(-1), 7);
        QCOMPARE(s[0].cor.value_or(QString()), QStringLiteral("#FFA500"));
        QCOMPARE(s[1].descricao.value_or(QString()), QStringLiteral("Produzidas"));
        QCOMPARE(s[1].quantidade.value_or(-1), 3);
    }

    void aChangedPeriodReloadsOnceAndDropsTheLateAnswer()
    {
        FakeBackend server;
        TestEnv env({server.baseUrl(), true, QDateTime(QDate(2025, 3, 17), QTime(9, 0))});
        auto &p = env.container().get<StatisticsProviders>();
        // The answer for March is slow; the one for the picked period comes at once with other
        // figures.
        ScriptedResponse slow = ScriptedResponse::json(th::fixture("statistics/producao.json"));
        slow.delayMs = 400;
        // The changed data object is put back into its parent because Qt's JSON objects are
        // values. An opsAbertas of 1 differs from the fixture's 7 and so reveals which answer was
        // kept.
        QJsonObject fast = th::fixture("statistics/producao.json").toObject();
        QJsonObject data = fast.value("data").toObject();
        data.insert("opsAbertas", 1);
        fast.insert("data", data);
        script(server);
        // Registered after script so that it takes over the figures path. The start date in the
        // query tells the periods apart: 1 March gets the slow answer, another start the fast one.
        server.on("GET", "/api/dashboard/producao", [&](const RecordedRequest &r) {
            return r.query.queryItemValue("startDate", QUrl::FullyDecoded).startsWith("2025-03-01")
                       ? slow
                       : ScriptedResponse::json(fast);
        });

        QObject owner;
        int changes = 0;
        Watch stats = p.producaoStatsProvider().watch(&owner, [&] { ++changes; });
        Watch deps = p.producaoPorDepartamentosProvider().watch(&owner, [] {});
        Watch ops = p.opsPorDepartamentoProvider(4).watch(&owner, [] {});
        // Waits until all three requests have arrived, so the March figures are really under way
        // when the period changes; changing it earlier would not exercise a late answer.
        QVERIFY(server.waitForRequests(3));
        QVERIFY(th::waitUntil([&] { return p.opsPorDepartamentoProvider(4).peek().hasData(); }));

        p.dateRangeProvider().set(stats::pickedPeriod(QDate(2025, 2, 1), QDate(2025, 2, 10)));
        QVERIFY(p.producaoStatsProvider().peek().isLoading());
        QVERIFY(th::waitUntil([&] { return p.producaoStatsProvider().peek().hasData(); }));
        QCOMPARE(p.producaoStatsProvider().peek().value().opsAbertas, 1);
        // 600 ms is longer than the 400 ms delay of an answer requested before this point, so the
        // stale figures have had their chance to arrive.
        QTest::qWait(600); // the slow March answer arrives now and must not replace February's
        QCOMPARE(p.producaoStatsProvider().peek().value().opsAbertas, 1);

        // Each dependent source loaded once more, with the new dates.
        for (const QString &path :
             {QStringLiteral("/api/dashboard/producao"),
              QStringLiteral("/api/dashboard/producao/departamentos"),
              QStringLiteral("/api/dashboard/producao/departamentos/4/ops")}) {
            const auto sent = server.requests(path);
            // One request for March and one for the picked period; a third would mean that the
            // change triggered more than one reload.
            QCOMPARE(sent.size(), 2);
            QCOMPARE(sent.last().query.queryItemValue("endDate", QUrl::FullyDecoded),
                     QStringLiteral("2025-02-10T23:59:59.000"));
        }
        // Setting the same period again loads nothing.
        p.dateRangeProvider().set(stats::pickedPeriod(QDate(2025, 2, 1), QDate(2025, 2, 10)));
        // Lets the event loop run briefly, as an unwanted request would need that time to reach
        // the server and be counted.
        QTest::qWait(50);
        QCOMPARE(server.requests("/api/dashboard/producao").size(), 2);
    }

    void failedFiguresGiveNoSlicesAndDetailsAreKeyedByOpAndDepartment()
    {
        FakeBackend server;
        server.on("GET", "/api/dashboard/producao", ScriptedResponse::text("x", 500));
        server.on("GET", "/api/dashboard/ops/501/departamento/4",
                  ScriptedResponse::json(th::fixture("statistics/op_detalhada.json")));
        server.on("GET", "/api/dashboard/ops/501/departamento/9",
                  ScriptedResponse::json(th::fixture("statistics/op_detalhada.json")));
        TestEnv env(server.baseUrl(), true);
        auto &p = env.container().get<StatisticsProviders>();
        QObject owner;
        Watch slices = p.statusStatsProvider().watch(&owner, [] {});
        QVERIFY(th::waitUntil([&] { return p.producaoStatsProvider().peek().hasError(); }));
        // The text is fixed by the provider and contains neither the status 500 nor the body "x".
        QCOMPARE(p.producaoStatsProvider().peek().errorText(),
                 QStringLiteral("Exception: Failed to load production stats"));
        // The failure stays with the figures: the slices derived from them still hold a value,
        // which is empty.
        QVERIFY(p.statusStatsProvider().peek().value().isEmpty());

        {
            // The inner scope ends the watches and their owners together, which sets up the
            // discard check after it.
            QObject a, b;
            // The key is the pair of order and department: the first two watches share one load,
            // while the same order in department 9 needs its own.
            Watch w1 = p.opDetalhadaProvider({501, 4}).watch(&a, [] {});
            Watch w2 = p.opDetalhadaProvider({501, 4}).watch(&b, [] {});
            Watch w3 = p.opDetalhadaProvider({501, 9}).watch(&b, [] {});
            QVERIFY(th::waitUntil([&] {
                return p.opDetalhadaProvider({501, 9}).peek().hasData();
            }));
            QVERIFY(th::waitUntil([&] {
                return p.opDetalhadaProvider({501, 4}).peek().hasData();
            }));
            QCOMPARE(server.requests("/api/dashboard/ops/501/departamento/4").size(), 1);
            QCOMPARE(server.requests("/api/dashboard/ops/501/departamento/9").size(), 1);
        }
        // Unwatched details are discarded.
        QVERIFY(th::waitUntil([&] {
            return !p.hasOpDetalhada({501, 4}) && !p.hasOpDetalhada({501, 9});
        }));
    }
};

QTEST_MAIN(StatisticsProvidersTest)
#include "statistics_providers.moc"
