/*
 * Drives the logging flow notifier against a fake GraphQL backend and checks its state, the
 * requests it sends, its diagnostic lines and the providers it reloads. Each test builds its own
 * Fixture, whose scripted answers cover the usual path; a test then overrides single answers to
 * provoke failures, empty results or delays. The flow moves from identification to OP choice,
 * machine and operator choice, and the logging screen, and operations are awaited before the state
 * is read. Tests that read the state earlier do so on purpose, to see loading flags or late
 * answers.
 */
#include "core/providers/apontamento_providers.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

// The logging flow over a scripted backend: the usual path end to end, every guard and failure
// message, going back, restoring a running logging, and the data sources it reloads.
class ApontamentoFlowTest : public QObject {
    Q_OBJECT

    // A backend that answers every production operation with plausible records, and a
    // container with the flow created.
    struct Fixture {
        // Declared before `env` so that it is destroyed after it: the environment holds the
        // address of this server and may use it until it is gone.
        FakeBackend server;
        std::unique_ptr<TestEnv> env;
        ApontamentoProviders *ap = nullptr;
        ApontamentoFlowNotifier *flow = nullptr;

        // The answers are scripted before the environment exists, so a request made as soon as the
        // container is built already finds one. Tests may replace an answer later by scripting the
        // same field again.
        Fixture()
        {
            server.graphqlData("fluxoCiclo", ciclo());
            server.graphqlData("iniciarApontamento", apontamento(0));
            server.graphqlData("registrarProducaoParcial", apontamento(10));
            server.graphqlData("registrarRefugo", QJsonObject{{"idRefugo", 9},
                                                              {"codOp", 26001},
                                                              {"codMaq", 302},
                                                              {"codDefeito", 3},
                                                              {"qtDefeito", 3}});
            server.graphqlData("iniciarParada", QJsonObject{{"idParada", 4}, {"codigoMotivo", 2}});
            server.graphqlData("finalizarApontamento", apontamento(40));
            server.graphqlData("apontamentosAtivos", QJsonArray{apontamento(0)});
            server.graphqlData("apontamentosPorOP", QJsonArray{apontamento(0)});
            server.graphqlData("progressoOP", progresso(5));
            server.graphqlData("refugosPorOP", QJsonArray{});
            server.graphqlData("horasDesdeInspecao", 1.5);
            env = std::make_unique<TestEnv>(server.baseUrl());
            // Both pointers refer to objects held by the container inside `env`, so they are valid
            // for the life of the fixture and must not be deleted.
            ap = &env->container().get<ApontamentoProviders>();
            flow = &ap->apontamentoFlowProvider();
        }
        [[nodiscard]] const ApontamentoFlowState &state() const { return flow->state(); }
        // Counts the requests received for one GraphQL field since the start or the last
        // clearRequests, which is how the tests notice a reload.
        [[nodiscard]] qsizetype count(const QString &field) const
        {
            return server.graphqlRequests(field).size();
        }

        // Straight to the logging screen of logging 501 (no request).
        void atLoggingScreen(std::optional<int> qtRefugo = std::nullopt)
        {
            // The record has 20 pieces produced and no scrap quantity. `qtRefugo` is therefore set
            // by hand, and leaving it out keeps the value absent, which is not the same as 0.
            ApontamentoProducao a = ApontamentoProducao::fromJson(apontamento(20));
            a.qtRefugo = qtRefugo;
            flow->restaurarApontamentoAtivo({.apontamento = a,
                                             .departamento = departamento(),
                                             .maquina = maquina(),
                                             .op = op(),
                                             .operador = operador()});
        }
        // Through identification, OP and machine choice, up to the start of the logging.
        void throughMachineChoice()
        {
            // The order matters. Choosing an OP clears the department and machine, so these are
            // set last, and the choice has to be awaited because the step changes only after the
            // cycle request has been answered.
            flow->avancarParaEscolhaOP(operador());
            th::await(flow->selecionarOP(op()));
            flow->setDepartamentoMaquina(departamento(), maquina());
        }
    };

    // The running logging as the server sends it. Only the produced quantity varies; the
    // identifiers match op(), maquina(), departamento() and operador(), so that the inputs sent
    // later can be compared with the same numbers.
    static QJsonObject apontamento(int produzida)
    {
        return QJsonObject{{"idApProd", 501},
                           {"codOp", 26001},
                           {"codMaq", 302},
                           {"codDepto", 30},
                           {"codOperador", 1},
                           {"qtProduzida", produzida},
                           {"dtIniProd", "2026-03-02"},
                           {"hrIniProd", "08:05:00"},
                           {"status", "A"}};
    }
    // The figures agree with each other: 240 made + 360 left = 600 to make, and 240 / 600 = 40 %.
    // Scrap is the part that the reload test changes.
    static QJsonObject progresso(int refugo)
    {
        return QJsonObject{
            {"codOp", 26001},      {"qtdeProduzir", 600},       {"qtdeProduzida", 240},
            {"qtdeRestante", 360}, {"percentualConcluido", 40}, {"status", "P"},
            {"qtdeRefugo", refugo}};
    }
    // The cycle's one department, 30, is the one departamento() returns.
    static QJsonObject ciclo()
    {
        return QJsonObject{
            {"codCiclo", 2},
            {"descCiclo", "Ciclo Moldagem Padrão"},
            {"departamentos",
             QJsonArray{QJsonObject{
                 {"fkDepto", 30}, {"fkCiclo", 2}, {"deptoOrdem", 1}, {"descDepto", "Corte"}}}}};
    }
    static Operador operador()
    {
        // The name matters as much as the code: the flow sends it as the user of each write, in
        // usrGravacao or usrAlteracao.
        return Operador{1, "João Batista Ferreira", QString("CR10001"), QString("S")};
    }
    static OrdemProducao op()
    {
        OrdemProducao o;
        o.codOp = 26001;
        o.status = "P";
        return o;
    }
    static Departamento departamento() { return Departamento{30, "Corte"}; }
    static Maquina maquina() { return Maquina{302, "CL-01", 30, std::nullopt}; }

    // The write operations wrap their arguments in one "input" variable, whereas fluxoCiclo sends
    // codOp directly, so this helper does not fit that query.
    static QJsonObject inputOf(const RecordedRequest &r)
    {
        return r.variables().value("input").toObject();
    }

    // An answer with a GraphQL error instead of data. Its message ends up in the flow's error text
    // as "GraphQLException: GraphQL Error - boom".
    static ScriptedResponse boom()
    {
        return ScriptedResponse::graphqlErrors(QJsonArray{QJsonObject{{"message", "boom"}}});
    }

private Q_SLOTS:
    // Walks through a whole logging in one test, because each step needs the state left by the one
    // before: operator, OP, machine, start, production, scrap, stop and close. Inputs are compared
    // as whole JSON objects, so an extra or missing field fails as well as a wrong value.
    void usualPath()
    {
        Fixture f;
        // Created before the first operation, since the lines checked at the end come from every
        // stage of the path.
        th::LogCapture log;
        QCOMPARE(f.state().step, ApontamentoFlowStep::identificacaoOperador); // not loading
        QVERIFY(!f.state().isLoading);

        f.flow->avancarParaEscolhaOP(operador());
        QCOMPARE(f.state().step, ApontamentoFlowStep::escolhaOP);
        QCOMPARE(f.state().operadorSelecionado->codOperador, 1);

        QSignalSpy changes(f.flow, &ApontamentoFlowNotifier::stateChanged);
        QList<bool> loadingSeen;
        // Notes the loading flag at every state change. Later operations add to the list too, so
        // it is compared right after the OP choice.
        connect(f.flow, &ApontamentoFlowNotifier::stateChanged, this,
                [&] { loadingSeen << f.state().isLoading; });
        th::await(f.flow->selecionarOP(op()));
        // Choosing an OP publishes exactly two states: loading while the cycle is fetched, then
        // the result. An additional notification in between would fail here.
        QCOMPARE(loadingSeen, (QList<bool>{true, false}));
        QCOMPARE(f.state().step, ApontamentoFlowStep::escolhaOperador);
        QCOMPARE(f.state().opSelecionada->codOp, 26001);
        QCOMPARE(f.state().fluxoCiclo->descCiclo, "Ciclo Moldagem Padrão");
        QCOMPARE(f.server.graphqlRequests("fluxoCiclo").first().variables(),
                 (QJsonObject{{"codOp", 26001}}));

        // Must come before the operator is confirmed, because that call starts the logging at once
        // and is refused without a department and machine.
        f.flow->setDepartamentoMaquina(departamento(), maquina());
        QCOMPARE(f.state().maquinaSelecionada->codMaq, 302);
        th::await(f.flow->selecionarOperador(operador()));
        QVERIFY(!f.state().error);
        QCOMPARE(f.state().step, ApontamentoFlowStep::telaApontamento);
        QCOMPARE(f.state().apontamentoAtivo->idApProd, 501);
        // Taken together from the OP, the machine choice and the operator; the name is sent beside
        // the code.
        QCOMPARE(inputOf(f.server.graphqlRequests("iniciarApontamento").first()),
                 (QJsonObject{{"codOp", 26001},
                              {"codMaq", 302},
                              {"codDepto", 30},
                              {"codOperador", 1},
                              {"usrGravacao", "João Batista Ferreira"}}));

        th::await(f.flow->registrarProducaoParcial(10));
        QCOMPARE(f.state().apontamentoAtivo->qtProduzida, 10);
        QCOMPARE(f.state().apontamentoAtivo->dtIniProd, "2026-03-02"); // the whole logging
        QVERIFY(!f.state().isLoading);
        // The call gives no scrap, yet the input still carries qtRefugo 0.
        QCOMPARE(inputOf(f.server.graphqlRequests("registrarProducaoParcial").first()),
                 (QJsonObject{{"idApProd", 501},
                              {"qtProduzida", 10},
                              {"qtRefugo", 0},
                              {"usrAlteracao", "João Batista Ferreira"}}));

        th::await(f.flow->registrarRefugo(3, std::nullopt, 3));
        QCOMPARE(f.state().apontamentoAtivo->qtRefugo, 3); // absent before: 0 + 3
        // The new total uses the quantity that was sent and not the one answered: the scripted
        // answer says 3 both times, but 3 + 2 = 5 is expected, not 6.
        th::await(f.flow->registrarRefugo(3, QString("borda"), 2));
        QCOMPARE(f.state().apontamentoAtivo->qtRefugo, 5);
        // Takes the last request, since the first scrap had no comment and another quantity.
        QCOMPARE(inputOf(f.server.graphqlRequests("registrarRefugo").last()),
                 (QJsonObject{{"idApProd", 501},
                              {"codOp", 26001},
                              {"codMaq", 302},
                              {"codDefeito", 3},
                              {"qtDefeito", 2},
                              {"comentario", "borda"},
                              {"usrGravacao", "João Batista Ferreira"}}));

        // Registering a stop goes out as the field iniciarParada. It leaves the running logging
        // active and the flow on the logging screen.
        th::await(f.flow->registrarParada(2));
        QVERIFY(!f.state().error);
        QCOMPARE(f.state().step, ApontamentoFlowStep::telaApontamento);
        QCOMPARE(inputOf(f.server.graphqlRequests("iniciarParada").first()),
                 (QJsonObject{{"idApProd", 501},
                              {"codOp", 26001},
                              {"codMaq", 302},
                              {"codDepto", 30},
                              {"codOperador", 1},
                              {"codigoMotivo", 2},
                              {"usrGravacao", "João Batista Ferreira"}}));

        th::await(f.flow->finalizarApontamento(40));
        // Closing leads back to the OP choice and not to identification, so the same operator can
        // go on with the next OP.
        QCOMPARE(f.state().step, ApontamentoFlowStep::escolhaOP);
        QVERIFY(!f.state().apontamentoAtivo);
        QVERIFY(!f.state().isLoading);
        QCOMPARE(f.state().operadorSelecionado->codOperador,
                 1); // operator, OP, choices and cycle stay
        QCOMPARE(f.state().opSelecionada->codOp, 26001);
        QCOMPARE(f.state().maquinaSelecionada->codMaq, 302);
        QVERIFY(f.state().fluxoCiclo);
        QCOMPARE(inputOf(f.server.graphqlRequests("finalizarApontamento").first()),
                 (QJsonObject{{"idApProd", 501},
                              {"qtProduzida", 40},
                              {"usrAlteracao", "João Batista Ferreira"}}));

        // Lines are compared whole, not as fragments, and their order is not checked. The message
        // passed to QVERIFY2 names the line that is absent.
        for (const QString &line :
             {QStringLiteral("🟢 [ApontamentoFlow] iniciarApontamento - INÍCIO"),
              QStringLiteral("🟢 [ApontamentoFlow] OP Selecionada: 26001"),
              QStringLiteral(
                  "🟢 [ApontamentoFlow] Operador Selecionado: 1 - João Batista Ferreira"),
              QStringLiteral("🟢 [ApontamentoFlow] Departamento: 30"),
              QStringLiteral("🟢 [ApontamentoFlow] Máquina: 302"),
              QStringLiteral("🟢 [ApontamentoFlow] Chamando repository.iniciarApontamento com:"),
              QStringLiteral("  - usrGravacao: João Batista Ferreira"),
              QStringLiteral("✅ [ApontamentoFlow] Apontamento criado com sucesso: 501"),
              QStringLiteral("DEBUG selecionarOperador - error: null, apontamentoAtivo: 501"),
              QStringLiteral("DEBUG: Navegando para telaApontamento"),
              QStringLiteral("🟢 [ApontamentoFlow] registrarProducaoParcial - Quantidade: 10"),
              QStringLiteral("🟢 [ApontamentoFlow] Registrando produção para apontamento 501"),
              QStringLiteral("✅ [ApontamentoFlow] Produção registrada! Quantidade total agora: 10"),
              QStringLiteral("🔴 [ApontamentoFlow] registrarRefugo - Defeito: 3, Qtd: 3"),
              QStringLiteral("✅ [ApontamentoFlow] Refugo registrado com sucesso!"),
              QStringLiteral("✅ [ApontamentoFlow] Atualizando estado local: Refugo de 0 para 3"),
              QStringLiteral("✅ [ApontamentoFlow] Atualizando estado local: Refugo de 3 para 5")}) {
            QVERIFY2(log.lines().contains(line), qPrintable(line));
        }
    }

    // Each row names a starting situation, an operation and the refusal it must give. The step
    // column is the step the starting situation leads to, because a refused operation does not
    // move the flow.
    void guards_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("error");
        QTest::addColumn<ApontamentoFlowStep>("step");

        const QString nenhum = "Nenhum apontamento ativo";
        // These four share one guard: without a running logging they all answer with the same
        // message.
        for (const char *opName : {"registrarProducaoParcial", "registrarRefugo", "registrarParada",
                                   "finalizarApontamento"}) {
            QTest::addRow("%s without a logging", opName)
                << "OP chosen" << opName << nenhum << ApontamentoFlowStep::escolhaOperador;
        }
        QTest::newRow("start without OP") << "operator only"
                                          << "iniciarApontamento"
                                          << "Dados incompletos: OP e Operador são obrigatórios"
                                          << ApontamentoFlowStep::escolhaOP;
        // An OP can be chosen without an operator, and the flow still reaches the machine step;
        // the lack is noticed when the logging is to start.
        QTest::newRow("start without operator")
            << "OP without operator"
            << "iniciarApontamento"
            << "Dados incompletos: OP e Operador são obrigatórios"
            << ApontamentoFlowStep::escolhaOperador;
        QTest::newRow("start without machine") << "OP chosen"
                                               << "iniciarApontamento"
                                               << "Por favor, selecione o departamento e a máquina"
                                               << ApontamentoFlowStep::escolhaOperador;
        QTest::newRow("operator chosen without machine")
            << "OP chosen"
            << "selecionarOperador"
            << "Por favor, selecione o departamento e a máquina"
            << ApontamentoFlowStep::escolhaOperador;
    }

    // Checks that a refused operation sets its message, ends without the loading flag and sends
    // nothing to the server.
    void guards()
    {
        QFETCH(QString, setup);
        QFETCH(QString, operation);
        QFETCH(QString, error);
        QFETCH(ApontamentoFlowStep, step);
        Fixture f;
        // "OP chosen" runs both calls, "operator only" skips the second and "OP without operator"
        // skips the first. Any other text behaves like "OP chosen".
        if (setup != "OP without operator") {
            f.flow->avancarParaEscolhaOP(operador());
        }
        if (setup != "operator only") {
            th::await(f.flow->selecionarOP(op()));
        }
        // Choosing the OP has already sent a cycle request. Clearing it here lets the count below
        // speak for the refused operation alone.
        f.server.clearRequests();
        th::LogCapture log;

        // The first four operations return a task with an outcome, so small coroutines await them
        // and drop it to fit the common Task<> type. The lambdas capture nothing, because a
        // coroutine does not keep its lambda's captures alive; the notifier comes in as a
        // reference and outlives the awaited task.
        static const QMap<QString, std::function<QCoro::Task<>(ApontamentoFlowNotifier &)>> ops{
            {"registrarProducaoParcial",
             [](ApontamentoFlowNotifier &fl) -> QCoro::Task<> { co_await fl.registrarProducaoParcial(5); }},
            {"registrarRefugo",
             [](ApontamentoFlowNotifier &fl) -> QCoro::Task<> { co_await fl.registrarRefugo(3, std::nullopt, 1); }},
            {"registrarParada",
             [](ApontamentoFlowNotifier &fl) -> QCoro::Task<> { co_await fl.registrarParada(2); }},
            {"finalizarApontamento",
             [](ApontamentoFlowNotifier &fl) -> QCoro::Task<> { co_await fl.finalizarApontamento(10); }},
            {"iniciarApontamento", [](auto &fl) { return fl.iniciarApontamento(); }},
            {"selecionarOperador", [](auto &fl) { return fl.selecionarOperador(operador()); }},
        };
        // The key must be one of the names in the map: an unknown one gives an empty function, and
        // calling that throws.
        th::await(ops.value(operation)(*f.flow));
        QCOMPARE(f.state().error, error);
        QCOMPARE(f.state().step, step);
        QVERIFY(!f.state().isLoading);
        QVERIFY(!f.state().apontamentoAtivo);
        QCOMPARE(f.server.requests().size(), 0);
        // Only this operation decides about navigation after trying to start the logging, so only
        // its rows look for the line saying that it stays.
        if (operation == "selecionarOperador") {
            QVERIFY(log.lines().contains("DEBUG: NÃO navegando - error: " + error));
        }

        // The next operation that succeeds clears the message.
        f.flow->avancarParaEscolhaOP(operador());
        QVERIFY(!f.state().error);
    }

    // Rows are keyed by the GraphQL field that fails. An empty log line means that nothing is
    // checked in the log for that row, not that the operation must be silent.
    void serverFailures_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("logLine");

        // The cause as the exception prints it; the state error and the log line each put their
        // own prefix before it.
        const QString cause = "GraphQLException: GraphQL Error - boom";
        QTest::newRow("start") << "iniciarApontamento"
                               << "Erro ao iniciar apontamento: " + cause
                               << "🔴 [ApontamentoFlow] ERRO ao iniciar apontamento: " + cause;
        QTest::newRow("production") << "registrarProducaoParcial"
                                    << "Erro ao registrar produção: " + cause
                                    << "🔴 [ApontamentoFlow] ERRO ao registrar produção: " + cause;
        QTest::newRow("scrap") << "registrarRefugo"
                               << "Erro ao registrar refugo: " + cause
                               << "🔴 [ApontamentoFlow] ERRO ao registrar refugo: " + cause;
        QTest::newRow("stop") << "iniciarParada"
                              << "Erro ao registrar parada: " + cause << QString();
        QTest::newRow("close") << "finalizarApontamento"
                               << "Erro ao finalizar apontamento: " + cause << QString();
    }

    // Makes one write fail and checks that the flow stays where it was, keeps its data and reports
    // the cause.
    void serverFailures()
    {
        QFETCH(QString, field);
        QFETCH(QString, error);
        QFETCH(QString, logLine);
        Fixture f;
        // Replaces the good answer that the fixture scripted for this field; the others stay good,
        // so the setup below still works.
        f.server.onGraphQL(field, boom());
        th::LogCapture log;
        // Starting is tried from the machine choice, as there is no logging yet. The other writes
        // need a running one and begin at the logging screen.
        if (field == "iniciarApontamento") {
            f.throughMachineChoice();
            th::await(f.flow->selecionarOperador(operador()));
            QCOMPARE(f.state().step, ApontamentoFlowStep::escolhaOperador); // stays
            QVERIFY(!f.state().apontamentoAtivo);
        } else {
            f.atLoggingScreen(2);
            // Keyed by GraphQL field and not by method name, hence iniciarParada calls
            // registrarParada. The outcomes are not looked at; the test reads the state instead.
            static const QMap<QString, std::function<QCoro::Task<DesfechoEscrita>(ApontamentoFlowNotifier &)>> ops{
                {"registrarProducaoParcial",
                 [](auto &fl) { return fl.registrarProducaoParcial(5); }},
                {"registrarRefugo",
                 [](auto &fl) { return fl.registrarRefugo(3, std::nullopt, 1); }},
                {"iniciarParada", [](auto &fl) { return fl.registrarParada(2); }},
                {"finalizarApontamento", [](auto &fl) { return fl.finalizarApontamento(10); }},
            };
            th::await(ops.value(field)(*f.flow));
            QCOMPARE(f.state().step, ApontamentoFlowStep::telaApontamento);
            // Quantities must not be changed before the server agrees. Production sends 5 and
            // scrap sends 1, so a change made too early would show as something other than 20 and
            // 2.
            QCOMPARE(f.state().apontamentoAtivo->qtProduzida, 20); // the logging is unchanged
            QCOMPARE(f.state().apontamentoAtivo->qtRefugo, 2);
        }
        QCOMPARE(f.state().error, error);
        QVERIFY(!f.state().isLoading);
        if (!logLine.isEmpty()) {
            QVERIFY(log.lines().contains(logLine));
            QVERIFY(log.lines().contains("🔴 [ApontamentoFlow] StackTrace: GraphQLException"));
        }
    }

    // Checks that the cycle always belongs to the OP chosen last: it is replaced when there is a
    // new one and dropped when the product has none or the request fails.
    void selecionarOPWithAndWithoutCycle()
    {
        Fixture f;
        // Begins with a restored logging and steps back, so the choice is also tried in a flow
        // that has been used before.
        f.atLoggingScreen();
        f.flow->voltarEtapa();
        f.flow->avancarParaEscolhaOP(operador());
        th::await(f.flow->selecionarOP(op()));
        QVERIFY(f.state().fluxoCiclo);
        // Set so that there is something to lose: the checks after the next OP choice prove that
        // it clears the department and machine.
        f.flow->setDepartamentoMaquina(departamento(), maquina());

        // Another OP whose product has no cycle: the old cycle does not stay.
        f.server.graphqlData("fluxoCiclo", QJsonValue::Null, 1);
        // The null cycle was scripted with a count of 1, so it serves this choice and the
        // fixture's answer applies again afterwards.
        OrdemProducao semCiclo = op();
        semCiclo.codOp = 26020;
        th::await(f.flow->selecionarOP(semCiclo));
        QCOMPARE(f.state().step, ApontamentoFlowStep::escolhaOperador);
        QCOMPARE(f.state().opSelecionada->codOp, 26020);
        QVERIFY(!f.state().fluxoCiclo);
        QVERIFY(!f.state().departamentoSelecionado);
        QVERIFY(!f.state().maquinaSelecionada);

        // A failing cycle request still reaches the department step, without an error.
        th::await(f.flow->selecionarOP(op()));
        // The cycle has to be present here, otherwise its absence after the failing request would
        // prove nothing.
        QVERIFY(f.state().fluxoCiclo);
        // Fails at the HTTP level and for one request, unlike boom(), which is a GraphQL error.
        f.server.onGraphQL("fluxoCiclo", ScriptedResponse::json(QJsonObject{}, 500), 1);
        th::LogCapture log;
        th::await(f.flow->selecionarOP(op()));
        QCOMPARE(f.state().step, ApontamentoFlowStep::escolhaOperador);
        QVERIFY(!f.state().fluxoCiclo);
        QVERIFY(!f.state().error);
        QVERIFY(!f.state().isLoading);
        // The prefix appears twice because the caught exception already carries it and the log
        // line adds it again. The failure is logged but not put in the state, as the cycle is not
        // needed to go on.
        QVERIFY(log.lines().contains(
            "Erro ao buscar fluxo do ciclo: Exception: Erro ao buscar fluxo do ciclo: "
            "GraphQLException: HTTP Error: 500"));
    }

    // One row per step. The two flags tell whether the operator and the cycle survive the move;
    // going back from the logging screen is the case that drops both.
    void voltarEtapa_data()
    {
        QTest::addColumn<ApontamentoFlowStep>("from");
        QTest::addColumn<ApontamentoFlowStep>("to");
        QTest::addColumn<bool>("keepsOperator");
        QTest::addColumn<bool>("keepsCycle");

        QTest::newRow("identification: nothing")
            << ApontamentoFlowStep::identificacaoOperador
            << ApontamentoFlowStep::identificacaoOperador << true << true;
        QTest::newRow("OP choice -> identification")
            << ApontamentoFlowStep::escolhaOP << ApontamentoFlowStep::identificacaoOperador << true
            << true;
        QTest::newRow("machine choice -> OP choice")
            << ApontamentoFlowStep::escolhaOperador << ApontamentoFlowStep::escolhaOP << true
            << true;
        QTest::newRow("logging screen -> fresh identification")
            << ApontamentoFlowStep::telaApontamento << ApontamentoFlowStep::identificacaoOperador
            << false << false;
    }

    // Brings the flow to the step under test, goes back once and compares what was kept. Except
    // where nothing moves, the error, the OP and the machine choice must be gone.
    void voltarEtapa()
    {
        QFETCH(ApontamentoFlowStep, from);
        QFETCH(ApontamentoFlowStep, to);
        QFETCH(bool, keepsOperator);
        QFETCH(bool, keepsCycle);
        Fixture f;
        // Every step is reached with a cycle, an operator and an earlier error on record.
        f.flow->avancarParaEscolhaOP(operador());
        th::await(f.flow->selecionarOP(op()));
        th::await(f.flow->registrarParada(1)); // sets "Nenhum apontamento ativo"
        QVERIFY(f.state().error);
        // The flow is at this step already, so only a machine choice is added, to be cleared by
        // the step back, and the error is raised again.
        if (from == ApontamentoFlowStep::escolhaOperador) {
            f.flow->setDepartamentoMaquina(departamento(), maquina());
            th::await(f.flow->registrarParada(1));
        } else if (from == ApontamentoFlowStep::escolhaOP) {
            // Going back clears the error, so the refused stop is repeated to put one on record
            // for the step under test.
            f.flow->voltarEtapa();
            th::await(f.flow->registrarParada(1));
        } else if (from == ApontamentoFlowStep::identificacaoOperador) {
            f.flow->voltarParaIdentificacao();
            th::await(f.flow->registrarParada(1));
        } else {
            f.atLoggingScreen();
        }
        // Guards the setup: without it a wrong path to the step could make the checks below pass
        // or fail for another reason.
        QCOMPARE(f.state().step, from);
        const bool hadError = f.state().error.has_value();

        f.flow->voltarEtapa();
        QCOMPARE(f.state().step, to);
        QCOMPARE(f.state().operadorSelecionado.has_value(), keepsOperator);
        // Restoring a logging has already dropped the cycle, so from the logging screen none is
        // expected whatever the column says.
        QCOMPARE(f.state().fluxoCiclo.has_value(),
                 keepsCycle && from != ApontamentoFlowStep::telaApontamento);
        QVERIFY(!f.state().isLoading);
        QVERIFY(!f.state().apontamentoAtivo);
        // From identification there is nowhere to go back to, and even the error must stay. In the
        // other rows a leftover of the previous step would be a failure.
        if (from == to) {
            QCOMPARE(f.state().error.has_value(), hadError); // no change at all
        } else {
            QVERIFY(!f.state().error);
            QVERIFY(!f.state().opSelecionada);
            QVERIFY(!f.state().departamentoSelecionado);
            QVERIFY(!f.state().maquinaSelecionada);
        }
    }

    // The direct way to identification differs from going back from the logging screen: both end
    // at the same step, but this one keeps the operator and the cycle.
    void voltarParaIdentificacaoKeepsOperatorAndCycle()
    {
        Fixture f;
        f.throughMachineChoice();
        // Starts a logging so that the last check has one to clear.
        th::await(f.flow->selecionarOperador(operador()));
        f.flow->voltarParaIdentificacao();
        QCOMPARE(f.state().step, ApontamentoFlowStep::identificacaoOperador);
        QCOMPARE(f.state().operadorSelecionado->codOperador, 1);
        QVERIFY(f.state().fluxoCiclo);
        QVERIFY(!f.state().opSelecionada);
        QVERIFY(!f.state().departamentoSelecionado);
        QVERIFY(!f.state().maquinaSelecionada);
        QVERIFY(!f.state().apontamentoAtivo);
    }

    // Restoring must replace everything left by earlier choices and reload the operator's list of
    // running loggings.
    void restaurarApontamentoAtivo()
    {
        Fixture f;
        // A different operator, code 9, so that finding code 1 later proves that the restored
        // operator took over.
        f.flow->avancarParaEscolhaOP(Operador{9, "Outro", std::nullopt, std::nullopt});
        th::await(f.flow->selecionarOP(op()));
        // Stands for the screen that watches the provider. The provider is keyed by operator code,
        // here 1, the operator about to be restored.
        QObject screen;
        auto w = f.ap->apontamentosAtivosProvider(1).watch(&screen, [] {});
        // The first load must be over before the restoration; otherwise the refresh checked below
        // could not be told from the first load.
        QTRY_VERIFY(f.ap->apontamentosAtivosProvider(1).peek().hasData());
        th::LogCapture log;
        f.atLoggingScreen();
        QCOMPARE(f.state().step, ApontamentoFlowStep::telaApontamento);
        QCOMPARE(f.state().operadorSelecionado->codOperador, 1);
        QCOMPARE(f.state().apontamentoAtivo->qtProduzida, 20);
        QCOMPARE(f.state().maquinaSelecionada->codMaq, 302);
        QCOMPARE(f.state().departamentoSelecionado->codDepto, 30);
        // The cycle fetched for the OP choice above is gone, since a restoration brings none with
        // it.
        QVERIFY(!f.state().fluxoCiclo);
        QVERIFY(!f.state().error);
        // The operator's running loggings reload, keeping the list shown meanwhile.
        QVERIFY(f.ap->apontamentosAtivosProvider(1).peek().isRefreshing());
        // One request from the first watch and one from the reload.
        QTRY_COMPARE(f.count("apontamentosAtivos"), 2);
        for (const QString &line :
             {QStringLiteral("🟢 [RESTAURAR] Iniciando restauração"),
              QStringLiteral("🟢 [RESTAURAR] OP: 26001"),
              QStringLiteral("🟢 [RESTAURAR] Apontamento ID: 501"),
              QStringLiteral("🟢 [RESTAURAR] Qtd Produzida: 20"),
              QStringLiteral("🟢 [RESTAURAR] dtIniProd: 2026-03-02"),
              QStringLiteral("🟢 [RESTAURAR] hrIniProd: 08:05:00"),
              QStringLiteral("✅ [RESTAURAR] Estado atualizado - apontamentoAtivo.idApProd: 501")}) {
            QVERIFY2(log.lines().contains(line), qPrintable(line));
        }
    }

    // The OP's history and progress reload by themselves, showing loading, whenever the flow's
    // running logging is replaced - also by a logging with the same content - and not when
    // "no logging" stays "no logging". Operations' own reloads keep the last value shown.
    void reloadEffects()
    {
        Fixture f;
        QObject screen;
        // Providers are keyed by OP or by operator. 26030 is an OP the flow never touches; it
        // shows that a replaced logging resets the progress of every OP and not just its own.
        auto &historico = f.ap->apontamentosPorOPProvider(26001);
        auto &progressoOp = f.ap->progressoOPProvider(26001);
        auto &outroProgresso = f.ap->progressoOPProvider(26030);
        auto &ativos = f.ap->apontamentosAtivosProvider(1);
        auto &horas = f.ap->horasDesdeInspecaoProvider(26001);
        auto &refugos = f.ap->refugosPorOPProvider(26001);
        QList<QString> progressSeen;
        auto w1 = historico.watch(&screen, [] {});
        // Writes down each change as the scrap count, "loading" or "error". Data is tested first,
        // so a refresh that keeps its value is noted as a number and "loading" means that the
        // value was really dropped.
        auto w2 = progressoOp.watch(&screen, [&] {
            const auto &v = progressoOp.peek();
            progressSeen << (v.hasData()     ? QString::number(v.value().qtdeRefugo)
                             : v.isLoading() ? "loading"
                                             : "error");
        });
        auto w3 = outroProgresso.watch(&screen, [] {});
        auto w4 = ativos.watch(&screen, [] {});
        auto w5 = horas.watch(&screen, [] {});
        auto w6 = refugos.watch(&screen, [] {});
        // All first loads must finish before counting starts, or a later request could not be
        // assigned to its cause.
        QTRY_VERIFY(historico.peek().hasData() && progressoOp.peek().hasData()
                    && outroProgresso.peek().hasData() && ativos.peek().hasData()
                    && horas.peek().hasData() && refugos.peek().hasData());
        // One request for each of the two OPs watched.
        QCOMPARE(f.count("progressoOP"), 2);

        // No logging before, none after: nothing reloads.
        const quint64 revision = f.flow->apontamentoAtivoRevision();
        // Runs through several state changes, none of which touches the running logging, so the
        // revision must stand still.
        f.throughMachineChoice();
        QCOMPARE(f.flow->apontamentoAtivoRevision(), revision);
        QVERIFY(historico.peek().hasData());
        QCOMPARE(f.count("apontamentosPorOP"), 1);

        // Starting a logging: history and every progress show loading and load again.
        th::await(f.flow->selecionarOperador(operador()));
        // The revision counts replacements of the running logging, and one start is one
        // replacement.
        QCOMPARE(f.flow->apontamentoAtivoRevision(), revision + 1);
        QVERIFY(historico.peek().isLoading());
        QVERIFY(outroProgresso.peek().isLoading());
        QVERIFY(ativos.peek().hasData() && ativos.peek().isRefreshing()); // kept while reloading
        QTRY_COMPARE(f.count("apontamentosPorOP"), 2);
        // Two first loads plus one reload for each of the two OPs.
        QTRY_COMPARE(f.count("progressoOP"), 4);
        QTRY_COMPARE(f.count("apontamentosAtivos"), 2);
        // Lets the reloads settle, so that the loading seen after the next operation can only come
        // from that operation.
        QTRY_VERIFY(historico.peek().hasData() && progressoOp.peek().hasData()
                    && outroProgresso.peek().hasData());

        // Production: hours since inspection reload keeping their value; history resets.
        th::await(f.flow->registrarProducaoParcial(10));
        // Two kinds of reload show side by side: the operation refreshes the hours and keeps the
        // old value visible, while the replaced logging resets the history to loading.
        QVERIFY(horas.peek().hasData() && horas.peek().isRefreshing());
        QVERIFY(historico.peek().isLoading());
        QTRY_COMPARE(f.count("horasDesdeInspecao"), 2);
        QTRY_VERIFY(historico.peek().hasData() && progressoOp.peek().hasData());

        // Scrap: shown at once on the progress (5 + 3), then the replaced logging reloads it.
        progressSeen.clear();
        // The backend must now agree with the local sum; with the old answer the progress would
        // fall back from 8 to 5 after the reload.
        f.server.graphqlData("progressoOP", progresso(8));
        th::await(f.flow->registrarRefugo(3, std::nullopt, 3));
        // "8" comes before "loading", so it is the local sum and not the server's answer. value()
        // gives an empty text if too few changes were noted, which fails the comparison instead of
        // stopping the program.
        QCOMPARE(progressSeen.value(0), "8");
        QCOMPARE(progressSeen.value(1), "loading");
        QVERIFY(refugos.peek().isRefreshing());
        QTRY_COMPARE(f.count("refugosPorOP"), 2);
        // The reload's answer confirms the number that was shown first.
        QTRY_COMPARE(progressSeen.last(), "8");
        QTRY_COMPARE(f.count("apontamentosAtivos"), 3);

        // The same logging put back (equal content) is still a replacement.
        const quint64 before = f.flow->apontamentoAtivoRevision();
        // The number of loads so far; the check below asks only for more than this, not for one
        // per restoration.
        const int historyLoads = int(f.count("apontamentosPorOP"));
        f.atLoggingScreen();
        // The first call replaces the logging left by the scrap entry, the second one puts back
        // equal content. Both count, hence before + 2; comparing by value would lose the second.
        f.atLoggingScreen();
        QCOMPARE(f.flow->apontamentoAtivoRevision(), before + 2);
        QTRY_VERIFY(f.count("apontamentosPorOP") > historyLoads);

        // Closing clears the logging: a replacement too.
        th::await(f.flow->finalizarApontamento(40));
        // Two restorations and this close make three, counted from `before`.
        QCOMPARE(f.flow->apontamentoAtivoRevision(), before + 3);
        QVERIFY(historico.peek().isLoading());
        QTRY_VERIFY(historico.peek().hasData());
    }

    // An answer that arrives after the operator left that logging does not bring it back.
    void lateAnswerForALeftLogging()
    {
        // Uses delayed answers to let the user move on while a write is still running, once by
        // leaving the logging and once by restoring another.
        Fixture f;
        f.atLoggingScreen();
        // A handler instead of a fixed answer, because the delay is set on the response object.
        // The 150 ms leave time to change the flow before the answer comes.
        f.server.onGraphQL("registrarProducaoParcial", [](const RecordedRequest &) {
            auto r = ScriptedResponse::graphqlData("registrarProducaoParcial", apontamento(30));
            r.delayMs = 150;
            return r;
        });
        // The task is kept and not awaited yet: it runs up to its request, which the loading flag
        // on the next line confirms, and leaves the test free to act in between.
        auto task = f.flow->registrarProducaoParcial(10);
        QVERIFY(f.state().isLoading);
        f.flow->voltarEtapa(); // back to a fresh identification while the request runs
        // Waits for the late answer to be handled, so that the checks see its effect. The task is
        // moved because a QCoro task cannot be copied.
        th::await(std::move(task));
        // The answer carries logging 501 with 30 pieces; taking it over would bring back a logging
        // the operator has left.
        QCOMPARE(f.state().step, ApontamentoFlowStep::identificacaoOperador);
        QVERIFY(!f.state().apontamentoAtivo);
        QVERIFY(!f.state().error);

        // Nor does a closing answer move a flow that restored another logging meanwhile.
        f.atLoggingScreen();
        f.server.onGraphQL("finalizarApontamento", [](const RecordedRequest &) {
            auto r = ScriptedResponse::graphqlData("finalizarApontamento", apontamento(30));
            r.delayMs = 150;
            return r;
        });
        // Sent for logging 501, which is replaced below before the answer arrives.
        auto closing = f.flow->finalizarApontamento(30);
        ApontamentoProducao outro = ApontamentoProducao::fromJson(apontamento(5));
        // The same OP, machine and operator, so only the id tells this logging from the one being
        // closed.
        outro.idApProd = 777;
        f.flow->restaurarApontamentoAtivo({.apontamento = outro,
                                           .departamento = departamento(),
                                           .maquina = maquina(),
                                           .op = op(),
                                           .operador = operador()});
        th::await(std::move(closing));
        // Had the closing answer been applied, the flow would be at the OP choice with no logging,
        // as at the end of usualPath.
        QCOMPARE(f.state().step, ApontamentoFlowStep::telaApontamento);
        QCOMPARE(f.state().apontamentoAtivo->idApProd, 777);
    }
};

// A QCoreApplication is enough: it gives the event loop that the awaited tasks and the QTRY checks
// need, and no test here creates a widget.
QTEST_GUILESS_MAIN(ApontamentoFlowTest)
#include "apontamento_flow.moc"
