/*
 * Runs the whole application against a fake GraphQL server and tests the step where an OP is
 * picked. Fixture scripts the server, starts the app on the logging route and pushes the flow past
 * the operator step, so each test begins on the selection view. Tests then act through real
 * widgets (typing, clicking, pressing Enter) and check three things: the cards shown, the state of
 * the flow and the number of requests sent. The request counts matter as much as the texts,
 * because they show what is filtered locally, cached or loaded only on demand. filterRule() alone
 * needs no fixture and calls the static filter directly.
 */
#include "app/my_app.h"
#include "core/providers/apontamento_providers.h"
#include "core/routes/router.h"
#include "features/dashboard/apontamentos/apontamento_ops.h"
#include "features/dashboard/apontamentos/escolha_op_view.h"
#include "features/dashboard/apontamentos/widgets/op_filha_item.h"
#include "support/apontamento_fixtures.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// OP selection: the search filter, the list's loading, error and empty states, the component
// list of an OP (watched only while open) and choosing an OP or one of its components.
class EscolhaOpTest : public QObject {
    Q_OBJECT

    struct Fixture {
        // The order of the members is the order of their lifetimes: the app is destroyed first,
        // then the environment it uses, then the server both talk to.
        FakeBackend server;
        std::unique_ptr<TestEnv> env;
        std::unique_ptr<MyApp> app;

        explicit Fixture(bool failList = false)
        {
            // The data is chosen for the search tests. "12" occurs in the numbers 1234 and 5120
            // and in the description of 999, but not in 777 or 4000. OP 4000 has neither
            // description nor quantity, and its status "X" has no label of its own.
            server.graphqlData("opsDisponiveis",
                               QJsonArray{fx::op(1234, "P", "Bojo Bolha M Nude", 600),
                                          fx::op(5120, "A", "Ombreira", 1200),
                                          fx::op(999, "A", "Alça 12 mm"),
                                          fx::op(777, "F", "Tampa redonda"), fx::op(4000, "X")});
            if (failList) { // the first load fails (later scripts win)
                // The final 1 limits the failure to a single request, so a retry falls through to
                // the list registered above.
                server.onGraphQL("opsDisponiveis",
                                 ScriptedResponse::graphqlErrors(
                                     QJsonArray{QJsonObject{{"message", "tempo esgotado"}}}),
                                 1);
            }
            server.onGraphQL("buscarOPsFilhas", [](const RecordedRequest &r) {
                QJsonArray list;
                // Only OP 1234 has components; any other parent gets an empty list, which is a
                // valid answer and not an error.
                if (r.variables().value("codOpPai").toInt() == 1234) {
                    list << fx::op(26002, "F", QJsonValue(), 100) << fx::op(26004, "X");
                }
                return ScriptedResponse::graphqlData("buscarOPsFilhas", list);
            });
            // Choosing an OP also asks for its cycle. A null answer stands for an OP without one
            // and lets the flow move on.
            server.graphqlData("fluxoCiclo", QJsonValue());
            // Built only now, because the server's scripts have to be complete before the app can
            // send its first request.
            env = std::make_unique<TestEnv>(server.baseUrl(), true);
            app = std::make_unique<MyApp>(
                env->container(),
                MyApp::Options{QStringLiteral("/apontamento"), QStringLiteral("/apontamento")});
            app->resize(1440, 900);
            app->show();
            // The first step appears asynchronously. Driving the flow before it is there would act
            // on a page that has not been built yet.
            QVERIFY(
                th::waitUntil([this] { return page() && !page()->currentStepKey().isEmpty(); }));
            // Calls the notifier directly instead of going through the identification screen,
            // which these tests are not about.
            flow().avancarParaEscolhaOP(Operador{1, "João", QString("CR1"), "S"});
            QVERIFY(th::waitUntil([this] { return view() != nullptr; }));
        }
        [[nodiscard]] ApontamentoOps *page() const
        {
            // Looked up afresh on each call because the router may change pages; the result is
            // null while another kind of page is current.
            return qobject_cast<ApontamentoOps *>(app->router().currentPage());
        }
        [[nodiscard]] EscolhaOpView *view() const
        {
            // Null as well when the flow has moved to another step, so a test must not call view()
            // after an OP has been chosen and expect a view.
            return page() ? qobject_cast<EscolhaOpView *>(page()->currentStepScreen()) : nullptr;
        }
        [[nodiscard]] ApontamentoFlowNotifier &flow() const
        {
            return env->container().get<ApontamentoProviders>().apontamentoFlowProvider();
        }
        [[nodiscard]] QList<int> shown() const
        {
            // Returns the codes in the view's own order, so comparing the list checks both which
            // cards are shown and how they are sorted.
            QList<int> out;
            for (OpCard *c : view()->cardsVisiveis()) {
                out << c->op().codOp;
            }
            return out;
        }
        [[nodiscard]] OpCard *card(int codOp) const
        {
            // Searches the card widgets themselves, not the visible list that shown() uses, and
            // gives null for an unknown code.
            for (OpCard *c : view()->findChildren<OpCard *>()) {
                if (c->op().codOp == codOp) {
                    return c;
                }
            }
            return nullptr;
        }
        void search(const QString &text) const
        {
            // Typing adds to the text already there, so the field is emptied first; otherwise "12"
            // followed by "TAMPA" would search for "12TAMPA".
            view()->campoBusca()->clear();
            th::typeText(view()->campoBusca(), text);
        }
    };

private Q_SLOTS:
    void filterRule_data()
    {
        QTest::addColumn<int>("codOp");
        QTest::addColumn<QString>("descricao"); // "-": none
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<bool>("passes");
        QTest::newRow("empty filter") << 1 << "-"
                                      << "" << true;
        QTest::newRow("number contains") << 1234 << "-"
                                         << "12" << true;
        QTest::newRow("number contains, middle") << 5120 << "x"
                                                 << "12" << true;
        QTest::newRow("description contains") << 999 << "Alça 12 mm"
                                              << "12" << true;
        // The rule lower-cases the description but takes the filter as already lower-cased. The
        // view does that part, as the search for "TAMPA" below shows.
        QTest::newRow("lower-cased description") << 777 << "Tampa redonda"
                                                 << "tampa" << true;
        QTest::newRow("nothing") << 777 << "Tampa redonda"
                                 << "bojo" << false;
        // The filter is not trimmed. " tampa" fails on "tampa redonda", where nothing precedes the
        // word, but matches "bojo tampa" in the next row, where a space does.
        QTest::newRow("leading space is kept") << 777 << "Tampa redonda"
                                               << " tampa" << false;
        QTest::newRow("space inside matches") << 778 << "Bojo tampa"
                                              << " tampa" << true;
        QTest::newRow("no description") << 4000 << "-"
                                        << "tampa" << false;
    }

    void filterRule()
    {
        QFETCH(int, codOp);
        QFETCH(QString, descricao);
        QFETCH(QString, filtro);
        QFETCH(bool, passes);
        OrdemProducao op;
        op.codOp = codOp;
        // "-" leaves the description unset, which differs from an empty text: the rule must cope
        // with no value at all.
        if (descricao != "-") {
            op.descricao = descricao;
        }
        QCOMPARE(EscolhaOpView::passaNoFiltro(op, filtro), passes);
    }

    void searchNarrowsTheListAndClearShowsItAll()
    {
        Fixture f;
        QVERIFY(th::hasText(f.app.get(), QStringLiteral("Escolha de Ordem de Produção")));
        // The list arrives asynchronously; the count of 5 means that the whole scripted answer is
        // on screen.
        QVERIFY(th::waitUntil([&] { return f.shown().size() == 5; }));
        QCOMPARE(f.shown(), (QList<int>{1234, 5120, 999, 777, 4000})); // the server's order
        QVERIFY(!f.view()->acaoLimpar()->isVisible());

        f.search(QStringLiteral("12"));
        QCOMPARE(f.shown(), (QList<int>{1234, 5120, 999}));
        QVERIFY(f.view()->acaoLimpar()->isVisible());

        f.search(QStringLiteral("TAMPA"));
        // The field keeps what was typed while the filter holds it lower-cased, the form that
        // passaNoFiltro() expects.
        QCOMPARE(f.view()->filtro(), QStringLiteral("tampa"));
        QCOMPARE(f.shown(), QList<int>{777});

        f.search(QStringLiteral("zzz"));
        QVERIFY(f.shown().isEmpty());
        QVERIFY(th::hasText(f.app.get(), QStringLiteral("Nenhuma OP encontrada")));

        f.view()->acaoLimpar()->trigger();
        QVERIFY(f.view()->campoBusca()->text().isEmpty());
        QCOMPARE(f.shown().size(), 5);
        QVERIFY(!f.view()->acaoLimpar()->isVisible());
        QVERIFY(!th::hasText(f.app.get(), QStringLiteral("Nenhuma OP encontrada")));
        // After three searches and a clear there is still one request: filtering works on the
        // loaded list and never goes back to the server.
        QCOMPARE(f.server.graphqlRequests("opsDisponiveis").size(), 1);
    }

    void cardShowsStatusQuantityAndNumberWithoutDescription()
    {
        Fixture f;
        QVERIFY(th::waitUntil([&] { return f.shown().size() == 5; }));
        // Without a description the number becomes the title, an unknown status is shown as its
        // raw letter, and the quantity line is left out instead of showing 0.
        OpCard *semDescricao = f.card(4000);
        QVERIFY(th::hasText(semDescricao, QStringLiteral("OP #4000")));
        QVERIFY(th::hasText(semDescricao, QStringLiteral("Status: X")));
        QVERIFY(!th::hasTextContaining(semDescricao, QStringLiteral("Qtd a produzir")));
        OpCard *bojo = f.card(1234);
        QVERIFY(th::hasText(bojo, QStringLiteral("Bojo Bolha M Nude")));
        // The letters turn into words: P is "Produzindo", A is "Aberta" and F is "Finalizada".
        QVERIFY(th::hasText(bojo, QStringLiteral("Status: Produzindo")));
        QVERIFY(th::hasText(bojo, QStringLiteral("Qtd a produzir: 600")));
        QVERIFY(th::hasText(f.card(5120), QStringLiteral("Status: Aberta")));
        QVERIFY(th::hasText(f.card(777), QStringLiteral("Status: Finalizada")));
    }

    void failedListOffersARetry()
    {
        Fixture f(true);
        QVERIFY(th::waitUntil([&] { return th::hasText(f.app.get(), "Erro ao carregar OPs"); }));
        QVERIFY(th::hasTextContaining(f.app.get(), QStringLiteral("tempo esgotado")));
        QAbstractButton *retry = th::findButton(f.app.get(), QStringLiteral("Tentar novamente"));
        QVERIFY(retry);
        th::click(retry);
        QVERIFY(th::waitUntil([&] { return f.shown().size() == 5; }));
        // One request failed and one came from the retry. A higher count would mean that the view
        // also retries by itself.
        QCOMPARE(f.server.graphqlRequests("opsDisponiveis").size(), 2);
    }

    void componentsAreLoadedOnlyWhileOpen()
    {
        Fixture f;
        QVERIFY(th::waitUntil([&] { return f.shown().size() == 5; }));
        // Gives a wrongly early request time to reach the server; checking at once would pass even
        // if one were on its way.
        QTest::qWait(20);
        QVERIFY(f.server.graphqlRequests("buscarOPsFilhas").isEmpty());

        // No children.
        OpCard *ombreira = f.card(5120);
        QCOMPARE(ombreira->botaoComponentes()->toolTip(), QStringLiteral("Ver componentes"));
        th::click(ombreira->botaoComponentes());
        // The tooltip changes with the click itself, before the components have arrived.
        QCOMPARE(ombreira->botaoComponentes()->toolTip(), QStringLiteral("Ocultar componentes"));
        QVERIFY(th::waitUntil(
            [&] { return th::hasText(ombreira, QStringLiteral("Nenhum componente encontrado")); }));
        th::click(ombreira->botaoComponentes());
        QVERIFY(!th::hasText(ombreira, QStringLiteral("Nenhum componente encontrado")));

        // Two children, in the server's order, with their status and quantity.
        OpCard *bojo = f.card(1234);
        th::click(bojo->botaoComponentes());
        QVERIFY(
            th::waitUntil([&] { return th::hasText(bojo, QStringLiteral("Componentes (2)")); }));
        const auto rows = bojo->findChildren<OpFilhaItem *>();
        // The count includes both the described and the undescribed child. Neither has a
        // description here, so each falls back to its number, as a top-level card does.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0)->op().codOp, 26002);
        QVERIFY(th::hasText(rows.at(0), QStringLiteral("OP #26002")));
        QCOMPARE(rows.at(0)->linhaStatus(), QStringLiteral("Status: Finalizada • Qtd: 100"));
        QCOMPARE(rows.at(1)->linhaStatus(), QStringLiteral("Status: X"));
        // The circle is found by object name, since a row holds other labels too.
        auto circle = [](OpFilhaItem *row) {
            return row->findChild<QLabel *>(QStringLiteral("CirculoStatus"));
        };
        QCOMPARE(circle(rows.at(0))->text(), QStringLiteral("F"));
        QVERIFY(circle(rows.at(0))->styleSheet().contains(QStringLiteral("#4caf50")));
        QCOMPARE(circle(rows.at(1))->text(), QStringLiteral("X"));
        QVERIFY(circle(rows.at(1))->styleSheet().contains(QStringLiteral("#9e9e9e")));

        // Filtering keeps a card open; the children come from the cache.
        f.search(QStringLiteral("bojo"));
        f.search(QString());
        QVERIFY(bojo->isExpanded());
        // One request was for 5120 and one for 1234. Narrowing the list and widening it again
        // added none, although the card stayed open throughout.
        QCOMPARE(f.server.graphqlRequests("buscarOPsFilhas").size(), 2);

        // Choosing a child chooses it for the flow, as for a top-level OP.
        th::click(rows.at(0));
        QVERIFY(th::waitUntil([&] { return f.page()->currentStepKey() == "operador"; }));
        // The flow now holds the child's code, not the parent's 1234, and the cycle is requested
        // for the child as well.
        QCOMPARE(f.flow().state().opSelecionada->codOp, 26002);
        QCOMPARE(f.server.graphqlRequests("fluxoCiclo").last().variables().value("codOp").toInt(),
                 26002);
    }

    void failedComponentsShowAnError()
    {
        Fixture f;
        // Registered after the fixture's own script and therefore used in its place. This is early
        // enough, because components are not requested until a card is opened.
        f.server.onGraphQL("buscarOPsFilhas", ScriptedResponse::graphqlErrors(
                                                  QJsonArray{QJsonObject{{"message", "falhou"}}}));
        QVERIFY(th::waitUntil([&] { return f.shown().size() == 5; }));
        OpCard *card = f.card(1234);
        th::click(card->botaoComponentes());
        QVERIFY(th::waitUntil(
            [&] { return th::hasText(card, QStringLiteral("Erro ao carregar componentes")); }));
    }

    void choosingAnOpByClickOrKeyboardMovesOn_data()
    {
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("click") << false;
        QTest::newRow("Enter on the focused row") << true;
    }

    void choosingAnOpByClickOrKeyboardMovesOn()
    {
        QFETCH(bool, keyboard);
        Fixture f;
        QVERIFY(th::waitUntil([&] { return f.shown().size() == 5; }));
        TapFrame *row = f.card(5120)->linha();
        if (keyboard) {
            // The key goes to the row as a focused widget, the way it would after tabbing to it.
            row->setFocus();
            th::pressKey(row, Qt::Key_Return);
        } else {
            th::click(row);
        }
        QVERIFY(th::waitUntil([&] { return f.page()->currentStepKey() == "operador"; }));
        QCOMPARE(f.flow().state().opSelecionada->codOp, 5120);
        // The description shows that the whole OP was handed to the flow, not just its number.
        QCOMPARE(f.flow().state().opSelecionada->descricao, QStringLiteral("Ombreira"));
    }
};

// Provides main() with a QApplication; the .moc include below belongs to it because the test class
// is defined in this .cpp file.
QTEST_MAIN(EscolhaOpTest)
#include "escolha_op.moc"
