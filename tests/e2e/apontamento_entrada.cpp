#include "app/my_app.h"
#include "core/helper/ordered_json.h"
#include "core/providers/apontamento_providers.h"
#include "core/routes/router.h"
#include "core/services/graphql_service.h"
#include "core/widgets/theme.h"
#include "support/await.h"
#include "support/devserver.h"
#include "support/e2e_steps.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QDir>
#include <QJsonArray>
#include <QTest>

// The entry steps of a logging against the demo backend, in a real window with the system clock:
// the start option leads to the logging page, a badge typed key by key and Enter identifies the
// operator, an OP is searched and chosen, then a department and a machine, and the logging exists
// on the server while the flow shows the logging screen.
//
// With ORVANTO_SCREENSHOT_DIR set, a picture of the window is saved at each step.
class ApontamentoEntradaTest : public QObject {
    Q_OBJECT

    static void shot(QWidget *window, const QString &name) { th::screenshot(window, name); }

private Q_SLOTS:
    void initTestCase()
    {
        Theme::apply(*qobject_cast<QApplication *>(QCoreApplication::instance()));
    }

    void badgeToLoggingScreen()
    {
        QVERIFY2(!devserver::baseUrl().isEmpty(), "the demo backend is not running");
        QVERIFY(devserver::reset());
        TestEnv env(devserver::baseUrl());
        MyApp app(env.container(),
                  MyApp::Options{QStringLiteral("/apontamento"), QStringLiteral("/")});
        app.resize(th::windowSize());
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));

        // The splash leads to the logging page; a badge, an OP (26030: Moldagem is complete,
        // so Corte is free), the department Corte and a machine.
        const std::optional<int> maquina = th::e2e::enterLogging(
            app,
            {QStringLiteral("CR10005"), QStringLiteral("Francisco das Chagas Silva"), 26030, 30},
            [&](const QString &name) { shot(&app, name); });
        QVERIFY(maquina);
        const int codMaq = *maquina;

        // The flow is at the logging screen and the server has the running logging.
        const ApontamentoFlowState &s =
            env.container().get<ApontamentoProviders>().apontamentoFlowProvider().state();
        QVERIFY(s.apontamentoAtivo && s.apontamentoAtivo->idApProd);

        const QJsonObject data = th::await(env.container().graphQL().query(
            QStringLiteral("query ($codOperador: Int) { apontamentosAtivos(codOperador: "
                           "$codOperador) { idApProd codOp codMaq codDepto codOperador } }"),
            JObject{{QStringLiteral("codOperador"), 5}}));
        const QJsonArray ativos = data.value(QStringLiteral("apontamentosAtivos")).toArray();
        QCOMPARE(ativos.size(), 1);
        const QJsonObject a = ativos.first().toObject();
        QCOMPARE(a.value("idApProd").toInt(), *s.apontamentoAtivo->idApProd);
        QCOMPARE(a.value("codOp").toInt(), 26030);
        QCOMPARE(a.value("codDepto").toInt(), 30);
        QCOMPARE(a.value("codMaq").toInt(), codMaq);
        QCOMPARE(a.value("codOperador").toInt(), 5);
    }
};

QTEST_MAIN(ApontamentoEntradaTest)
#include "apontamento_entrada.moc"
