/*
 * Runs the logging page inside a complete MyApp over a scripted backend and checks which step it
 * shows. Each test builds a Fixture, which scripts the answers, opens the app on a path and offers
 * shortcuts for the page's back and home buttons. A test moves the flow by those clicks or by
 * calling the flow notifier directly, then waits for the page's step key to follow before it looks
 * at the step's screen. The flow state is reached through the container rather than the page, so
 * it can still be read after the page has been left.
 */
#include "features/dashboard/apontamentos/apontamento_ops.h"
#include "app/my_app.h"
#include "core/providers/apontamento_providers.h"
#include "core/routes/router.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/apontamentos/escolha_op_view.h"
#include "features/dashboard/apontamentos/identificacao_operador_screen.h"
#include "features/dashboard/ops/gerenciar_ops.h"
#include "support/apontamento_fixtures.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QLineEdit>
#include <QTest>

// The page that hosts the logging flow: how it is reached from the home, its back and home
// buttons on each step, one screen per step that keeps its local state within the step, and the
// width limit per window class.
class ApontamentoOpsTest : public QObject {
    Q_OBJECT

    struct Fixture {
        // Members are destroyed in reverse order: the app goes first, then the environment whose
        // container it uses, then the server. Keep this order when adding members.
        FakeBackend server;
        std::unique_ptr<TestEnv> env;
        std::unique_ptr<MyApp> app;

        explicit Fixture(const QString &path = QStringLiteral("/apontamento"),
                         QSize size = QSize(1440, 900))
        {
            // The answers are scripted before the app exists, so a request sent as soon as the
            // page is shown already finds one.
            server.graphqlData("opsDisponiveis",
                               QJsonArray{fx::op(26001, "P", "Bojo Bolha M Nude", 600)});
            server.graphqlData("apontamentosAtivos", QJsonArray{});
            server.graphqlData("fluxoCiclo", QJsonValue());
            env = std::make_unique<TestEnv>(server.baseUrl(), true);
            // The first option is where the splash leads and the second is the route opened at
            // start. Giving both the same path puts the app on that page directly, with no splash
            // to wait for.
            app = std::make_unique<MyApp>(env->container(), MyApp::Options{path, path});
            app->resize(size);
            app->show();
        }
        // Null while the router shows another kind of page, because the cast fails. waitForStep
        // relies on this during a navigation.
        [[nodiscard]] ApontamentoOps *page() const
        {
            return qobject_cast<ApontamentoOps *>(app->router().currentPage());
        }
        [[nodiscard]] ApontamentoFlowNotifier &flow() const
        {
            return env->container().get<ApontamentoProviders>().apontamentoFlowProvider();
        }
        [[nodiscard]] bool waitForStep(const QString &key) const
        {
            return th::waitUntil([&] { return page() && page()->currentStepKey() == key; });
        }
        // The button is looked up by object name in the whole app, so the logging page must be
        // showing when this is called.
        void back() const
        {
            th::click(app->findChild<QAbstractButton *>(QStringLiteral("ApontamentoVoltar")));
        }
        void home() const
        {
            th::click(app->findChild<QAbstractButton *>(QStringLiteral("ApontamentoInicio")));
        }
    };

    static Operador joao() { return Operador{1, "João Batista Ferreira", QString("CR1"), "S"}; }

private Q_SLOTS:
    void homeButtonReplacesTheHomeByTheFlow()
    {
        Fixture f(QStringLiteral("/dashboard"));
        QVERIFY(qobject_cast<GerenciarOps *>(f.app->router().currentPage()));
        QAbstractButton *botao = th::findButton(f.app.get(), QStringLiteral("Apontamento"));
        QVERIFY(botao);
        th::click(botao);
        QVERIFY(th::waitForRoute(f.app->router(), QStringLiteral("/apontamento")));
        // A single entry means the home was replaced rather than covered, so the stack holds no
        // dashboard to return to.
        QCOMPARE(f.app->router().stackPaths(), QStringList{QStringLiteral("/apontamento")});
        QVERIFY(th::hasText(f.app.get(), QStringLiteral("Tela de Apontamento")));
        QVERIFY(f.waitForStep(QStringLiteral("identificacao")));
        QVERIFY(qobject_cast<IdentificacaoOperadorScreen *>(f.page()->currentStepScreen()));
    }

    void backAndHomeFollowTheStep()
    {
        Fixture f;
        QVERIFY(f.waitForStep(QStringLiteral("identificacao")));

        // Back on identification: the home.
        f.back();
        QVERIFY(th::waitForRoute(f.app->router(), QStringLiteral("/dashboard")));

        // OP step: back goes to identification.
        f.app->router().go(QStringLiteral("/apontamento"));
        // Calling the notifier stands in for typing an operator code, which keeps this test about
        // navigation alone.
        f.flow().avancarParaEscolhaOP(joao());
        QVERIFY(f.waitForStep(QStringLiteral("op")));
        f.back();
        QVERIFY(f.waitForStep(QStringLiteral("identificacao")));
        // Stepping back keeps the chosen operator, code 1 from joao(). Leaving the logging screen,
        // further down, clears it.
        QCOMPARE(f.flow().state().operadorSelecionado->codOperador, 1);

        // Home on any step keeps it for the next visit.
        f.flow().avancarParaEscolhaOP(joao());
        QVERIFY(f.waitForStep(QStringLiteral("op")));
        f.home();
        QVERIFY(th::waitForRoute(f.app->router(), QStringLiteral("/dashboard")));
        // Read while the dashboard is showing: the step outlives the page that displayed it.
        QCOMPARE(f.flow().state().step, ApontamentoFlowStep::escolhaOP);
        f.app->router().goNamed(QStringLiteral("apontamento"));
        // No advance is made after returning, so the OP step can come only from the kept state.
        QVERIFY(f.waitForStep(QStringLiteral("op")));

        // Logging screen: back starts a fresh identification; the logging stays on the server.
        ApontamentoProducao a =
            ApontamentoProducao::fromJson(fx::apontamento(501, 26001, 1, 30, 302, 0));
        OrdemProducao op = OrdemProducao::fromJson(fx::op(26001, "P"));
        f.flow().restaurarApontamentoAtivo({.apontamento = a,
                                            .departamento = Departamento{30, "Corte"},
                                            .maquina = Maquina{302, "CL-01", 30, std::nullopt},
                                            .op = op,
                                            .operador = joao()});
        // Restoring an active logging jumps from the OP step straight to the timer.
        QVERIFY(f.waitForStep(QStringLiteral("timer")));
        f.back();
        QVERIFY(f.waitForStep(QStringLiteral("identificacao")));
        QVERIFY(!f.flow().state().operadorSelecionado);
        QVERIFY(!f.flow().state().apontamentoAtivo);
        // Leaving the screen must not end the logging, so no finalizarApontamento request may have
        // reached the server.
        QVERIFY(f.server.graphqlRequests("finalizarApontamento").isEmpty());
    }

    void aStepKeepsItsScreenAndLocalStateUntilTheStepChanges()
    {
        Fixture f;
        QVERIFY(f.waitForStep(QStringLiteral("identificacao")));
        f.flow().avancarParaEscolhaOP(joao());
        QVERIFY(f.waitForStep(QStringLiteral("op")));
        auto *view = qobject_cast<EscolhaOpView *>(f.page()->currentStepScreen());
        QVERIFY(view);
        // The typed text marks the screen's local state: it survives only as long as this widget
        // does.
        th::typeText(view->campoBusca(), QStringLiteral("260"));

        // A change of state within the step (another operator) keeps the screen and its text.
        f.flow().avancarParaEscolhaOP(Operador{2, "Maria", QString("CR2"), "S"});
        // The same pointer proves that the widget was kept and not rebuilt with its text copied
        // over.
        QCOMPARE(f.page()->currentStepScreen(), view);
        QCOMPARE(view->campoBusca()->text(), QStringLiteral("260"));

        // A change of step replaces it (and a new visit starts empty).
        f.flow().voltarEtapa();
        QVERIFY(f.waitForStep(QStringLiteral("identificacao")));
        f.flow().avancarParaEscolhaOP(joao());
        QVERIFY(f.waitForStep(QStringLiteral("op")));
        auto *again = qobject_cast<EscolhaOpView *>(f.page()->currentStepScreen());
        QVERIFY(again);
        // The empty field is the evidence of a new screen. Comparing addresses would prove less,
        // since a new widget may be given the address of a freed one.
        QVERIFY(again->campoBusca()->text().isEmpty());
    }

    void widthLimitFollowsTheWindowClass_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("expected"); // 0: the full width of the page's content area
        QTest::newRow("desktop 1440") << QSize(1440, 900) << 1000;
        QTest::newRow("notebook 1024") << QSize(1024, 768) << 800;
        QTest::newRow("tablet 800") << QSize(800, 600) << 600;
        QTest::newRow("mobile 599") << QSize(599, 700) << 0;
    }

    void widthLimitFollowsTheWindowClass()
    {
        QFETCH(QSize, window);
        QFETCH(int, expected);
        Fixture f(QStringLiteral("/apontamento"), window);
        QVERIFY(f.waitForStep(QStringLiteral("identificacao")));
        QWidget *screen = f.page()->currentStepScreen();
        QCOMPARE(f.page()->larguraMaxima(), expected);
        auto *area = f.app->findChild<QWidget *>(QStringLiteral("ApontamentoRolagem"));
        QVERIFY(area);
        // Zero is the table's mark for no limit, so that row is checked against the window instead
        // of a fixed width.
        if (expected > 0) {
            QVERIFY(th::waitUntil([&] { return screen->width() == expected; }));
            // Centred horizontally.
            const QPoint at = screen->mapTo(f.app.get(), QPoint(0, 0));
            // For the 1440 window and a 1000 limit the left edge belongs at (1440 - 1000) / 2 =
            // 220, and 204 to 236 is accepted. For 800 and 600 the centre value is 100.
            QVERIFY(std::abs(at.x() - (window.width() - expected) / 2) <= 16);
        } else {
            // The whole width but the page's margins and the scroll bar.
            QVERIFY(th::waitUntil([&] { return screen->width() >= window.width() - 48; }));
        }
    }
};

// QTEST_MAIN supplies main() and runs the private slots as tests. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ApontamentoOpsTest)
#include "apontamento_ops.moc"
