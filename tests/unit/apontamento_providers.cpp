/*
 * Drives the production and inspection data sources against a local scripted HTTP server and
 * judges them by two things: the value a source shows and the number of requests the server
 * recorded. Each test builds its own TestEnv, so no cached value passes from one test to the next,
 * and takes the provider classes from its container. Where a FakeBackend is used it is declared
 * before the environment, because the environment needs its base URL and is then also destroyed
 * first. A source is read either by awaiting future(), or by holding a watch on it and polling
 * peek() until its state changes.
 */
#include "core/providers/apontamento_providers.h"
#include "core/providers/inspecao_providers.h"
#include "core/providers/memoria_terminal.h"
#include "core/providers/write_journal_notifier.h"
#include "core/storage/box_store.h"
#include "core/storage/write_journal.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QJsonDocument>
#include <QTest>
#include <functional>

// The production and inspection data sources over a scripted backend: each loads through its
// operation, shares one load per key, keeps its value until told to reload, and the few that
// behave differently (badge cache, machines per product, local scrap, OP code 0).
class ApontamentoProvidersTest : public QObject {
    Q_OBJECT

    static QJsonObject progresso(int refugo)
    {
        // The figures agree with each other: 240 of 600 made leaves 360 and gives 40 percent. Just
        // the scrap count varies, so a test can tell by that one number which scripted answer it
        // is looking at.
        return QJsonObject{
            {"codOp", 26001},      {"qtdeProduzir", 600},       {"qtdeProduzida", 240},
            {"qtdeRestante", 360}, {"percentualConcluido", 40}, {"status", "P"},
            {"qtdeRefugo", refugo}};
    }

    static QJsonObject operador(int cod)
    {
        // The badge stays CR1 whatever the operator code, so tests that look up another badge
        // compare codOperador and not the badge in the answer.
        return QJsonObject{{"codOperador", cod}, {"nomeOperador", "João"}, {"codCracha", "CR1"}};
    }

private Q_SLOTS:
    // Every source loads through its own operation, with its key.
    void sourcesLoadThroughTheirOperation_data()
    {
        // The row name picks the loader in the test function's map, so both must be spelled alike.
        // The columns hold the root field expected in the request, the scripted answer, and the
        // expected variables as JSON, where an empty byte array means the request must carry no
        // variables.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<QByteArray>("variables");

        const QJsonArray none;
        QTest::newRow("apontamentosAtivosProvider")
            << "apontamentosAtivos" << QJsonValue(none) << QByteArray(R"({"codOperador":1})");
        // The loader passes std::nullopt, and the whole variables object is compared, so this row
        // also proves that an absent filter is left out of the request and not sent as a null key.
        QTest::newRow("opsDisponiveisProvider")
            << "opsDisponiveis" << QJsonValue(none) << QByteArray(R"({"limit":50})");
        QTest::newRow("opsFilhasProvider")
            << "buscarOPsFilhas" << QJsonValue(none) << QByteArray(R"({"codOpPai":26001})");
        // This row needs a real operator and not null, because its loader reads codOperador from
        // the result.
        QTest::newRow("buscarOperadorPorQrCodeProvider")
            << "buscarOperadorPorCracha" << QJsonValue(operador(1))
            << QByteArray(R"({"codCracha":"CR1"})");
        QTest::newRow("apontamentosPorOPProvider")
            << "apontamentosPorOP" << QJsonValue(none) << QByteArray(R"({"codOp":26001})");
        QTest::newRow("progressoOPProvider")
            << "progressoOP" << QJsonValue(progresso(0)) << QByteArray(R"({"codOp":26001})");
        QTest::newRow("refugosPorOPProvider")
            << "refugosPorOP" << QJsonValue(none) << QByteArray(R"({"codOp":26001})");
        QTest::newRow("maquinasProvider")
            << "maquinas" << QJsonValue(none) << QByteArray(R"({"codDepto":30})");
        QTest::newRow("maquinasPorProdutoOPProvider")
            << "maquinasPorProdutoOP" << QJsonValue(none)
            << QByteArray(R"({"codOp":26001,"codDepto":30})");
        QTest::newRow("departamentosProvider")
            << "departamentos" << QJsonValue(none) << QByteArray();
        QTest::newRow("defeitosProvider") << "defeitos" << QJsonValue(none) << QByteArray();
        QTest::newRow("motivosParadaProvider")
            << "motivosParada" << QJsonValue(none) << QByteArray();
        QTest::newRow("progressoDepartamentosProvider")
            << "progressoDepartamentos" << QJsonValue(none) << QByteArray(R"({"codOp":26001})");
        // The answer is a bare number and not an object or list; 2.5 also shows that the fraction
        // survives the conversion.
        QTest::newRow("horasDesdeInspecaoProvider")
            << "horasDesdeInspecao" << QJsonValue(2.5) << QByteArray(R"({"codOp":26001})");
        // A null answer is a valid result here: the loader expects an empty value, not an error.
        QTest::newRow("configInspecaoProvider")
            << "configInspecao" << QJsonValue(QJsonValue::Null) << QByteArray();
        QTest::newRow("inspecoesPorOPProvider")
            << "buscarInspecoesPorOP" << QJsonValue(none) << QByteArray(R"({"codOp":26001})");
        QTest::newRow("produtoPorOPProvider")
            << "buscarProdutoPorOP" << QJsonValue(QJsonValue::Null)
            << QByteArray(R"({"codOp":26001})");
    }

    void sourcesLoadThroughTheirOperation()
    {
        QFETCH(QString, field);
        QFETCH(QJsonValue, answer);
        QFETCH(QByteArray, variables);
        // Maps a row name to the call that loads its source. The lambdas take both provider
        // classes so that one function type fits them all. A row without an entry here would yield
        // an empty std::function, and calling that throws std::bad_function_call, so add rows and
        // entries together.
        static const QMap<QString, std::function<void(ApontamentoProviders &, InspecaoProviders &)>>
            loads{
                {"apontamentosAtivosProvider",
                 [](auto &a, auto &) { th::await(a.apontamentosAtivosProvider(1).future()); }},
                {"opsDisponiveisProvider",
                 [](auto &a, auto &) {
                     th::await(a.opsDisponiveisProvider(std::nullopt).future());
                 }},
                {"opsFilhasProvider",
                 [](auto &a, auto &) { th::await(a.opsFilhasProvider(26001).future()); }},
                {"buscarOperadorPorQrCodeProvider",
                 [](auto &a, auto &) {
                     // A failing QCOMPARE returns from this lambda but not from the test function
                     // around it, which is why the failure state is checked again after the call.
                     QCOMPARE(
                         th::await(a.buscarOperadorPorQrCodeProvider("CR1").future())->codOperador,
                         1);
                 }},
                {"apontamentosPorOPProvider",
                 [](auto &a, auto &) { th::await(a.apontamentosPorOPProvider(26001).future()); }},
                {"progressoOPProvider",
                 [](auto &a, auto &) { th::await(a.progressoOPProvider(26001).future()); }},
                {"refugosPorOPProvider",
                 [](auto &a, auto &) { th::await(a.refugosPorOPProvider(26001).future()); }},
                {"maquinasProvider",
                 [](auto &a, auto &) { th::await(a.maquinasProvider(30).future()); }},
                {"maquinasPorProdutoOPProvider",
                 [](auto &a, auto &) {
                     th::await(a.maquinasPorProdutoOPProvider(26001, 30).future());
                 }},
                {"departamentosProvider",
                 [](auto &a, auto &) { th::await(a.departamentosProvider().future()); }},
                {"defeitosProvider",
                 [](auto &a, auto &) { th::await(a.defeitosProvider().future()); }},
                {"motivosParadaProvider",
                 [](auto &a, auto &) { th::await(a.motivosParadaProvider().future()); }},
                {"progressoDepartamentosProvider",
                 [](auto &a, auto &) {
                     th::await(a.progressoDepartamentosProvider(26001).future());
                 }},
                {"horasDesdeInspecaoProvider",
                 [](auto &a, auto &) {
                     QCOMPARE(th::await(a.horasDesdeInspecaoProvider(26001).future()), 2.5);
                 }},
                {"configInspecaoProvider",
                 [](auto &a, auto &) { QVERIFY(!th::await(a.configInspecaoProvider().future())); }},
                {"inspecoesPorOPProvider",
                 [](auto &, auto &i) { th::await(i.inspecoesPorOPProvider(26001).future()); }},
                {"produtoPorOPProvider",
                 [](auto &, auto &i) {
                     QVERIFY(!th::await(i.produtoPorOPProvider(26001).future()));
                 }},
            };

        FakeBackend server;
        server.graphqlData(field, answer);
        TestEnv env(server.baseUrl());
        loads.value(QString::fromLatin1(QTest::currentDataTag()))(
            env.container().get<ApontamentoProviders>(), env.container().get<InspecaoProviders>());
        // Stops here if a check inside the loader failed, so that the request checks below don't
        // add follow-up failures.
        if (QTest::currentTestFailed()) {
            return;
        }
        // Exactly one request is expected, so a source that loads twice or triggers a second
        // operation fails here even if its value is right.
        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest &r = server.requests().first();
        QCOMPARE(r.rootField(), field);
        QCOMPARE(r.hasVariables(), !variables.isEmpty());
        if (!variables.isEmpty()) {
            // Both sides are compared as parsed objects, so key order and spacing don't matter,
            // but a missing or extra key does.
            QCOMPARE(r.variables(), QJsonDocument::fromJson(variables).object());
        }
    }

    void oneLoadPerKeyForAllWatchers()
    {
        // Checks sharing in three steps: two watchers on one key, repeated reads on different
        // keys, and a load that fails.
        FakeBackend server;
        server.graphqlData("opsDisponiveis",
                           QJsonArray{QJsonObject{{"codOp", 1}, {"status", "A"}}});
        server.graphqlData("buscarOPsFilhas", QJsonArray{});
        TestEnv env(server.baseUrl());
        auto &ap = env.container().get<ApontamentoProviders>();
        QObject screenA;
        QObject screenB;
        auto w1 = ap.opsDisponiveisProvider(std::nullopt).watch(&screenA, [] {});
        auto w2 = ap.opsDisponiveisProvider(std::nullopt).watch(&screenB, [] {});
        // The load runs asynchronously; QTRY_VERIFY keeps the event loop turning until the value
        // arrives or its timeout ends the test.
        QTRY_VERIFY(ap.opsDisponiveisProvider(std::nullopt).peek().hasData());
        QCOMPARE(server.graphqlRequests("opsDisponiveis").size(), 1);
        // Comparing addresses shows that the key decides which source is returned: std::nullopt
        // and an empty optional are the same key, while 0 is a key of its own and must not be
        // treated as "no value".
        QCOMPARE(&ap.opsDisponiveisProvider(std::nullopt),
                 &ap.opsDisponiveisProvider(std::optional<int>()));
        QVERIFY(&ap.opsDisponiveisProvider(std::nullopt) != &ap.opsDisponiveisProvider(0));

        // No watch is held here, so this also shows that a value outlives the read that loaded it:
        // 1234 is read twice and 1235 once, which makes two requests.
        th::await(ap.opsFilhasProvider(1234).future());
        th::await(ap.opsFilhasProvider(1234).future());
        th::await(ap.opsFilhasProvider(1235).future());
        QCOMPARE(server.graphqlRequests("buscarOPsFilhas").size(), 2);

        // A failure is an error value, not retried until a reload is asked for.
        server.onGraphQL("departamentos", ScriptedResponse::json(QJsonObject{}, 500));
        auto w3 = ap.departamentosProvider().watch(&screenA, [] {});
        QTRY_VERIFY(ap.departamentosProvider().peek().hasError());
        // The text is compared in full, including the exception name in front, so rewording the
        // error breaks this test.
        QCOMPARE(ap.departamentosProvider().peek().errorText(),
                 "GraphQLException: HTTP Error: 500");
        // Gives an unwanted automatic retry time to reach the server before the requests are
        // counted.
        QTest::qWait(50);
        QCOMPARE(server.graphqlRequests("departamentos").size(), 1);
    }

    void incrementarRefugo()
    {
        FakeBackend server;
        // Starts from a scrap count of 5, which the first increment below builds on.
        server.graphqlData("progressoOP", progresso(5), 1);
        TestEnv env(server.baseUrl());
        auto &ap = env.container().get<ApontamentoProviders>();
        ProgressoOPNotifier &p = ap.progressoOPProvider(26001);
        QCOMPARE(&p, &ap.progressoOPProvider(26001));
        th::await(p.future());

        p.incrementarRefugo(2); // loaded: shows 7 at once, no request
        // 5 from the server plus 2 added locally. The next two checks show that the other figures
        // stay as loaded and that the request count is still 1.
        QCOMPARE(p.peek().value().qtdeRefugo, 7);
        QCOMPARE(p.peek().value().qtdeProduzida, 240);
        QCOMPARE(server.graphqlRequests("progressoOP").size(), 1);

        // While loading nothing changes; the loaded value is then the server's.
        server.onGraphQL(
            "progressoOP",
            [](const RecordedRequest &) {
                // The delay keeps the load open long enough for the increment below to fall inside
                // it; without it the loading state could be over before it is checked.
                auto r = ScriptedResponse::graphqlData("progressoOP", progresso(9));
                r.delayMs = 100;
                return r;
            },
            1);
        // reset() brings the source back to loading, unlike the invalidate() further down, which
        // is followed by a wait for the new outcome. The watch taken next keeps the source in use
        // for the rest of the test.
        p.reset();
        QObject screen;
        auto w = p.watch(&screen, [] {});
        QVERIFY(p.peek().isLoading());
        p.incrementarRefugo(3);
        QVERIFY(p.peek().isLoading());
        QTRY_VERIFY(p.peek().hasData());
        // 9 and not 12: the 3 added during the load is dropped, not saved up and applied to the
        // value that arrives.
        QCOMPARE(p.peek().value().qtdeRefugo, 9);

        // After an error nothing changes either.
        server.onGraphQL("progressoOP", ScriptedResponse::json(QJsonObject{}, 500), 1);
        // The watch from above is still held, so invalidating is enough to make the source load
        // again and meet the 500.
        p.invalidate();
        QTRY_VERIFY(p.peek().hasError());
        p.incrementarRefugo(3);
        QVERIFY(p.peek().hasError());
        // The three requests are the first load, the delayed one after reset() and the failed one
        // after invalidate(); none of the increments caused one.
        QCOMPARE(server.graphqlRequests("progressoOP").size(), 3);
    }

    // A found operator and the server's "not found" stay cached; an absent answer caused by a
    // failed request does not: the next read of that badge asks again.
    void badgeCache()
    {
        FakeBackend server;
        server.graphqlData("buscarOperadorPorCracha", operador(1), 1);
        TestEnv env(server.baseUrl());
        auto &ap = env.container().get<ApontamentoProviders>();
        // Asks for the provider again on each lookup instead of keeping a reference, because that
        // call is the read which decides whether a failed badge is asked for again.
        auto lookup = [&](const QString &code) {
            return th::await(ap.buscarOperadorPorQrCodeProvider(code).future());
        };
        QCOMPARE(lookup("CR1")->codOperador, 1);
        QCOMPARE(lookup("CR1")->codOperador, 1);
        QCOMPARE(server.graphqlRequests("buscarOperadorPorCracha").size(), 1);

        // The server answers normally here, with null. That counts as a result, so the second
        // lookup of CR404 adds no request and the total goes from 1 to 2.
        server.graphqlData("buscarOperadorPorCracha", QJsonValue::Null, 1);
        QVERIFY(!lookup("CR404"));
        QVERIFY(!lookup("CR404"));
        QCOMPARE(server.graphqlRequests("buscarOperadorPorCracha").size(), 2);

        server.onGraphQL("buscarOperadorPorCracha", ScriptedResponse::json(QJsonObject{}, 502), 1);
        QVERIFY(!lookup("CR2")); // the caller still gets "absent", never an error
        QCOMPARE(server.graphqlRequests("buscarOperadorPorCracha").size(), 3);
        // This failure differs from the 502 above: the answer arrives, but carries a GraphQL error
        // list. It must also count as a failed request, or the absent operator would be cached as
        // "not found".
        server.onGraphQL(
            "buscarOperadorPorCracha",
            ScriptedResponse::graphqlErrors(QJsonArray{QJsonObject{{"message", "down"}}}), 1);
        QVERIFY(!lookup("CR2")); // asked again, failed again
        QCOMPARE(server.graphqlRequests("buscarOperadorPorCracha").size(), 4);
        server.graphqlData("buscarOperadorPorCracha", operador(2), 1);
        QCOMPARE(lookup("CR2")->codOperador, 2); // asked again, now found
        QCOMPARE(lookup("CR2")->codOperador, 2); // and kept
        // One request for CR1, one for CR404 and three for CR2: two failures and the one that
        // found the operator.
        QCOMPARE(server.graphqlRequests("buscarOperadorPorCracha").size(), 5);
    }

    void badgeCacheWithServerUnreachable()
    {
        // No server is involved at all, so the connection itself fails, where the test above uses
        // failures sent as answers.
        TestEnv env(unreachableBaseUrl());
        auto &ap = env.container().get<ApontamentoProviders>();
        QObject screen;
        // The reference is kept to show that a later provider call restarts this same source and
        // doesn't create a second one.
        DataSource<std::optional<Operador>> &source = ap.buscarOperadorPorQrCodeProvider("CR1");
        auto w = source.watch(&screen, [] {});
        QTRY_VERIFY(source.peek().hasData());
        // The failed load ends as data holding an empty optional, not as an error state, so a
        // screen can't tell it from "not found" by this value alone.
        QVERIFY(!source.peek().value());
        QTest::qWait(100); // a watched failure is not retried by itself
        QVERIFY(!source.isLoadRunning());
        (void)ap.buscarOperadorPorQrCodeProvider("CR1"); // the next read asks again
        QVERIFY(source.isLoadRunning());
        // Lets the second attempt finish before the environment is taken down.
        QTRY_VERIFY(!source.isLoadRunning());
    }

    // While the server cannot be reached, an operator identified on this terminal before is
    // identified again from its memory and sees his running loggings as last read, without one
    // whose finish waits in the journal, and a logging worked on here can be taken up again.
    // A server that answers (even "not found") is never overruled by the memory.
    void theTerminalRemembersForWhenTheServerIsAway()
    {
        FakeBackend server;
        server.graphqlData("buscarOperadorPorCracha", operador(1));
        const auto ap = [](int id) {
            return QJsonObject{{"idApProd", id}, {"codOp", 26001}, {"codMaq", 302}, {"codDepto", 30},
                               {"codOperador", 1}, {"qtProduzida", 20}, {"qtRefugo", 0}};
        };
        server.graphqlData("apontamentosAtivos", QJsonArray{ap(501), ap(502)});
        TestEnv env(server.baseUrl(), true);
        auto &providers = env.container().get<ApontamentoProviders>();
        // These two reads happen while the server is reachable and supply what the terminal has to
        // remember. The list still contains both 501 and 502.
        QCOMPARE(th::await(providers.buscarOperadorPorQrCodeProvider("CR1").future())->codOperador, 1);
        QCOMPARE(th::await(providers.apontamentosAtivosProvider(1).future()).size(), 2);
        ApontamentoFlowNotifier::Restauracao r{ApontamentoProducao::fromJson(ap(501)),
                                               Departamento{30, "Corte"},
                                               Maquina{302, "Cortadeira a Laser CL-01", 30, {}},
                                               OrdemProducao::fromJson(QJsonObject{{"codOp", 26001}, {"status", "P"}}),
                                               Operador::fromJson(operador(1))};
        // Remembers 501 alone, which is why the lookup of 502 near the end must come back empty
        // although the server listed it.
        env.container().get<MemoriaTerminal>().lembrarRestauracao(r);
        // The finish of 502 waits in the journal.
        JournalEntry fim;
        // The entry is added after the list of two was read, so 502 can be missing offline just
        // because of this journal entry and not because the server left it out.
        fim.tipo = JournalEntry::Tipo::finalizar;
        fim.operacao = "finalizarApontamento";
        fim.variaveis = QJsonObject{{"idApProd", 502}, {"qtProduzida", 20}, {"usrAlteracao", "João"}};
        fim.codOp = 26001;
        fim.idApProd = 502;
        fim.codOperador = 1;
        env.boxStore().journal().add(fim);

        // The server goes away before the restart, so what is read afterwards has to come from
        // stored data. The providers are fetched again from the container, and the earlier
        // reference is not used past this point.
        server.goAway();
        env.restart();
        auto &offline = env.container().get<ApontamentoProviders>();
        const auto op = th::await(offline.buscarOperadorPorQrCodeProvider("CR1").future());
        QVERIFY(op && op->nomeOperador == QStringLiteral("João"));
        // CR9 was not looked up while the server was there, so the memory has nothing to offer and
        // the result is absent.
        QVERIFY(!th::await(offline.buscarOperadorPorQrCodeProvider("CR9").future()));
        const auto ativos = th::await(offline.apontamentosAtivosProvider(1).future());
        // Two remembered loggings minus the one whose finish is waiting leaves 501.
        QCOMPARE(ativos.size(), 1);
        QCOMPARE(ativos.first().idApProd, std::optional<int>(501));
        const auto lembrada = env.container().get<MemoriaTerminal>().restauracao(501);
        QVERIFY(lembrada);
        // The logging itself holds just the codes 302 and 30; the machine and department names
        // prove that the full records given to the memory were stored with it.
        QCOMPARE(lembrada->maquina.descMaq, QStringLiteral("Cortadeira a Laser CL-01"));
        QCOMPARE(lembrada->departamento.descDepto, QStringLiteral("Corte"));
        QVERIFY(!env.container().get<MemoriaTerminal>().restauracao(502));
        // Someone else's answer: the server says it no longer knows the badge.
        QVERIFY(server.comeBack());
        // The memory still holds CR1, but the server now answers null and that answer wins. It
        // also shows that the operator found offline was not cached like a server answer, since
        // the same provider object asks again.
        server.graphqlData("buscarOperadorPorCracha", QJsonValue::Null);
        QVERIFY(!th::await(offline.buscarOperadorPorQrCodeProvider("CR1").future()));
    }

    // Every use of the machines-per-product source asks the server and keeps nothing.
    void maquinasPorProdutoOPDoesNotGrow()
    {
        FakeBackend server;
        server.graphqlData(
            "maquinasPorProdutoOP",
            QJsonArray{QJsonObject{{"codMaq", 302}, {"descMaq", "CL-01"}, {"codDepto", 30}}});
        TestEnv env(server.baseUrl());
        auto &ap = env.container().get<ApontamentoProviders>();
        // A QPointer turns null when its object is deleted, so the list can show that the sources
        // are gone without keeping them alive.
        QList<QPointer<DataSourceBase>> used;
        for (int i = 0; i < 5; ++i) {
            // The key is the same in each round, so a source that cached by key would send one
            // request here instead of five.
            DataSource<QList<Maquina>> &source = ap.maquinasPorProdutoOPProvider(26001, 30);
            used << &source;
            QCOMPARE(th::await(source.future()).size(), 1);
        }
        // Declared outside the block so that it outlives the watch: the source must be released
        // when the watch ends, not when its owner is destroyed.
        QObject dialog;
        {
            DataSource<QList<Maquina>> &shown = ap.maquinasPorProdutoOPProvider(26001, 30);
            used << &shown;
            auto w = shown.watch(&dialog, [] {});
            QTRY_VERIFY(shown.peek().hasData());
        } // the dialog closes
        // Objects handed to deleteLater() are removed by a deferred event that may not have run
        // yet. Sending those events now, with nullptr for any receiver, makes the check below
        // independent of when the event loop would do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Five awaited loads plus the one watched by the dialog.
        QCOMPARE(server.graphqlRequests("maquinasPorProdutoOP").size(), 6);
        for (const auto &s : used) {
            QVERIFY(s.isNull());
        }
    }

    void inspectionSourcesForOpZeroAskNothing()
    {
        FakeBackend server;
        TestEnv env(server.baseUrl());
        auto &insp = env.container().get<InspecaoProviders>();
        // Must exist before the calls below, since the log lines are checked as well as the
        // results.
        th::LogCapture log;
        // OP code 0 ends without a request: the list source gives an empty list and the product
        // source gives no value.
        QVERIFY(th::await(insp.inspecoesPorOPProvider(0).future()).isEmpty());
        QVERIFY(!th::await(insp.produtoPorOPProvider(0).future()));
        QCOMPARE(server.requests().size(), 0);
        QVERIFY(log.lines().contains("🔎 [PROVIDER] produtoPorOPProvider chamado com codOp: 0"));
        QVERIFY(log.lines().contains("⚠️ [PROVIDER] codOp é 0, retornando null"));

        // The code arrives as the string "0042" and is read as the number 42, so leading zeros are
        // lost.
        server.graphqlData("buscarProdutoPorOP",
                           QJsonObject{{"codigo", "0042"}, {"produto", "Bojo"}});
        // Drops the lines logged for code 0, so that those checked below belong to the real load.
        log.clear();
        QCOMPARE(th::await(insp.produtoPorOPProvider(26012).future())->codigo, 42);
        th::await(insp.produtoPorOPProvider(26012).future());
        QCOMPARE(server.requests().size(), 1);
        // The answer has no prodImagem key, and the log must show that as "null". The lines are
        // matched whole, including their indentation and symbols.
        for (const QString &line :
             {QStringLiteral("✅ [PROVIDER] Produto retornado:"), QStringLiteral("  - codigo: 42"),
              QStringLiteral("  - produto: Bojo"), QStringLiteral("  - prodImagem: null")}) {
            QVERIFY2(log.lines().contains(line), qPrintable(line));
        }
    }

    void preferencesGateTheFlow()
    {
        FakeBackend server;
        TestEnv env(server.baseUrl());
        auto &ap = env.container().get<ApontamentoProviders>();
        QVERIFY(
            ap.preferencesProvider().peek().isLoading()); // nothing opened before it is asked for
        ApontamentoFlowNotifier &flow = ap.apontamentoFlowProvider(); // opens the store
        // Checked at once and without waiting: by the time the flow is returned, the preferences
        // must already be loaded.
        QVERIFY(ap.preferencesProvider().peek().hasData());
        QCOMPARE(&flow, &ap.apontamentoFlowProvider());
        // With nothing saved, the flow starts at identifying the operator, and getting there takes
        // no request.
        QCOMPARE(flow.state().step, ApontamentoFlowStep::identificacaoOperador);
        QCOMPARE(server.requests().size(), 0);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ApontamentoProvidersTest)
#include "apontamento_providers.moc"
