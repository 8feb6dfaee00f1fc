/*
 * Drives the statistics widgets of the dashboard through real requests to a fake server and reads
 * back what they display. Each test scripts its routes first, then puts a widget into the harness
 * window and polls until the answer shows, since loading is asynchronous. The environment is given
 * the date 17 March 2025, on which the expected default period, 1 to 31 March, depends. User
 * actions are simulated with clicks, keys and hand-made pointer events, followed by checks on the
 * labels, the charts or the requests the server recorded.
 */
#include "core/helper/statistics_rules.h"
#include "core/providers/statistics_providers.h"
#include "core/widgets/bar_chart.h"
#include "core/widgets/date_range_picker.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/ring_chart.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/ops/monthly_production_chart.h"
#include "features/dashboard/ops/ops_flow_widget.h"
#include "features/dashboard/ops/progress_by_section.h"
#include "support/fake_backend.h"
#include "support/fixtures.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Starts from a stored answer and replaces four figures, so the remaining fields keep the shape
// and values of the fixture.
QJsonObject statsWith(int abertas, int produzidas, int programada, int produzida)
{
    QJsonObject answer = th::fixture("statistics/producao.json").toObject();
    // QJsonObject is a value: this is a copy, and the changes reach the answer only when it is
    // inserted again below.
    QJsonObject data = answer.value("data").toObject();
    data.insert("opsAbertas", abertas);
    data.insert("opsProduzidas", produzidas);
    data.insert("quantidadeTotalProgramada", programada);
    data.insert("quantidadeTotalProduzida", produzida);
    answer.insert("data", data);
    return answer;
}

// A missing label gives "(no Saldo)" or the like instead of a null dereference. Waits can
// therefore call this before the label exists, and a failed comparison names what was not found.
QString labelText(QWidget *root, const QString &name)
{
    auto *l = root->findChild<QLabel *>(name);
    return l ? l->text() : QStringLiteral("(no %1)").arg(name);
}

} // namespace

// The three statistics cards over a scripted backend, in a window at a fixed size: what each
// shows for its figures, the edge cases of the figures, the period picker, the section filter
// and the floating OP details.
class StatisticsCardsTest : public QObject {
    Q_OBJECT

    struct Harness {
        // The order of the members matters. The environment needs the server's address, so the
        // server is built first; on destruction the window and its cards go first, then the
        // environment, and the server last.
        FakeBackend server;
        TestEnv env{{server.baseUrl(), true, QDateTime(QDate(2025, 3, 17), QTime(9, 0))}};
        QWidget window;
        // Owned by the window it is constructed on, so it is not deleted here.
        QVBoxLayout *layout = new QVBoxLayout(&window);
        Harness() { window.resize(1440, 900); }
        // Adding the widget to the layout makes the window its parent and owner, which is why
        // tests pass a plain new and never delete. The concrete type is returned so that its
        // accessors stay usable.
        template<typename W> W *show(W *w)
        {
            layout->addWidget(w);
            window.show();
            return w;
        }
    };

private Q_SLOTS:
    void initTestCase()
    {
        // instance() is typed as QCoreApplication, while the theme needs the QApplication behind
        // it.
        Theme::apply(*qobject_cast<QApplication *>(QCoreApplication::instance()));
    }

    void opStatusFigures_data()
    {
        QTest::addColumn<int>("abertas");
        QTest::addColumn<int>("produzidas");
        QTest::addColumn<int>("programada");
        QTest::addColumn<int>("produzida");
        QTest::addColumn<QList<double>>("sweeps");
        QTest::addColumn<QString>("saldo");
        // The sweeps are degrees of the ring: 7 / 10 × 360 = 252 and 3 / 10 × 360 = 108. The
        // balance is 1000 - 400 = 600.
        QTest::newRow("7 open, 3 produced: 70 % and 30 %")
            << 7 << 3 << 1000 << 400 << QList<double>{252, 108} << "600";
        // Equal counts halve the ring. The balance is 100 - 120 = -20 and stays negative instead
        // of stopping at 0.
        QTest::newRow("programmed 100, produced 120")
            << 1 << 1 << 100 << 120 << QList<double>{180, 180} << "-20";
        // The sum of the counts is 0, so no shares can be formed and the list of sweeps is empty.
        QTest::newRow("both zero: the empty track") << 0 << 0 << 0 << 0 << QList<double>{} << "0";
    }
    void opStatusFigures()
    {
        QFETCH(int, abertas);
        QFETCH(int, produzidas);
        QFETCH(int, programada);
        QFETCH(int, produzida);
        QFETCH(QList<double>, sweeps);
        QFETCH(QString, saldo);
        Harness h;
        // The route must be scripted before the card exists, because the card loads without being
        // asked.
        h.server.on("GET", "/api/dashboard/producao",
                    ScriptedResponse::json(statsWith(abertas, produzidas, programada, produzida)));
        auto *card = h.show(new OpsFlowWidget(h.env.container(), {}));
        // Checked before any wait: the period comes from the date in the environment, not from the
        // answer.
        QCOMPARE(card->periodLabel()->text(), QStringLiteral("Emissão: 01/03/25 a 31/03/25"));
        // The balance serves as the sign that the answer has arrived. statsWith() sets no balance,
        // so it has to be worked out from the two quantities.
        QVERIFY(th::waitUntil([&] { return labelText(card, "Saldo") == saldo; }));
        RingChart *ring = card->body()->chart();
        // Comparing the sizes first keeps the loop below within the ring's list.
        QCOMPARE(ring->sweeps().size(), sweeps.size());
        for (qsizetype i = 0; i < sweeps.size(); ++i) {
            QVERIFY(qAbs(ring->sweeps()[i] - sweeps[i]) < 1e-9);
        }
        QCOMPARE(ring->isEmptyTrack(), sweeps.isEmpty());
        // The two segments remain even when both counts are 0; only their sweeps are missing.
        QCOMPARE(ring->segments().size(), 2);
        QCOMPARE(ring->segments()[0].color, QColor(0xFF, 0xA5, 0x00));
        QCOMPARE(ring->segments()[1].color, QColor(0x00, 0x80, 0x00));
        ring->grab(); // paints without dividing by zero
        // The legend reads the figures; "in arrears" shows the open OPs.
        const QStringList texts = th::visibleTexts(card);
        QVERIFY2(texts.contains("Abertas") && texts.contains(QString::number(abertas)),
                 qPrintable(texts.join('|')));
        QVERIFY(texts.contains("Produzidas") && texts.contains(QString::number(produzidas)));
        QCOMPARE(labelText(card, "OpsEmAtraso"), QString::number(abertas));
        QCOMPARE(labelText(card, "QuantProgramada"), QString::number(programada));
        // Not among the figures replaced by statsWith(), so this value comes from the fixture.
        QCOMPARE(labelText(card, "QuantidadeRefugo"), QStringLiteral("4"));
    }

    // One failed request affects both halves of the card: the quantities show an error, the status
    // part its message for no data.
    void opStatusFailure()
    {
        Harness h;
        h.server.on("GET", "/api/dashboard/producao", ScriptedResponse::text("x", 500));
        auto *card = h.show(new OpsFlowWidget(h.env.container(), {}));
        QVERIFY(th::waitUntil(
            [&] { return th::hasText(card, "Erro ao carregar dados de quantidade"); }));
        QVERIFY(th::hasText(card, "Nenhum status encontrado"));
        // Tested only after the error has appeared; earlier, the text could be absent just because
        // nothing had loaded yet.
        QVERIFY(!th::hasText(card, "Ordens de Produção em Atraso"));
    }

    // Opens the picker three times on the same card, so each opening starts from the period left
    // by the one before. The scripted answer is the same for any period, so only the label and the
    // query reveal a change.
    void periodPickedInTheCalendar()
    {
        Harness h;
        h.server.on("GET", "/api/dashboard/producao",
                    ScriptedResponse::json(statsWith(7, 3, 1, 1)));
        auto *card = h.show(new OpsFlowWidget(h.env.container(), {}));
        // Lets the initial load reach the server first, so that a second request can be put down
        // to the new period.
        QVERIFY(h.server.waitForRequests(1));

        // Escape cancels: nothing changes.
        th::click(card->calendarButton());
        DateRangePicker *picker = nullptr;
        // The lambda stores the pointer as it polls, so picker is set once the wait succeeds.
        QVERIFY(th::waitUntil(
            [&] { return (picker = h.window.findChild<DateRangePicker *>()) != nullptr; }));
        QCOMPARE(picker->start(), QDate(2025, 3, 1)); // opens on the current period
        QCOMPARE(picker->end(), QDate(2025, 3, 31));
        QTest::keyClick(picker->host(), Qt::Key_Escape);
        // The cancelled picker has to be gone before the button is clicked again, or the next
        // search could find the old one.
        QVERIFY(th::waitUntil([&] { return h.window.findChild<DateRangePicker *>() == nullptr; }));
        QCOMPARE(card->periodLabel()->text(), QStringLiteral("Emissão: 01/03/25 a 31/03/25"));

        // Two clicks pick 1 to 15 March; OK confirms.
        th::click(card->calendarButton());
        QVERIFY(th::waitUntil(
            [&] { return (picker = h.window.findChild<DateRangePicker *>()) != nullptr; }));
        CalendarMonthView *cal = picker->calendar();
        // The click positions are taken from dayRect(), which is of use only when the calendar is
        // visible and has laid out its days.
        QVERIFY(th::waitUntil(
            [&] { return cal->dayRect(QDate(2025, 3, 15)).isValid() && cal->isVisible(); }));
        QTest::mouseClick(cal, Qt::LeftButton, {}, cal->dayRect(QDate(2025, 3, 1)).center());
        QCOMPARE(picker->start(), QDate(2025, 3, 1));
        // The first click starts a new range and clears the previous end, 31 March; the second
        // click sets the new one.
        QVERIFY(!picker->end().has_value());
        QTest::mouseClick(cal, Qt::LeftButton, {}, cal->dayRect(QDate(2025, 3, 15)).center());
        QCOMPARE(picker->end(), QDate(2025, 3, 15));
        th::click(picker->okButton());
        QVERIFY(th::waitUntil(
            [&] { return card->periodLabel()->text() == "Emissão: 01/03/25 a 15/03/25"; }));
        QVERIFY(h.server.waitForRequests(2));
        // The end reaches to 23:59:59 so that the whole of the 15th is included. Full decoding is
        // asked for because the colons may be percent-encoded in the query.
        QCOMPARE(h.server.requests().last().query.queryItemValue("endDate", QUrl::FullyDecoded),
                 QStringLiteral("2025-03-15T23:59:59.000"));

        // The keyboard alone: arrows, Enter on two days, then OK.
        th::click(card->calendarButton());
        QVERIFY(th::waitUntil(
            [&] { return (picker = h.window.findChild<DateRangePicker *>()) != nullptr; }));
        cal = picker->calendar();
        // Key handling depends on the calendar having the focus, as a user reaching it by keyboard
        // would give it.
        cal->setFocus();
        QTest::keyClick(cal, Qt::Key_Home); // 1 March
        QTest::keyClick(cal, Qt::Key_Right);
        QTest::keyClick(cal, Qt::Key_Return); // 2 March
        // Choosing the same day again closes the range on it, so start and end are equal.
        QTest::keyClick(cal, Qt::Key_Return); // one day
        QCOMPARE(picker->start(), QDate(2025, 3, 2));
        QCOMPARE(picker->end(), QDate(2025, 3, 2));
        // Confirms by a direct call, without going through the button that was clicked before.
        picker->confirm();
        QVERIFY(th::waitUntil(
            [&] { return card->periodLabel()->text() == "Emissão: 02/03/25 a 02/03/25"; }));
    }

    void monthlyChart()
    {
        Harness h;
        h.server.on("GET", "/api/dashboard/producao/monthly",
                    ScriptedResponse::json(th::fixture("statistics/monthly.json")));
        auto *card = h.show(new MonthlyProductionChart(h.env.container()));
        // Four legend lines mean that the four months have been loaded; the bars are not indexed
        // before that.
        QVERIFY(th::waitUntil([&] { return card->legendLines().size() == 4; }));
        BarChart *chart = card->chart();
        // The axis ends at 300, above February's 250, so that bar does not touch the top.
        QCOMPARE(chart->maxY(), 300.0);
        QCOMPARE(card->totalLabel()->text(), QStringLiteral("530"));
        // Four months: the fourth bar is cyan again; the third bar is lime, its legend square
        // orange.
        QCOMPARE(chart->bars()[3].color, QColor(0x18, 0xFF, 0xFF));
        QCOMPARE(chart->bars()[2].color, QColor(0xEE, 0xFF, 0x41));
        QCOMPARE(card->legendLines()[2].color, QColor(0xFF, 0xAB, 0x40));
        QCOMPARE(card->legendLines()[1].name, QStringLiteral("Fev/25"));
        QCOMPARE(card->legendLines()[1].quantity, QStringLiteral("250"));
        QCOMPARE(chart->leftAxisValues().last(), 300.0);
        // Taller bar for more pieces; the zero month has no height.
        QVERIFY(chart->barRect(1).height() > chart->barRect(0).height());
        QCOMPARE(chart->barRect(3).height(), 0.0);
        // Hovering the second bar shows its month and quantity.
        const QPointF at = chart->barRect(1).center();
        // The event is built by hand, so the result does not depend on where the real pointer is.
        // It needs the position both in the chart and on the screen.
        QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(chart, &move);
        // sendEvent() delivers at once, so no wait is needed before reading the hover state.
        QCOMPARE(chart->hoveredIndex(), 1);
        QCOMPARE(chart->tooltipLines(), (QStringList{"Fev/25", "250"}));
    }

    void monthlyChartEmptyAndFailed()
    {
        {
            // Each case has its own block, so this server and window are destroyed before the next
            // ones are created.
            Harness h;
            h.server.on(
                "GET", "/api/dashboard/producao/monthly",
                ScriptedResponse::json(QJsonObject{{"success", true}, {"data", QJsonArray{}}}));
            auto *card = h.show(new MonthlyProductionChart(h.env.container()));
            QVERIFY(th::waitUntil([&] { return card->totalLabel()->text() == "0"; }));
            // Without data the axis still gets a height of 100, which keeps the scale from being
            // zero.
            QCOMPARE(card->chart()->maxY(), 100.0);
            QVERIFY(card->legendLines().isEmpty());
        }
        {
            Harness h;
            h.server.on("GET", "/api/dashboard/producao/monthly",
                        ScriptedResponse::text("boom", 503));
            auto *card = h.show(new MonthlyProductionChart(h.env.container()));
            QVERIFY(th::waitUntil([&] { return card->errorLabel()->isVisible(); }));
            // The message carries both the status code and the body of the answer, here 503 and
            // "boom".
            QCOMPARE(card->errorLabel()->text(),
                     QStringLiteral("Erro ao carregar dados: Exception: Erro ao buscar produção "
                                    "mensal: 503 - boom"));
        }
    }

    // Follows one section from its folded sums through the filters down to the details of a single
    // OP. Every department is scripted, because each tile loads its own OPs, even while folded.
    void progressBySection()
    {
        Harness h;
        h.server.on("GET", "/api/dashboard/producao/departamentos",
                    ScriptedResponse::json(th::fixture("statistics/departamentos.json")));
        h.server.on("GET", "/api/dashboard/producao/departamentos/9/ops",
                    ScriptedResponse::json(th::fixture("statistics/ops_corte.json")));
        h.server.on("GET", "/api/dashboard/producao/departamentos/4/ops",
                    ScriptedResponse::json(th::fixture("statistics/ops_corte.json")));
        h.server.on("GET", "/api/dashboard/ops/501/departamento/9",
                    ScriptedResponse::json(th::fixture("statistics/op_detalhada.json")));
        // Empty lists are enough for these departments; their tiles end up with the sums "0 / 0".
        for (int code : {40, 10, 11}) {
            h.server.on(
                "GET", QStringLiteral("/api/dashboard/producao/departamentos/%1/ops").arg(code),
                ScriptedResponse::json(QJsonObject{{"success", true}, {"data", QJsonArray{}}}));
        }
        auto *card = h.show(new ProgressBySectionCard(h.env.container(), {}));
        QCOMPARE(card->periodLabel()->text(), QStringLiteral("01/03/25 a 31/03/25"));
        QVERIFY(th::waitUntil([&] { return card->sections()->tiles().size() == 4; }));
        const auto tiles = card->sections()->tiles();
        // The tiles exist before their OPs have arrived. Waiting for all the sums avoids reading a
        // bar that is still loading.
        QVERIFY(th::waitUntil([&] {
            return std::all_of(tiles.begin(), tiles.end(),
                               [](auto *t) { return !t->sumsText().isEmpty(); });
        }));
        // Two entries named Corte: the card's tile lists department 9's OPs.
        QCOMPARE(tiles[0]->nomeDepartamento(), QStringLiteral("Corte"));
        QCOMPARE(tiles[0]->codigoDepartamento(), 9);
        QCOMPARE(tiles[1]->progressBar()->color(), QColor(0xF4, 0x43, 0x36)); // Tingir
        QCOMPARE(tiles[2]->progressBar()->color(), QColor(0x4C, 0xAF, 0x50)); // Enfestar
        QCOMPARE(tiles[3]->sumsText(), QStringLiteral("0 / 0"));
        // The colour follows the exact name: "Tingir" is red, while "tingir" in lower case gets
        // blue.
        QCOMPARE(tiles[3]->progressBar()->color(), QColor(0x21, 0x96, 0xF3)); // tingir
        // With nothing ordered the bar must be at 0, not at the result of 0 / 0.
        QCOMPARE(tiles[3]->progressBar()->value(), 0.0);

        // Status filter "P" at first: 150 of 100 ordered, a full bar.
        DepartmentProgressTile *corte = tiles[0];
        QVERIFY(th::waitUntil([&] { return corte->sumsText() == "150 / 100"; }));
        QCOMPARE(corte->statusFilter(), QStringLiteral("P"));
        // 150 / 100 would be 1.5; the bar stops at 1.0 while the tooltip keeps the real figures.
        QCOMPARE(corte->progressBar()->value(), 1.0);
        QCOMPARE(corte->progressBar()->toolTip(), QStringLiteral("150 itens produzidos de 100"));
        QVERIFY(corte->rows().isEmpty()); // folded

        th::click(corte->heading());
        QVERIFY(corte->isExpanded());
        QCOMPARE(corte->rows().size(), 1);
        th::click(th::findButton(corte, "Todos"));
        // Read straight after the click: the filter works on the OPs already loaded, and the sums
        // follow the rows it lets through.
        QCOMPARE(corte->sumsText(), QStringLiteral("255 / 200"));
        QCOMPARE(corte->rows().size(), 4);
        OpItemRow *other = corte->rows()[3];
        QCOMPARE(other->findChild<QLabel *>("StatusBadge")->text(), QStringLiteral("N/A"));
        th::click(th::findButton(corte, "Faturado"));
        QCOMPARE(corte->sumsText(), QStringLiteral("60 / 60"));

        // The detail card loads only while the pointer rests on the row.
        th::click(th::findButton(corte, "Produzindo"));
        // Fetched only after the filter is set, as the list of rows changes with it.
        OpItemRow *row = corte->rows().first();
        QCOMPARE(row->op().codigoOp, 501);
        auto &stats = h.env.container().get<StatisticsProviders>();
        // The details are kept per pair of OP and department. None may exist before the pointer
        // enters the row.
        QVERIFY(!stats.hasOpDetalhada({501, 9}));
        QEnterEvent enter(QPointF(5, 5), row->mapTo(&h.window, QPointF(5, 5)),
                          row->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(row, &enter);
        // The card appears at once, while its eight lines need the answer and are waited for.
        QVERIFY(row->detailCard());
        QVERIFY(th::waitUntil([&] { return row->detailCard()->lines().size() == 8; }));
        const auto lines = row->detailCard()->lines();
        QCOMPARE(lines[1], (QPair<QString, QString>{"Cliente", "Lingerie Aurora"}));
        QCOMPARE(lines[5], (QPair<QString, QString>{"Conclusão", "N/A"}));
        QCOMPARE(lines[6], (QPair<QString, QString>{"Perdas", "0,0000"}));
        // Floating inside the window, under the row.
        const QRect placed = row->detailCard()->geometry();
        // The geometry is relative to the card's parent; for this check and the next it is
        // compared in the coordinates of the window.
        QVERIFY(h.window.rect().contains(placed));
        // Above the row is accepted as well, for when there is no room below; what must not happen
        // is that the card covers the row.
        QVERIFY(placed.top() >= row->mapTo(&h.window, QPoint(0, row->height())).y() ||
                placed.bottom() <= row->mapTo(&h.window, QPoint(0, 0)).y());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(row, &leave);
        QVERIFY(!row->detailCard());
        // The card goes immediately, but its data is released a little later, hence the wait.
        QVERIFY(th::waitUntil([&] { return !stats.hasOpDetalhada({501, 9}); }));
        // Entering and leaving once costs exactly one request.
        QCOMPARE(h.server.requests("/api/dashboard/ops/501/departamento/9").size(), 1);
    }

    // Fails the two levels in turn: first the OPs of one department, then the list of departments
    // itself.
    void sectionFailures()
    {
        Harness h;
        // Cuts the fixture down to its first department, so a single tile and a single OP route
        // are involved.
        h.server.on("GET", "/api/dashboard/producao/departamentos",
                    ScriptedResponse::json(
                        QJsonObject{{"success", true},
                                    {"data", QJsonArray{th::fixture("statistics/departamentos.json")
                                                            .toObject()["data"]
                                                            .toArray()[0]}}}));
        h.server.on("GET", "/api/dashboard/producao/departamentos/4/ops",
                    ScriptedResponse::text("x", 500));
        auto *dialog = h.show(new ProgressBySectionDialog(h.env.container(), [] {}));
        QVERIFY(th::waitUntil([&] { return dialog->sections()->tiles().size() == 1; }));
        // The tile stays in place and shows the error itself, so one failing department does not
        // take the list away.
        QVERIFY(th::waitUntil([&] {
            return th::hasText(dialog, "Erro: Exception: Failed to load OPs for department");
        }));

        // A second harness has its own server and environment, so nothing loaded by the first can
        // be reused.
        Harness h2;
        h2.server.on("GET", "/api/dashboard/producao/departamentos",
                     ScriptedResponse::text("x", 500));
        auto *card = h2.show(new ProgressBySectionCard(h2.env.container(), {}));
        QVERIFY(th::waitUntil([&] { return th::hasText(card, "Erro ao carregar os dados"); }));
    }
};

// The main() made here creates the QApplication that initTestCase() casts to.
QTEST_MAIN(StatisticsCardsTest)
#include "statistics_cards.moc"
