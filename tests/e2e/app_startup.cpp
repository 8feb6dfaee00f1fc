#include "support/fake_backend.h"
#include "support/widget_helpers.h"
#include "test_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The real executable: it opens its window, shows the splash without a single request to the
// backend and then the home, which asks only for its statistics; and it refuses to start when its
// local store cannot be opened.
class AppStartupTest : public QObject {
    Q_OBJECT

    static QProcessEnvironment env(const QString &dataDir)
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("ORVANTO_DATA_DIR"), dataDir);
        return e;
    }

private Q_SLOTS:
    void showsSplashThenHomeAskingOnlyForStatistics()
    {
        FakeBackend server;
        QTemporaryDir data;
        QProcess app;
        app.setProcessEnvironment(env(data.path()));
        app.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer clock;
        clock.start();
        app.start(QStringLiteral(ORVANTO_APP_BINARY),
                  {"--base-url", server.baseUrl(), "--quit-after", "2600"});
        QVERIFY(app.waitForStarted());
        // Keep serving the event loop so the fake backend could answer (it must not be asked).
        QVERIFY(th::waitUntil([&] { return app.state() == QProcess::NotRunning; }, 15000));
        const QString out = QString::fromUtf8(app.readAll());
        QCOMPARE(app.exitCode(), 0);
        const QRegularExpression firstFrame(QStringLiteral("first frame painted: (\\d+) ms"));
        const auto m = firstFrame.match(out);
        QVERIFY2(m.hasMatch(), qPrintable(out));
        const qsizetype splash = out.indexOf(QStringLiteral("🧭 [ROUTER] go /\n"));
        const qsizetype home = out.indexOf(QStringLiteral("🧭 [ROUTER] go /dashboard"));
        QVERIFY2(splash >= 0 && home > splash, qPrintable(out));
        QVERIFY(QFile::exists(data.filePath(QStringLiteral("orvanto_boxes.sqlite"))));
        // Start-up calls nothing; the home then asks only for its statistics.
        for (const RecordedRequest &r : server.requests()) {
            QVERIFY2(r.path.startsWith(QStringLiteral("/api/dashboard/")), qPrintable(r.path));
        }
        QCOMPARE(server.webSocketConnectionsAccepted(), 0);
    }

    void refusesToStartWithoutItsLocalStore()
    {
        QTemporaryDir dir;
        const QString notADir = dir.filePath(QStringLiteral("not-a-folder"));
        QFile f(notADir);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QProcess app;
        app.setProcessEnvironment(env(notADir));
        app.start(QStringLiteral(ORVANTO_APP_BINARY), {"--quit-after", "100"});
        QVERIFY(app.waitForFinished(15000));
        QVERIFY(app.exitCode() != 0);
        const QString err = QString::fromUtf8(app.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("não foi possível abrir o armazenamento local")),
                 qPrintable(err));
        QVERIFY(!err.contains(QStringLiteral("first frame painted")));
    }

    // One client per data folder: a second start on the folder of a running client says so in
    // Portuguese and ends with an error before it touches the local store. Once the first one is
    // gone (even killed, its lock file left behind) the folder opens again.
    void secondClientOnTheSameFolderIsRefused()
    {
        QTemporaryDir data;
        QProcess first;
        first.setProcessEnvironment(env(data.path()));
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(QStringLiteral(ORVANTO_APP_BINARY),
                    {"--base-url", unreachableBaseUrl(), "--quit-after", "60000"});
        QVERIFY(first.waitForStarted());
        QByteArray firstOut;
        QVERIFY(th::waitUntil(
            [&] {
                firstOut += first.readAll();
                return firstOut.contains("first frame painted");
            },
            15000));
        const auto folder = [&data] {
            QStringList out;
            const auto files = QDir(data.path()).entryInfoList(QDir::Files, QDir::Name);
            for (const QFileInfo &f : files) {
                QFile file(f.filePath());
                file.open(QIODevice::ReadOnly);
                out << f.fileName() + QLatin1Char(' ') +
                           QString::fromLatin1(
                               QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1)
                                   .toHex());
            }
            return out;
        };
        const QStringList before = folder();
        QVERIFY2(before.size() >= 2, qPrintable(before.join('\n'))); // the store and its lock

        QProcess second;
        second.setProcessEnvironment(env(data.path()));
        second.start(QStringLiteral(ORVANTO_APP_BINARY), {"--quit-after", "100"});
        QVERIFY(second.waitForFinished(15000));
        QVERIFY(second.exitCode() != 0);
        const QString err = QString::fromUtf8(second.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("O Orvanto já está aberto nesta pasta de dados")),
                 qPrintable(err));
        QVERIFY(!err.contains(QStringLiteral("first frame painted")));
        QCOMPARE(folder(), before);

        first.kill();
        QVERIFY(first.waitForFinished(15000));
        QProcess third;
        third.setProcessEnvironment(env(data.path()));
        third.start(QStringLiteral(ORVANTO_APP_BINARY), {"--quit-after", "100"});
        QVERIFY(third.waitForFinished(15000));
        QCOMPARE(third.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(AppStartupTest)
#include "app_startup.moc"
