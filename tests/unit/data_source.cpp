#include "core/helper/clock.h"
#include "core/state/data_source.h"
#include "core/state/data_source_family.h"
#include "support/await.h"

#include <QTest>

// The data-source semantics every screen relies on: one load for many watchers, keys by value,
// reloads that keep or drop the value, failures as values, auto-dispose.
class DataSourceTest : public QObject {
    Q_OBJECT

    // A backend stand-in: each load waits on the fake clock and answers the next value (or fails).
    struct Backend {
        FakeClock clock;
        // Loads still waiting end with the test (a load left waiting would never be freed).
        ~Backend() { clock.advance(60'000); }
        int calls = 0;
        int value = 0;
        bool fail = false;
        QCoro::Task<int> load(int delayMs = 100)
        {
            ++calls;
            const int v = ++value;
            const bool f = fail;
            co_await clock.delay(delayMs);
            if (f) {
                throw AppException(QStringLiteral("falhou"));
            }
            co_return v;
        }
        QCoro::Task<int> loadKey(int key)
        {
            ++calls;
            co_await clock.delay(10);
            co_return key * 10;
        }
    };

private Q_SLOTS:
    void twoWatchersShareOneLoad()
    {
        Backend b;
        DataSource<int> src([&b] { return b.load(); });
        QObject screenA;
        QObject screenB;
        int changesA = 0;
        auto wa = src.watch(&screenA, [&] { ++changesA; });
        auto wb = src.watch(&screenB, [] {});
        QVERIFY(src.peek().isLoading());
        b.clock.advance(100);
        QCOMPARE(b.calls, 1);
        QVERIFY(src.peek().hasData());
        QCOMPARE(src.peek().value(), 1);
        QVERIFY(changesA >= 1);
        // Later watches and future() use the cached value.
        auto wc = src.watch(&screenA, [] {});
        QCOMPARE(th::await(src.future()), 1);
        QCOMPARE(b.calls, 1);
    }

    void invalidateKeepsValueResetShowsLoading()
    {
        Backend b;
        DataSource<int> src([&b] { return b.load(); });
        QObject screen;
        auto w = src.watch(&screen, [] {});
        b.clock.advance(100);
        QCOMPARE(src.peek().value(), 1);

        src.invalidate(); // watched: reloads at once, last value stays visible
        QVERIFY(src.peek().hasData());
        QVERIFY(src.peek().isRefreshing());
        QCOMPARE(src.peek().value(), 1);
        b.clock.advance(100);
        QCOMPARE(src.peek().value(), 2);
        QVERIFY(!src.peek().isRefreshing());

        src.reset(); // drops the value
        QVERIFY(src.peek().isLoading());
        b.clock.advance(100);
        QCOMPARE(src.peek().value(), 3);
        QCOMPARE(b.calls, 3);
    }

    void unwatchedReloadWaitsForNextUse()
    {
        Backend b;
        DataSource<int> src([&b] { return b.load(); });
        b.clock.advance(0);
        auto f = [&] {
            auto task = src.future();
            b.clock.advance(100);
            return th::await(std::move(task));
        };
        QCOMPARE(f(), 1);
        src.invalidate();
        QCOMPARE(b.calls, 1); // nobody watches: nothing fetched yet
        QCOMPARE(src.peek().value(), 1);
        QCOMPARE(f(), 2);
        QCOMPARE(b.calls, 2);
    }

    void failureIsAValueAndNotRetriedByItself()
    {
        Backend b;
        b.fail = true;
        DataSource<int> src([&b] { return b.load(); });
        QObject screen;
        auto w = src.watch(&screen, [] {});
        b.clock.advance(100);
        QVERIFY(src.peek().hasError());
        QCOMPARE(src.peek().errorText(), QStringLiteral("Exception: falhou"));
        b.clock.advance(10000);
        QCOMPARE(b.calls, 1);

        auto task = src.future();
        bool threw = false;
        try {
            th::await(std::move(task));
        } catch (const AppException &e) {
            threw = e.message() == QStringLiteral("falhou");
        }
        QVERIFY(threw);

        b.fail = false;
        src.invalidate();
        b.clock.advance(100);
        QVERIFY(src.peek().hasData());
    }

    void staleAnswerAfterResetIsDropped()
    {
        Backend b;
        DataSource<int> src([&b] { return b.load(); });
        QObject screen;
        auto w = src.watch(&screen, [] {});
        b.clock.advance(50); // first load half-way
        src.reset();         // second load starts
        b.clock.advance(100);
        QCOMPARE(src.peek().value(), 2); // the first answer never replaced it
    }

    void resetWhileAwaitedLoadsAgainForTheWaiter()
    {
        Backend b;
        DataSource<int> src([&b] { return b.load(); });
        auto task = src.future(); // awaited, not watched
        b.clock.advance(50);
        src.reset(); // the awaited load is dropped: the waiter gets the next one
        b.clock.advance(100);
        QCOMPARE(th::await(std::move(task)), 2);
        QCOMPARE(b.calls, 2);
    }

    void resetTellsWatchersAtOnce()
    {
        Backend b;
        DataSource<int> src([&b] { return b.load(); });
        QObject screen;
        QList<bool> seenLoading;
        auto w = src.watch(&screen, [&] { seenLoading << src.peek().isLoading(); });
        b.clock.advance(100);
        seenLoading.clear();
        src.reset();
        QCOMPARE(seenLoading, QList<bool>{true}); // drawn as loading before the answer comes
        b.clock.advance(100);
        QCOMPARE(seenLoading, (QList<bool>{true, false}));
    }

    void familyKeysByValue()
    {
        Backend b;
        DataSourceFamily<std::optional<int>, int, OptionalKeyHash<int>> family(
            [&b](const std::optional<int> &k) { return b.loadKey(k.value_or(0)); });
        QObject screen;
        auto w1 = family(std::optional<int>(7)).watch(&screen, [] {});
        auto w2 = family(std::optional<int>(7)).watch(&screen, [] {});
        auto w3 = family(std::nullopt).watch(&screen, [] {});
        QVERIFY(&family(7) != &family(std::nullopt));
        b.clock.advance(10);
        QCOMPARE(b.calls, 2);
        QCOMPARE(family(7).peek().value(), 70);
        QCOMPARE(family(std::nullopt).peek().value(), 0);
    }

    void autoDisposeDropsUnusedMembers()
    {
        Backend b;
        DataSourceFamily<int, int> family([&b](const int &k) { return b.loadKey(k); },
                                          DataSourceBase::Lifetime::AutoDispose);
        for (int i = 0; i < 20; ++i) {
            auto task = family(i).future();
            b.clock.advance(10);
            QCOMPARE(th::await(std::move(task)), i * 10);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(family.size(), std::size_t(0)); // nothing kept per use
        QCOMPARE(b.calls, 20);

        QObject screen;
        {
            auto w = family(1).watch(&screen, [] {});
            b.clock.advance(10);
            QCOMPARE(family.size(), std::size_t(1));
        }
        QCOMPARE(family.size(), std::size_t(0));
    }

    // A coroutine waiting for a load resumes when the source goes away (the container is torn
    // down): it gets a failure instead of waiting for ever.
    void waiterResumesWhenTheSourceGoes()
    {
        Backend b;
        auto src = std::make_unique<DataSource<int>>([&b] { return b.load(); });
        bool terminou = false;
        QString erro;
        auto esperar = [&]() -> QCoro::Task<> {
            try {
                co_await src->future();
            } catch (const std::exception &e) {
                erro = errorText(e);
            }
            terminou = true;
        };
        esperar();
        QVERIFY(!terminou);
        src.reset();
        QVERIFY(terminou);
        QCOMPARE(erro, QStringLiteral("Exception: fonte de dados encerrada"));
    }
};

QTEST_GUILESS_MAIN(DataSourceTest)
#include "data_source.moc"
