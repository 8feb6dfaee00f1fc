/*
 * Drives the office home through its own widgets and compares what the cards show with figures
 * that the test fetches from the same backend over its own HTTP requests. serverData gets those
 * figures and labelText reads card labels by object name. One long test runs as a single session,
 * so each part has to leave the window ready for the next, with its dialog closed again. The cards
 * fill in asynchronously, which is why waits come before the value checks and before most of the
 * pictures.
 */
#include "app/my_app.h"
#include "core/helper/statistics_rules.h"
#include "core/routes/router.h"
#include "core/widgets/date_range_picker.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/stat_card.h"
#include "core/widgets/theme.h"
#include "features/dashboard/ops/gerenciar_ops.h"
#include "features/dashboard/ops/monthly_production_chart.h"
#include "features/dashboard/ops/ops_flow_widget.h"
#include "features/dashboard/ops/progress_by_section.h"
#include "presentation/widgets/dialogs/auth_dialog.h"
#include "support/devserver.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QEnterEvent>
#include <QJsonDocument>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

namespace {

// The demo backend's own figures for a period, asked directly.
QJsonObject serverData(const QString &path, const std::optional<DateRange> &period = std::nullopt)
{
    // Both ends of the period go into the query; without a period the URL carries no query at all.
    QUrl url(devserver::baseUrl() + path);
    if (period) {
        QUrlQuery q;
        q.addQueryItem("startDate", stats::dateParam(period->start));
        q.addQueryItem("endDate", stats::dateParam(period->end));
        url.setQuery(q);
    }
    // Declared before the reply, so the reply is destroyed first and its manager is still there.
    QNetworkAccessManager nam;
    std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(url)));
    // The wait runs the event loop, without which the reply could not progress. After 10 s the
    // caller gets an empty object, whose numbers read as 0 and whose arrays read as empty.
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000)) {
        return {};
    }
    return QJsonDocument::fromJson(reply->readAll()).object();
}

// Searches all descendants of root. A missing label and a label without text both give an empty
// string, so a caller can poll this until a card has loaded.
QString labelText(QWidget *root, const QString &name)
{
    auto *l = root->findChild<QLabel *>(name);
    return l ? l->text() : QString();
}

} // namespace

// The office home against the demo backend, in a real window with the system clock: the three
// cards with the server's figures, a card enlarged and closed, the period changed with the
// cards following, a section unfolded with an OP's details, and the login (a wrong password,
// then the demo credentials).
//
// With ORVANTO_SCREENSHOT_DIR set, a picture of the window is saved at each step.
class DashboardHomeTest : public QObject {
    Q_OBJECT

    static void shot(QWidget *window, const QString &name) { th::screenshot(window, name); }

private Q_SLOTS:
    void initTestCase()
    {
        Theme::apply(*qobject_cast<QApplication *>(QCoreApplication::instance()));
    }

    void officeMorning()
    {
        QVERIFY2(!devserver::baseUrl().isEmpty(), "the demo backend is not running");
        QVERIFY(devserver::reset());
        TestEnv env(devserver::baseUrl());
        // With /dashboard in both options, the home is expected as the current page as soon as the
        // window is exposed; the cast below does not wait for a route.
        MyApp app(env.container(),
                  MyApp::Options{QStringLiteral("/dashboard"), QStringLiteral("/dashboard")});
        app.resize(th::windowSize());
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        auto *home = qobject_cast<GerenciarOps *>(app.router().currentPage());
        QVERIFY(home);

        // The three cards with the server's figures for the current month.
        const DateRange month = stats::currentMonth(QDateTime::currentDateTime());
        const QJsonObject figures =
            serverData("/api/dashboard/producao", month).value("data").toObject();
        // A failed request would read as 0 here, so this stops the test before it compares cards
        // with empty figures.
        QVERIFY(figures.value("opsAbertas").toInt() > 0);
        OpsFlowWidget *ops = home->opsFlowCard();
        QVERIFY(th::waitUntil([&] { return !labelText(ops, "Saldo").isEmpty(); }, 10000));
        QCOMPARE(labelText(ops, "OpsEmAtraso"),
                 QString::number(figures.value("opsAbertas").toInt()));
        // The balance is programmed minus produced: 500 programmed and 320 produced must show as
        // "180".
        QCOMPARE(labelText(ops, "Saldo"),
                 QString::number(figures.value("quantidadeTotalProgramada").toInt() -
                                 figures.value("quantidadeTotalProduzida").toInt()));
        const QJsonArray months =
            serverData("/api/dashboard/producao/monthly").value("data").toArray();
        MonthlyProductionChart *monthly = home->monthlyChart();
        // One legend line per month the server returned tells that the chart has loaded; the total
        // is compared only after that.
        QVERIFY(
            th::waitUntil([&] { return monthly->legendLines().size() == months.size(); }, 10000));
        // The expected total is the sum over all returned months, as plain digits: 1200 and 800
        // give "2000".
        qint64 total = 0;
        for (const auto &m : months) {
            total += m.toObject().value("quantity").toInt();
        }
        QCOMPARE(monthly->totalLabel()->text(), QString::number(total));
        const QJsonArray deps =
            serverData("/api/dashboard/producao/departamentos", month).value("data").toArray();
        SectionList *sections = home->progressCard()->sections();
        QVERIFY(th::waitUntil([&] { return sections->tiles().size() == deps.size(); }, 10000));
        // The entrance animation must be over before the picture, or it would catch the cards in
        // motion.
        QVERIFY(th::waitUntil([&] { return !home->opsFlowEntrance()->isAnimating(); }));
        QTest::qWait(600);
        shot(&app, "1-home");

        // Enlarge the OP status card, then close it.
        th::click(ops->expandButton());
        OverlayDialog *dialog = OverlayDialog::topDialog(&app);
        QVERIFY(dialog);
        // The enlarged card must show the same balance as the small one, whose label is still
        // readable behind the dialog.
        QVERIFY(th::waitUntil([&] { return th::hasText(dialog, labelText(ops, "Saldo")); }));
        QTest::qWait(400);
        shot(&app, "2-ordens-ampliado");
        th::click(dialog->findChild<QPushButton *>("BotaoFecharDialogo"));
        QVERIFY(th::waitUntil([&] { return home->expandedCard() == ExpandedCard::none; }));

        // Enlarge progress by section; unfold a section with OPs and rest on one of them.
        th::click(home->progressCard()->expandButton());
        dialog = OverlayDialog::topDialog(&app);
        auto *enlarged = dialog->findChild<ProgressBySectionDialog *>();
        QVERIFY(th::waitUntil([&] { return enlarged->sections()->tiles().size() > 1; }, 10000));
        DepartmentProgressTile *tile = nullptr;
        // Takes the first section with something to unfold. Empty sums are passed over as well as
        // "0 / 0", and the list is searched again on each poll until a tile qualifies.
        QVERIFY(th::waitUntil(
            [&] {
                for (auto *t : enlarged->sections()->tiles()) {
                    if (t->sumsText() != "0 / 0" && !t->sumsText().isEmpty()) {
                        tile = t;
                        return true;
                    }
                }
                return false;
            },
            10000));
        QTest::qWait(400);
        shot(&app, "3-secoes-ampliado");
        th::click(tile->heading());
        QVERIFY(th::waitUntil([&] { return !tile->rows().isEmpty(); }));
        OpItemRow *row = tile->rows().first();
        // The hover is sent straight to the row, so it does not depend on where the real pointer
        // is. The same point is given in row, window and screen coordinates.
        QEnterEvent enter(QPointF(5, 5), row->mapTo(&app, QPointF(5, 5)),
                          row->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(row, &enter);
        // The card's presence is not enough: its lines must have arrived too.
        QVERIFY(th::waitUntil(
            [&] { return row->detailCard() && row->detailCard()->lines().size() == 8; }, 10000));
        QTest::qWait(200);
        shot(&app, "4-detalhe-op");
        // Ends the simulated hover by hand, as the pointer never really entered the row.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(row, &leave);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(th::waitUntil([&] { return home->expandedCard() == ExpandedCard::none; }));

        // The previous month, picked with the keyboard: the cards follow.
        th::click(ops->calendarButton());
        DateRangePicker *picker = nullptr;
        QVERIFY(th::waitUntil(
            [&] { return (picker = app.findChild<DateRangePicker *>()) != nullptr; }));
        // Page Up goes back one month, Home and Return set its first day as the start, End and
        // Return its last day as the end. Opened in March 2024, this gives 1 to 29 February.
        CalendarMonthView *cal = picker->calendar();
        cal->setFocus();
        QTest::keyClick(cal, Qt::Key_PageUp);
        QTest::keyClick(cal, Qt::Key_Home);
        QTest::keyClick(cal, Qt::Key_Return);
        QTest::keyClick(cal, Qt::Key_End);
        QTest::keyClick(cal, Qt::Key_Return);
        QTest::qWait(300);
        shot(&app, "5-periodo");
        const QDate first = month.start.date().addMonths(-1);
        QCOMPARE(picker->start(), first);
        QCOMPARE(picker->end(), QDate(first.year(), first.month(), first.daysInMonth()));
        th::click(picker->okButton());
        const DateRange previous = stats::pickedPeriod(*picker->start(), *picker->end());
        // The label is compared with the whole new period text, so the old period cannot satisfy
        // the wait.
        QVERIFY(th::waitUntil([&] {
            return ops->periodLabel()->text() == "Emissão: " + stats::periodText(previous);
        }));
        QCOMPARE(home->progressCard()->periodLabel()->text(), stats::periodText(previous));
        const QJsonObject before =
            serverData("/api/dashboard/producao", previous).value("data").toObject();
        const QString saldo = QString::number(before.value("quantidadeTotalProgramada").toInt() -
                                              before.value("quantidadeTotalProduzida").toInt());
        // Waits for the expected value rather than for some text, since the label already holds
        // the current month's balance and may keep it until the new answer arrives.
        QVERIFY(th::waitUntil([&] { return labelText(ops, "Saldo") == saldo; }, 10000));
        QCOMPARE(labelText(ops, "OpsEmAtraso"),
                 QString::number(before.value("opsAbertas").toInt()));

        // The login: a wrong password shows the server's message; the demo credentials open
        // product registration.
        th::click(th::findButton(&app, "Acesso ao Sistema"));
        AuthDialog *login = nullptr;
        QVERIFY(th::waitUntil([&] { return (login = app.findChild<AuthDialog *>()) != nullptr; }));
        QTest::qWait(350);
        shot(&app, "6-login");
        th::typeText(login->usuarioField(), "engenharia");
        th::typeText(login->senhaField(), "errada");
        th::pressKey(login->senhaField(), Qt::Key_Return);
        QVERIFY(th::waitUntil([&] { return login->errorMessage().has_value(); }, 10000));
        QCOMPARE(*login->errorMessage(), QStringLiteral("Usuário ou senha inválidos"));
        shot(&app, "7-login-erro");
        // Delays the next login answer by 1.5 s, once, so that the loading state can be checked
        // and pictured before the route changes.
        QVERIFY(devserver::fault(R"({"field":"authenticateUser","delayMs":1500,"times":1})"));
        // The refused password has to go before the right one is typed.
        login->senhaField()->clear();
        th::typeText(login->senhaField(), "Molde@2024");
        th::click(login->entrarButton());
        QVERIFY(login->isLoading());
        QTest::qWait(300);
        shot(&app, "8-login-verificando");
        QVERIFY(th::waitForRoute(app.router(), "/produtos", 10000));
        // The product page is stacked on top of the home, which stays underneath instead of being
        // replaced.
        QCOMPARE(app.router().stackPaths(), (QStringList{"/dashboard", "/produtos"}));
    }
};

// Creates the QApplication that initTestCase casts to and styles.
QTEST_MAIN(DashboardHomeTest)
#include "dashboard_home.moc"
