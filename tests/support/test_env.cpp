#include "support/test_env.h"

TestEnv::TestEnv(Options options) : _options(std::move(options))
{
    if (_options.fakeClock) {
        _clock = std::make_unique<FakeClock>(_options.start);
    }
    restart();
}

TestEnv::~TestEnv()
{
    _container.reset();
    _box.reset();
}

void TestEnv::restart()
{
    _container.reset();
    _box.reset();
    _box = BoxStore::open(_dir.path());
    _box->openBox(QStringLiteral("timers"));
    _container = std::make_unique<StateContainer>(
        StateContainer::Options{AppConstants(_options.baseUrl), _box.get(), _clock.get()});
}
