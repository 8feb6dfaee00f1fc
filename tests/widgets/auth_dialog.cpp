/*
 * Types into the login dialog, lets a scripted backend answer and checks the request, the dialog's
 * final state and its result. Most tests use a Harness, which opens the dialog over a plain window
 * with the permission it must demand; the last one goes through the home's own button in a
 * complete MyApp. The result is awaited in a small coroutine started before the typing, so a test
 * can tell a dialog that is still open from one that was cancelled or granted. Delayed answers
 * keep a check in flight long enough to look at the busy state or close the dialog.
 */
#include "presentation/widgets/dialogs/auth_dialog.h"
#include "app/my_app.h"
#include "core/routes/router.h"
#include "core/widgets/overlay_dialog.h"
#include "data/services/auth_service.h"
#include "features/dashboard/ops/dashboard_page.h"
#include "features/dashboard/ops/gerenciar_ops.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The group description a user must have. It is compared exactly, as the rows on case and trailing
// blanks show.
const QString kPermissao = QStringLiteral("produto-BOM");

// Builds an authenticateUser answer with a fixed user. A null message or null groups stays in the
// object as JSON null, while undefined groups leave the member out, so the tests can tell the two
// cases apart.
QJsonObject resposta(bool success, const QJsonValue &message, const QJsonValue &groups)
{
    QJsonObject r{{"success", success},
                  {"user", QJsonObject{{"login", "eng"}, {"name", "Eng"}, {"active", "S"}}}};
    r.insert("message", message);
    if (!groups.isUndefined()) {
        r.insert("groups", groups);
    }
    return r;
}

// Numbers the groups from 1 in list order: {"eng", "produto-BOM"} gives eng the id 1 and
// produto-BOM the id 2.
QJsonArray grupos(const QStringList &descricoes)
{
    QJsonArray a;
    int id = 1;
    for (const auto &d : descricoes) {
        a.append(QJsonObject{{"groupId", id++}, {"description", d}});
    }
    return a;
}

} // namespace

// The login dialog over a scripted backend: what is sent, each outcome as the user sees it, the
// busy state, closing during a check, and the home's button that opens product registration.
class AuthDialogTest : public QObject {
    Q_OBJECT

    struct Harness {
        // The order matters twice. env is initialised from the server's address, so the server
        // comes first; and on destruction the window goes before env, whose AuthService the dialog
        // was given.
        FakeBackend server;
        TestEnv env{server.baseUrl()};
        QWidget window;
        // Not owned here: the harness only keeps the pointer that open() returned.
        AuthDialog *dialog = nullptr;
        Harness()
        {
            window.resize(900, 700);
            window.show();
            dialog = AuthDialog::open(&window, env.container().get<AuthService>(), kPermissao);
        }
    };

private Q_SLOTS:
    // Each row is one login attempt. Expected texts are complete, so a change of wording in the
    // dialog or in the error classes breaks a row here.
    void outcomes_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QByteArray>("answer"); // body of the GraphQL answer; empty: unreachable
        QTest::addColumn<QString>("expected");  // the error box; empty: closes with success

        // Wraps a value as {"data":{"authenticateUser":...}}, the envelope of a GraphQL answer.
        // Rows that need a different envelope write their body by hand.
        auto data = [](const QJsonValue &authenticateUser) {
            return QJsonDocument(
                       QJsonObject{{"data", QJsonObject{{"authenticateUser", authenticateUser}}}})
                .toJson(QJsonDocument::Compact);
        };
        const QString semPermissao =
            QStringLiteral("Você não tem permissão para acessar esta funcionalidade.\n"
                           "Permissão necessária: produto-BOM");
        // The blanks around the name show that it is trimmed before sending, and the permission is
        // found although it is not the first group.
        QTest::newRow("granted") << " eng "
                                 << "Molde@2024"
                                 << data(resposta(true, "ok", grupos({"eng", "produto-BOM"})))
                                 << QString();
        // The login itself succeeds in this row and the next two; what fails is the permission
        // check that follows.
        QTest::newRow("group differs in case only")
            << "eng"
            << "x" << data(resposta(true, QJsonValue(), grupos({"Produto-BOM"}))) << semPermissao;
        QTest::newRow("group with a trailing blank")
            << "eng"
            << "x" << data(resposta(true, QJsonValue(), grupos({"produto-BOM "}))) << semPermissao;
        // Missing groups count as having none, which gives the permission message and not a read
        // error.
        QTest::newRow("no groups member")
            << "eng"
            << "x" << data(resposta(true, QJsonValue(), QJsonValue::Undefined)) << semPermissao;
        QTest::newRow("refused with message")
            << "eng"
            << "x" << data(resposta(false, "Usuário ou senha inválidos", QJsonValue()))
            << "Usuário ou senha inválidos";
        // A null message falls back to a general text, so the error box is not left empty.
        QTest::newRow("refused without message")
            << "eng"
            << "x" << data(resposta(false, QJsonValue(), QJsonValue())) << "Falha na autenticação";
        // Written by hand because data() would insert the member. A missing member and a null one,
        // in the next row, lead to different messages.
        QTest::newRow("no authenticateUser member")
            << "eng"
            << "x" << QByteArray(R"({"data":{}})") << "Resposta inválida do servidor";
        QTest::newRow("null authenticateUser")
            << "eng"
            << "x" << data(QJsonValue())
            << "Erro ao autenticar: JsonReadError: o campo \"authenticateUser\" está ausente ou "
               "não é um objeto";
        QTest::newRow("success member missing") << "eng"
                                                << "x" << data(QJsonObject{{"message", "?"}})
                                                << "Erro ao autenticar: JsonReadError: o campo "
                                                   "\"success\" está ausente ou não é um booleano";
        // The HTTP status is still 200 here; the errors list alone turns the answer into a
        // failure.
        QTest::newRow("server error")
            << "eng"
            << "x" << QByteArray(R"({"errors":[{"message":"boom"}]})")
            << "Erro ao autenticar: GraphQLException: GraphQL Error - boom";
    }

    void outcomes()
    {
        QFETCH(QString, usuario);
        QFETCH(QString, senha);
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        Harness h;
        h.server.onGraphQL(QStringLiteral("authenticateUser"),
                           ScriptedResponse::text(answer, 200, "application/json"));
        // Two levels: the outer optional is set once the dialog has answered, and the inner one is
        // empty when it was cancelled.
        std::optional<std::optional<AuthResponse>> result;
        // The coroutine runs to its co_await at once and resumes when the dialog answers. Its
        // captures live in the lambda object, not in the coroutine, so the lambda has a name; a
        // temporary would be gone before the resume.
        auto wait = [&]() -> QCoro::Task<> { result = co_await h.dialog->result(); };
        wait();

        // Capturing starts before the typing, so that every line logged during the login is
        // checked below.
        th::LogCapture log;
        th::typeText(h.dialog->usuarioField(), usuario);
        th::typeText(h.dialog->senhaField(), senha);
        th::click(h.dialog->entrarButton());
        QVERIFY(h.server.waitForRequests(1));
        const RecordedRequest &sent = h.server.requests().last();
        QVERIFY(sent.document().contains(
            QStringLiteral("query AuthenticateUser($username: String!, $password: String!)")));
        // The name goes out trimmed but the password exactly as typed, because blanks in it could
        // be significant. The extra parentheses keep the commas inside the braces from splitting
        // the macro's arguments.
        QCOMPARE(sent.variables(),
                 (QJsonObject{{"username", usuario.trimmed()}, {"password", senha}}));

        if (expected.isEmpty()) {
            // The outer value says that the dialog closed, the next line that it closed with a
            // response rather than a cancel.
            QVERIFY(th::waitUntil([&] { return result.has_value(); }));
            QVERIFY(result->has_value());
            QVERIFY((*result)->hasPermission(kPermissao));
        } else {
            // A failed login does not answer the coroutine, so the end of the busy state is the
            // signal to wait for.
            QVERIFY(th::waitUntil([&] { return !h.dialog->isLoading(); }));
            QCOMPARE(h.dialog->errorMessage().value_or(QString()), expected);
            // The message must also be visible in the window, not merely stored in the dialog.
            QVERIFY(th::hasText(&h.window, expected));
            QVERIFY(!result.has_value()); // still open, with what was typed
            QCOMPARE(h.dialog->senhaField()->text(), senha);
            QVERIFY(h.dialog->entrarButton()->isEnabled());
        }
        // The password is in no diagnostic line (the GraphQL trace masks it).
        QVERIFY(log.contains(QStringLiteral("🔐 Iniciando autenticação para usuário: ") +
                             usuario.trimmed()));
        for (const QString &line : log.lines()) {
            // The one-letter password "x" occurs in ordinary words, so it is searched for with its
            // quotes, as it would stand in JSON. Longer passwords are searched for as they are.
            QVERIFY2(!line.contains(senha == "x" ? QStringLiteral("\"x\"") : senha),
                     qPrintable(line));
        }
    }

    void emptyFieldsAreRefusedBeforeAnyRequestAndBlanksAreSentTrimmed()
    {
        Harness h;
        // The user name stays empty, which is enough for the refusal.
        th::typeText(h.dialog->senhaField(), QStringLiteral("segredo"));
        th::pressKey(h.dialog->senhaField(), Qt::Key_Return); // Enter in either field logs in
        QCOMPARE(h.dialog->errorMessage().value_or(QString()),
                 QStringLiteral("Por favor, preencha todos os campos"));
        QVERIFY(h.server.requests().isEmpty());

        // A user name of blanks passes the check and goes out empty.
        h.server.graphqlData(QStringLiteral("authenticateUser"),
                             resposta(false, "Usuário ou senha inválidos", QJsonValue()));
        th::typeText(h.dialog->usuarioField(), QStringLiteral("   "));
        // Enter is pressed in the other field this time, so both fields are covered.
        th::pressKey(h.dialog->usuarioField(), Qt::Key_Return);
        QVERIFY(h.server.waitForRequests(1));
        // Three blanks are not an empty field for the check, yet trimming leaves nothing to send.
        QCOMPARE(h.server.requests().last().variables().value("username").toString(), QString());
        QVERIFY(th::waitUntil([&] {
            return h.dialog->errorMessage() == QStringLiteral("Usuário ou senha inválidos");
        }));
    }

    void busyStateAndEyeButton()
    {
        Harness h;
        ScriptedResponse slow = ScriptedResponse::graphqlData(
            QStringLiteral("authenticateUser"),
            resposta(false, "Usuário ou senha inválidos", QJsonValue()));
        // The delay keeps the check running while the disabled controls are inspected.
        slow.delayMs = 400;
        h.server.onGraphQL(QStringLiteral("authenticateUser"), slow);

        QCOMPARE(h.dialog->senhaField()->echoMode(), QLineEdit::Password);
        // The icon shows what a click will do: "visibility" while the password is hidden,
        // "visibility_off" once it can be read.
        QCOMPARE(h.dialog->eyeButton()->property("iconName").toString(),
                 QStringLiteral("visibility"));
        th::click(h.dialog->eyeButton());
        QCOMPARE(h.dialog->senhaField()->echoMode(), QLineEdit::Normal);
        QCOMPARE(h.dialog->eyeButton()->property("iconName").toString(),
                 QStringLiteral("visibility_off"));
        QVERIFY(th::hasText(&h.window, QStringLiteral("Permissão necessária: produto-BOM")));

        th::typeText(h.dialog->usuarioField(), QStringLiteral("eng"));
        th::typeText(h.dialog->senhaField(), QStringLiteral("errada"));
        th::click(h.dialog->entrarButton());
        // Checked right after the click, without waiting: the busy state must begin before control
        // returns to the event loop, or a fast second press could get through.
        QVERIFY(h.dialog->isLoading());
        // The casts give the list one element type, since the fields and buttons are of different
        // classes.
        for (QWidget *w : {static_cast<QWidget *>(h.dialog->usuarioField()),
                           static_cast<QWidget *>(h.dialog->senhaField()),
                           static_cast<QWidget *>(h.dialog->entrarButton()),
                           static_cast<QWidget *>(h.dialog->cancelarButton())}) {
            QVERIFY(!w->isEnabled());
        }
        QVERIFY(h.dialog->entrarButton()->text().isEmpty()); // the spinner stands in its place
        th::click(h.dialog->entrarButton());                 // disabled: no second request
        QVERIFY(th::waitUntil([&] { return !h.dialog->isLoading(); }));
        // Counted after the answer, so a second request from the repeated click would have had
        // time to show up.
        QCOMPARE(h.server.requests().size(), 1);
        QCOMPARE(h.dialog->entrarButton()->text(), QStringLiteral("Entrar"));
        QVERIFY(th::hasText(&h.window, QStringLiteral("Usuário ou senha inválidos")));
    }

    void closingDuringACheckDropsTheAnswer()
    {
        Harness h;
        ScriptedResponse slow = ScriptedResponse::graphqlData(
            QStringLiteral("authenticateUser"), resposta(true, "ok", grupos({"produto-BOM"})));
        slow.delayMs = 300;
        h.server.onGraphQL(QStringLiteral("authenticateUser"), slow);
        std::optional<std::optional<AuthResponse>> result;
        auto wait = [&]() -> QCoro::Task<> { result = co_await h.dialog->result(); };
        wait();
        th::typeText(h.dialog->usuarioField(), QStringLiteral("eng"));
        th::typeText(h.dialog->senhaField(), QStringLiteral("Molde@2024"));
        th::pressKey(h.dialog->senhaField(), Qt::Key_Return);
        // Waiting for the request makes sure that Escape arrives while the check is in flight and
        // not before it has begun.
        QVERIFY(h.server.waitForRequests(1));
        // Sent to the overlay's host, because the dialog's own fields are disabled during a check.
        QTest::keyClick(h.dialog->host(), Qt::Key_Escape);
        QVERIFY(th::waitUntil([&] { return result.has_value(); }));
        QVERIFY(!result->has_value()); // cancelled, although the check would have succeeded
        // 500 ms exceeds the 300 ms delay, so the late answer arrives while the window still
        // exists and could do harm if it were not dropped.
        QTest::qWait(500);             // the answer arrives and is dropped
        QVERIFY(OverlayDialog::openDialogs(&h.window).isEmpty());
    }

    void homeOpensProductRegistrationOnlyAfterALogin()
    {
        FakeBackend server;
        TestEnv env(server.baseUrl());
        MyApp app(env.container(),
                  MyApp::Options{QStringLiteral("/dashboard"), QStringLiteral("/dashboard")});
        app.resize(1100, 800);
        app.show();
        auto *home = qobject_cast<GerenciarOps *>(app.router().currentPage());
        QVERIFY(home);

        // Cancelled: the home stays as it was.
        th::click(th::findButton(&app, QStringLiteral("Acesso ao Sistema")));
        QVERIFY(th::waitUntil([&] { return app.findChild<AuthDialog *>() != nullptr; }));
        th::click(th::findButton(&app, QStringLiteral("Cancelar")));
        QVERIFY(th::waitUntil([&] { return OverlayDialog::openDialogs(&app).isEmpty(); }));
        // Gives a wrongly started navigation time to show before the stack is compared.
        QTest::qWait(20);
        QCOMPARE(app.router().stackPaths(), QStringList{QStringLiteral("/dashboard")});

        // Granted: the dialog closes, then the product page is pushed over the home.
        server.graphqlData(QStringLiteral("authenticateUser"),
                           resposta(true, "ok", grupos({"produto-BOM"})));
        th::click(th::findButton(&app, QStringLiteral("Acesso ao Sistema")));
        AuthDialog *dialog = nullptr;
        // The pointer is assigned inside the condition, so the dialog found by the last poll is
        // the one used below.
        QVERIFY(th::waitUntil([&] { return (dialog = app.findChild<AuthDialog *>()) != nullptr; }));
        th::typeText(dialog->usuarioField(), QStringLiteral("engenharia"));
        th::typeText(dialog->senhaField(), QStringLiteral("Molde@2024"));
        th::click(dialog->entrarButton());
        QVERIFY(th::waitForRoute(app.router(), QStringLiteral("/produtos")));
        QVERIFY(OverlayDialog::openDialogs(&app).isEmpty());
        // Two entries: the home stays underneath, so going back from the products returns to it.
        QCOMPARE(app.router().stackPaths(),
                 (QStringList{QStringLiteral("/dashboard"), QStringLiteral("/produtos")}));
    }
};

QTEST_MAIN(AuthDialogTest)
#include "auth_dialog.moc"
