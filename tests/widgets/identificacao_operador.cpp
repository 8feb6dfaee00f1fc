/*
 * Drives the badge identification step through the whole app, with a scripted GraphQL backend
 * behind it and a clock that the tests move by hand. Each widget test builds its own Fixture,
 * types a badge into the field and follows the result through the screen, the notice history, the
 * flow state and the requests that reached the server. Two kinds of time are in play: the quiet
 * time after typing passes only when the test clock is advanced, while network answers and queued
 * events need real waiting. Most negative checks therefore give the event loop a short real pause
 * first, so that an unwanted request would have had time to show. Continuing a running logging is
 * followed to the end, including missing records, double taps and late answers.
 */
#include "app/my_app.h"
#include "core/providers/apontamento_providers.h"
#include "core/providers/op_timer_provider.h"
#include "core/routes/router.h"
#include "core/widgets/notices.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/apontamentos/active_apontamentos_card.h"
#include "features/dashboard/apontamentos/apontamento_ops.h"
#include "features/dashboard/apontamentos/identificacao_operador_screen.h"
#include "support/apontamento_fixtures.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

// Operator identification: reading a badge typed by the reader (with and without Enter), the
// answers and failures with their notices, the guard against a second read, the server being
// unreachable, and the running loggings with their timers, names, production and continuation.
class IdentificacaoOperadorTest : public QObject {
    Q_OBJECT

    // A backend that knows badge CR1 (João, two running loggings), CR5 (Francisco, none) and
    // CR7 (inactive); any other badge is unknown.
    struct Fixture {
        // Members are destroyed in reverse order, so the app goes first, then the environment, and
        // the server that both rely on goes last. Keep this order when adding members.
        FakeBackend server;
        std::unique_ptr<TestEnv> env;
        std::unique_ptr<MyApp> app;

        // While set, every badge lookup gets this answer instead (the server cannot answer).
        std::optional<ScriptedResponse> badgeFailure;

        // The answers are scripted before the app exists, because its pages may ask as soon as
        // they are shown. The constructor returns with the identification screen open and an empty
        // notice history.
        Fixture()
        {
            // The handler runs at each request and reads badgeFailure then, so a test can change
            // it between two reads. It captures this, so the fixture has to stay where it was
            // built.
            server.onGraphQL("buscarOperadorPorCracha", [this](const RecordedRequest &r) {
                if (badgeFailure) {
                    return *badgeFailure;
                }
                const QString code = r.variables().value("codCracha").toString();
                // Stays a JSON null for any code not listed below, which is how the backend says
                // that it does not know the badge.
                QJsonValue v;
                if (code == "CR1") {
                    v = fx::operador(1, "João Batista Ferreira", "CR1");
                } else if (code == "CR5") {
                    v = fx::operador(5, "Francisco das Chagas Silva", "CR5");
                } else if (code == "CR7") {
                    // An inactive operator does come back as a record, so refusing him is the
                    // client's work, unlike the null of an unknown badge.
                    v = fx::operador(7, "Sebastião Pereira Gomes", "CR7", "N");
                }
                return ScriptedResponse::graphqlData("buscarOperadorPorCracha", v);
            });
            server.onGraphQL("apontamentosAtivos", [](const RecordedRequest &r) {
                QJsonArray list;
                // Logging 501 has a matching department, machine and OP in the answers below.
                // Logging 502 uses department 99, machine 77 and OP 26020, which none of them
                // contain, so its item has to fall back to bare codes.
                if (r.variables().value("codOperador").toInt() == 1) {
                    list << fx::apontamento(501, 26001, 1, 30, 302, 150, "2024-03-05", "14:07:00")
                         << fx::apontamento(502, 26020, 1, 99, 77, 20, "2024-03-06", "09:30:00");
                }
                return ScriptedResponse::graphqlData("apontamentosAtivos", list);
            });
            server.graphqlData("departamentos", QJsonArray{fx::departamento(30, "Corte")});
            server.onGraphQL("maquinas", [](const RecordedRequest &r) {
                QJsonArray list;
                // Machines depend on the department asked for: 30 has one, and 99 gets an empty
                // list instead of an error.
                if (r.variables().value("codDepto").toInt() == 30) {
                    list << fx::maquina(302, "CL-01", 30);
                }
                return ScriptedResponse::graphqlData("maquinas", list);
            });
            // The planned quantity of 600 is what turns the 150 pieces of logging 501 into 25
            // percent.
            server.graphqlData("opsDisponiveis",
                               QJsonArray{fx::op(26001, "P", "Bojo Bolha M Nude", 600)});
            // Not used by the badge lookup; continuing a logging asks for this list to find its
            // operator.
            server.graphqlData("operadores",
                               QJsonArray{fx::operador(1, "João Batista Ferreira", "CR1")});
            env = std::make_unique<TestEnv>(server.baseUrl(), true);
            app = std::make_unique<MyApp>(
                env->container(),
                MyApp::Options{QStringLiteral("/apontamento"), QStringLiteral("/apontamento")});
            app->resize(1440, 900);
            app->show();
            // Keyboard focus is given only in an active window, and the tests check focus after
            // nearly every read.
            QVERIFY(QTest::qWaitForWindowActive(app.get()));
            // The helpers below use screen() without checking it, so the step must be on show
            // before the constructor ends.
            QVERIFY(th::waitUntil([this] { return screen() != nullptr; }));
            // Lets the tests count notices from zero, such as exactly two after two refused reads.
            NoticeHost::of(app.get())->clearHistory();
        }

        // Looks the screen up at each call instead of keeping a pointer, since the route and the
        // step may change during a test. Gives null on another route or in another step.
        [[nodiscard]] IdentificacaoOperadorScreen *screen() const
        {
            auto *page = qobject_cast<ApontamentoOps *>(app->router().currentPage());
            return page ? qobject_cast<IdentificacaoOperadorScreen *>(page->currentStepScreen())
                        : nullptr;
        }
        // Needs the identification step on show; in any other step screen() is null.
        [[nodiscard]] QLineEdit *field() const { return screen()->campoCracha(); }
        // The notifier comes from the container the app itself was given, so a test sees the state
        // that the pages work on.
        [[nodiscard]] ApontamentoFlowNotifier &flow() const
        {
            return env->container().get<ApontamentoProviders>().apontamentoFlowProvider();
        }
        // Counts the lookups that reached the server, whatever it answered. A read settled from
        // memory does not change the number.
        [[nodiscard]] qsizetype lookups() const
        {
            return server.graphqlRequests("buscarOperadorPorCracha").size();
        }
        [[nodiscard]] QList<Notice> notices() const { return NoticeHost::of(app.get())->history(); }
        // Acts like a reader that ends with Enter. It returns without waiting for the answer, so
        // that tests can look at the processing state.
        void read(const QString &code) const
        {
            th::typeText(field(), code);
            th::pressKey(field(), Qt::Key_Return);
        }
        // Compares the name, not just the presence of an operator, so somebody identified earlier
        // does not satisfy it. If the same operator is still shown it returns at once, so it
        // proves a new read only after a change of operator.
        bool identified(const QString &name) const
        {
            return th::waitUntil([&] {
                return screen()->operadorIdentificado() &&
                       screen()->operadorIdentificado()->nomeOperador == name;
            });
        }
    };

    // The code as the server received it, after any trimming by the screen. At least one lookup
    // must have been made, because last() needs a list that is not empty.
    static QString lastCode(const FakeBackend &server)
    {
        return server.graphqlRequests("buscarOperadorPorCracha")
            .last()
            .variables()
            .value("codCracha")
            .toString();
    }

private Q_SLOTS:
    void badgeTypedWithEnterIdentifiesTheOperator()
    {
        Fixture f;
        // Nothing has clicked the field: the screen must take the keyboard on its own, or a
        // reader's keys would go elsewhere.
        QVERIFY(th::waitUntil([&] { return f.field()->hasFocus(); }));
        f.read(QStringLiteral("CR5"));
        // At once, without waiting for the quiet time.
        QVERIFY(f.screen()->isProcessing());
        // The test clock has not moved, so this lookup can only come from Enter.
        QVERIFY(th::waitUntil([&] { return f.lookups() == 1; }));
        QVERIFY(f.identified(QStringLiteral("Francisco das Chagas Silva")));
        QVERIFY(th::waitForNotice(
            f.app.get(), QStringLiteral("Operador identificado: Francisco das Chagas Silva")));
        const Notice n = f.notices().last();
        QCOMPARE(n.color, Colors::success);
        QCOMPARE(n.durationMs, 2000);
        QCOMPARE(n.icon, QStringLiteral("check_circle"));
        // An emptied field with the keyboard on it leaves the screen ready for the next badge,
        // with no click in between.
        QVERIFY(f.field()->text().isEmpty());
        QVERIFY(th::waitUntil([&] { return f.field()->hasFocus(); }));

        // The header names him; no running loggings: only the button to start one.
        QVERIFY(th::hasText(f.app.get(), QStringLiteral("Identificação do Operador - ")));
        QVERIFY(th::hasText(f.app.get(), QStringLiteral("Francisco das Chagas Silva")));
        QVERIFY(th::waitUntil(
            [&] { return !f.server.graphqlRequests("apontamentosAtivos").isEmpty(); }));
        // Only the arrival of the request is known so far. The pause lets the empty answer come
        // back, or the card would be hidden merely because nothing had loaded.
        QTest::qWait(50);
        QVERIFY(!f.screen()->cardApontamentosAtivos()->isVisible());
        QVERIFY(!th::hasText(f.app.get(), QStringLiteral("APONTAMENTOS ATIVOS")));

        // The quiet timer still runs out after Enter: the field is empty by then, nothing more.
        f.env->clock().advance(IdentificacaoOperadorScreen::kQuietMs);
        // Still the single lookup made by Enter; a second one here would mean that the same badge
        // was read twice.
        QCOMPARE(f.lookups(), 1);
        // The flow learns nothing until "NOVO APONTAMENTO".
        QVERIFY(!f.flow().state().operadorSelecionado);
        th::click(th::findButton(f.app.get(), QStringLiteral("NOVO APONTAMENTO")));
        // The step and the operator are handed to the flow within the click itself, so no wait is
        // needed.
        QCOMPARE(f.flow().state().step, ApontamentoFlowStep::escolhaOP);
        QCOMPARE(f.flow().state().operadorSelecionado->codOperador, 5);
    }

    void typedCodeIsReadWhenTypingStops_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<QString>("asked"); // empty: no lookup at all
        // The quiet time and Enter must follow the same rule: spaces are trimmed, and a code that
        // is empty after that asks nothing.
        QTest::newRow("by hand, no Enter") << "CR5" << false << "CR5";
        QTest::newRow("spaces around") << "  CR5 " << false << "CR5";
        QTest::newRow("spaces only") << "   " << false << "";
        QTest::newRow("spaces only and Enter") << "   " << true << "";
    }

    // Splits the quiet time into all but its last millisecond and that last one, which pins the
    // exact moment when the code is read.
    void typedCodeIsReadWhenTypingStops()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(QString, asked);
        Fixture f;
        th::typeText(f.field(), typed);
        // Keys that may begin a badge reach the field a moment later (the page's badge reader
        // holds them until it knows they are a person's).
        QVERIFY(th::waitUntil([&] { return f.field()->text() == typed; }));
        if (enter) {
            th::pressKey(f.field(), Qt::Key_Return);
        }
        // One millisecond short of the limit. The clock moves only by these calls, so a slow
        // machine cannot make the time run out early.
        f.env->clock().advance(IdentificacaoOperadorScreen::kQuietMs - 1);
        // A lookup sent too early would need the event loop to reach the server; without this
        // pause the count could be zero just for lack of time.
        QTest::qWait(20);
        QCOMPARE(f.lookups(), 0);
        QVERIFY(!f.screen()->isProcessing());
        f.env->clock().advance(1);
        // A code of spaces is dropped silently: no request, no refusal notice and no processing
        // state, even when Enter was pressed.
        if (asked.isEmpty()) {
            QTest::qWait(50);
            QCOMPARE(f.lookups(), 0);
            QVERIFY(f.notices().isEmpty());
            QVERIFY(!f.screen()->isProcessing());
            return;
        }
        // Holds right after the clock call, so the read begins as the timer fires and not at some
        // later event.
        QVERIFY(f.screen()->isProcessing());
        QVERIFY(th::waitUntil([&] { return f.lookups() == 1; }));
        // For the row with spaces around it, "  CR5 " has to arrive as "CR5".
        QCOMPARE(lastCode(f.server), asked);
        QVERIFY(f.identified(QStringLiteral("Francisco das Chagas Silva")));
    }

    void unknownOrInactiveBadgeIsRefused_data()
    {
        QTest::addColumn<QString>("code");
        // The two rows differ on the server, a record marked inactive against a null answer, but
        // the person must see the same refusal.
        QTest::newRow("inactive operator") << "CR7";
        QTest::newRow("unknown badge") << "XYZ";
    }

    void unknownOrInactiveBadgeIsRefused()
    {
        QFETCH(QString, code);
        Fixture f;
        f.read(code);
        QVERIFY(f.screen()->isProcessing());
        QVERIFY(th::waitForNotice(f.app.get(),
                                  QStringLiteral("Crachá não reconhecido ou operador inativo")));
        const Notice n = f.notices().last();
        QCOMPARE(n.color, Colors::danger);
        // A refusal stays for 3000 ms, longer than the 2000 ms of a successful read.
        QCOMPARE(n.durationMs, 3000);
        QCOMPARE(n.icon, QStringLiteral("error"));
        QVERIFY(!f.screen()->operadorIdentificado());
        QVERIFY(f.field()->text().isEmpty());
        QVERIFY(th::waitUntil([&] { return f.field()->hasFocus(); }));
        // Without an identified operator there must be no way to start a logging.
        QVERIFY(!th::findButton(f.app.get(), QStringLiteral("NOVO APONTAMENTO")));

        // The server's "not found" is kept: the same badge again asks nothing more.
        f.read(code);
        // The second notice shows that the second read has been fully handled. Without waiting for
        // it, the lookup count below would still be one simply because nothing had happened yet.
        QVERIFY(th::waitUntil([&] { return f.notices().size() == 2; }));
        QCOMPARE(f.lookups(), 1);
    }

    // A badge read while the server cannot answer gets the same refusal, but is not remembered as
    // unknown: once the server answers again, the same badge is asked again and recognised.
    void badgeReadWhileTheServerIsUnreachableIsAskedAgain_data()
    {
        // Only a number stands in the table; the test turns it into the scripted answer.
        QTest::addColumn<int>("failure");
        QTest::newRow("connection dropped") << 0;
        QTest::newRow("HTTP 500") << 1;
        QTest::newRow("GraphQL error") << 2;
    }

    void badgeReadWhileTheServerIsUnreachableIsAskedAgain()
    {
        QFETCH(int, failure);
        Fixture f;
        // Three levels of failure: the connection gives no answer, HTTP answers with an error
        // status, or the GraphQL reply itself carries errors. None of them says anything about the
        // badge, so none may be kept as "not found".
        f.badgeFailure = failure == 0   ? ScriptedResponse::dropped()
                         : failure == 1 ? ScriptedResponse::text("indisponível", 500)
                                        : ScriptedResponse::graphqlErrors(QJsonArray{QJsonObject{
                                              {"message", "banco de dados indisponível"}}});

        f.read(QStringLiteral("CR1"));
        QVERIFY(th::waitForNotice(f.app.get(),
                                  QStringLiteral("Crachá não reconhecido ou operador inativo")));
        QVERIFY(!f.screen()->operadorIdentificado());
        QVERIFY(f.field()->isEnabled());
        // Taken as found instead of compared with one, so the test does not depend on how many
        // requests a failing read makes. The later checks are relative to it.
        const qsizetype whileDown = f.lookups();
        QVERIFY(whileDown >= 1);

        // Still down: the same refusal, and the server was asked again.
        f.read(QStringLiteral("CR1"));
        QVERIFY(th::waitUntil([&] { return f.notices().size() == 2; }));
        QCOMPARE(f.notices().last().text,
                 QStringLiteral("Crachá não reconhecido ou operador inativo"));
        // A remembered refusal would show the same notice but leave this count unchanged.
        QVERIFY(f.lookups() > whileDown);

        // Back up: the same badge is recognised.
        f.badgeFailure.reset();
        // Counted afresh, because the second failing read has added its own requests.
        const qsizetype beforeUp = f.lookups();
        f.read(QStringLiteral("CR1"));
        QVERIFY(f.identified(QStringLiteral("João Batista Ferreira")));
        QCOMPARE(f.lookups(), beforeUp + 1);
        QCOMPARE(lastCode(f.server), QStringLiteral("CR1"));

        // Found now: kept, a further read asks nothing.
        f.read(QStringLiteral("CR1"));
        // Two refusals and two identifications make four notices. The fourth belongs to the last
        // read, so the count below is checked after that read has ended.
        QVERIFY(th::waitUntil([&] { return f.notices().size() == 4; }));
        QCOMPARE(f.lookups(), beforeUp + 1);
    }

    void secondReadWhileProcessingIsIgnored()
    {
        Fixture f;
        ScriptedResponse slow = ScriptedResponse::graphqlData(
            "buscarOperadorPorCracha", fx::operador(5, "Francisco das Chagas Silva", "CR5"));
        // Keeps the answer back for 300 ms, so that the processing state can be examined before it
        // ends.
        slow.delayMs = 300;
        // Scripted for one use: the later read of CR1 falls back to the fixture's own handler,
        // which is how João can be identified at the end.
        f.server.onGraphQL("buscarOperadorPorCracha", slow, 1);

        f.read(QStringLiteral("CR5"));
        QVERIFY(f.screen()->isProcessing());
        // Read-only, keeping the keyboard: a second read does not reach another control.
        QVERIFY(f.field()->isReadOnly());
        QVERIFY(f.field()->isEnabled());
        QVERIFY(f.field()->hasFocus() || !f.app->isActiveWindow());
        QVERIFY(th::hasText(f.app.get(), QStringLiteral("Processando QR Code...")));
        QVERIFY(th::hasText(f.app.get(), QStringLiteral("Processando...")));
        // The status light is orange while a read is under way and turns green again when the
        // reader waits.
        QCOMPARE(f.screen()->luzDeStatus()->color(), QColor(0xFF, 0x98, 0x00));

        // Called directly, because the field is read-only now and typed keys would not get as far
        // as the guard being tested.
        f.screen()->_processarQRCode(QStringLiteral("CR1"));
        QVERIFY(f.identified(QStringLiteral("Francisco das Chagas Silva")));
        // The read of CR1 was dropped, not queued: a queued one would have made a second lookup.
        QCOMPARE(f.lookups(), 1);
        QVERIFY(th::hasText(f.app.get(), QStringLiteral("Aguardando leitura do QR Code")));
        QVERIFY(th::hasText(f.app.get(), QStringLiteral("Leitor ativo")));
        QCOMPARE(f.screen()->luzDeStatus()->color(), QColor(0x4C, 0xAF, 0x50));

        // A later badge replaces him.
        f.read(QStringLiteral("CR1"));
        QVERIFY(f.identified(QStringLiteral("João Batista Ferreira")));
    }

    void leavingTheScreenCancelsThePendingRead()
    {
        Fixture f;
        // No Enter here, so the code is still waiting for its quiet time when the page is left.
        th::typeText(f.field(), QStringLiteral("CR5"));
        th::click(f.app->findChild<QAbstractButton *>(QStringLiteral("ApontamentoInicio")));
        QVERIFY(th::waitForRoute(f.app->router(), QStringLiteral("/dashboard")));
        QTest::qWait(50); // the page is gone
        // Twice the quiet time, so a timer that outlived the page would certainly have run out and
        // asked the server.
        f.env->clock().advance(2 * IdentificacaoOperadorScreen::kQuietMs);
        QTest::qWait(50);
        QCOMPARE(f.lookups(), 0);
    }

    void runningLoggingsShowTimerNamesProductionAndStart()
    {
        Fixture f;
        // Logging 501's timer: stopped with time counted and no reason (paused); 502's: fresh.
        OpTimerState::Fields stored;
        // The stored timer belongs to an OP and a machine together, and both codes must match
        // logging 501 for its item to pick it up.
        stored.codOp = 26001;
        stored.codMaq = 302;
        // 3725 seconds are 1 hour, 2 minutes and 5 seconds, which the item shows as 01:02:05.
        stored.elapsed = std::chrono::seconds(3725);
        stored.isRunning = false;
        // Stored before the badge is read, because the items create their timers when they appear.
        // The key joins the OP code and the machine code.
        f.env->timers().put(QStringLiteral("timer_26001_302"),
                            OpTimerState(stored).toJson().toJson());

        f.read(QStringLiteral("CR1"));
        QVERIFY(f.identified(QStringLiteral("João Batista Ferreira")));
        ActiveApontamentosCard *card = f.screen()->cardApontamentosAtivos();
        // The card is waited for with both items, as the loggings are a separate request that
        // follows the identification.
        QVERIFY(th::waitUntil([&] { return card->isVisible() && card->itens().size() == 2; }));
        QVERIFY(th::hasText(f.app.get(), QStringLiteral("APONTAMENTOS ATIVOS")));
        QVERIFY(th::hasText(f.app.get(), QStringLiteral("Continue de onde parou")));
        const auto itens = card->itens();
        // Finds the item by its OP instead of by position, so this test does not depend on the
        // order of the list.
        ActiveApontamentoItem *first =
            itens.at(0)->apontamento().codOp == 26001 ? itens.at(0) : itens.at(1);
        ActiveApontamentoItem *second = first == itens.at(0) ? itens.at(1) : itens.at(0);

        // Each item created its timer.
        auto &timers = f.env->container().get<OpTimerProviders>();
        // Looked for in the container's own set of timers, under the same pair of codes.
        QVERIFY(timers.contains(TimerIdentifier{.codOp = 26001, .codMaq = 302}));
        QVERIFY(timers.contains(TimerIdentifier{.codOp = 26020, .codMaq = 77}));

        // A missing label gives an empty text, so a comparison fails with a readable difference
        // instead of using a null pointer.
        auto text = [](QWidget *item, const char *name) {
            auto *l = item->findChild<QLabel *>(QString::fromLatin1(name));
            return l ? l->text() : QString();
        };
        // Names come from requests of their own, after the item is already on show, so they are
        // waited for.
        QVERIFY(th::waitUntil([&] { return text(first, "NomeDepartamento") == "Corte"; }));
        QCOMPARE(text(first, "TextoBadgeEstado"), QStringLiteral("PAUSADO"));
        QCOMPARE(text(first, "TempoApontamento"), QStringLiteral("01:02:05"));
        QVERIFY(!first->findChild<QLabel *>("MotivoPausa")->isVisible()); // no reason given
        // Machines load on their own: until they come the item shows the code ("Máq 302").
        QVERIFY(th::waitUntil([&] { return text(first, "NomeMaquina") == "CL-01"; }));
        // 150 of 600 is 25 percent. The total comes from the list of available OPs, so this text
        // is complete only after that list has loaded.
        QVERIFY(
            th::waitUntil([&] { return text(first, "Producao") == "Produzido: 150 / 600 (25%)"; }));
        auto *bar = first->findChild<ColorProgressBar *>("BarraProducao");
        QVERIFY(bar->isVisible());
        // 25 percent lies below the lowest limit of 50, so the bar is red.
        QCOMPARE(bar->color(), QColor(0xF4, 0x43, 0x36));
        QCOMPARE(text(first, "Iniciado"), QStringLiteral("Iniciado: 05/03 14:07"));

        // Unknown department and machine, OP not among the available ones, fresh timer.
        QCOMPARE(text(second, "TextoBadgeEstado"), QStringLiteral("ATIVO"));
        QCOMPARE(text(second, "TempoApontamento"), QStringLiteral("00:00:00"));
        // With no record for department 99 or machine 77, the item shows the codes instead of
        // leaving the places blank.
        QCOMPARE(text(second, "NomeDepartamento"), QStringLiteral("Depto 99"));
        QCOMPARE(text(second, "NomeMaquina"), QStringLiteral("Máq 77"));
        // OP 26020 is not in the list, so there is no total: the text has neither total nor
        // percentage, and the bar is hidden instead of standing at zero.
        QCOMPARE(text(second, "Producao"), QStringLiteral("Produzido: 20"));
        QVERIFY(!second->findChild<ColorProgressBar *>("BarraProducao")->isVisible());

        // The timer pauses with a reason: the item follows.
        auto &timer = timers.opTimerProvider(TimerIdentifier{.codOp = 26020, .codMaq = 77});
        // Starts with 59 seconds already counted. One more second on the test clock gives 60, so
        // the display must carry over to 00:01:00.
        timer.start(std::chrono::seconds(59));
        f.env->clock().advance(1000);
        QVERIFY(th::waitUntil([&] { return text(second, "TempoApontamento") == "00:01:00"; }));
        QCOMPARE(text(second, "TextoBadgeEstado"), QStringLiteral("ATIVO"));
        timer.pause(QStringLiteral("Pausa manual"));
        // Read without waiting: pausing updates the item within the call.
        QCOMPARE(text(second, "TextoBadgeEstado"), QStringLiteral("PAUSADO"));
        QCOMPARE(text(second, "MotivoPausa"), QStringLiteral("Motivo: Pausa manual"));
        // The label appears only once there is a reason; the first item, paused without one, keeps
        // it hidden.
        QVERIFY(second->findChild<QLabel *>("MotivoPausa")->isVisible());
    }

    void textForms_data()
    {
        // QVariant columns can say "absent" as well as "empty": an invalid QVariant becomes
        // nullopt in the test, while QVariant("") stays an empty string.
        QTest::addColumn<QVariant>("date");
        QTest::addColumn<QVariant>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("date and time")
            << QVariant("2024-03-05") << QVariant("14:07:00") << "05/03 14:07";
        QTest::newRow("time without seconds")
            << QVariant("2024-03-05") << QVariant("14:07") << "05/03 14:07";
        // The time is added only when it has at least hours and minutes. Absent, empty or "14"
        // alone leaves just the date, "05/03".
        QTest::newRow("no time") << QVariant("2024-03-05") << QVariant() << "05/03";
        QTest::newRow("time of one part") << QVariant("2024-03-05") << QVariant("14") << "05/03";
        QTest::newRow("empty time") << QVariant("2024-03-05") << QVariant("") << "05/03";
        // Without a date the result is a dash, even if a time is known.
        QTest::newRow("no date") << QVariant() << QVariant("14:07:00") << "-";
        QTest::newRow("empty date") << QVariant("") << QVariant("14:07:00") << "-";
        // A date that is not in year-month-day form is shown as it came, and the time is left out.
        QTest::newRow("other date form")
            << QVariant("05/03/2024") << QVariant("14:07:00") << "05/03/2024";
    }

    void textForms()
    {
        QFETCH(QVariant, date);
        QFETCH(QVariant, time);
        QFETCH(QString, expected);
        auto opt = [](const QVariant &v) {
            // Keeps absent and empty apart up to the call, so that both cases are really tested.
            return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
        };
        QCOMPARE(ActiveApontamentoItem::formatarInicio(opt(date), opt(time)), expected);
    }

    void clockAndProgressForms()
    {
        using std::chrono::seconds;
        QCOMPARE(ActiveApontamentoItem::formatarTempo(seconds(0)), QStringLiteral("00:00:00"));
        QCOMPARE(ActiveApontamentoItem::formatarTempo(seconds(3725)), QStringLiteral("01:02:05"));
        // 360000 / 3600 = 100 hours. Hours keep counting past 24 and may take three digits; they
        // do not wrap into days.
        QCOMPARE(ActiveApontamentoItem::formatarTempo(seconds(360000)),
                 QStringLiteral("100:00:00"));
        const QColor green(0x4C, 0xAF, 0x50), blue(0x21, 0x96, 0xF3), orange(0xFF, 0x98, 0x00),
            red(0xF4, 0x43, 0x36);
        // Each limit belongs to the higher colour: green from 100, blue from 75, orange from 50,
        // red below. Production above the plan stays green.
        QCOMPARE(ActiveApontamentoItem::corProgresso(120), green);
        QCOMPARE(ActiveApontamentoItem::corProgresso(100), green);
        // The value is not rounded before it is compared, so 99.9 is still blue.
        QCOMPARE(ActiveApontamentoItem::corProgresso(99.9), blue);
        QCOMPARE(ActiveApontamentoItem::corProgresso(75), blue);
        QCOMPARE(ActiveApontamentoItem::corProgresso(74.9), orange);
        QCOMPARE(ActiveApontamentoItem::corProgresso(50), orange);
        QCOMPARE(ActiveApontamentoItem::corProgresso(49.9), red);
    }

    void continuingALoggingJumpsToItsLoggingScreen()
    {
        Fixture f;
        // Created before the click, as it has to catch the messages written while the logging is
        // being continued.
        th::LogCapture log;
        f.read(QStringLiteral("CR1"));
        QVERIFY(f.identified(QStringLiteral("João Batista Ferreira")));
        ActiveApontamentosCard *card = f.screen()->cardApontamentosAtivos();
        QVERIFY(th::waitUntil([&] { return card->itens().size() == 2; }));
        // Forgets the requests made so far, so the list examined below begins near the click.
        f.server.clearRequests();
        ActiveApontamentoItem *item = card->itens().at(0);
        // The list keeps the server's order here, which makes the first item logging 501, the one
        // whose records can all be found.
        QCOMPARE(item->apontamento().idApProd, 501);
        th::click(item);

        // The page stays the same while its step changes, so this pointer remains good for the
        // wait below.
        auto *page = qobject_cast<ApontamentoOps *>(f.app->router().currentPage());
        QVERIFY(th::waitUntil([&] { return page->currentStepKey() == "timer"; }));
        QVERIFY(th::waitForNotice(f.app.get(),
                                  QStringLiteral("Continuando OP 26001 - Apontamento 501")));
        QCOMPARE(f.notices().last().durationMs, 2000);
        const ApontamentoFlowState &s = f.flow().state();
        // The timer step works from the flow, so all five records must be there: the logging, its
        // OP, department, machine and operator.
        QCOMPARE(s.apontamentoAtivo->idApProd, 501);
        QCOMPARE(s.opSelecionada->codOp, 26001);
        QCOMPARE(s.departamentoSelecionado->descDepto, QStringLiteral("Corte"));
        QCOMPARE(s.maquinaSelecionada->descMaq, QStringLiteral("CL-01"));
        QCOMPARE(s.operadorSelecionado->nomeOperador, QStringLiteral("João Batista Ferreira"));
        // The four lookups, one after the other, straight from the repository.
        QStringList fields;
        for (const RecordedRequest &r : f.server.requests()) {
            fields << r.rootField();
        }
        fields.removeAll(QStringLiteral("apontamentosAtivos")); // reloaded by the restore
        // The last four are taken by position, and a shorter list would give a negative start. The
        // names found are printed on failure.
        QVERIFY2(fields.size() >= 4, qPrintable(fields.join(',')));
        // (the items' own sources may still be loading: the last four are the continuation's)
        QCOMPARE(fields.mid(fields.size() - 4),
                 (QStringList{"opsDisponiveis", "departamentos", "maquinas", "operadores"}));
        QVERIFY(log.contains(
            QStringLiteral("🔵 [CONTINUAR] Clicou para continuar apontamento ID: 501")));
        QVERIFY(log.contains(QStringLiteral("🔵 [CONTINUAR] OP: 26001, Qtd Produzida: 150")));
        QVERIFY(log.contains(
            QStringLiteral("🔵 [CONTINUAR] dtIniProd: 2024-03-05, hrIniProd: 14:07:00")));
        QVERIFY(log.contains(QStringLiteral("🔵 [CONTINUAR] restaurarApontamentoAtivo executado")));
    }

    // Each row spoils one of the four lookups, so each has its own message and the others answer
    // normally.
    void continuingFailsOnAMissingRecord_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<QString>("message");
        // The list is not empty but holds only OP 26002, so the right code has to be searched for;
        // taking the first entry would be wrong.
        QTest::newRow("OP outside the first 50")
            << "opsDisponiveis" << QJsonValue(QJsonArray{fx::op(26002, "A")})
            << "Erro ao continuar: Exception: OP 26001 não encontrada";
        QTest::newRow("department")
            << "departamentos" << QJsonValue(QJsonArray{fx::departamento(10, "Enfestar")})
            << "Erro ao continuar: Exception: Departamento não encontrado";
        QTest::newRow("machine") << "maquinas" << QJsonValue(QJsonArray{})
                                 << "Erro ao continuar: Exception: Máquina não encontrada";
        QTest::newRow("operator") << "operadores" << QJsonValue(QJsonArray{})
                                  << "Erro ao continuar: Exception: Operador não encontrado";
        // The null answer marks this row as a failing request instead of a missing record, and the
        // test branches on it.
        QTest::newRow("request failure")
            << "departamentos" << QJsonValue() << "Erro ao continuar: GraphQLException: ";
    }

    void continuingFailsOnAMissingRecord()
    {
        QFETCH(QString, field);
        QFETCH(QJsonValue, answer);
        QFETCH(QString, message);
        Fixture f;
        th::LogCapture log;
        f.read(QStringLiteral("CR1"));
        QVERIFY(f.identified(QStringLiteral("João Batista Ferreira")));
        ActiveApontamentosCard *card = f.screen()->cardApontamentosAtivos();
        QVERIFY(th::waitUntil([&] { return card->itens().size() == 2; }));
        // The answers are changed only after the operator and his items are on show, so the
        // identification itself runs on the ordinary ones.
        if (answer.isNull()) {
            f.server.onGraphQL(field, ScriptedResponse::graphqlErrors(
                                          QJsonArray{QJsonObject{{"message", "sem conexão"}}}));
        } else {
            f.server.graphqlData(field, answer);
        }
        th::click(card->itens().at(0));
        QVERIFY(th::waitForNotice(f.app.get(), message));
        QCOMPARE(f.notices().last().color, Colors::danger);
        QCOMPARE(f.notices().last().durationMs, 3000);
        QVERIFY(log.contains(QStringLiteral("🔴 [CONTINUAR] Erro ao continuar apontamento: ")));
        // A failure at any of the four lookups must leave the flow as it was, with no step change
        // and no half-restored logging.
        QCOMPARE(f.flow().state().step, ApontamentoFlowStep::identificacaoOperador);
        QVERIFY(!f.flow().state().apontamentoAtivo);
        // The keyboard is back on the badge: the next read does not tap the card again.
        QVERIFY(th::waitUntil([&] { return QApplication::focusWidget() == f.field(); }));
    }

    // A double tap starts one "continuar"; an answer that comes after another operator was
    // identified is dropped, and the flow stays with the identification.
    void continuingOncePerTapAndNeverLate()
    {
        Fixture f;
        f.read(QStringLiteral("CR1"));
        QVERIFY(f.identified(QStringLiteral("João Batista Ferreira")));
        ActiveApontamentosCard *card = f.screen()->cardApontamentosAtivos();
        QVERIFY(th::waitUntil([&] { return card->itens().size() == 2; }));
        f.server.clearRequests();
        ScriptedResponse lenta = ScriptedResponse::graphqlData("operadores", QJsonArray{fx::operador(1, "João Batista Ferreira", "CR1")});
        // The operator list is the last of the four lookups. Delaying it holds the continuation
        // open at its final step, when all the other records are already in hand.
        lenta.delayMs = 400;
        f.server.onGraphQL("operadores", lenta);
        th::click(card->itens().at(0));
        th::click(card->itens().at(0));
        // Once this request has arrived, the continuation is surely waiting for the slow answer,
        // and the next badge falls inside that gap.
        QVERIFY(th::waitUntil([&] { return f.server.graphqlRequests("operadores").size() == 1; }));
        // Another operator reads his badge meanwhile.
        f.server.graphqlData("buscarOperadorPorCracha", fx::operador(5, "Francisco das Chagas Silva", "CR5"));
        f.read(QStringLiteral("CR5"));
        QVERIFY(f.identified(QStringLiteral("Francisco das Chagas Silva")));
        // Longer than the 400 ms delay, so the late answer has come in before the flow is checked.
        QTest::qWait(600);
        QCOMPARE(f.flow().state().step, ApontamentoFlowStep::identificacaoOperador);
        QVERIFY(!f.flow().state().apontamentoAtivo);
        // One request for two taps, counted after the wait so that a second continuation would
        // have had time to ask.
        QCOMPARE(f.server.graphqlRequests("operadores").size(), 1);
    }

    void comingBackWithAnOperatorShowsHisLoggingsAgain()
    {
        Fixture f;
        f.read(QStringLiteral("CR1"));
        QVERIFY(f.identified(QStringLiteral("João Batista Ferreira")));
        th::click(th::findButton(f.app.get(), QStringLiteral("NOVO APONTAMENTO")));
        // Coming back changes the step within this page, not the route, so the same page serves
        // both directions.
        auto *page = qobject_cast<ApontamentoOps *>(f.app->router().currentPage());
        QVERIFY(th::waitUntil([&] { return page->currentStepKey() == "op"; }));
        th::click(f.app->findChild<QAbstractButton *>(QStringLiteral("ApontamentoVoltar")));
        // screen() is null while the OP step is shown, so this waits for the identification step
        // to return.
        QVERIFY(th::waitUntil([&] { return f.screen() != nullptr; }));
        // No badge is read this time: the operator is still known from before, and his loggings
        // must be listed again without a new read.
        QVERIFY(f.identified(QStringLiteral("João Batista Ferreira")));
        QVERIFY(th::waitUntil([&] {
            // The card may not exist yet when the step has just come back, so it is checked before
            // its items are counted.
            return f.screen()->cardApontamentosAtivos() &&
                   f.screen()->cardApontamentosAtivos()->itens().size() == 2;
        }));
        QVERIFY(th::hasText(f.app.get(), QStringLiteral("Identificação do Operador - ")));
    }
};

QTEST_MAIN(IdentificacaoOperadorTest)
#include "identificacao_operador.moc"
