/*
 * Builds, restarts and tears down a test's container over its storage. The clock is made once and
 * outlives restarts, so time carries on; a fake clock wins over the daytime one.
 */
#include "support/test_env.h"
#include "support/daytime_clock.h"

TestEnv::TestEnv(Options options) : _options(std::move(options))
{
    if (_options.fakeClock) {
        _clock = std::make_unique<FakeClock>(_options.start);
    } else if (_options.daytimeClock) {
        _daytimeClock = std::make_unique<DaytimeClock>();
    }
    restart();
}

TestEnv::~TestEnv()
{
    // The container holds a plain pointer to the box store, so it must go first.
    _container.reset();
    _box.reset();
}

void TestEnv::restart()
{
    _container.reset();
    // The old store is released before the same folder is opened again.
    _box.reset();
    _box = BoxStore::open(_dir.path());
    _box->openBox(QStringLiteral("timers"));
    _container = std::make_unique<StateContainer>(
        StateContainer::Options{AppConstants(_options.baseUrl), _box.get(),
                                _clock ? static_cast<Clock *>(_clock.get()) : _daytimeClock.get()});
}
