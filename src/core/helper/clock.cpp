/*
 * Runs timers behind move-only handles, once on QTimer and once on a simulated time line.
 * schedule() returns a handle whose timer is already pending, so dropping the handle cancels the
 * timer at once. SystemClock leaves the firing to the Qt event loop, while FakeClock queues
 * entries and fires them only inside advance(), on the caller's stack.
 */
#include "core/helper/clock.h"

#include <QTimer>
#include <algorithm>

// Cancels the timer held so far before taking the other one. FakeClock also keeps its entries in
// _entries, so overwriting _state alone would let the old timer fire.
TimerHandle &TimerHandle::operator=(TimerHandle &&other) noexcept
{
    if (this != &other) {
        cancel();
        _state = std::move(other._state);
    }
    return *this;
}

TimerHandle::~TimerHandle() { cancel(); }

void TimerHandle::cancel()
{
    if (_state) {
        _state->cancel();
        _state.reset();
    }
}

bool TimerHandle::isActive() const { return _state && _state->isActive(); }

// --- SystemClock -----------------------------------------------------------------------------

namespace {

struct QtTimerState final : TimerHandle::State {
    // Turns null when the context, as the timer's parent, deletes the timer.
    QPointer<QTimer> timer;
    bool fired = false;
    bool repeat = false;
    void cancel() override
    {
        if (timer) {
            timer->stop();
            // Deferred because cancel() may run inside this timer's own callback, whose lambda an
            // immediate delete would destroy.
            timer->deleteLater();
            timer = nullptr;
        }
    }
    [[nodiscard]] bool isActive() const override { return timer && timer->isActive(); }
};

} // namespace

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

TimerHandle SystemClock::schedule(int ms, bool repeat, QObject *context, std::function<void()> fn)
{
    auto state = std::make_shared<QtTimerState>();
    auto *timer = new QTimer(context);
    timer->setSingleShot(!repeat);
    timer->setInterval(ms);
    timer->setTimerType(Qt::PreciseTimer); // coarse timers may fire 5 % early
    state->timer = timer;
    state->repeat = repeat;
    std::weak_ptr<QtTimerState> weak = state;
    QObject::connect(timer, &QTimer::timeout, timer, [weak, fn = std::move(fn), timer]() {
        auto s = weak.lock();
        if (!s || s->timer != timer) {
            return;
        }
        // A single shot is detached before fn runs, so isActive() is already false in the
        // callback.
        if (!s->repeat) {
            s->timer = nullptr;
            timer->deleteLater();
        }
        fn();
    });
    timer->start();
    return TimerHandle(state);
}

// --- FakeClock -------------------------------------------------------------------------------

struct FakeClock::Entry final : TimerHandle::State {
    qint64 dueMs = 0;
    int intervalMs = 0;
    bool repeat = false;
    bool cancelled = false;
    quint64 seq = 0;
    QPointer<QObject> context;
    // Tells "no context given" from "context deleted"; the QPointer is null in both cases.
    bool hasContext = false;
    std::function<void()> fn;
    void cancel() override { cancelled = true; }
    [[nodiscard]] bool isActive() const override
    {
        return !cancelled && (!hasContext || context);
    }
};

FakeClock::FakeClock(QDateTime start) : _now(std::move(start)) {}

TimerHandle FakeClock::schedule(int ms, bool repeat, QObject *context, std::function<void()> fn)
{
    auto e = std::make_shared<Entry>();
    e->dueMs = _elapsedMs + std::max(0, ms);
    // At least 1, or a periodic timer of 0 ms would keep advance() from ending.
    e->intervalMs = std::max(1, ms);
    e->repeat = repeat;
    e->seq = ++_seq;
    e->context = context;
    e->hasContext = context != nullptr;
    e->fn = std::move(fn);
    _entries.push_back(e);
    return TimerHandle(e);
}

void FakeClock::advance(qint64 ms)
{
    const qint64 target = _elapsedMs + std::max<qint64>(0, ms);
    // Searches afresh after each callback, which may add or cancel timers; one added with a due
    // time up to target still fires in this call. With a 100 ms periodic and a 150 ms single
    // timer, advance(300) fires at 100, 150, 200 and 300.
    for (;;) {
        // Drop dead entries, then pick the earliest due one (ties by creation order).
        std::erase_if(_entries, [](const auto &e) { return !e->isActive(); });
        std::shared_ptr<Entry> next;
        for (const auto &e : _entries) {
            if (e->dueMs <= target && (!next || e->dueMs < next->dueMs ||
                                       (e->dueMs == next->dueMs && e->seq < next->seq))) {
                next = e;
            }
        }
        if (!next) {
            break;
        }
        _now = _now.addMSecs(next->dueMs - _elapsedMs);
        _elapsedMs = next->dueMs;
        if (next->repeat) {
            next->dueMs += next->intervalMs;
            // A new number puts the next run behind timers already waiting for the same instant.
            next->seq = ++_seq;
        } else {
            next->cancelled = true;
        }
        auto fn = next->fn; // the callback may cancel or replace its own entry
        fn();
    }
    _now = _now.addMSecs(target - _elapsedMs);
    _elapsedMs = target;
}

int FakeClock::pendingTimers() const
{
    // Cancelled entries stay in the vector until the next advance(), so its size would count too
    // many.
    return static_cast<int>(std::count_if(_entries.begin(), _entries.end(),
                                          [](const auto &e) { return e->isActive(); }));
}
