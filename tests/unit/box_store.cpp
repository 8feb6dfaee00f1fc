/*
 * Runs the box store against real files in temporary folders, each removed when its test ends. A
 * store is opened for a folder, hands out named boxes, and the boxes read and write byte values by
 * key. Closing happens when the owning pointer lets go, so scopes and reset() decide when a folder
 * is free to be opened again. The last test adds a second thread that locks the same file through
 * its own connection.
 */
#include "core/helper/errors.h"
#include "core/storage/box_store.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

// The local box store: values survive a reopen; a store that cannot be opened fails loudly; one
// store per data folder; a file held for a moment by another connection delays a write.
class BoxStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valuesSurviveAReopen()
    {
        // Declared outside the inner block so that the folder outlives the first store and the
        // second one finds its file.
        QTemporaryDir dir;
        {
            auto store = BoxStore::open(dir.path());
            Box &timers = store->openBox(QStringLiteral("timers"));
            timers.put(QStringLiteral("timer_1234_7"), QByteArrayLiteral(R"({"elapsedSeconds":5})"));
            // A second put under the same key replaces the value: 5 becomes 6, and the key is
            // listed once below.
            timers.put(QStringLiteral("timer_1234_7"), QByteArrayLiteral(R"({"elapsedSeconds":6})"));
            timers.put(QStringLiteral("timer_1234_null"), QByteArrayLiteral(R"({"elapsedSeconds":1})"));
        }
        auto store = BoxStore::open(dir.path());
        Box &timers = store->openBox(QStringLiteral("timers"));
        QCOMPARE(timers.getJson(QStringLiteral("timer_1234_7"))->value("elapsedSeconds").toInt(), 6);
        QCOMPARE(timers.keys(), (QStringList{"timer_1234_7", "timer_1234_null"}));
        QVERIFY(!timers.get(QStringLiteral("timer_1_1")).has_value());
        timers.put(QStringLiteral("bad"), QByteArrayLiteral("not json"));
        // put takes the bytes as they are; the text is only parsed by getJson, so the failure
        // appears on reading.
        QVERIFY_THROWS_EXCEPTION(AppException, timers.getJson(QStringLiteral("bad")));
    }

    void unopenableStoreRaises()
    {
        QTemporaryDir dir;
        // A regular file stands where a folder is expected, so no store file can be created
        // beneath it.
        const QString notADir = dir.filePath(QStringLiteral("file"));
        QFile f(notADir);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        QVERIFY_THROWS_EXCEPTION(AppException, BoxStore::open(notADir));
        auto store = BoxStore::open(dir.path());
        // The box name is checked when the box is opened, so text carrying SQL is refused with an
        // exception.
        QVERIFY_THROWS_EXCEPTION(AppException, store->openBox(QStringLiteral("timers; DROP TABLE x")));
    }

    void oneStorePerFolder()
    {
        QTemporaryDir dir;
        auto first = BoxStore::open(dir.path());
        first->openBox(QStringLiteral("timers"))
            .put(QStringLiteral("timer_1_1"), QByteArrayLiteral("{}"));
        QVERIFY_THROWS_EXCEPTION(BoxStoreInUseError, BoxStore::open(dir.path()));
        QTemporaryDir other;
        QVERIFY(BoxStore::open(other.path())); // another folder is another client's
        // Destroying the store gives up its claim on the folder; without this the next open would
        // raise BoxStoreInUseError.
        first.reset();
        auto again = BoxStore::open(dir.path()); // free once the first store is closed
        QCOMPARE(again->openBox(QStringLiteral("timers")).keys(), QStringList{"timer_1_1"});
    }

    void waitsForAFileHeldForAMoment()
    {
        using namespace std::chrono_literals;
        QTemporaryDir dir;
        auto store = BoxStore::open(dir.path());
        Box &timers = store->openBox(QStringLiteral("timers"));
        const QString path = store->filePath();
        std::atomic<bool> held{false};
        std::thread holder([&] {
            {
                // A Qt SQL connection may only be used in the thread that created it, so the
                // holder opens its own under a separate name.
                QSqlDatabase db =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
                db.setDatabaseName(path);
                db.open();
                QSqlQuery q(db);
                q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
                // Raised after BEGIN EXCLUSIVE, so the main thread does not try its write before
                // the lock has been requested.
                held = true;
                std::this_thread::sleep_for(300ms);
                q.exec(QStringLiteral("COMMIT"));
            }
            // The block above has ended, so the query and the connection object are gone; removing
            // a connection still in use makes Qt warn.
            QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        });
        while (!held) {
            std::this_thread::yield();
        }
        // Starts while the other transaction is open for about 300 ms, so it has to wait for the
        // COMMIT rather than fail at once.
        timers.put(QStringLiteral("timer_1_1"), QByteArrayLiteral(R"({"elapsedSeconds":1})"));
        holder.join();
        QCOMPARE(timers.get(QStringLiteral("timer_1_1")).value_or(QByteArray()),
                 QByteArrayLiteral(R"({"elapsedSeconds":1})"));
    }
};

QTEST_GUILESS_MAIN(BoxStoreTest)
#include "box_store.moc"
