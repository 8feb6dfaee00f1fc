/*
 * Checks the creation of a subproduct type at two levels. The validation table runs on the editor
 * alone, without a dialog or server; the other tests open the dialog in a Window and follow a
 * create through clicks, keys and recorded requests. Listing and creating share one path, so the
 * tests tell them apart by HTTP method or by position in the request log. Two tests also watch the
 * list provider, which makes a reload visible as a second GET.
 */
#include "presentation/widgets/dialogs/tipo_subproduto_crud_dialog.h"
#include "core/providers/produto_modelo_providers.h"
#include "core/widgets/notices.h"
#include "presentation/widgets/busy_button.h"
#include "presentation/widgets/dialogs/tipo_subproduto_editor.h"
#include "presentation/widgets/outlined_fields.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QTest>

using namespace produtomodelo;

// "Novo Tipo Subproduto": the validation of its two fields, the body it sends, what follows a
// create (notice, list reloaded, the type answered) and a refusal (dialog kept as typed).
class TipoSubprodutoCrudDialogTest : public QObject {
    Q_OBJECT

    static inline const QString R = QStringLiteral("/api/produto-modelo");

    // Opens the dialog over a server whose create answer is chosen by the test and whose list is
    // empty. env is built from the server's address and is destroyed before it.
    struct Window {
        std::optional<std::optional<TipoSubproduto>> result; // first: outlives the window
        FakeBackend server;
        std::unique_ptr<TestEnv> env;
        QWidget window;
        QPointer<TipoSubprodutoCrudDialog> dialog;

        explicit Window(const ScriptedResponse &create)
        {
            // Same path, two methods: requests() returns the GETs and POSTs together, in the order
            // they arrived.
            server.on("POST", R + "/tipo-subproduto", create);
            server.on("GET", R + "/tipo-subproduto", ScriptedResponse::json(QJsonArray{}));
            env = std::make_unique<TestEnv>(server.baseUrl());
            window.resize(900, 700);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            dialog = TipoSubprodutoCrudDialog::open(&window, env->container());
            wait(dialog);
        }
        // An empty answer still engages the outer optional, so result.has_value() means "the
        // dialog ended", and the inner optional tells whether a type was created.
        QCoro::Task<> wait(TipoSubprodutoCrudDialog *d) { result = co_await d->result(); }
        // Counts creates only; the list's GETs on the same path would otherwise inflate the
        // number.
        int posts() const
        {
            int n = 0;
            for (const auto &r : server.requests(R + "/tipo-subproduto")) {
                n += r.method == "POST" ? 1 : 0;
            }
            return n;
        }
    };

private Q_SLOTS:
    // An empty string in an error column means that no error is expected for that field.
    void validation_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("descricao");
        QTest::addColumn<QString>("erroCodigo");
        QTest::addColumn<QString>("erroDescricao");
        QTest::newRow("vazios") << ""
                                << ""
                                << "Código é obrigatório"
                                << "Descrição é obrigatória";
        // Blanks count as missing: the text is trimmed before the check for an empty field, so the
        // message is the "obrigatório" one and not the "número" one.
        QTest::newRow("em branco") << "   "
                                   << "  "
                                   << "Código é obrigatório"
                                   << "Descrição é obrigatória";
        QTest::newRow("letra") << "1a"
                               << "Bojo"
                               << "Código deve ser um número"
                               << "";
        // The code must be a whole number; a decimal point is refused, not rounded.
        QTest::newRow("ponto decimal") << "1.5"
                                       << "Bojo"
                                       << "Código deve ser um número"
                                       << "";
        // All digits, but above 2147483647, the largest 32-bit int, so it is reported like any
        // other text that is not a number.
        QTest::newRow("longo demais") << "99999999999"
                                      << "Bojo"
                                      << "Código deve ser um número"
                                      << "";
        // Surrounding spaces and a minus sign are accepted: " -7 " passes.
        QTest::newRow("sinal e espaços") << " -7 "
                                         << "Bojo"
                                         << ""
                                         << "";
    }

    void validation()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, descricao);
        QFETCH(QString, erroCodigo);
        QFETCH(QString, erroDescricao);
        // validate() works on the two strings alone, so no server is started for these rows.
        TestEnv env(unreachableBaseUrl());
        TipoSubprodutoEditor e(env.container());
        e.codigo = codigo;
        e.descricao = descricao;
        const auto errors = e.validate();
        // value_or turns "no error" into an empty string, to match the empty columns of the table.
        QCOMPARE(errors.codigo.value_or(QString()), erroCodigo);
        QCOMPARE(errors.descricao.value_or(QString()), erroDescricao);
    }

    void createsOnceAndAnswersTheType()
    {
        ScriptedResponse slow =
            ScriptedResponse::json(QJsonObject{{"codigo", 12}, {"descricao", "Bojo Duplo"}}, 201);
        // Leaves time to see the busy state and to click a second time before the answer arrives.
        slow.delayMs = 250;
        Window w(slow);
        QObject owner;
        auto &tipos = w.env->container().get<ProdutoModeloProviders>().tipoSubprodutoListProvider();
        Watch watch = tipos.watch(&owner, [] {});
        // Waiting for the first list matters for the indexes used below: the GET is then request 0
        // and the create request 1.
        QVERIFY(th::waitUntil([&] { return tipos.peek().hasData(); }));
        QCOMPARE(w.dialog->host()->titleLabel()->text(), QString("Novo Tipo Subproduto"));

        // An empty form sends nothing.
        th::click(w.dialog->criarButton());
        QCOMPARE(w.dialog->codigoField()->error().value_or(QString()),
                 QString("Código é obrigatório"));
        QCOMPARE(w.posts(), 0);

        th::typeText(w.dialog->codigoField()->edit(), "12");
        th::typeText(w.dialog->descricaoField()->edit(), "  Bojo Duplo  ");
        // Typing clears the error left by the empty attempt, without another click on the button.
        QVERIFY(!w.dialog->codigoField()->error());
        th::click(w.dialog->criarButton());
        QVERIFY(w.dialog->criarButton()->isBusy());
        QVERIFY(!w.dialog->cancelarButton()->isEnabled());
        th::click(w.dialog->criarButton());
        QVERIFY(th::waitUntil([&] { return w.result.has_value(); }));
        QCOMPARE(w.posts(), 1);
        // The code goes out as a JSON number, and the description loses the spaces typed around
        // it.
        QCOMPARE(w.server.requests(R + "/tipo-subproduto").at(1).body,
                 QByteArray(R"({"codigo":12,"descricao":"Bojo Duplo"})"));
        QCOMPARE((*w.result)->codigo, 12);
        QVERIFY(th::waitForNotice(&w.window, "Tipo de Subproduto criado com sucesso!"));
        QCOMPARE(th::currentNotice(&w.window)->color.name(), QString("#323232"));
        // GET, POST, GET: the third request is the reload after the create. It is asynchronous, so
        // the test waits for it.
        QVERIFY(th::waitUntil(
            [&] { return w.server.requests(R + "/tipo-subproduto").size() == 3; })); // list again
    }

    void closedWhileCreatingReloadsTheList()
    {
        ScriptedResponse slow = ScriptedResponse::json(QJsonObject{{"codigo", 12}}, 201);
        slow.delayMs = 400;
        Window w(slow);
        QObject owner;
        auto &tipos = w.env->container().get<ProdutoModeloProviders>().tipoSubprodutoListProvider();
        Watch watch = tipos.watch(&owner, [] {});
        QVERIFY(th::waitUntil([&] { return tipos.peek().hasData(); }));
        // The counterpart of posts(): counts how often the list was fetched.
        const auto lists = [&] {
            int n = 0;
            for (const auto &r : w.server.requests(R + "/tipo-subproduto")) {
                n += r.method == "GET" ? 1 : 0;
            }
            return n;
        };
        QCOMPARE(lists(), 1);
        th::typeText(w.dialog->codigoField()->edit(), "12");
        th::typeText(w.dialog->descricaoField()->edit(), "Bojo Duplo");
        th::click(w.dialog->criarButton());
        // Escape must come after the server has the POST and before its answer, which is held back
        // for 400 ms. Pressing it earlier would test a close with nothing sent.
        QVERIFY(th::waitUntil([&] { return w.posts() == 1; }));
        // The cancel button is disabled during a create, but Escape still closes the dialog.
        QTest::keyClick(w.dialog->descricaoField()->edit(), Qt::Key_Escape);
        QVERIFY(th::waitUntil([&] { return w.result.has_value(); }));
        QVERIFY(!w.result->has_value()); // nothing answered: the caller does not reload
        // The server may have stored it: the dialog reloads the list itself.
        QVERIFY(th::waitUntil([&] { return lists() == 2; }));

        // Closed with nothing on its way: no reload.
        Window idle(slow);
        // Nothing watches the list in this second window, so its request log starts empty and a
        // single request of either method would fail the check below.
        QTest::keyClick(idle.dialog->codigoField()->edit(), Qt::Key_Escape);
        QVERIFY(th::waitUntil([&] { return idle.result.has_value(); }));
        // Gives a stray request time to reach the server before the log is checked.
        QTest::qWait(100);
        QVERIFY(idle.server.requests(R + "/tipo-subproduto").isEmpty());
    }

    void refusalKeepsWhatWasTyped()
    {
        Window w(ScriptedResponse::json(QJsonObject{{"message", "já existe"}}, 409));
        th::typeText(w.dialog->codigoField()->edit(), "1");
        th::typeText(w.dialog->descricaoField()->edit(), "Bojo");
        // Enter in the description field submits the form, just as the button does.
        QTest::keyClick(w.dialog->descricaoField()->edit(), Qt::Key_Return);
        QVERIFY(th::waitForNotice(&w.window,
                                  "Erro ao salvar: Exception: Falha ao criar tipo de subproduto"));
        QCOMPARE(th::currentNotice(&w.window)->color.name(), QString("#f44336"));
        // The waiter is still suspended: a refusal does not end the dialog.
        QVERIFY(!w.result);
        QCOMPARE(w.dialog->codigoField()->text(), QString("1"));
        QVERIFY(w.dialog->criarButton()->isEnabled());

        // After a refusal the user can still leave. Cancelling answers with no type and sends
        // nothing more, so the count stays at one POST.
        th::click(w.dialog->cancelarButton());
        QVERIFY(th::waitUntil([&] { return w.result.has_value(); }));
        QVERIFY(!w.result->has_value());
        QCOMPARE(w.posts(), 1);
    }
};

QTEST_MAIN(TipoSubprodutoCrudDialogTest)
#include "tipo_subproduto_crud_dialog.moc"
