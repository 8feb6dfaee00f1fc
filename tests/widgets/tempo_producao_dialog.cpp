/*
 * Drives the dialog through its real widgets against a scripted HTTP server. Constructing a Window
 * scripts the two endpoints, opens the dialog and starts a coroutine that stores the dialog's
 * answer in result. A test then waits for state() to leave "loading", acts on the fields and
 * buttons, and compares the requests the server recorded with what the dialog answered. Delayed
 * responses hold the dialog in its loading or saving phase long enough to be inspected.
 */
#include "presentation/widgets/dialogs/tempo_producao_dialog.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "presentation/widgets/busy_button.h"
#include "presentation/widgets/dialogs/tempo_producao_editor.h"
#include "presentation/widgets/outlined_fields.h"
#include "presentation/widgets/produto_colors.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/fixtures.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace produtomodelo;

// The production-time dialog: nothing can be saved before the machines are there (or when they
// failed), a double click creates one record, an empty time goes as null, and a refusal keeps
// the dialog with what was typed.
class TempoProducaoDialogTest : public QObject {
    Q_OBJECT

    static inline const QString R = QStringLiteral("/api/produto-modelo");

    // Members are destroyed in reverse order: the window, and the dialog with it, goes before env,
    // server and result. The coroutine started by the constructor writes through this, so a Window
    // must stay where it was built.
    struct Window {
        // The outer optional says the dialog has ended, the inner one whether it brought a record.
        // A cancel is therefore an engaged outer optional holding an empty inner one.
        std::optional<std::optional<ProdTempoProducao>> result;
        FakeBackend server;
        std::unique_ptr<TestEnv> env;
        QWidget window;
        QPointer<TempoProducaoDialog> dialog;

        explicit Window(ScriptedResponse maquinas, ScriptedResponse answer = ScriptedResponse::json(
                                                       QJsonObject{{"codigo", "5"}}, 201))
        {
            // Both routes have to be scripted before open(), because the dialog is already loading
            // its machines when the constructor returns.
            server.on("GET", R + "/maquinas", maquinas);
            server.on("POST", R + "/tempo-producao", answer);
            env = std::make_unique<TestEnv>(server.baseUrl());
            window.resize(1000, 760);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            dialog = TempoProducaoDialog::open(&window, env->container(), "10010");
            // Runs as far as the co_await and returns; the rest of wait() runs when the dialog
            // ends.
            wait(dialog);
        }
        Window() : Window(ScriptedResponse::json(th::fixture("produto_modelo/maquinas.json"))) {}
        QCoro::Task<> wait(TempoProducaoDialog *d)
        {
            const auto r = co_await d->result();
            result = r;
        }
        QList<RecordedRequest> posts() const { return server.requests(R + "/tempo-producao"); }
    };

private Q_SLOTS:
    void saveWaitsForTheMachines()
    {
        ScriptedResponse slow = ScriptedResponse::json(th::fixture("produto_modelo/maquinas.json"));
        // Keeps the dialog in "loading" while the title, the state and the buttons are checked.
        slow.delayMs = 300;
        Window w(slow);
        QCOMPARE(w.dialog->host()->titleLabel()->text(), QString("Adicionar Tempo de Produção"));
        QCOMPARE(w.dialog->state(), QString("loading"));
        QVERIFY(!w.dialog->saveButton()->isEnabled());
        QVERIFY(w.dialog->cancelButton()->isEnabled());
        // Calls the handler directly, since a disabled button would swallow a click. This checks
        // the guard inside the handler, not just the button's state.
        w.dialog->_handleSave();
        QVERIFY(th::waitUntil([&] { return w.dialog->state() == "form"; }));
        QVERIFY(w.posts().isEmpty());
        QVERIFY(w.dialog->saveButton()->isEnabled());
        // Listed by name, in the list's order; nothing chosen yet.
        QComboBox *combo = w.dialog->maquinaField()->combo();
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(0), QString("Moldadeira Térmica MT-01"));
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(w.dialog->tempoField()->edit()->placeholderText(), QString("00:00:00"));
        th::click(w.dialog->saveButton());
        QCOMPARE(w.dialog->maquinaField()->error().value_or(QString()),
                 QString("Selecione uma máquina"));
        // A request would leave through the event loop, so it gets 50 ms to show up before the
        // list is checked.
        QTest::qWait(50);
        QVERIFY(w.posts().isEmpty());
    }

    void failedMachinesLeaveOnlyCancel()
    {
        Window w(ScriptedResponse::text("x", 500));
        QVERIFY(th::waitUntil([&] { return w.dialog->state() == "error"; }));
        QCOMPARE(w.dialog->errorLabel()->text(),
                 QString("Erro ao carregar máquinas: Exception: Falha ao carregar máquinas"));
        QVERIFY(w.dialog->errorLabel()->isVisible());
        QVERIFY(!w.dialog->saveButton()->isEnabled());
        th::click(w.dialog->cancelButton());
        QVERIFY(th::waitUntil([&] { return w.result.has_value(); }));
        // Cancelling ends the dialog (outer optional set) without a record (inner one empty).
        QVERIFY(!w.result->has_value());
        QVERIFY(w.posts().isEmpty());
    }

    void doubleClickCreatesOneTimeAndEmptyIsNull()
    {
        ScriptedResponse slow = ScriptedResponse::json(QJsonObject{{"codigo", "9"}}, 201);
        // Holds the first POST open, so the second click and the direct call below both arrive
        // while it is still running.
        slow.delayMs = 300;
        Window w(ScriptedResponse::json(th::fixture("produto_modelo/maquinas.json")), slow);
        QVERIFY(th::waitUntil([&] { return w.dialog->state() == "form"; }));
        w.dialog->chooseMaquina(1);
        th::click(w.dialog->saveButton());
        QVERIFY(w.dialog->saveButton()->isBusy());
        QVERIFY(!w.dialog->saveButton()->isEnabled());
        // Two ways to save again: the click meets the disabled button, the direct call meets the
        // handler's own guard.
        th::click(w.dialog->saveButton());
        w.dialog->_handleSave();
        QVERIFY(th::waitUntil([&] { return w.result.has_value(); }));
        QCOMPARE(w.posts().size(), 1);
        // Comparing the raw text also pins the key order and the explicit nulls. Index 1 is the
        // fixture's second machine, whose id is 302, and "10010" is the product passed to open().
        QCOMPARE(QString::fromUtf8(w.posts().first().body),
                 QString(R"({"idMaquina":302,"tempo":null,"idProduto":"10010","idEmpresa":null})"));
        QVERIFY(w.result->has_value());
        // The form has no such value: "9" can only come from the server's answer.
        QCOMPARE((*w.result)->codigo, QString("9"));
        QVERIFY(!(*w.result)->tempo);
    }

    void refusalKeepsTheDialog()
    {
        Window w(ScriptedResponse::json(th::fixture("produto_modelo/maquinas.json")),
                 ScriptedResponse::json(QJsonObject{{"erro", "duplicado"}}, 409));
        QVERIFY(th::waitUntil([&] { return w.dialog->state() == "form"; }));
        w.dialog->chooseMaquina(0);
        th::typeText(w.dialog->tempoField()->edit(), "1 min e 30");
        th::click(w.dialog->saveButton());
        QVERIFY(th::waitForNotice(&w.window,
                                  "Erro ao salvar: Exception: Falha ao criar tempo de produção"));
        QCOMPARE(th::currentNotice(&w.window)->color, pform::kNoticeDefault);
        QCOMPARE(w.posts().first().json().value("tempo").toString(),
                 QString("1 min e 30")); // sent as typed
        // The outer optional is still empty, so the waiter has not resumed and the dialog is still
        // open.
        QVERIFY(!w.result.has_value());
        QVERIFY(w.dialog->isVisible());
        QCOMPARE(w.dialog->tempoField()->text(), QString("1 min e 30"));
        QCOMPARE(w.dialog->maquinaField()->combo()->currentIndex(), 0);
        QVERIFY(w.dialog->saveButton()->isEnabled());
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included here,
// after the definition.
QTEST_MAIN(TempoProducaoDialogTest)
#include "tempo_producao_dialog.moc"
