/*
 * Tests the inspection history list and the banner that warns when an inspection is due, both fed
 * by scripted GraphQL answers. The widgets read their data through providers in the test
 * environment's container; the tests reach the same providers to force reloads or to see when
 * loading has ended. The usual path is to script an answer, build the widget, wait for the
 * provider or the text, then compare what is displayed. For a reload, the new answer has to be
 * scripted before the provider is invalidated or reset, or the old one may be served.
 */
#include "core/providers/apontamento_providers.h"
#include "core/providers/inspecao_providers.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/apontamentos/widgets/card_frame.h"
#include "features/dashboard/apontamentos/widgets/expandable_tile.h"
#include "features/dashboard/apontamentos/widgets/inspecoes_tecnicas_list_widget.h"
#include "features/dashboard/apontamentos/widgets/inspection_alert_banner.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QJsonArray>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Builds one list entry, with the inspection and its dimensions side by side as the server nests
// them. Status and user are QJsonValue so that a test can pass null; the date is deliberately not
// a timestamp, to show that such text is displayed unchanged.
QJsonObject inspecao(int id, const QJsonValue &status, const QJsonValue &usuario,
                     const QJsonArray &cotas = {})
{
    return QJsonObject{{"inspecao", QJsonObject{{"idApInsp", id},
                                                {"codOp", 26001},
                                                {"codDepto", 10},
                                                {"qtInspecionada", 5},
                                                {"obsInsp", "Rebarba leve"},
                                                {"status", status},
                                                {"dthGravacao", "ontem"},
                                                {"usrNomeGravacao", usuario}}},
                       {"cotas", cotas}};
}

// Every argument may be null, which is how inspectionCards reaches the fallbacks for title,
// measurement and verdict.
QJsonObject cota(const QJsonValue &descricao, const QJsonValue &tipo, const QJsonValue &medida,
                 const QJsonValue &conferida)
{
    return QJsonObject{{"fkApInspecao", 1},
                       {"descricao", descricao},
                       {"tipoCota", tipo},
                       {"cotaMedida", medida},
                       {"cotaConferida", conferida}};
}

} // namespace

Q_DECLARE_METATYPE(QJsonValue)

// The inspection history list and the inspection-interval alert, on scripted server answers.
class InspectionWidgetsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Follows the list from collapsed through loading and error to empty, on a single widget, so
    // it also shows that the list recovers from a failed load.
    void listStates()
    {
        FakeBackend server;
        ScriptedResponse slow = ScriptedResponse::graphqlErrors(
            QJsonArray{QJsonObject{{"message", "banco fora do ar"}}});
        // The delay keeps the request pending long enough for the spinner to be found after the
        // section is opened.
        slow.delayMs = 300;
        server.onGraphQL("buscarInspecoesPorOP", slow, 1);
        TestEnv env(server.baseUrl(), true);
        int novas = 0;
        InspecoesTecnicasListWidget list(env.container(), 26001, [&] { ++novas; });
        list.resize(600, 400);
        list.show();
        QVERIFY(th::hasText(&list, QStringLiteral("Inspeções Técnicas")));
        QVERIFY(!list.section()->isExpanded());
        // The section starts collapsed, and its contents are looked for only after this click.
        th::click(list.section()->header());
        QVERIFY(list.findChild<Spinner *>());
        QVERIFY(th::waitUntil([&] { return th::hasTextContaining(&list, "Erro: "); }));
        QVERIFY(th::hasTextContaining(&list, QStringLiteral("banco fora do ar")));
        // The button stays usable on error.
        th::click(list.novaInspecaoButton());
        QCOMPARE(novas, 1);

        // The error answer is replaced first; invalidating the provider then makes the list fetch
        // the empty array and swap the error for its empty text.
        server.graphqlData("buscarInspecoesPorOP", QJsonArray{});
        env.container().get<InspecaoProviders>().inspecoesPorOPProvider(26001).invalidate();
        QVERIFY(th::waitUntil(
            [&] { return th::hasText(&list, QStringLiteral("Nenhuma inspeção encontrada.")); }));
    }

    void inspectionCards()
    {
        FakeBackend server;
        server.graphqlData(
            "buscarInspecoesPorOP",
            QJsonArray{inspecao(11, "a", QJsonValue::Null,
                                {cota("Altura", "A", 12.5, "c"),
                                 cota(QJsonValue::Null, "Largura", QJsonValue::Null, "N"),
                                 cota(QJsonValue::Null, QJsonValue::Null, 3, QJsonValue::Null)}),
                       inspecao(12, QJsonValue::Null, "Maria")});
        TestEnv env(server.baseUrl(), true);
        // No callback is passed here, unlike in listStates, so the new-inspection button has to be
        // disabled.
        InspecoesTecnicasListWidget list(env.container(), 26001);
        list.resize(600, 800);
        list.show();
        list.section()->setExpanded(true);
        QVERIFY(th::waitUntil([&] { return th::hasText(&list, QStringLiteral("Inspeção #11")); }));
        QVERIFY(!list.novaInspecaoButton()->isEnabled()); // no action given
        const auto cards = list.findChildren<CardFrame *>(QStringLiteral("inspecaoCard"));
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards.at(0)->findChild<QLabel *>(QStringLiteral("inspecaoStatus"))->text(),
                 QStringLiteral("Aprovado"));
        QCOMPARE(cards.at(1)->findChild<QLabel *>(QStringLiteral("inspecaoStatus"))->text(),
                 QStringLiteral("Indefinido"));
        QCOMPARE(cards.at(0)->findChild<QLabel *>(QStringLiteral("inspecaoData"))->text(),
                 QStringLiteral("ontem"));
        // Collapsed at first; opened, the rows and the dimensions.
        QVERIFY(!th::hasText(cards.at(0), QStringLiteral("Inspetor")));
        auto *tile = cards.at(0)->findChild<ExpandableTile *>();
        th::click(tile->header());
        QVERIFY(th::hasText(cards.at(0), QStringLiteral("Inspetor")));
        // The dash stands for the null user name of inspection 11.
        QVERIFY(th::hasText(cards.at(0), QStringLiteral("-")));
        QVERIFY(th::hasText(cards.at(0), QStringLiteral("5 un.")));
        QVERIFY(th::hasText(cards.at(0), QStringLiteral("Rebarba leve")));
        QStringList cotas;
        // Joins title, measurement and verdict into one string per dimension, so a single
        // comparison covers values and order. For example 12.5 with "c" becomes "Altura | Medido:
        // 12.50 mm | C".
        for (QWidget *c : cards.at(0)->findChildren<QWidget *>(QStringLiteral("cotaCard"))) {
            cotas << c->findChild<QLabel *>(QStringLiteral("cotaTitulo"))->text() + " | " +
                         c->findChild<QLabel *>(QStringLiteral("cotaMedida"))->text() + " | " +
                         (c->property("conforme").toBool() ? "C" : "N");
        }
        // Measurements show two decimals, or a dash when null. A dimension without a verdict
        // counts as not conforming, hence the N on the last one.
        QCOMPARE(cotas, QStringList({"Altura | Medido: 12.50 mm | C", "Largura | Medido: - mm | N",
                                     "Cota | Medido: 3.00 mm | N"}));
        // The open card stays open across a reload.
        env.container().get<InspecaoProviders>().inspecoesPorOPProvider(26001).invalidate();
        // The first request was the initial load, the second is the reload.
        QVERIFY(server.waitForRequests(2));
        QVERIFY(th::waitUntil([&] {
            const auto now = list.findChildren<CardFrame *>(QStringLiteral("inspecaoCard"));
            // The card must be a different object from before: the old one is already open and
            // would satisfy the check before the reload had rebuilt anything. The old pointer is
            // only compared here, not dereferenced.
            return !now.isEmpty() && now.at(0) != cards.at(0) &&
                   now.at(0)->findChild<ExpandableTile *>()->isExpanded();
        }));
    }

    void banner_data()
    {
        QTest::addColumn<QJsonValue>("config");
        QTest::addColumn<double>("horas");
        QTest::addColumn<QString>("title"); // empty: hidden
        QTest::addColumn<QString>("message");
        QTest::addColumn<double>("bar"); // < 0: no bar
        const QJsonObject oito{{"intIdconf", 1}, {"cotasIntervalo", 8}};
        // 6.3 of 8 hours is 78.75 %, just under the threshold, so the banner stays hidden.
        QTest::newRow("below 80 %") << QJsonValue(oito) << 6.3 << ""
                                    << "" << -1.0;
        // The threshold is inclusive: 6.4 / 8 is exactly the 0.8 limit, as dividing by a power of
        // two adds no rounding error. This stage has a message but no bar.
        QTest::newRow("80 %") << QJsonValue(oito) << 6.4 << "Inspeção Próxima"
                              << "Próximo do intervalo de inspeção (80%)" << -1.0;
        // 9.25 hours is about 116 % of the interval, yet the bar stops at 1.0. The hours are
        // rounded half up to one decimal, giving 9.3, while the limit is written without decimals.
        QTest::newRow("overdue") << QJsonValue(oito) << 9.25 << "INSPEÇÃO NECESSÁRIA!"
                                 << "Já passaram 9.3h desde a última inspeção. Limite: 8h" << 1.0;
        // Without an interval there is nothing to compare with, so even 50 hours raise no warning;
        // the same goes for a missing setting in the next row.
        QTest::newRow("no interval")
            << QJsonValue(QJsonObject{{"intIdconf", 1}, {"cotasIntervalo", QJsonValue::Null}})
            << 50.0 << ""
            << "" << -1.0;
        QTest::newRow("no setting") << QJsonValue(QJsonValue::Null) << 50.0 << ""
                                    << "" << -1.0;
    }
    void banner()
    {
        QFETCH(QJsonValue, config);
        QFETCH(double, horas);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(double, bar);
        FakeBackend server;
        server.graphqlData("configInspecao", config);
        server.graphqlData("horasDesdeInspecao", horas);
        TestEnv env(server.baseUrl(), true);
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        int aberturas = 0;
        auto *banner = new InspectionAlertBanner(env.container(), 26001, [&] { ++aberturas; });
        layout->addWidget(banner);
        page.resize(800, 300);
        page.show();
        // isHidden() reports the banner's own state, whereas isVisible() would also be false for
        // reasons outside the banner.
        QVERIFY(banner->isHidden()); // nothing while loading
        // The banner needs two answers, the setting and the hours since the last inspection.
        QVERIFY(server.waitForRequests(2));
        auto &apontamento = env.container().get<ApontamentoProviders>();
        // A request having arrived does not mean its answer was processed, so both providers must
        // leave the loading state. Without this, the rows that expect a hidden banner would pass
        // too early.
        QVERIFY(th::waitUntil([&] {
            return !apontamento.configInspecaoProvider().peek().isLoading() &&
                   !apontamento.horasDesdeInspecaoProvider(26001).peek().isLoading();
        }));
        // Lets pending events run, so that updates queued by the last answer reach the banner
        // before it is checked.
        QCoreApplication::processEvents();
        QCOMPARE(banner->isVisible(), !title.isEmpty());
        // For hidden rows this compares with the empty string, so a hidden banner must have no
        // title or message either.
        QCOMPARE(banner->titleText(), title);
        QCOMPARE(banner->messageText(), message);
        QCOMPARE(banner->bar() != nullptr, bar >= 0);
        if (banner->bar()) {
            QCOMPARE(banner->bar()->value(), bar);
        }
        if (!title.isEmpty()) {
            QCOMPARE(banner->actionButton()->toolTip(), QStringLiteral("Realizar inspeção"));
            th::click(banner->actionButton());
            QCOMPARE(aberturas, 1);
        }
    }

    // One banner goes from overdue to hidden to nearly due, which checks that each reload replaces
    // the previous state completely.
    void bannerFollowsReloadsAndHidesOnError()
    {
        FakeBackend server;
        server.graphqlData("configInspecao", QJsonObject{{"intIdconf", 1}, {"cotasIntervalo", 8}});
        // Exactly 8.0 of 8 hours already counts as overdue, so the upper limit is inclusive as
        // well.
        server.graphqlData("horasDesdeInspecao", 8.0, 1);
        TestEnv env(server.baseUrl(), true);
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        // Adding the banner to the layout makes page its parent, and page deletes it; the
        // reference is only for convenience.
        auto &banner = *new InspectionAlertBanner(env.container(), 26001);
        layout->addWidget(&banner);
        page.show();
        QVERIFY(th::waitUntil([&] { return banner.isVisible(); }));
        QCOMPARE(banner.titleText(), QStringLiteral("INSPEÇÃO NECESSÁRIA!"));

        // A failed reload hides it.
        auto &horas = env.container().get<ApontamentoProviders>().horasDesdeInspecaoProvider(26001);
        server.onGraphQL("horasDesdeInspecao",
                         ScriptedResponse::graphqlErrors(QJsonArray{QJsonObject{{"message", "x"}}}),
                         1);
        horas.reset();
        QVERIFY(th::waitUntil([&] { return horas.peek().hasError(); }));
        // The overdue warning from the previous answer must not stay up once the hours are
        // unknown.
        QVERIFY(banner.isHidden());

        // The next reload (after a registered quantity) brings it back with new hours.
        server.graphqlData("horasDesdeInspecao", 6.4, 1);
        // Goes through the provider class's own reload method instead of resetting the provider
        // directly, and has to clear the earlier error as well.
        env.container().get<ApontamentoProviders>().recarregarHorasDesdeInspecao(26001);
        QVERIFY(th::waitUntil([&] { return banner.isVisible(); }));
        QCOMPARE(banner.titleText(), QStringLiteral("Inspeção Próxima"));
        // The bar belongs to the overdue stage, so the one shown at 8.0 hours must be gone at 6.4.
        QVERIFY(!banner.bar());
    }
};

QTEST_MAIN(InspectionWidgetsTest)
#include "inspection_widgets.moc"
