#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "presentation/widgets/busy_button.h"
#include "presentation/widgets/dialogs/complementos_crud_dialog.h"
#include "presentation/widgets/dialogs/expedicao_crud_dialog.h"
#include "presentation/widgets/dialogs/ficha_tecnica_crud_dialog.h"
#include "presentation/widgets/dialogs/molde_crud_dialog.h"
#include "presentation/widgets/dialogs/qualidade_crud_dialog.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QPushButton>
#include <QTest>
#include <functional>

// What every record dialog of product registration does around its save, whichever record it
// holds: "Salvar" busy and "Cancelar" disabled while the request runs, one request for a double
// click, and a dialog closed before the answer goes quietly (its request ends with it, nothing
// resumes inside the dialog being destroyed, no notice). The sanitizer build checks the last one
// for reads of freed memory.
class RecordDialogsTest : public QObject {
    Q_OBJECT

    using Open = std::function<ProdutoDialogShell *(QWidget *, StateContainer &)>;
    static inline const QString R = QStringLiteral("/api/produto-modelo");

private Q_SLOTS:
    void closedWhileSaving_data()
    {
        QTest::addColumn<Open>("open");
        QTest::addColumn<QString>("route");
        const QString produto = QStringLiteral("10010");
        QTest::newRow("molde") << Open([=](QWidget *w, StateContainer &c) -> ProdutoDialogShell * {
            return MoldeCrudDialog::open(w, c, produto, std::nullopt);
        }) << R + "/molde";
        QTest::newRow("qualidade")
            << Open([=](QWidget *w, StateContainer &c) -> ProdutoDialogShell * {
                   return QualidadeCrudDialog::open(w, c, produto, std::nullopt);
               })
            << R + "/qualidade";
        QTest::newRow("expedicao")
            << Open([=](QWidget *w, StateContainer &c) -> ProdutoDialogShell * {
                   return ExpedicaoCrudDialog::open(w, c, produto, std::nullopt);
               })
            << R + "/expedicao";
        QTest::newRow("complementos")
            << Open([=](QWidget *w, StateContainer &c) -> ProdutoDialogShell * {
                   return ComplementosCrudDialog::open(w, c, produto, std::nullopt);
               })
            << R + "/complementos";
        QTest::newRow("ficha") << Open([=](QWidget *w, StateContainer &c) -> ProdutoDialogShell * {
            return FichaTecnicaCrudDialog::open(w, c, produto, std::nullopt);
        }) << R + "/ficha";
    }

    void closedWhileSaving()
    {
        QFETCH(Open, open);
        QFETCH(QString, route);
        FakeBackend server;
        ScriptedResponse slow = ScriptedResponse::json(QJsonObject{{"codigo", "1"}}, 200);
        slow.delayMs = 600;
        server.on("POST", route, slow);
        TestEnv env(server.baseUrl());
        QWidget window;
        window.resize(1000, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QPointer<ProdutoDialogShell> dialog = open(&window, env.container());
        QPointer<OverlayDialog> host = dialog->host();
        th::click(dialog->saveButton());
        QVERIFY(dialog->saveButton()->isBusy());
        QVERIFY(!dialog->cancelButton()->isEnabled());
        th::click(dialog->saveButton());
        QVERIFY(th::waitUntil([&] { return server.requests(route).size() == 1; }));

        QTest::keyClick(host, Qt::Key_Escape);
        QVERIFY(th::waitUntil([&] { return dialog.isNull() && host.isNull(); }));
        // Past the time the answer would have come: nothing more is sent or shown.
        QTest::qWait(800);
        QCOMPARE(server.requests(route).size(), 1);
        QVERIFY(!th::currentNotice(&window));
    }
};

QTEST_MAIN(RecordDialogsTest)
#include "record_dialogs.moc"
