#pragma once

#include "core/helper/clock.h"
#include "core/state/state_container.h"
#include "core/storage/box_store.h"

#include <QTemporaryDir>
#include <memory>

// A state container for one test: bound to a base address (usually a FakeBackend's), with a
// fresh data folder holding the box "timers", and a FakeClock when the test drives time.
class TestEnv {
public:
    struct Options {
        QString baseUrl;
        bool fakeClock = false;
        QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(10, 0));
        // Without a fake clock: real time, read as if it were 10:00 today (see DaytimeClock).
        bool daytimeClock = false;
    };
    explicit TestEnv(Options options);
    explicit TestEnv(const QString &baseUrl, bool fakeClock = false)
        : TestEnv(Options{baseUrl, fakeClock, QDateTime(QDate(2026, 3, 2), QTime(10, 0))})
    {
    }
    ~TestEnv();

    [[nodiscard]] StateContainer &container() { return *_container; }
    [[nodiscard]] BoxStore &boxStore() { return *_box; }
    [[nodiscard]] Box &timers() { return _box->openBox(QStringLiteral("timers")); }
    // The fake clock (only with fakeClock = true).
    [[nodiscard]] FakeClock &clock() { return *_clock; }
    [[nodiscard]] QString dataDir() const { return _dir.path(); }
    // Tears the container down and builds a new one on the same data folder (an app restart).
    void restart();

private:
    Options _options;
    QTemporaryDir _dir;
    std::unique_ptr<BoxStore> _box;
    std::unique_ptr<FakeClock> _clock;
    std::unique_ptr<Clock> _daytimeClock;
    std::unique_ptr<StateContainer> _container;
};
