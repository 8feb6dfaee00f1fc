#include "app/my_app.h"
#include "core/helper/statistics_rules.h"
#include "core/providers/apontamento_providers.h"
#include "core/providers/statistics_providers.h"
#include "core/routes/router.h"
#include "core/widgets/notices.h"
#include "core/widgets/theme.h"
#include "data/repositories/producao_repository_impl.h"
#include "features/dashboard/apontamentos/apontamento_ops.h"
#include "features/dashboard/apontamentos/identificacao_operador_screen.h"
#include "features/dashboard/apontamentos/tela_apontamento_view.h"
#include "features/dashboard/apontamentos/widgets/combined_control_widget.h"
#include "features/dashboard/apontamentos/widgets/form_text_fields.h"
#include "features/dashboard/ops/excel_table_dialog.h"
#include "features/dashboard/ops/excel_table_model.h"
#include "features/dashboard/ops/gerenciar_ops.h"
#include "features/dashboard/ops/importar_excel.h"
#include "features/dashboard/ops/monthly_production_chart.h"
#include "presentation/screens/produto/produto_form_page.h"
#include "presentation/screens/produto/tabs/produto_dados_gerais_tab.h"
#include "presentation/widgets/produto_search_field.h"
#include "presentation/widgets/produto_search_model.h"
#include "support/devserver.h"
#include "support/fault_sweep.h"
#include "support/e2e_steps.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"
#include "test_paths.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

// The screens against a server that fails: each operation a screen depends on answers in turn
// with a 500, a body that is not JSON, a GraphQL error (GraphQL operations) and a dropped
// connection. Each time the screen must survive, show its error state or notice, keep what the
// user typed, and work again once the fault is cleared.
class FalhasServidorTest : public QObject {
    Q_OBJECT


    using App = faults::App;

private Q_SLOTS:
    void initTestCase()
    {
        Theme::apply(*qobject_cast<QApplication *>(QCoreApplication::instance()));
        QVERIFY2(!devserver::baseUrl().isEmpty(), "the demo backend is not running");
    }
    void init() { QVERIFY(devserver::reset()); }
    void cleanupTestCase() { devserver::reset(); }

    // The badge lookup: the notice, then the same badge identifies once the server is back.
    void cracha_data() { faults::addEffectRows(true); }
    void cracha()
    {
        QFETCH(QByteArray, effect);
        App a(QStringLiteral("/apontamento"));
        QVERIFY(th::waitForRoute(a.app.router(), QStringLiteral("/apontamento"), 5000));
        auto *page = qobject_cast<ApontamentoOps *>(a.app.router().currentPage());
        QVERIFY(th::waitUntil([&] { return page->currentStepKey() == "identificacao"; }));
        QVERIFY(faults::inject(R"("field":"buscarOperadorPorCracha")", effect));
        auto *tela = qobject_cast<IdentificacaoOperadorScreen *>(page->currentStepScreen());
        const auto ler = [&] {
            QVERIFY(th::waitUntil([&] { return tela->campoCracha()->hasFocus(); }));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("CR10005"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        };
        ler();
        // The lookup reads a failed request as "no such operator": the operator is told so and
        // scans again.
        QVERIFY(th::waitForNotice(
            &a.app, QStringLiteral("Crachá não reconhecido ou operador inativo"), 10000));
        QCOMPARE(page->currentStepKey(), QStringLiteral("identificacao"));

        QVERIFY(devserver::clearFaults());
        ler();
        QVERIFY(th::waitForNotice(
            &a.app, QStringLiteral("Operador identificado: Francisco das Chagas Silva"), 10000));
    }

    // Registering a quantity: a refusal says nothing was recorded and the typed quantity is
    // still in the field; "Confirmar" then records it. No usable answer (a 500, a body that is
    // not a GraphQL answer, a connection that drops after sending) leaves the quantity in the
    // journal (the field stays empty, or it would be typed
    // twice), and it is recorded by itself once the server answers again.
    void registro_data() { faults::addEffectRows(true); }
    void registro()
    {
        QFETCH(QByteArray, effect);
        App a(QStringLiteral("/apontamento"));
        QVERIFY(th::e2e::enterLogging(
            a.app,
            {QStringLiteral("CR10005"), QStringLiteral("Francisco das Chagas Silva"), 26030, 30}));
        TelaApontamentoView *view = nullptr;
        QVERIFY(th::waitUntil(
            [&] { return (view = a.app.findChild<TelaApontamentoView *>()) != nullptr; }));
        CombinedControlWidget *control = view->controlWidget();
        QVERIFY(th::waitUntil([&] { return control->inputs().qtdeMaxima > 0; }, 10000));
        QVERIFY(faults::inject(R"("field":"registrarProducaoParcial")", effect));
        QLineEdit *campo = control->quantidadeField()->edit();
        th::typeText(campo, QStringLiteral("7"));
        th::click(control->confirmarButton());
        const bool semResposta = faults::writeKeptRow(QTest::currentDataTag());
        QVERIFY(th::waitUntil(
            [&] {
                const auto &h = NoticeHost::of(&a.app)->history();
                return !h.isEmpty() && h.last().color == (semResposta ? Colors::warning : Colors::danger);
            },
            10000));
        if (semResposta) {
            QCOMPARE(campo->text(), QString());
            QVERIFY(devserver::clearFaults());
            QVERIFY(th::waitForNotice(&a.app, QStringLiteral("7 unidades registradas com sucesso!"),
                                      30000));
            return;
        }
        QVERIFY(th::waitUntil([&] { return campo->text() == QStringLiteral("7"); }));

        QVERIFY(devserver::clearFaults());
        QVERIFY(th::waitUntil([&] { return control->confirmarButton()->isEnabled(); }, 10000));
        th::click(control->confirmarButton());
        QVERIFY(th::waitForNotice(&a.app, QStringLiteral("7 unidades registradas com sucesso!"),
                                  10000));
    }

    // The home's OP status card: its error state, then figures after the period changes.
    void painel_data() { faults::addEffectRows(false); }
    void painel()
    {
        QFETCH(QByteArray, effect);
        QVERIFY(faults::inject(R"("path":"/api/dashboard/producao")", effect));
        App a(QStringLiteral("/dashboard"));
        QVERIFY(th::waitForRoute(a.app.router(), QStringLiteral("/dashboard"), 5000));
        auto *home = qobject_cast<GerenciarOps *>(a.app.router().currentPage());
        QVERIFY(home);
        QVERIFY(th::waitUntil(
            [&] {
                return th::hasText(home, QStringLiteral("Erro ao carregar dados de quantidade"));
            },
            10000));

        QVERIFY(devserver::clearFaults());
        const DateRange month = stats::currentMonth(QDateTime::currentDateTime());
        const DateRange previous =
            stats::pickedPeriod(month.start.date().addMonths(-1), month.start.date().addDays(-1));
        a.env.container().get<StatisticsProviders>().dateRangeProvider().set(previous);
        QVERIFY(th::waitUntil(
            [&] {
                return !th::hasText(home, QStringLiteral("Erro ao carregar dados de quantidade"));
            },
            10000));
    }

    // The monthly production past its time limit: the time-out text on the card. The real
    // repository over the real connection, with a limit of half a second instead of its 30 s
    // (whose value the contract test checks), so that the run does not wait half a minute.
    void producaoMensalLenta()
    {
        QVERIFY(devserver::fault(
            R"({"path":"/api/dashboard/producao/monthly","delayMs":5000,"times":1})"));
        TestEnv env{devserver::baseUrl()};
        env.container().get<StatisticsProviders>().setDashboardOpsRepository(
            std::make_unique<DashboardOpsRepositoryImpl>(env.container().constants().baseUrl(),
                                                         env.container().network(), 500));
        MyApp app(env.container(), MyApp::Options{QStringLiteral("/dashboard"),
                                                  QStringLiteral("/dashboard")});
        app.resize(th::windowSize());
        app.show();
        QVERIFY(th::waitForRoute(app.router(), QStringLiteral("/dashboard"), 5000));
        auto *home = qobject_cast<GerenciarOps *>(app.router().currentPage());
        auto *erro =
            home->monthlyChart()->findChild<QLabel *>(QStringLiteral("ErroProducaoMensal"));
        QVERIFY(erro);
        QVERIFY(th::waitUntil(
            [&] {
                return erro->isVisible() &&
                       erro->text().contains(QStringLiteral("Timeout ao buscar produção mensal"));
            },
            20000));
        // A new home, with the server answering again, shows the months.
        App again(QStringLiteral("/dashboard"));
        QVERIFY(th::waitForRoute(again.app.router(), QStringLiteral("/dashboard"), 5000));
        auto *home2 = qobject_cast<GerenciarOps *>(again.app.router().currentPage());
        QVERIFY(
            th::waitUntil([&] { return !home2->monthlyChart()->legendLines().isEmpty(); }, 10000));
    }

    // The batch lookup of a customer spreadsheet: the orange notice with the failure, the sheet
    // kept; a new import looks the OPs up.
    void planilha_data() { faults::addEffectRows(false); }
    void planilha()
    {
        QFETCH(QByteArray, effect);
        App a(QStringLiteral("/dashboard"));
        QVERIFY(th::waitForRoute(a.app.router(), QStringLiteral("/dashboard"), 5000));
        auto *home = qobject_cast<GerenciarOps *>(a.app.router().currentPage());
        const QString sample =
            QStringLiteral(ORVANTO_SOURCE_ASSETS_DIR "/planilhas/pedidos_exemplo.xlsx");
        home->importarExcel()->setEscolherArquivo(
            [sample](QWidget *) -> QCoro::Task<std::optional<QString>> { co_return sample; });
        const auto importar = [&]() -> ExcelTableDialog * {
            th::click(th::findButton(home, QStringLiteral("Importar Excel")));
            ExcelTableDialog *d = nullptr;
            th::waitUntil([&] { return (d = a.app.findChild<ExcelTableDialog *>()) != nullptr; },
                          10000);
            return d;
        };
        QVERIFY(faults::inject(R"("path":"/api/excel-op/buscar-lote")", effect));
        ExcelTableDialog *d = importar();
        QVERIFY(d);
        const int rows = d->model()->rowCount();
        th::click(th::findButton(d, QStringLiteral("Buscar OPs")));
        QVERIFY(th::waitForNotice(&a.app, QStringLiteral("Excel processado com avisos: "), 10000));
        QVERIFY(th::hasTextContaining(&a.app, QStringLiteral("Erro ao buscar OPs em lote")) ||
                th::waitForNotice(&a.app, QStringLiteral("Erro ao buscar OPs em lote"), 1000));
        QVERIFY(d->model()->rowCount() >= rows);
        d->deleteLater();
        QVERIFY(th::waitUntil([&] { return a.app.findChild<ExcelTableDialog *>() == nullptr; }));

        QVERIFY(devserver::clearFaults());
        d = importar();
        QVERIFY(d);
        th::click(th::findButton(d, QStringLiteral("Buscar OPs")));
        QVERIFY(th::waitForNotice(&a.app, QStringLiteral("Excel processado com sucesso!"), 10000));
    }

    // Product search in product registration: no list and the typed text kept; typing again
    // offers the products.
    void buscaProduto_data() { faults::addEffectRows(false); }
    void buscaProduto()
    {
        QFETCH(QByteArray, effect);
        App a(QStringLiteral("/dashboard"));
        QVERIFY(th::waitForRoute(a.app.router(), QStringLiteral("/dashboard"), 5000));
        a.app.router().pushNamed(QStringLiteral("produtos"));
        QVERIFY(th::waitForRoute(a.app.router(), QStringLiteral("/produtos")));
        auto *page = qobject_cast<ProdutoFormPage *>(a.app.router().currentPage());
        auto *geral = qobject_cast<ProdutoDadosGeraisTab *>(page->currentTab());
        QVERIFY(geral);
        ProdutoSearchField *busca = geral->searchField();
        QVERIFY(faults::inject(R"("path":"/api/produto-modelo/produto/search")", effect));
        th::typeText(busca->edit(), QStringLiteral("1001"));
        QTest::qWait(1500);
        QVERIFY(!busca->isPopupVisible() || busca->model()->rowCount() == 0);
        QCOMPARE(busca->edit()->text(), QStringLiteral("1001"));

        QVERIFY(devserver::clearFaults());
        th::typeText(busca->edit(), QStringLiteral("0"));
        QVERIFY(th::waitUntil(
            [&] { return busca->isPopupVisible() && busca->model()->rowCount() > 0; }, 10000));
        QCOMPARE(busca->edit()->text(), QStringLiteral("10010"));
    }
};

QTEST_MAIN(FalhasServidorTest)
#include "falhas_servidor.moc"
