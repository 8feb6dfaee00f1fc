#include "core/helper/errors.h"
#include "core/storage/box_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The local box store: values survive a reopen; a store that cannot be opened fails loudly.
class BoxStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valuesSurviveAReopen()
    {
        QTemporaryDir dir;
        {
            auto store = BoxStore::open(dir.path());
            Box &timers = store->openBox(QStringLiteral("timers"));
            timers.put(QStringLiteral("timer_1234_7"), QByteArrayLiteral(R"({"elapsedSeconds":5})"));
            timers.put(QStringLiteral("timer_1234_7"), QByteArrayLiteral(R"({"elapsedSeconds":6})"));
            timers.put(QStringLiteral("timer_1234_null"), QByteArrayLiteral(R"({"elapsedSeconds":1})"));
        }
        auto store = BoxStore::open(dir.path());
        Box &timers = store->openBox(QStringLiteral("timers"));
        QCOMPARE(timers.getJson(QStringLiteral("timer_1234_7"))->value("elapsedSeconds").toInt(), 6);
        QCOMPARE(timers.keys(), (QStringList{"timer_1234_7", "timer_1234_null"}));
        QVERIFY(!timers.get(QStringLiteral("timer_1_1")).has_value());
        timers.put(QStringLiteral("bad"), QByteArrayLiteral("not json"));
        QVERIFY_THROWS_EXCEPTION(AppException, timers.getJson(QStringLiteral("bad")));
    }

    void unopenableStoreRaises()
    {
        QTemporaryDir dir;
        const QString notADir = dir.filePath(QStringLiteral("file"));
        QFile f(notADir);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        QVERIFY_THROWS_EXCEPTION(AppException, BoxStore::open(notADir));
        auto store = BoxStore::open(dir.path());
        QVERIFY_THROWS_EXCEPTION(AppException, store->openBox(QStringLiteral("timers; DROP TABLE x")));
    }
};

QTEST_GUILESS_MAIN(BoxStoreTest)
#include "box_store.moc"
