/*
 * Runs the real client against a node server started as a child process on a port the system
 * picks. The server's output drives the fixture: the address the client uses is read from it, and
 * both tests look in the same accumulated log to see what did or did not arrive. The two slots
 * depend on their order, since the refusal must be seen before the second one adds the authority.
 * That second slot then builds a fresh environment and application for each of its two sessions.
 */
#include "app/my_app.h"
#include "core/helper/errors.h"
#include "core/providers/apontamento_providers.h"
#include "core/routes/router.h"
#include "core/services/graphql_service.h"
#include "core/services/tls_trust.h"
#include "core/widgets/theme.h"
#include "presentation/widgets/dialogs/auth_dialog.h"
#include "support/await.h"
#include "support/e2e_steps.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"
#include "test_paths.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The client against a demo backend that serves https and wss only, with a certificate signed by
// a test authority: refused (with a clear error, nothing reaching the server) while that
// authority is unknown; once it is trusted, the login and a logging work, the timer connected
// over wss.
class TlsConexaoTest : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QProcess _server;
    QString _log;
    // Empty until the server has announced its address; the wait in initTestCase uses that
    // emptiness as its condition.
    QString _baseUrl;

    // Reading drains the process buffer, so each chunk is appended and the whole text returned. A
    // line printed before a check starts is therefore still found by it.
    QString serverLog()
    {
        _log += QString::fromUtf8(_server.readAllStandardOutput());
        return _log;
    }

private Q_SLOTS:
    void initTestCase()
    {
        Theme::apply(*qobject_cast<QApplication *>(QCoreApplication::instance()));
        QVERIFY(_dir.isValid());
        const QString root = QStringLiteral(ORVANTO_DEVSERVER_DIR "/..");
        QCOMPARE(
            QProcess::execute(QStringLiteral("bash"),
                              {root + QStringLiteral("/scripts/make-tls-cert.sh"), _dir.path()}),
            0);
        // Merged so that serverLog(), which reads standard output alone, also picks up what the
        // server writes to standard error.
        _server.setProcessChannelMode(QProcess::MergedChannels);
        // Port 0 asks the system for a free port, so the real number is known only from the
        // server's own message.
        _server.start(QStringLiteral("node"),
                      {QStringLiteral(ORVANTO_DEVSERVER_DIR "/server.js"), "--port", "0",
                       "--test-mode", "--tls-cert", _dir.filePath("server.pem"), "--tls-key",
                       _dir.filePath("server.key")});
        QVERIFY(_server.waitForStarted());
        const QRegularExpression listening(QStringLiteral("listening on (https://[0-9.]+:\\d+)"));
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto m = listening.match(serverLog());
                if (m.hasMatch()) {
                    _baseUrl = m.captured(1);
                }
                return !_baseUrl.isEmpty();
            },
            20000));
    }

    void cleanupTestCase()
    {
        _server.terminate();
        _server.waitForFinished(5000);
    }

    // Runs first: nothing trusts the test authority yet.
    void unknownAuthorityIsRefused()
    {
        TestEnv env(_baseUrl);
        try {
            th::await(
                env.container().graphQL().query(QStringLiteral("{ __typename }"), std::nullopt));
            QFAIL("a server with an unverified certificate was answered");
        } catch (const std::exception &e) {
            QVERIFY2(
                errorText(e).contains(QStringLiteral("certificado do servidor não verificado")),
                qPrintable(errorText(e)));
        }
        // Gives output still on its way time to arrive; without the pause, the absence check below
        // could pass merely by looking too early.
        QTest::qWait(200);
        QVERIFY2(!serverLog().contains(QStringLiteral("POST /graphql")), qPrintable(_log));

        // The key file exists and is readable but holds no certificate, so this covers the refusal
        // of a file with nothing to add, distinct from a missing one.
        const tls::TrustResult none = tls::trustCaFile(_dir.filePath("server.key"));
        QVERIFY(!none.ok);
        QVERIFY(none.message.contains(QStringLiteral("nenhum certificado")));
    }

    void loginAndLoggingOverTls()
    {
        const tls::TrustResult trust = tls::trustCaFile(_dir.filePath("ca.pem"));
        QVERIFY2(trust.ok, qPrintable(trust.message));
        QCOMPARE(trust.added, 1);

        // The login opens product registration.
        {
            // The block destroys this application and then its environment before the next pair is
            // built, so the two sessions never overlap.
            TestEnv env(_baseUrl);
            MyApp app(env.container(),
                      MyApp::Options{QStringLiteral("/dashboard"), QStringLiteral("/dashboard")});
            QVERIFY(th::e2e::showApp(app, QStringLiteral("/dashboard")));
            QVERIFY(
                th::e2e::logIn(app, QStringLiteral("engenharia"), QStringLiteral("Molde@2024")));
        }

        // A logging from the badge to the logging screen; its timer talks to the server over wss.
        TestEnv env(_baseUrl);
        MyApp app(env.container(),
                  MyApp::Options{QStringLiteral("/apontamento"), QStringLiteral("/")});
        app.resize(th::windowSize());
        app.show();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        QVERIFY(
            th::e2e::enterLogging(app, {QStringLiteral("CR10005"),
                                        QStringLiteral("Francisco das Chagas Silva"), 26030, 30}));
        const ApontamentoFlowState &s =
            env.container().get<ApontamentoProviders>().apontamentoFlowProvider().state();
        QVERIFY(s.apontamentoAtivo && s.apontamentoAtivo->idApProd);
        // The line comes from the server's log, so it proves the timer's message arrived, not just
        // that the client tried to connect.
        QVERIFY2(th::waitUntil([&] { return serverLog().contains("WS SYNC op=26030"); }, 10000),
                 qPrintable(_log));
    }
};

QTEST_MAIN(TlsConexaoTest)
#include "tls_conexao.moc"
