/*
 * Starts the complete application with different routes and options and checks the page it lands
 * on, the router's stack and the requests that reach the backend. The splash tests advance the
 * environment's clock by hand, so two seconds pass at once and the exact millisecond can be
 * tested. QTest::qWait, by contrast, lets real time pass so that network traffic can arrive. Tests
 * that are not about the splash start on their target path directly.
 */
#include "app/my_app.h"
#include "core/widgets/overlay_dialog.h"
#include "core/routes/router.h"
#include "features/dashboard/ops/dashboard_page.h"
#include "features/dashboard/ops/gerenciar_ops.h"
#include "features/splash/splash_page.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QTest>

// The application root: splash, the replacing navigation to the home, the error page, the home's
// title bar, and a start-up that touches no network.
class AppShellTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splashLeadsToDashboardAfterTwoSeconds()
    {
        FakeBackend server;
        TestEnv env(server.baseUrl(), true);
        MyApp app(env.container());
        app.resize(1440, 900);
        app.show();
        QCOMPARE(app.windowTitle(), QStringLiteral("Orvanto"));
        QCOMPARE(app.router().currentPath(), QStringLiteral("/"));
        QVERIFY(qobject_cast<SplashPage *>(app.router().currentPage()));
        auto *logo = app.findChild<QLabel *>(QStringLiteral("SplashLogo"));
        QVERIFY(logo && !logo->pixmap().isNull());
        QCOMPARE(logo->width(), 200);

        // 1999 ms is the last moment before the change. The single millisecond added later makes
        // 2000 and must trigger it.
        env.clock().advance(1999);
        QCOMPARE(app.router().currentPath(), QStringLiteral("/"));
        // A request already on its way needs real time to reach the server; without this pause the
        // empty list would prove little.
        QTest::qWait(20);
        QVERIFY(server.requests().isEmpty()); // the splash calls nothing
        env.clock().advance(1);
        // Checked without waiting: the navigation has to happen while the clock is being advanced.
        QCOMPARE(app.router().currentPath(), QStringLiteral("/dashboard"));
        QVERIFY(qobject_cast<GerenciarOps *>(app.router().currentPage()));
        QCOMPARE(app.router().stackPaths(),
                 QStringList{QStringLiteral("/dashboard")}); // replaced, no way back
        // The home asks for its statistics, and for nothing else.
        QVERIFY(server.waitForRequests(1));
        // The first request has arrived, and the extra time lets later ones in, so that the loop
        // below also sees a stray call.
        QTest::qWait(50);
        for (const RecordedRequest &r : server.requests()) {
            QVERIFY2(r.path.startsWith(QStringLiteral("/api/dashboard/")), qPrintable(r.path));
        }
        QCOMPARE(server.webSocketConnectionsAccepted(), 0);
    }

    void splashRemovedBeforeItsWaitDoesNotNavigate()
    {
        FakeBackend server;
        TestEnv env(server.baseUrl(), true);
        MyApp app(env.container());
        app.show();
        // A quarter of the splash's 2000 ms has passed, so its wait is still pending when the
        // route changes.
        env.clock().advance(500);
        app.router().go(QStringLiteral("/somewhere-else"));
        // Far beyond the 1500 ms that were left. A wait that survived its page would now send the
        // app to the dashboard.
        env.clock().advance(5000);
        QCOMPARE(app.router().currentPath(), QStringLiteral("/somewhere-else"));
    }

    void startRouteOptionChangesWhereTheSplashLeads()
    {
        TestEnv env(unreachableBaseUrl(), true);
        // The start path is still the splash; only its target differs from the default.
        MyApp app(env.container(), MyApp::Options{QStringLiteral("/nowhere"), QStringLiteral("/")});
        app.show();
        env.clock().advance(2000);
        QCOMPARE(app.router().currentPath(), QStringLiteral("/nowhere"));
    }

    // A kiosk terminal is not closed by a stray tap: closing asks, "Cancelar" keeps it open,
    // "Fechar" closes it. A window that is no kiosk closes at once.
    void aKioskAsksBeforeClosing()
    {
        TestEnv env(QStringLiteral("http://127.0.0.1:9"));
        MyApp::Options options{QStringLiteral("/dashboard"), QStringLiteral("/dashboard")};
        options.kiosk = true;
        MyApp app(env.container(), options);
        app.resize(1024, 768);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        // close() returns false when the window refuses the close event, which is how the kiosk
        // holds on while it asks.
        QVERIFY(!app.close());
        QVERIFY(app.isVisible());
        OverlayDialog *d = OverlayDialog::topDialog(&app);
        QVERIFY(d && d->accessibleName() == QStringLiteral("Fechar o Orvanto"));
        QVERIFY(!app.close()); // asked once
        // The second attempt is refused too, but must not stack another question on the open one.
        QCOMPARE(OverlayDialog::openDialogs(&app).size(), 1);
        th::click(th::findButton(d, QStringLiteral("Cancelar")));
        QVERIFY(th::waitUntil([&] { return OverlayDialog::openDialogs(&app).isEmpty(); }));
        QVERIFY(app.isVisible());
        // After "Cancelar" a new attempt must ask again, so the dialog looked up next is a fresh
        // one.
        app.close();
        th::click(th::findButton(OverlayDialog::topDialog(&app), QStringLiteral("Fechar")));
        // The window closes in response to the answer, possibly after the click has returned,
        // hence the wait.
        QVERIFY(th::waitUntil([&] { return !app.isVisible(); }));

        // The same routes with kiosk left at its default, so the two windows differ in that option
        // alone.
        MyApp comum(env.container(), MyApp::Options{QStringLiteral("/dashboard"), QStringLiteral("/dashboard")});
        comum.show();
        QVERIFY(comum.close());
    }

    void unknownPathShowsTheDashboardPlaceholder()
    {
        TestEnv env(unreachableBaseUrl(), true);
        // The second option opens the unknown path directly; the first plays no part without a
        // splash.
        MyApp app(env.container(),
                  MyApp::Options{QStringLiteral("/dashboard"), QStringLiteral("/nao/existe")});
        app.show();
        QVERIFY(qobject_cast<DashboardPage *>(app.router().currentPage()));
        QVERIFY(th::hasText(&app, QStringLiteral("Orvanto Dashboard")));
        QVERIFY(th::hasText(&app, QStringLiteral("Dashboard")));
        QVERIFY(th::hasText(&app, QStringLiteral("Sistema pronto para desenvolvimento")));
    }

    void homeTitleBarIsPinnedWithTheLogo()
    {
        TestEnv env(unreachableBaseUrl(), true);
        MyApp app(env.container(),
                  MyApp::Options{QStringLiteral("/dashboard"), QStringLiteral("/dashboard")});
        app.resize(800, 600);
        app.show();
        auto *bar = app.findChild<QWidget *>(QStringLiteral("GerenciarOpsBar"));
        QVERIFY(bar);
        // The bar keeps its fixed height in a small 800 by 600 window.
        QCOMPARE(bar->height(), 56);
        auto *logo = app.findChild<QLabel *>(QStringLiteral("GerenciarOpsLogo"));
        QVERIFY(logo && !logo->pixmap().isNull());
        QCOMPARE(logo->height(), 25);
    }
};

QTEST_MAIN(AppShellTest)
#include "app_shell.moc"
