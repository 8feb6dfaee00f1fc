/*
 * Drives the production tab in a real window against a scripted backend, then checks what the tab
 * shows and which requests reached the server. A test builds a Window, whose constructor registers
 * default replies, lets the test replace them, and then creates the environment and the tab. The
 * tab loads asynchronously, so a test waits for a finished state before it touches a widget.
 * Reloads are detected by taking a request count before an action and waiting for it to grow by
 * one. Dialogs and notices are looked up from the window, not from the tab.
 */
#include "presentation/screens/produto/tabs/produto_producao_tab.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "presentation/screens/produto/tabs/producao_editor.h"
#include "presentation/widgets/busy_button.h"
#include "presentation/widgets/dialogs/molde_crud_dialog.h"
#include "presentation/widgets/dialogs/tempo_producao_dialog.h"
#include "presentation/widgets/outlined_fields.h"
#include "presentation/widgets/produto_colors.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/fixtures.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QJsonArray>
#include <QPushButton>
#include <QTest>

using namespace produtomodelo;

// The production tab: the mould card and its empty and error states, the time cards, deleting
// a time with its confirmation (also refused), and the reloads and notices after the dialogs.
class ProdutoProducaoTabTest : public QObject {
    Q_OBJECT

    static inline const QString R = QStringLiteral("/api/produto-modelo");
    // The read paths carry the product id, while saves and deletes go to other paths under R, so
    // counting requests here counts loads only.
    static inline const QString Molde = QStringLiteral("/api/produto-modelo/molde/10010");
    static inline const QString Tempos = QStringLiteral("/api/produto-modelo/tempo-producao/10010");

    // The lookup runs through ProdMolde, samples and index 0. A missing key yields an empty object
    // instead of an error, so a changed fixture shows up later as missing texts in cards().
    static QJsonObject moldeGuardado()
    {
        return th::fixture("produto_modelo/records.json")
            .toObject()
            .value("ProdMolde")
            .toObject()
            .value("samples")
            .toArray()
            .at(0)
            .toObject();
    }

    // Members are destroyed in reverse order: the window takes the tab with it, then the
    // environment goes, then the server. Keep this declaration order, so that the tab does not
    // outlive what it talks to.
    struct Window {
        FakeBackend server;
        std::unique_ptr<TestEnv> env;
        QWidget window;
        QPointer<ProdutoProducaoTab> tab;

        // setup runs after the defaults, so a test's reply for the same method and path wins, and
        // before the tab exists, so the first load already gets it.
        explicit Window(const std::function<void(FakeBackend &)> &setup = {})
        {
            server.on("GET", Molde, ScriptedResponse::json(moldeGuardado()));
            server.on("GET", Tempos,
                      ScriptedResponse::json(th::fixture("produto_modelo/tempos_10010.json")));
            server.on("GET", R + "/maquinas",
                      ScriptedResponse::json(th::fixture("produto_modelo/maquinas.json")));
            // This is the delete path of the time at index 1, the one the tests remove through
            // deleteButtons().at(1).
            server.on("DELETE", R + "/tempo-producao/7", ScriptedResponse::json(QJsonObject{}));
            if (setup) {
                setup(server);
            }
            env = std::make_unique<TestEnv>(server.baseUrl());
            window.resize(1000, 700);
            tab = new ProdutoProducaoTab(env->container(), "10010", &window);
            tab->resize(window.size());
            window.show();
            // QVERIFY returns only from the function it stands in, here the constructor, so it has
            // to stay the last statement.
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        // An empty or failed load counts as loaded too. Both states are checked because the mould
        // and the times come from separate requests.
        bool loaded() const
        {
            return tab->moldeState() != "loading" && tab->temposState() != "loading";
        }
        // Returns at once if a dialog is already up, even an older one. If none appears in time,
        // the caller gets whatever the lookup then gives.
        OverlayDialog *topDialog()
        {
            th::waitUntil([&] { return OverlayDialog::topDialog(&window) != nullptr; });
            return OverlayDialog::topDialog(&window);
        }
    };

private Q_SLOTS:
    void cards()
    {
        Window w;
        QVERIFY(th::waitUntil([&] { return w.loaded(); }));
        QCOMPARE(w.tab->moldeState(), QString("card"));
        // The text doubles as the failure message, so a failing run names the label or value that
        // was not found.
        for (const char *t :
             {"Informações do Molde", "Dados do Molde", "Molde", "12", "Qtd/Molde", "2",
              "Temp. Inferior", "175", "Temp. Superior", "185", "Tempos por Máquina"}) {
            QVERIFY2(th::hasText(w.tab, t), t);
        }
        QCOMPARE(w.tab->temposState(), QString("list"));
        QVERIFY(th::hasText(w.tab, "Máquina 201"));
        QVERIFY(th::hasText(w.tab, "Tempo: 00:01:30"));
        QVERIFY(th::hasText(w.tab, "Máquina 302"));
        // A time without a duration still gets its card, and a delete button like the other one.
        QVERIFY(th::hasText(w.tab, "Tempo: Não definido"));
        QCOMPARE(w.tab->deleteButtons().size(), 2);

        // A mould without number or temperatures.
        Window semValores([](FakeBackend &s) {
            s.on("GET", Molde,
                 ScriptedResponse::json(QJsonObject{{"codigo", "3"}, {"idProduto", "10010"}}));
        });
        QVERIFY(th::waitUntil([&] { return semValores.tab->moldeState() == "card"; }));
        // Exactly three: the mould number and the two temperatures. Pieces per cycle is missing as
        // well, but falls back to 1 and must not add a fourth.
        QCOMPARE(th::findAllByText<QLabel>(semValores.tab, "N/A").size(), 3);
        QVERIFY(th::hasText(semValores.tab, "1")); // pieces per cycle default
    }

    void emptyAndErrorStates()
    {
        // Two different replies mean "nothing there": a 404 for the mould and an empty array for
        // the times. Neither may end up as an error.
        Window vazio([](FakeBackend &s) {
            s.on("GET", Molde, ScriptedResponse::text("{}", 404));
            s.on("GET", Tempos, ScriptedResponse::json(QJsonArray{}));
        });
        QVERIFY(th::waitUntil([&] { return vazio.loaded(); }));
        QCOMPARE(vazio.tab->moldeState(), QString("empty"));
        QVERIFY(th::hasText(vazio.tab, "Nenhum molde cadastrado."));
        QCOMPARE(vazio.tab->moldeButton()->text(), QString("Cadastrar Molde"));
        QCOMPARE(vazio.tab->temposState(), QString("empty"));
        QVERIFY(th::hasText(vazio.tab, "Nenhum tempo de produção cadastrado."));

        Window erro([](FakeBackend &s) {
            s.on("GET", Molde, ScriptedResponse::text("x", 500));
            s.on("GET", Tempos, ScriptedResponse::text("x", 500));
        });
        QVERIFY(th::waitUntil([&] { return erro.loaded(); }));
        QVERIFY(th::hasTextContaining(erro.tab, "Erro: Exception: Falha ao carregar molde"));
        QVERIFY(th::hasText(
            erro.tab, "Erro ao carregar tempos: Exception: Falha ao carregar tempos de produção"));
    }

    void deleteAsksThenDeletes()
    {
        Window w;
        QVERIFY(th::waitUntil([&] { return w.loaded(); }));

        // Cancelled: nothing is sent.
        th::click(w.tab->deleteButtons().at(1));
        // The question names the machine, which also proves that button 1 belongs to Máquina 302.
        OverlayDialog *d = w.topDialog();
        QCOMPARE(d->titleLabel()->text(), QString("Confirmar exclusão"));
        QVERIFY(th::hasText(d, "Deseja realmente excluir o tempo de produção da Máquina 302?"));
        th::click(th::findButton(d, "Cancelar"));
        // The absence of a request cannot be waited for, so a fixed pause gives a wrongly sent one
        // time to arrive.
        QTest::qWait(50);
        QVERIFY(w.server.requests(R + "/tempo-producao/7").isEmpty());

        // Confirmed: deleted, told in the tab's colour, and the list reloads.
        const qsizetype leituras = w.server.requests(Tempos).size();
        // Gives the cancelled dialog time to leave, since topDialog() would accept it if it were
        // still up.
        QTest::qWait(200);
        th::click(w.tab->deleteButtons().at(1));
        th::click(th::findButton(w.topDialog(), "Excluir"));
        QVERIFY(th::waitForNotice(&w.window, "Tempo de produção excluído!"));
        QCOMPARE(th::currentNotice(&w.window)->color, pform::kNoticeDefault);
        QCOMPARE(w.server.requests(R + "/tempo-producao/7").first().method, QString("DELETE"));
        QVERIFY(th::waitUntil([&] { return w.server.requests(Tempos).size() == leituras + 1; }));
    }

    void aTimeBeingDeletedCannotBeDeletedAgain()
    {
        Window w([](FakeBackend &s) {
            ScriptedResponse slow = ScriptedResponse::json(QJsonObject{});
            // The delay holds the delete in flight long enough to inspect the locked row.
            slow.delayMs = 300;
            s.on("DELETE", R + "/tempo-producao/7", slow);
        });
        QVERIFY(th::waitUntil([&] { return w.loaded(); }));
        // A copy, so the record stays usable whatever the editor does to its list during the
        // delete and the reload.
        const ProdTempoProducao tempo = w.tab->editor()->tempos().value().at(1);
        const auto deletes = [&] { return w.server.requests(R + "/tempo-producao/7").size(); };
        th::click(w.tab->deleteButtons().at(1));
        th::click(th::findButton(w.topDialog(), "Excluir"));
        QVERIFY(th::waitUntil([&] { return deletes() == 1; }));

        // Until the call and the reload have returned: "Excluindo...", and no second delete.
        QVERIFY(th::waitUntil([&] { return !w.tab->deleteButtons().at(1)->isEnabled(); }));
        // Only the row being deleted is locked.
        QVERIFY(w.tab->deleteButtons().at(0)->isEnabled());
        QVERIFY(th::hasText(w.tab, "Excluindo..."));
        // Calls the handler directly, because a disabled button ignores clicks. The handler must
        // refuse by itself, without opening a second confirmation.
        w.tab->_deleteTempoProducao(tempo);
        QVERIFY(!OverlayDialog::topDialog(&w.window));
        QVERIFY(th::waitForNotice(&w.window, "Tempo de produção excluído!"));
        // The scripted list never changes, so the deleted time is back after the reload and its
        // button can be checked again.
        QVERIFY(th::waitUntil([&] { return w.tab->deleteButtons().at(1)->isEnabled(); }));
        QVERIFY(!th::hasText(w.tab, "Excluindo..."));
        QCOMPARE(deletes(), 1);
    }

    void refusedDeleteIsAFailure()
    {
        Window w([](FakeBackend &s) {
            // On a delete, a 404 is a failure, unlike on the mould's GET, where it means empty.
            s.on("DELETE", R + "/tempo-producao/7", ScriptedResponse::text("{}", 404));
        });
        QVERIFY(th::waitUntil([&] { return w.loaded(); }));
        auto *notices = NoticeHost::of(&w.window);
        notices->clearHistory();
        w.tab->_deleteTempoProducao(w.tab->editor()->tempos().value().at(1));
        th::click(th::findButton(w.topDialog(), "Excluir"));
        QVERIFY(th::waitForNotice(
            &w.window, "Erro ao excluir: Exception: Falha ao excluir tempo de produção"));
        // In this tab a failed delete has the same notice colour as a successful one; only the
        // text differs.
        QCOMPARE(th::currentNotice(&w.window)->color, pform::kNoticeDefault);
        // Searches the whole history, so a success notice shown briefly before the error is caught
        // too. The error text says "excluir" and does not match.
        for (const Notice &n : notices->history()) {
            QVERIFY(!n.text.contains("excluído"));
        }
    }

    void dialogsSaveReloadAndTell()
    {
        Window w([](FakeBackend &s) {
            s.on("GET", Molde, ScriptedResponse::text("{}", 404));
            s.on("POST", R + "/molde", ScriptedResponse::json(QJsonObject{{"codigo", "4"}}));
            s.on("POST", R + "/tempo-producao",
                 ScriptedResponse::json(QJsonObject{{"codigo", "8"}}, 201));
        });
        QVERIFY(th::waitUntil([&] { return w.loaded(); }));
        const qsizetype moldes = w.server.requests(Molde).size();
        th::click(w.tab->moldeButton());
        QVERIFY(th::waitUntil([&] { return w.window.findChild<MoldeCrudDialog *>(); }));
        auto *molde = w.window.findChild<MoldeCrudDialog *>();
        QCOMPARE(molde->host()->titleLabel()->text(), QString("Cadastrar Molde"));
        th::click(molde->saveButton());
        QVERIFY(th::waitForNotice(&w.window, "Molde salvo com sucesso!"));
        QCOMPARE(th::currentNotice(&w.window)->color, pform::kNoticeDefault);
        // The GET still answers 404 after the save, so the reload is visible only in the request
        // count.
        QVERIFY(th::waitUntil([&] { return w.server.requests(Molde).size() == moldes + 1; }));

        const qsizetype tempos = w.server.requests(Tempos).size();
        QTest::qWait(200);
        th::click(w.tab->addButton());
        // Finding the dialog is not enough: it can be filled in only once its state has reached
        // "form".
        QVERIFY(th::waitUntil([&] {
            auto *d = w.window.findChild<TempoProducaoDialog *>();
            return d && d->state() == "form";
        }));
        auto *tempo = w.window.findChild<TempoProducaoDialog *>();
        // The argument is a place in the list, not an id: 2 ends up as idMaquina 203 in the posted
        // body.
        tempo->chooseMaquina(2);
        th::typeText(tempo->tempoField()->edit(), "00:00:45");
        th::click(tempo->saveButton());
        QVERIFY(th::waitForNotice(&w.window, "Tempo de produção adicionado!"));
        QVERIFY(th::waitUntil([&] { return w.server.requests(Tempos).size() == tempos + 1; }));
        QCOMPARE(w.server.requests(R + "/tempo-producao").first().json().value("idMaquina").toInt(),
                 203);
    }
};

// Defines main() with the application object that widgets need. The moc include below is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(ProdutoProducaoTabTest)
#include "produto_producao_tab.moc"
