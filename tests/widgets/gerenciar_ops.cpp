/*
 * Checks the office home page by running the whole app against a scripted backend, with no real
 * server. The widget tests script the answers first, then build the environment and the app, size
 * the window, show it and take the page from the router. From there they compare two views of each
 * card: its entrance, which says whether the card is meant to be shown, and the widget's real
 * geometry and visibility, which follow once layout and animation have run. That delay is why so
 * many checks wait for a condition instead of reading it once. Requests recorded by the backend
 * prove what was loaded and what was not.
 */
#include "features/dashboard/ops/gerenciar_ops.h"
#include "app/my_app.h"
#include "core/routes/router.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/stat_card.h"
#include "features/dashboard/ops/monthly_production_chart.h"
#include "features/dashboard/ops/ops_flow_widget.h"
#include "features/dashboard/ops/progress_by_section.h"
#include "support/fake_backend.h"
#include "support/fixtures.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

// The enum travels through a test data column, and QTest::addColumn and QFETCH need a type known
// to Qt's meta-type system.
Q_DECLARE_METATYPE(ExpandedCard)

// The office home: its title bar, the one- or two-column body by window width, and which cards
// show while one is enlarged, however its dialog closes; enlarging reloads nothing.
class GerenciarOpsTest : public QObject {
    Q_OBJECT

    static void script(FakeBackend &server)
    {
        server.on("GET", "/api/dashboard/producao",
                  ScriptedResponse::json(th::fixture("statistics/producao.json")));
        server.on("GET", "/api/dashboard/producao/departamentos",
                  ScriptedResponse::json(th::fixture("statistics/departamentos.json")));
        server.on("GET", "/api/dashboard/producao/monthly",
                  ScriptedResponse::json(th::fixture("statistics/monthly.json")));
        // Every department code gets the same list of OPs, so a test can tell which department was
        // asked only by the request path, not by the answer.
        for (int code : {9, 4, 40, 10, 11}) {
            server.on("GET",
                      QStringLiteral("/api/dashboard/producao/departamentos/%1/ops").arg(code),
                      ScriptedResponse::json(th::fixture("statistics/ops_corte.json")));
        }
    }

    // Reads the intended state of the three cards, which changes at once. Real visibility lags
    // behind it while a card is still leaving, so this must not be used to tell that an animation
    // has ended.
    static bool shown(GerenciarOps *home)
    {
        return home->opsFlowEntrance()->isShown() && home->progressEntrance()->isShown() &&
               home->monthlyEntrance()->isShown();
    }

private Q_SLOTS:
    // Enlarging a card hides that card and the monthly chart as well, while the other enlargeable
    // card stays.
    void visibilityTable_data()
    {
        QTest::addColumn<ExpandedCard>("expanded");
        QTest::addColumn<bool>("opsFlow");
        QTest::addColumn<bool>("progress");
        QTest::addColumn<bool>("monthly");
        QTest::newRow("none") << ExpandedCard::none << true << true << true;
        QTest::newRow("opsFlow") << ExpandedCard::opsFlow << false << true << false;
        QTest::newRow("progressBySection")
            << ExpandedCard::progressBySection << true << false << false;
    }
    void visibilityTable()
    {
        QFETCH(ExpandedCard, expanded);
        QFETCH(bool, opsFlow);
        QFETCH(bool, progress);
        QFETCH(bool, monthly);
        // The rule is a static function of the enlarged card alone, so this table needs neither a
        // backend nor a window.
        const auto v = GerenciarOps::visibilityFor(expanded);
        QCOMPARE(v.opsFlow, opsFlow);
        QCOMPARE(v.progressBySection, progress);
        QCOMPARE(v.monthly, monthly);
    }

    void titleBarAndColumnsByWindowWidth()
    {
        FakeBackend server;
        script(server);
        TestEnv env(server.baseUrl(), true);
        MyApp app(env.container(),
                  MyApp::Options{QStringLiteral("/dashboard"), QStringLiteral("/dashboard")});
        // One pixel below the limit of 1024, to catch a comparison that is off by one.
        app.resize(1023, 768);
        app.show();
        auto *home = qobject_cast<GerenciarOps *>(app.router().currentPage());
        QVERIFY(home);
        // The office's buttons, in order, on the right of the title bar.
        QStringList buttons;
        for (auto *b : app.findChild<QWidget *>("GerenciarOpsBar")->findChildren<QPushButton *>()) {
            buttons << b->text();
        }
        QCOMPARE(buttons, (QStringList{"Importar Excel", "Apontamento", "Acesso ao Sistema"}));

        // The page takes its width only when the layout runs, so the column check has to wait for
        // it or it would judge an older size.
        QVERIFY(th::waitUntil([&] { return home->width() == 1023; }));
        QVERIFY(!home->isTwoColumns());
        // The y positions are compared only once the entrance has come to rest.
        QVERIFY(th::waitUntil([&] { return !home->opsFlowEntrance()->isAnimating(); }));
        QVERIFY(home->progressEntrance()->y() > home->opsFlowEntrance()->y());
        QVERIFY(home->monthlyEntrance()->y() > home->progressEntrance()->y());

        // The first width that gives two columns; the page must switch while it is open, without
        // being built again.
        app.resize(1024, 768);
        QVERIFY(th::waitUntil([&] { return home->isTwoColumns(); }));
        // A plain x() is relative to the parent widget, and the two cards may have different
        // parents, so both are mapped to the home before they are compared.
        QVERIFY(th::waitUntil([&] {
            return home->progressEntrance()->mapTo(home, QPoint()).x() >
                   home->opsFlowEntrance()->mapTo(home, QPoint()).x();
        }));
        QVERIFY(home->monthlyEntrance()->y() > home->opsFlowEntrance()->y());
        // The home keeps the production per department loaded (the progress card also shows it).
        QVERIFY(server.requests("/api/dashboard/producao/departamentos").size() == 1);
    }

    void enlargingHidesCardsUntilTheDialogClosesWithoutReloading()
    {
        FakeBackend server;
        script(server);
        TestEnv env(server.baseUrl(), true);
        MyApp app(env.container(),
                  MyApp::Options{QStringLiteral("/dashboard"), QStringLiteral("/dashboard")});
        app.resize(1440, 900);
        app.show();
        auto *home = qobject_cast<GerenciarOps *>(app.router().currentPage());
        // Four tiles show that the department answer has arrived and is drawn, so its request is
        // already part of the baseline count below.
        QVERIFY(
            th::waitUntil([&] { return home->progressCard()->sections()->tiles().size() == 4; }));
        QVERIFY(th::waitUntil([&] { return !th::hasText(home, "Nenhum status encontrado"); }));
        // Gives late requests of the first load time to reach the server. One that arrived after
        // the count was taken would look like a reload at the end of the test.
        QTest::qWait(100);
        const qsizetype requests = server.requests().size();

        // OP status: the dialog comes, the card and the monthly chart leave.
        th::click(home->opsFlowCard()->expandButton());
        // Read straight after the click, without waiting: the enlarged card and the intended
        // visibility change synchronously.
        QCOMPARE(home->expandedCard(), ExpandedCard::opsFlow);
        QVERIFY(!home->opsFlowEntrance()->isShown());
        QVERIFY(home->progressEntrance()->isShown());
        QVERIFY(!home->monthlyEntrance()->isShown());
        QVERIFY(th::waitUntil([&] { return !home->monthlyEntrance()->isVisible(); },
                              2000)); // after leaving
        OverlayDialog *dialog = OverlayDialog::topDialog(&app);
        QVERIFY(dialog && dialog->findChild<OpsFlowDialog *>());
        // The dialog's card takes 80 percent of the window width: 1440 * 0.8 = 1152.
        QCOMPARE(dialog->card()->width(), static_cast<int>(1440 * 0.8));
        QVERIFY(th::waitUntil([&] { return th::hasText(dialog, "Quant. Programada"); }));
        // Closed by a click beside it.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(th::waitUntil([&] { return home->expandedCard() == ExpandedCard::none; }));
        QVERIFY(shown(home));
        // The next enlargement starts from a settled page, with the monthly chart fully back.
        QVERIFY(th::waitUntil(
            [&] {
                return home->monthlyEntrance()->isVisible() &&
                       !home->monthlyEntrance()->isAnimating();
            },
            2000));

        // Progress by section: closed by its close button.
        th::click(home->progressCard()->expandButton());
        QCOMPARE(home->expandedCard(), ExpandedCard::progressBySection);
        QVERIFY(home->opsFlowEntrance()->isShown() && !home->progressEntrance()->isShown() &&
                !home->monthlyEntrance()->isShown());
        // Looked up again, because the earlier pointer belongs to the dialog that has just been
        // closed.
        dialog = OverlayDialog::topDialog(&app);
        auto *sections = dialog->findChild<ProgressBySectionDialog *>();
        QVERIFY(sections);
        // The dialog groups the two "Corte" entries under the first code.
        QVERIFY(th::waitUntil([&] { return sections->sections()->tiles().size() == 4; }));
        QCOMPARE(sections->sections()->tiles()[0]->codigoDepartamento(), 4);
        th::click(dialog->findChild<QPushButton *>("BotaoFecharDialogo"));
        QVERIFY(th::waitUntil([&] { return home->expandedCard() == ExpandedCard::none; }));
        QVERIFY(shown(home));

        // And by Escape.
        th::click(home->opsFlowCard()->expandButton());
        QVERIFY(OverlayDialog::topDialog(&app));
        QTest::keyClick(OverlayDialog::topDialog(&app), Qt::Key_Escape);
        QVERIFY(th::waitUntil([&] { return home->expandedCard() == ExpandedCard::none; }));
        QVERIFY(shown(home));

        // Only department 4's OPs were new (the dialog's first "Corte"); nothing else loaded again.
        QTest::qWait(100);
        // Drops the baseline requests from the front and leaves those made since the first
        // enlargement.
        const auto newOnes = server.requests().mid(requests);
        for (const RecordedRequest &r : newOnes) {
            QCOMPARE(r.path, QStringLiteral("/api/dashboard/producao/departamentos/4/ops"));
        }
        // The loop alone would also pass on an empty list. One request for three enlargements
        // means the OP status dialog was opened twice without asking the server.
        QCOMPARE(newOnes.size(), 1);
    }

    // A server's failure text of any length stays inside its card: cut to 200 characters, and
    // wrapped, inside words too, so that the page never grows wider than the window.
    void aLongServerTextStaysInsideItsCard_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("two columns") << QSize(1024, 768);
        QTest::newRow("one column") << QSize(800, 600);
    }
    void aLongServerTextStaysInsideItsCard()
    {
        QFETCH(QSize, window);
        FakeBackend server;
        script(server);
        // One unbroken word, so wrapping at spaces cannot help and the label must break inside it.
        const QString message = QString(100000, u'x');
        // Scripted after script(), so this failure takes the place of the ordinary monthly answer;
        // the other cards still load normally.
        server.on("GET", "/api/dashboard/producao/monthly",
                  ScriptedResponse::json(QJsonObject{
                      {"success", true}, {"data", QJsonValue::Null}, {"message", message}}));
        TestEnv env(server.baseUrl(), true);
        MyApp app(env.container(),
                  MyApp::Options{QStringLiteral("/dashboard"), QStringLiteral("/dashboard")});
        app.resize(window);
        app.show();
        auto *home = qobject_cast<GerenciarOps *>(app.router().currentPage());
        QVERIFY(home);
        QLabel *error = home->monthlyChart()->errorLabel();
        QVERIFY(th::waitUntil([&] { return error->isVisible(); }));
        // The cut applies to the server's text, not to the whole label: a prefix of 35 characters,
        // 200 times x and the ellipsis make 236.
        QCOMPARE(error->text(), QStringLiteral("Erro ao carregar dados: Exception: ") +
                                    message.left(200) + QChar(0x2026));
        QVERIFY(th::waitUntil([&] { return !home->monthlyEntrance()->isAnimating(); }));
        auto *scroll = home->findChild<QScrollArea *>();
        // Content no wider than the viewport means that there is nothing to scroll sideways.
        QVERIFY(scroll->widget()->width() <= scroll->viewport()->width());
        QVERIFY(home->monthlyChart()->width() <= home->width());
        QVERIFY(home->opsFlowCard()->width() <= home->width());
        // Several lines, all of them inside the card.
        QVERIFY(error->height() > 3 * error->fontMetrics().height());
        // Maps the label's right edge, not its left corner, into the home's coordinates.
        QVERIFY(error->mapTo(home, QPoint(error->width(), 0)).x() <= home->width());
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its moc code has to be included below for the
// slots to be found and linked.
QTEST_MAIN(GerenciarOpsTest)
#include "gerenciar_ops.moc"
