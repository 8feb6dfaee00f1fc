#include "app/my_app.h"
#include "core/helper/ordered_json.h"
#include "core/providers/apontamento_providers.h"
#include "core/routes/router.h"
#include "core/services/graphql_service.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "features/dashboard/apontamentos/apontamento_ops.h"
#include "features/dashboard/apontamentos/escolha_op_view.h"
#include "features/dashboard/apontamentos/identificacao_operador_screen.h"
#include "features/dashboard/view_models/escolha_operador_view.h"
#include "support/await.h"
#include "support/devserver.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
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
    void initTestCase() { Theme::apply(*qobject_cast<QApplication *>(QCoreApplication::instance())); }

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

        // The splash leads to the logging page.
        QVERIFY(th::waitForRoute(app.router(), QStringLiteral("/apontamento"), 5000));
        auto *page = qobject_cast<ApontamentoOps *>(app.router().currentPage());
        QVERIFY(page);
        QVERIFY(th::waitUntil([&] { return page->currentStepKey() == "identificacao"; }));
        auto *identificacao =
            qobject_cast<IdentificacaoOperadorScreen *>(page->currentStepScreen());
        QVERIFY(th::waitUntil([&] { return identificacao->campoCracha()->hasFocus(); }));
        shot(&app, QStringLiteral("1-identificacao"));

        // The reader types the badge and Enter into the focused field.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("CR10005"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(th::waitForNotice(
            &app, QStringLiteral("Operador identificado: Francisco das Chagas Silva")));
        QAbstractButton *novo = th::findButton(&app, QStringLiteral("NOVO APONTAMENTO"));
        QVERIFY(novo);
        shot(&app, QStringLiteral("2-operador"));
        th::click(novo);

        // Search and choose the OP.
        QVERIFY(th::waitUntil([&] { return page->currentStepKey() == "op"; }));
        auto *escolhaOp = qobject_cast<EscolhaOpView *>(page->currentStepScreen());
        QVERIFY(th::waitUntil([&] { return escolhaOp->cardsVisiveis().size() > 1; }, 10000));
        shot(&app, QStringLiteral("3-ops"));
        th::typeText(escolhaOp->campoBusca(), QStringLiteral("26030"));
        QCOMPARE(escolhaOp->cardsVisiveis().size(), 1);
        OpCard *card = escolhaOp->cardsVisiveis().first();
        QCOMPARE(card->op().codOp, 26030);
        QVERIFY(th::waitUntil([&] { return card->linha()->height() > 0; })); // laid out
        th::click(card->linha());

        // Department (the cycle Moldagem → Corte: Moldagem is complete), then the machine.
        QVERIFY(th::waitUntil([&] { return page->currentStepKey() == "operador"; }));
        DepartamentoChip *corte = nullptr;
        QVERIFY(th::waitUntil(
            [&] {
                OverlayDialog *d = OverlayDialog::topDialog(&app);
                if (!d || d->objectName() != "DialogoDepartamento") {
                    return false;
                }
                for (DepartamentoChip *c : d->findChildren<DepartamentoChip *>()) {
                    if (c->info().departamento.codDepto == 30) {
                        corte = c;
                    }
                }
                return corte != nullptr;
            },
            10000));
        shot(&app, QStringLiteral("4-departamento"));
        th::click(corte);
        TapFrame *maquina = nullptr;
        QVERIFY(th::waitUntil(
            [&] {
                OverlayDialog *d = OverlayDialog::topDialog(&app);
                if (!d || d->objectName() != "DialogoMaquina") {
                    return false;
                }
                const auto chips = d->findChildren<TapFrame *>(QStringLiteral("MaquinaChip"));
                maquina = chips.isEmpty() ? nullptr : chips.first();
                return maquina != nullptr;
            },
            10000));
        const int codMaq = maquina->property("codMaq").toInt();
        shot(&app, QStringLiteral("5-maquina"));
        th::click(maquina);

        // The flow is at the logging screen and the server has the running logging.
        QVERIFY(th::waitUntil([&] { return page->currentStepKey() == "timer"; }, 10000));
        const ApontamentoFlowState &s =
            env.container().get<ApontamentoProviders>().apontamentoFlowProvider().state();
        QVERIFY(s.apontamentoAtivo && s.apontamentoAtivo->idApProd);
        shot(&app, QStringLiteral("6-tela"));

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
