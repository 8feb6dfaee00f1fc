/*
 * Tests the product page as a whole: where the cursor lands in the dialogs that edit a product,
 * how the tabs stay locked until the product exists, and how the page is reached and left through
 * the router. Most of the lock test works through Page, which hosts a ProdutoFormPage in a window
 * beside a fake server and counts uses of the back arrow. The other slots build just what they
 * need: a bare window for the dialogs, a lone tab bar, or the whole application. Focus, tab
 * changes and routes settle on later turns of the event loop, so checks follow a wait.
 */
#include "presentation/screens/produto/produto_form_page.h"
#include "app/my_app.h"
#include "core/routes/router.h"
#include "core/widgets/overlay_dialog.h"
#include "presentation/screens/produto/produto_tab_bar.h"
#include "presentation/screens/produto/tabs/produto_bom_tab.h"
#include "presentation/screens/produto/tabs/produto_dados_gerais_tab.h"
#include "presentation/widgets/busy_button.h"
#include "presentation/widgets/dialogs/bom_item_crud_dialog.h"
#include "presentation/widgets/dialogs/complementos_crud_dialog.h"
#include "presentation/widgets/dialogs/expedicao_crud_dialog.h"
#include "presentation/widgets/dialogs/ficha_tecnica_crud_dialog.h"
#include "presentation/widgets/dialogs/molde_crud_dialog.h"
#include "presentation/widgets/dialogs/qualidade_crud_dialog.h"
#include "presentation/widgets/dialogs/tempo_producao_dialog.h"
#include "presentation/widgets/dialogs/tipo_subproduto_crud_dialog.h"
#include "presentation/widgets/outlined_fields.h"
#include "presentation/widgets/produto_search_field.h"
#include "support/fake_backend.h"
#include "support/fixtures.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

// The product page host: the tab lock until the first save (click, keyboard and code), the
// placeholder a locked tab would show, unlocking on the first save, the back arrow, and the
// route with its start-route rule.
class ProdutoFormPageTest : public QObject {
    Q_OBJECT

    struct Page {
        // The window is declared after env, so it is destroyed first and the page never outlives
        // the container it was given.
        FakeBackend server;
        std::unique_ptr<TestEnv> env;
        QWidget window;
        QPointer<ProdutoFormPage> page;
        // Raised by the page's back callback, so a test can tell that the arrow fired and how
        // often.
        int back = 0;

        Page()
        {
            // Empty lists are enough here: they answer the structure tab, which opens once product
            // 10010 has been created, and the lookup of units.
            server.on("GET", "/api/produto-modelo/bom/10010", ScriptedResponse::json(QJsonArray{}));
            server.on("GET", "/api/produto-modelo/unidade-medida",
                      ScriptedResponse::json(QJsonArray{}));
            env = std::make_unique<TestEnv>(server.baseUrl());
            window.resize(1100, 760);
            auto *lay = new QVBoxLayout(&window);
            lay->setContentsMargins(0, 0, 0, 0);
            page = new ProdutoFormPage(
                env->container(), [this] { ++back; }, &window);
            lay->addWidget(page);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        ProdutoTabBar *bar() const { return page->tabBar(); }
        // The selection settles (a locked tab moves back after the change).
        void settle() { QTest::qWait(30); }
    };

private Q_SLOTS:
    // Opens the dialogs one after another in the same window and checks each time that the
    // keyboard focus reaches the field meant to be filled in first.
    void dialogsOpenWithTheCursorInTheirFirstField()
    {
        FakeBackend server;
        const QString R = "/api/produto-modelo";
        ScriptedResponse maquinas =
            ScriptedResponse::json(th::fixture("produto_modelo/maquinas.json"));
        maquinas.delayMs = 200; // the machine dropdown comes after the dialog's buttons
        server.on("GET", R + "/maquinas", maquinas);
        server.on("GET", R + "/unidade-medida",
                  ScriptedResponse::json(th::fixture("produto_modelo/unidades.json")));
        TestEnv env(server.baseUrl());
        StateContainer &c = env.container();
        QWidget window;
        window.resize(1100, 760);
        window.show();
        // QApplication::focusWidget() is null while no window of the application is active, so
        // being shown is not enough for this test.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // An existing line puts the structure dialog into editing. The component can't be changed
        // there, so the cursor is expected in the quantity.
        produtomodelo::ProdProdutoBom linha;
        linha.produtoPai = "10010";
        linha.produtoComp = "20010";
        linha.quantidade = "2";
        linha.idUnidadeMed = 1;

        using Field = std::function<QWidget *()>; // the field the cursor should be in
        // Each entry pairs a name for the failure message with a function that opens the dialog
        // and returns the getter for its expected field. Nothing opens until the loop calls that
        // function, so a new dialog needs just one more entry.
        const QList<QPair<const char *, std::function<Field()>>> dialogs{
            {"componente novo",
             [&]() -> Field {
                 auto *d = BomItemCrudDialog::open(&window, c, "10010", std::nullopt);
                 return [d] { return d->produtoField(); };
             }},
            {"componente editado (sem troca de componente)",
             [&]() -> Field {
                 auto *d = BomItemCrudDialog::open(&window, c, "10010", linha);
                 return [d] { return d->quantidadeField(); };
             }},
            {"complementos",
             [&]() -> Field {
                 auto *d = ComplementosCrudDialog::open(&window, c, "10010", std::nullopt);
                 return [d] { return d->depositoField(); };
             }},
            {"molde",
             [&]() -> Field {
                 auto *d = MoldeCrudDialog::open(&window, c, "10010", std::nullopt);
                 return [d] { return d->moldeField(); };
             }},
            {"tempo",
             [&]() -> Field {
                 auto *d = TempoProducaoDialog::open(&window, c, "10010");
                 return [d] { return d->maquinaField(); };
             }},
            {"qualidade",
             [&]() -> Field {
                 auto *d = QualidadeCrudDialog::open(&window, c, "10010", std::nullopt);
                 return [d] { return d->cotaField(); };
             }},
            {"expedição",
             [&]() -> Field {
                 auto *d = ExpedicaoCrudDialog::open(&window, c, "10010", std::nullopt);
                 return [d] { return d->qtdPcCxField(); };
             }},
            {"ficha",
             [&]() -> Field {
                 auto *d = FichaTecnicaCrudDialog::open(&window, c, "10010", std::nullopt);
                 return [d] { return d->codigoFichaField(); };
             }},
            {"tipo de subproduto",
             [&]() -> Field {
                 auto *d = TipoSubprodutoCrudDialog::open(&window, c);
                 return [d] { return d->codigoField(); };
             }},
        };
        for (const auto &[name, open] : dialogs) {
            const Field field = open();
            const bool inField = th::waitUntil([&] {
                QWidget *f = QApplication::focusWidget();
                QWidget *expected = field();
                // These fields are compound widgets and the focus may sit on an inner editor, so a
                // focused descendant counts as well.
                return f && expected && (f == expected || expected->isAncestorOf(f));
            });
            // Read again after the wait, so that a failure names the class and object that really
            // hold the cursor, or says that none does.
            QWidget *f = QApplication::focusWidget();
            QVERIFY2(inField,
                     qPrintable(QString::fromUtf8(name) + QStringLiteral(": o cursor está em ") +
                                (f ? QString::fromLatin1(f->metaObject()->className()) +
                                         QLatin1Char(' ') + f->objectName()
                                   : QStringLiteral("nenhum lugar"))));
            OverlayDialog::topDialog(&window)->done();
            // The next dialog may open only when this one has gone; otherwise topDialog() and the
            // focus could still belong to the old one.
            QVERIFY(th::waitUntil([&] { return OverlayDialog::topDialog(&window) == nullptr; }));
        }
    }

    // Goes through the page's life: locked with no product, unlocked by the first save, then back
    // to the general tab. While locked, each attempt to leave tab 0 must end at index 0 again.
    void lockedUntilTheFirstSave()
    {
        Page p;
        QCOMPARE(p.page->titleLabel()->text(), QString("Cadastro de Produto"));
        QVERIFY(qobject_cast<ProdutoDadosGeraisTab *>(p.page->currentTab()));
        QCOMPARE(p.bar()->count(), 6);
        QVERIFY(p.bar()->isTabEnabled(0));
        for (int i = 1; i < 6; ++i) {
            QVERIFY(!p.bar()->isTabEnabled(i));
        }
        // Remembers which widget the general tab is, so that the test can later tell "same widget"
        // from "rebuilt", and turns null if that widget is freed.
        QPointer<QWidget> geral = p.page->currentTab();

        th::click(p.bar()->tabButton(2)); // "COMPLEMENTOS"
        p.settle();
        QCOMPARE(p.bar()->currentIndex(), 0);
        QTest::keyClick(p.bar(), Qt::Key_Right);
        p.settle();
        QCOMPARE(p.bar()->currentIndex(), 0);
        // Setting the index from code doesn't pass through a button, so a disabled button alone
        // would not stop it; the bar has to be moved back after the change.
        p.bar()->setCurrentIndex(5);
        p.settle();
        QCOMPARE(p.bar()->currentIndex(), 0);
        QCOMPARE(p.page->currentTab(), geral.data()); // the general tab was never replaced

        // Called directly in place of filling in and saving the form, as the form's own save is
        // not the subject here.
        p.page->_onProductCreated("10010");
        p.settle();
        QCOMPARE(p.page->titleLabel()->text(), QString("Editando Produto"));
        for (int i = 0; i < 6; ++i) {
            QVERIFY(p.bar()->isTabEnabled(i));
        }
        // The first save also moves the user on to tab 1, the structure, which then loads the list
        // for the new code 10010.
        QCOMPARE(p.bar()->currentIndex(), 1);
        QVERIFY(qobject_cast<ProdutoBomTab *>(p.page->currentTab()));
        QVERIFY(th::waitUntil(
            [&] { return !p.server.requests("/api/produto-modelo/bom/10010").isEmpty(); }));

        // Now the keyboard moves freely; the general tab comes back locked on its product.
        QTest::keyClick(p.bar(), Qt::Key_Left);
        p.settle();
        QCOMPARE(p.bar()->currentIndex(), 0);
        auto *again = qobject_cast<ProdutoDadosGeraisTab *>(p.page->currentTab());
        QVERIFY(again && again != geral.data()); // a new one (geral is null once freed)
        // With the product saved, the rebuilt general tab must not let another product be searched
        // for in its place.
        QVERIFY(!again->searchField()->edit()->isEnabled());

        th::click(p.page->backButton());
        QCOMPARE(p.back, 1);
    }

    // Builds the placeholder through its static function, because the bar moves away from a locked
    // tab before a test could look at it there.
    void lockedPlaceholder()
    {
        QWidget host;
        QWidget *w = ProdutoFormPage::_buildDisabledTabPlaceholder(&host);
        host.show();
        QVERIFY(th::hasText(w, "Salve os \"Dados Gerais\" do produto para habilitar esta seção."));
        QVERIFY(th::hasText(w, "As demais abas só ficam disponíveis após o cadastro inicial."));
        // A widget's maximum width is over sixteen million pixels unless one is set, so this fails
        // if the limit on the text block is lost.
        QVERIFY(w->findChild<QWidget *>()->maximumWidth() <= 400);
    }

    void narrowBarScrollsWithTheWheel()
    {
        ProdutoTabBar bar({{"DADOS GERAIS", "info"},
                           {"ESTRUTURA (BOM)", "list"},
                           {"COMPLEMENTOS", "extension"},
                           {"PRODUÇÃO", "precision_manufacturing"},
                           {"QUALIDADE & EXPEDIÇÃO", "verified"},
                           {"FICHA TÉCNICA", "description"}});
        // 300 pixels is too narrow for the six titles, which is what gives the bar something to
        // scroll.
        bar.resize(300, bar.sizeHint().height());
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QScrollBar *h = bar.horizontalScrollBar();
        // Without overflow the wheel could not move anything, and the checks below would fail for
        // the wrong reason.
        QVERIFY(h->maximum() > 0);
        const QPointF at(150, 20);
        // One notch of an ordinary wheel is 120 units, negative when turned towards the user. The
        // movement is purely vertical, so the bar has to turn it into horizontal scrolling itself.
        QWheelEvent down(at, bar.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        // Sent to the viewport, since that is the child of a scroll area which receives wheel
        // events under the pointer.
        QApplication::sendEvent(bar.viewport(), &down);
        QVERIFY(h->value() > 0);
        const int after = h->value();
        QWheelEvent up(at, bar.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar.viewport(), &up);
        // Turning back must reduce the value, but it need not return to exactly zero.
        QVERIFY(h->value() < after);
    }

    void routeAndStartRoute()
    {
        // The first four checks need no application: they ask the rule directly which routes a
        // start may use. The product page and "/" are refused, the dashboard and "/apontamento"
        // are accepted.
        QVERIFY(!isPublicStartRoute("/produtos"));
        QVERIFY(!isPublicStartRoute("/"));
        QVERIFY(isPublicStartRoute("/dashboard"));
        QVERIFY(isPublicStartRoute("/apontamento"));

        // No answers are scripted because the test is about navigation: the routes must change
        // even when no server can be reached.
        TestEnv env(unreachableBaseUrl());
        MyApp app(env.container(), MyApp::Options{"/dashboard", "/dashboard"});
        app.resize(1100, 760);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        // The name is given without a slash, yet the route reached is "/produtos".
        app.router().pushNamed("produtos");
        QVERIFY(th::waitForRoute(app.router(), "/produtos"));
        auto *page = qobject_cast<ProdutoFormPage *>(app.router().currentPage());
        QVERIFY(page);
        // The page was pushed on top of the dashboard, so its back arrow has to lead there again.
        th::click(page->backButton());
        QVERIFY(th::waitForRoute(app.router(), "/dashboard"));
    }
};

QTEST_MAIN(ProdutoFormPageTest)
#include "produto_form_page.moc"
