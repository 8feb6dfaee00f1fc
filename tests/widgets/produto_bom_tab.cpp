/*
 * Shows the BOM tab in a real window over a fake HTTP server and checks what its list model,
 * dialogs and notices say as answers arrive, are delayed or fail. Each test builds its own Window,
 * whose default routes describe a working server; a callback swaps in the slow or failing answers
 * before the tab exists. Tests first wait for the tab to reach the state they need, then act
 * through the view, the menu or the tab's own handlers. Reloads and deletions are proved by
 * counting the requests the server recorded.
 */
#include "presentation/screens/produto/tabs/produto_bom_tab.h"
#include "core/providers/produto_modelo_providers.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "presentation/screens/produto/tabs/bom_editor.h"
#include "presentation/screens/produto/tabs/bom_list_view.h"
#include "presentation/widgets/busy_button.h"
#include "presentation/widgets/dialogs/bom_item_crud_dialog.h"
#include "presentation/widgets/outlined_fields.h"
#include "presentation/widgets/popup_menu.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/fixtures.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace produtomodelo;

// The BOM tab: its cards (titles, chips and their unit states), the empty and error states, the
// card menu, deleting with its confirmation (also refused) and the reload after a dialog saves.
class ProdutoBomTabTest : public QObject {
    Q_OBJECT

    static inline const QString R = QStringLiteral("/api/produto-modelo");
    // Path of the product's component list; a component's code is appended to it to change or
    // delete that line, as in Bom + "/30004".
    static inline const QString Bom = QStringLiteral("/api/produto-modelo/bom/10010");

    // The server and environment are declared before the window, so they are still alive when the
    // window destroys the tab, which is its child. `tab` only observes it.
    struct Window {
        FakeBackend server;
        std::unique_ptr<TestEnv> env;
        QWidget window;
        QPointer<ProdutoBomTab> tab;

        explicit Window(const std::function<void(FakeBackend &)> &setup = {})
        {
            server.on("GET", Bom,
                      ScriptedResponse::json(th::fixture("produto_modelo/bom_10010.json")));
            server.on("GET", R + "/unidade-medida",
                      ScriptedResponse::json(th::fixture("produto_modelo/unidades.json")));
            server.on("DELETE", Bom + "/30004",
                      ScriptedResponse::json(QJsonObject{{"success", true}}));
            // Runs after the default routes, so a test can replace one of them, and before the tab
            // is created, so even its first load gets the replaced answer.
            if (setup) {
                setup(server);
            }
            env = std::make_unique<TestEnv>(server.baseUrl());
            window.resize(1000, 700);
            tab = new ProdutoBomTab(env->container(), "10010", &window);
            // The window has no layout, so the tab has to be given its size by hand.
            tab->resize(window.size());
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        // A row that does not exist yet reads as an empty string, so this can be polled before the
        // list has loaded.
        QString cell(int row, int role) const
        {
            return tab->listModel()->index(row).data(role).toString();
        }
        // The confirmation dialog open over the window, once it is there.
        OverlayDialog *confirmation()
        {
            // Returns null if no dialog appears before the wait runs out.
            th::waitUntil([&] { return OverlayDialog::topDialog(&window) != nullptr; });
            return OverlayDialog::topDialog(&window);
        }
    };

private Q_SLOTS:
    void cards()
    {
        Window w([](FakeBackend &s) {
            ScriptedResponse slow =
                ScriptedResponse::json(th::fixture("produto_modelo/unidades.json"));
            // Holds the units back so that the list can be seen while they are still loading.
            slow.delayMs = 300;
            s.on("GET", R + "/unidade-medida", slow);
        });
        QVERIFY(th::waitUntil([&] { return w.tab->state() == "list"; }));
        QCOMPARE(w.tab->listModel()->rowCount(), 2);
        QCOMPARE(w.cell(0, Qt::DisplayRole), QString("20010 - Laminado Espuma/Tule Tam. P"));
        // A component without a description shows N/A after its code.
        QCOMPARE(w.cell(1, Qt::DisplayRole), QString("30004 - N/A"));
        QCOMPARE(w.cell(0, BomListModel::ObservacaoRole), QString("Um laminado por bojo"));
        // The quantity has three decimals; the loss below has two and a percent sign.
        QCOMPARE(w.cell(0, BomListModel::QtdeRole), QString("2.000"));
        QCOMPARE(w.cell(0, BomListModel::PerdaRole), QString("2.50%"));
        QCOMPARE(w.cell(0, BomListModel::UnidadeRole), QString("...")); // units still loading
        QVERIFY(th::waitUntil([&] { return w.cell(0, BomListModel::UnidadeRole) == "UN"; }));
        // Checked only after row 0 shows UN: before the units arrive, an unknown unit could not be
        // told from one still loading.
        QCOMPARE(w.cell(1, BomListModel::UnidadeRole),
                 QString("N/A")); // unit 99 is not in the list
        // A card with a remark is taller than one without.
        const int com = w.tab->listView()->visualRect(w.tab->listModel()->index(0)).height();
        const int sem = w.tab->listView()->visualRect(w.tab->listModel()->index(1)).height();
        QVERIFY(com > sem);

        // The components load here and only the units fail: the cards stay and the unit chip alone
        // reports the error.
        Window falha([](FakeBackend &s) {
            s.on("GET", R + "/unidade-medida", ScriptedResponse::text("x", 500));
        });
        QVERIFY(th::waitUntil([&] { return falha.cell(0, BomListModel::UnidadeRole) == "Erro"; }));
    }

    void emptyAndErrorStates()
    {
        // A 404 for the list means a product without components, not a failure; the 500 below is
        // what leads to the error state.
        Window vazio([](FakeBackend &s) { s.on("GET", Bom, ScriptedResponse::text("{}", 404)); });
        QVERIFY(th::waitUntil([&] { return vazio.tab->state() == "empty"; }));
        QVERIFY(th::hasText(vazio.tab, "Estrutura Vazia"));
        QVERIFY(th::hasText(
            vazio.tab,
            "Nenhum componente foi adicionado ainda.\nClique em \"Adicionar\" para começar."));

        Window erro([](FakeBackend &s) { s.on("GET", Bom, ScriptedResponse::text("{}", 500)); });
        QVERIFY(th::waitUntil([&] { return erro.tab->state() == "error"; }));
        QVERIFY(th::hasText(erro.tab,
                            "Erro ao carregar componentes: Exception: Falha ao carregar BOM"));
    }

    void deleteAsksThenDeletes()
    {
        Window w;
        QVERIFY(th::waitUntil([&] { return w.tab->state() == "list"; }));
        // Row 1 has no description, so the question names it by its code. The last check of this
        // test uses row 0, which has one, and there the description is named instead.
        const ProdProdutoBom semDescricao = w.tab->listModel()->line(1);

        // Cancelled: nothing is sent.
        w.tab->_showDeleteConfirmation(semDescricao);
        OverlayDialog *d = w.confirmation();
        QVERIFY(d);
        QCOMPARE(d->titleLabel()->text(), QString("Confirmar Exclusão"));
        QVERIFY(th::hasText(d, "Deseja realmente excluir o componente \"30004\"?"));
        th::click(th::findButton(d, "Cancelar"));
        // Leaves time for a DELETE sent by mistake to be recorded.
        QTest::qWait(50);
        QVERIFY(w.server.requests(Bom + "/30004").isEmpty());

        // Confirmed: deleted, told, and the list reloads.
        const qsizetype leituras = w.server.requests(Bom).size();
        // The list readings were counted just before this, so the reload after the deletion shows
        // as exactly one more.
        w.tab->_showDeleteConfirmation(semDescricao);
        th::click(th::findButton(w.confirmation(), "Excluir"));
        QVERIFY(th::waitForNotice(&w.window, "Componente excluído com sucesso!"));
        QCOMPARE(th::currentNotice(&w.window)->color.name(), QString("#4caf50"));
        // The requests were looked up by path, so the method is checked separately.
        QCOMPARE(w.server.requests(Bom + "/30004").first().method, QString("DELETE"));
        QVERIFY(th::waitUntil([&] { return w.server.requests(Bom).size() == leituras + 1; }));
        QCOMPARE(BomEditor::textoConfirmacao(w.tab->listModel()->line(0)),
                 QString("Deseja realmente excluir o componente \"Laminado Espuma/Tule Tam. P\"?"));
    }

    void aLineBeingDeletedCannotBeDeletedAgain()
    {
        Window w([](FakeBackend &s) {
            ScriptedResponse slow = ScriptedResponse::json(QJsonObject{{"success", true}});
            // With 300 ms for the deletion and 200 ms for the reload, the line stays busy for
            // about half a second, long enough for the attempts below.
            slow.delayMs = 300;
            s.on("DELETE", Bom + "/30004", slow);
            ScriptedResponse slowList =
                ScriptedResponse::json(th::fixture("produto_modelo/bom_10010.json"));
            slowList.delayMs = 200;
            s.on("GET", Bom, slowList);
        });
        QVERIFY(th::waitUntil([&] { return w.tab->state() == "list"; }));
        const ProdProdutoBom linha = w.tab->listModel()->line(1);
        const auto deletes = [&] { return w.server.requests(Bom + "/30004").size(); };
        w.tab->_showDeleteConfirmation(linha);
        th::click(th::findButton(w.confirmation(), "Excluir"));
        // Once the request has reached the server its delayed answer is still pending, so the
        // checks that follow fall within the busy time.
        QVERIFY(th::waitUntil([&] { return deletes() == 1; }));

        // Until the call and the reload have returned, the card says so and offers nothing.
        QCOMPARE(w.cell(1, BomListModel::BusyRole), QString("Excluindo..."));
        // Only the line being deleted is marked; the other card stays as it was.
        QCOMPARE(w.cell(0, BomListModel::BusyRole), QString());
        QVERIFY(!w.tab->_showMenu(1, QPoint(10, 10)));
        // The menu, the key and a direct call are tried in turn, since each is a separate way to
        // reach the deletion.
        Q_EMIT w.tab->listView()->deleteRequested(1); // the Delete key
        w.tab->_showDeleteConfirmation(linha);
        QVERIFY(!OverlayDialog::topDialog(&w.window)); // nothing to confirm again
        QVERIFY(th::waitForNotice(&w.window, "Componente excluído com sucesso!"));
        // There is no wait after the notice, so the busy mark has to be gone by the time the
        // notice is seen.
        QCOMPARE(w.cell(1, BomListModel::BusyRole), QString());
        QCOMPARE(deletes(), 1);
        QVERIFY(w.tab->_showMenu(1, QPoint(10, 10))); // the line is offered again
    }

    void refusedDeleteIsAFailure()
    {
        Window w([](FakeBackend &s) {
            // For a deletion a 404 is a failure, unlike for the list, where it means an empty
            // structure.
            s.on("DELETE", Bom + "/30004", ScriptedResponse::text("{}", 404));
        });
        QVERIFY(th::waitUntil([&] { return w.tab->state() == "list"; }));
        auto *notices = NoticeHost::of(&w.window);
        // Drops earlier notices, so that the loop below looks only at those of this deletion.
        notices->clearHistory();
        w.tab->_showDeleteConfirmation(w.tab->listModel()->line(1));
        th::click(th::findButton(w.confirmation(), "Excluir"));
        QVERIFY(th::waitForNotice(&w.window,
                                  "Erro ao excluir: Exception: Falha ao excluir componente"));
        QCOMPARE(th::currentNotice(&w.window)->color.name(), QString("#f44336"));
        // The whole history is searched because a success notice shown first and then replaced
        // would not be the current one.
        for (const Notice &n : notices->history()) {
            QVERIFY(!n.text.contains("sucesso"));
        }
    }

    void menuOpensTheDialogAndASaveReloads()
    {
        Window w([](FakeBackend &s) {
            s.on("PUT", Bom + "/20010", ScriptedResponse::json(QJsonObject{}));
            // The component's own product record is missing here; the dialog must still open and
            // save.
            s.on("GET", R + "/produto/20010", ScriptedResponse::text("{}", 404));
        });
        QVERIFY(th::waitUntil([&] { return w.tab->state() == "list"; }));
        BomListView *view = w.tab->listView();
        const QRect button = view->menuButtonRect(0);
        QVERIFY(button.isValid());
        QSignalSpy menu(view, &BomListView::menuRequested);
        // The click goes to the viewport, the widget inside a scroll area that receives the mouse,
        // at the centre of row 0's menu button.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, button.center());
        QCOMPARE(menu.size(), 1);
        pform::PopupMenu *popup = w.window.findChild<pform::PopupMenu *>();
        QVERIFY(popup && popup->isVisible());
        // The order matters: the click below takes the first entry as "Editar".
        QCOMPARE(popup->buttons().size(), 2);
        QCOMPARE(popup->buttons().at(0)->text(), QString("Editar"));
        QCOMPARE(popup->buttons().at(1)->text(), QString("Excluir"));
        th::click(popup->buttons().at(0));

        QVERIFY(
            th::waitUntil([&] { return w.window.findChild<BomItemCrudDialog *>() != nullptr; }));
        auto *dialog = w.window.findChild<BomItemCrudDialog *>();
        QCOMPARE(dialog->titleLabel()->text(), QString("Editar Componente"));
        // The unit field is not there from the start, so the test waits for it before saving.
        QVERIFY(th::waitUntil([&] { return dialog->unidadeField() != nullptr; }));
        // Counted right before the save, so that one more reading can only be the reload it
        // causes.
        const qsizetype leituras = w.server.requests(Bom).size();
        th::click(dialog->saveButton());
        QVERIFY(th::waitUntil([&] { return w.server.requests(Bom).size() == leituras + 1; }));
        QVERIFY(!w.server.requests(Bom + "/20010").isEmpty());
    }
};

// QTEST_MAIN creates the QApplication that widgets need and runs the private slots as tests.
QTEST_MAIN(ProdutoBomTabTest)
#include "produto_bom_tab.moc"
