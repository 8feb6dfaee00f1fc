#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

// A pending single-shot or periodic timer. Move-only; cancels the timer when destroyed, so a
// member handle stops its timer together with its owner.
class TimerHandle {
public:
    struct State {
        virtual ~State() = default;
        virtual void cancel() = 0;
        [[nodiscard]] virtual bool isActive() const = 0;
    };

    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<State> s) : _state(std::move(s)) {}
    TimerHandle(TimerHandle &&) noexcept = default;
    TimerHandle &operator=(TimerHandle &&other) noexcept;
    TimerHandle(const TimerHandle &) = delete;
    TimerHandle &operator=(const TimerHandle &) = delete;
    ~TimerHandle();

    void cancel();
    [[nodiscard]] bool isActive() const;

private:
    std::shared_ptr<State> _state;
};

// Every wall-clock read and every business timer goes through a Clock, so that tests can set
// the time (17:48:59, 08:00) and step timers without sleeping.
class Clock {
public:
    virtual ~Clock() = default;

    [[nodiscard]] virtual QDateTime now() const = 0;

    // Runs `fn` after `ms` (once, or every `ms` when `repeat`), on the thread's event loop, as
    // long as `context` (when given) is alive and the handle has not been cancelled/destroyed.
    [[nodiscard]] virtual TimerHandle schedule(int ms, bool repeat, QObject *context,
                                               std::function<void()> fn) = 0;

    [[nodiscard]] TimerHandle singleShot(int ms, QObject *context, std::function<void()> fn)
    {
        return schedule(ms, false, context, std::move(fn));
    }
    [[nodiscard]] TimerHandle periodic(int ms, QObject *context, std::function<void()> fn)
    {
        return schedule(ms, true, context, std::move(fn));
    }

    // co_await clock.delay(500): resumes the coroutine after `ms`. Code after it must check
    // that what it touches is still alive.
    struct DelayAwaiter {
        Clock *clock;
        int ms;
        TimerHandle handle;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h)
        {
            handle = clock->schedule(ms, false, nullptr, [h]() mutable { h.resume(); });
        }
        void await_resume() const noexcept {}
    };
    [[nodiscard]] DelayAwaiter delay(int ms) { return DelayAwaiter{this, ms, {}}; }
};

// The real clock: local time and QTimer.
class SystemClock final : public Clock {
public:
    [[nodiscard]] QDateTime now() const override;
    [[nodiscard]] TimerHandle schedule(int ms, bool repeat, QObject *context,
                                       std::function<void()> fn) override;
};

// A clock for tests and benchmarks: time stands still until advanced; advancing fires the due
// timers in time order, each with `now()` set to its due time.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(10, 0)));

    [[nodiscard]] QDateTime now() const override { return _now; }
    [[nodiscard]] TimerHandle schedule(int ms, bool repeat, QObject *context,
                                       std::function<void()> fn) override;

    void setNow(const QDateTime &t) { _now = t; }
    // Moves time forward by `ms`, firing every timer that falls due on the way.
    void advance(qint64 ms);
    // Fires timers due now without moving time.
    void flush() { advance(0); }
    [[nodiscard]] int pendingTimers() const;

private:
    struct Entry;
    QDateTime _now;
    qint64 _elapsedMs = 0;
    quint64 _seq = 0;
    std::vector<std::shared_ptr<Entry>> _entries;
};
