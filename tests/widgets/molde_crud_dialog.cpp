/*
 * Drives the mould dialog as a user would, against a fake HTTP server, and judges it by the exact
 * JSON that arrives there and by the result it hands back. Window scripts the server first, builds
 * the environment on its address, opens the dialog and leaves a coroutine waiting for the answer.
 * The tests then type, click and poll `result`, which is filled in only while the event loop runs.
 * The field rules are checked apart from this, on a bare MoldeEditor with no window.
 */
#include "presentation/widgets/dialogs/molde_crud_dialog.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "presentation/widgets/busy_button.h"
#include "presentation/widgets/dialogs/molde_editor.h"
#include "presentation/widgets/outlined_fields.h"
#include "presentation/widgets/produto_colors.h"
#include "support/await.h"
#include "support/fake_backend.h"
#include "support/fixtures.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QTest>

using namespace produtomodelo;

// The mould form: its field rules, what a new and an edited mould send (an edit keeps the
// stored company), one request for a double click, and a refused save that keeps the dialog.
class MoldeCrudDialogTest : public QObject {
    Q_OBJECT

    static inline const QString Molde = QStringLiteral("/api/produto-modelo/molde");

    // Takes the first ProdMolde sample of the fixture. The values expected by the edit test come
    // from it: codigo 1, company 01, mould 12, quantity 2, temperatures 175 and 185.
    static ProdMolde stored()
    {
        return ProdMolde::fromJson(th::fixture("produto_modelo/records.json")
                                       .toObject()
                                       .value("ProdMolde")
                                       .toObject()
                                       .value("samples")
                                       .toArray()
                                       .at(0)
                                       .toObject());
    }

    struct Window {
        // Two levels: the outer optional says whether the dialog has closed, the inner one whether
        // it closed with a mould. Esc therefore gives a set outer value around an empty inner one.
        // Declared first, it is destroyed last, after the widgets and the server.
        std::optional<std::optional<ProdMolde>> result; // set once the dialog answered
        FakeBackend server;
        // A pointer because it can be built only in the constructor body, once the server has an
        // address. Members are destroyed in reverse order, so the window goes before the container
        // its dialog uses.
        std::unique_ptr<TestEnv> env;
        QWidget window;
        QPointer<MoldeCrudDialog> dialog;

        explicit Window(std::optional<ProdMolde> molde = std::nullopt,
                        ScriptedResponse answer = ScriptedResponse::json(QJsonObject{
                            {"codigo", "1"}}))
        {
            server.on("POST", Molde, answer);
            env = std::make_unique<TestEnv>(server.baseUrl());
            window.resize(1000, 760);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            dialog = MoldeCrudDialog::open(&window, env->container(), "10010", std::move(molde));
            wait(dialog);
        }
        // Called without being awaited: it runs up to co_await, returns to the constructor, and
        // goes on when the dialog answers.
        QCoro::Task<> wait(MoldeCrudDialog *d)
        {
            const auto r = co_await d->result();
            result = r;
        }
        QList<RecordedRequest> posts() const { return server.requests(Molde); }
        // An empty `text` just leaves the field cleared, which is how a test turns a stored value
        // into null.
        static void retype(pform::TextInput *field, const QString &text)
        {
            field->edit()->clear();
            if (!text.isEmpty()) {
                th::typeText(field->edit(), text);
            }
        }
    };

private Q_SLOTS:
    // In the two error columns an empty string means no error, because validation() turns a
    // missing error into one.
    void validation_data()
    {
        QTest::addColumn<QString>("molde");
        QTest::addColumn<QString>("qtd");
        QTest::addColumn<QString>("erroMolde");
        QTest::addColumn<QString>("erroQtd");
        const QString numero = "Digite um número válido";
        QTest::newRow("preenchido") << "12"
                                    << "2"
                                    << ""
                                    << "";
        // The mould number is optional, and blanks around the quantity are tolerated.
        QTest::newRow("molde vazio") << ""
                                     << " 3 "
                                     << ""
                                     << "";
        QTest::newRow("molde com letras") << "doze"
                                          << "2" << numero << "";
        QTest::newRow("molde decimal") << "12.5"
                                       << "2" << numero << "";
        // Blanks alone count as an empty quantity, so the message is the one for a required field,
        // not the one for a bad number.
        QTest::newRow("quantidade vazia") << "12"
                                          << "  "
                                          << ""
                                          << "Campo obrigatório";
        QTest::newRow("quantidade decimal") << "12"
                                            << "1.5"
                                            << "" << numero;
        QTest::newRow("quantidade com letras") << ""
                                               << "dois"
                                               << "" << numero;
    }

    void validation()
    {
        QFETCH(QString, molde);
        QFETCH(QString, qtd);
        QFETCH(QString, erroMolde);
        QFETCH(QString, erroQtd);
        TestEnv env(QStringLiteral("http://127.0.0.1:9"));
        MoldeEditor e(env.container(), "10010", std::nullopt);
        e.molde = molde;
        e.qtdProdMolde = qtd;
        const auto errors = e.validate();
        QCOMPARE(errors.molde.value_or(QString()), erroMolde);
        QCOMPARE(errors.qtdProdMolde.value_or(QString()), erroQtd);
    }

    void newMouldIsSentOnceWithEmptyFieldsAsNull()
    {
        ScriptedResponse slow = ScriptedResponse::json(QJsonObject{{"codigo", "31"}});
        // Keeps the first request unanswered long enough to see the busy button and to try a
        // second save.
        slow.delayMs = 300;
        Window w(std::nullopt, slow);
        QCOMPARE(w.dialog->host()->titleLabel()->text(), QString("Cadastrar Molde"));
        // This preset quantity is the 1 found in the body sent below.
        QCOMPARE(w.dialog->qtdProdMoldeField()->text(), QString("1"));
        QCOMPARE(w.dialog->moldeField()->text(), QString());

        // Letters in "Molde" are refused, not dropped.
        th::typeText(w.dialog->moldeField()->edit(), "sete");
        th::click(w.dialog->saveButton());
        QCOMPARE(w.dialog->moldeField()->error().value_or(QString()),
                 QString("Digite um número válido"));
        // Gives a request sent by mistake time to reach the server before the list is checked.
        QTest::qWait(50);
        QVERIFY(w.posts().isEmpty());

        // Emptied, it is sent as null; a double click sends one request.
        w.dialog->moldeField()->edit()->clear();
        // Editing the field is enough to remove its error; no new save is needed.
        QVERIFY(!w.dialog->moldeField()->error());
        th::typeText(w.dialog->tempInferiorField()->edit(), "175 °C");
        th::click(w.dialog->saveButton());
        QVERIFY(w.dialog->saveButton()->isBusy());
        QVERIFY(!w.dialog->saveButton()->isEnabled());
        QVERIFY(!w.dialog->cancelButton()->isEnabled());
        th::click(w.dialog->saveButton());
        // The click before this meets a disabled button; calling the handler directly shows that
        // it also refuses a second save by itself.
        w.dialog->_handleSave();
        QVERIFY(th::waitUntil([&] { return w.result.has_value(); }));
        QCOMPARE(w.posts().size(), 1);
        // Compared as text, so key order and types count: temperatures are strings, the quantity
        // is a number, and a new mould has an empty codigo and a null company.
        QCOMPARE(
            QString::fromUtf8(w.posts().first().body),
            QString(R"({"codigo":"","idEmpresa":null,"tempInferior":"175 °C",)"
                    R"("tempSuperior":null,"molde":null,"qtdProdMolde":1,"idProduto":"10010"})"));
        QVERIFY(w.result->has_value());
        // The scripted answer holds only a codigo, so this temperature can only come from the
        // form.
        QCOMPARE((*w.result)->tempInferior.value_or(QString()), QString("175 °C"));
    }

    void editKeepsWhatTheFormDoesNotShow()
    {
        Window w(stored());
        QCOMPARE(w.dialog->host()->titleLabel()->text(), QString("Editar Molde"));
        QCOMPARE(w.dialog->moldeField()->text(), QString("12"));
        QCOMPARE(w.dialog->qtdProdMoldeField()->text(), QString("2"));
        QCOMPARE(w.dialog->tempSuperiorField()->text(), QString("185"));
        Window::retype(w.dialog->moldeField(), "14");
        Window::retype(w.dialog->tempSuperiorField(), "");
        th::click(w.dialog->saveButton());
        QVERIFY(th::waitUntil([&] { return w.result.has_value(); }));
        // codigo and idEmpresa come from the stored mould, the cleared temperature becomes null,
        // and the untouched 175 and 2 are sent back as they were.
        QCOMPARE(
            QString::fromUtf8(w.posts().first().body),
            QString(R"({"codigo":"1","idEmpresa":"01","tempInferior":"175",)"
                    R"("tempSuperior":null,"molde":14,"qtdProdMolde":2,"idProduto":"10010"})"));
    }

    void refusedSaveKeepsTheDialog()
    {
        Window w(std::nullopt, ScriptedResponse::json(QJsonObject{{"erro", "qtd"}}, 400));
        // Zero is a whole number, so the form lets it through and the refusal comes from the
        // server's 400.
        Window::retype(w.dialog->qtdProdMoldeField(), "0");
        th::click(w.dialog->saveButton());
        QVERIFY(th::waitForNotice(&w.window, "Erro ao salvar: Exception: Falha ao salvar molde"));
        QCOMPARE(th::currentNotice(&w.window)->color, pform::kNoticeDefault);
        QVERIFY(!w.result.has_value());
        QVERIFY(w.dialog->isVisible());
        QCOMPARE(w.dialog->qtdProdMoldeField()->text(), QString("0"));
        // Enabled again, so the save can be retried with the text still in place.
        QVERIFY(w.dialog->saveButton()->isEnabled());

        // Esc closes it without a result.
        QTest::keyClick(w.dialog->qtdProdMoldeField()->edit(), Qt::Key_Escape);
        QVERIFY(th::waitUntil([&] { return w.result.has_value(); }));
        QVERIFY(!w.result->has_value());
    }
};

// A Q_OBJECT class defined in a .cpp file needs its generated .moc included after it.
QTEST_MAIN(MoldeCrudDialogTest)
#include "molde_crud_dialog.moc"
