#pragma once

#include "core/helper/clock.h"

#include <QDateTime>

// The system clock's timers with the wall-clock reading moved to 10:00 today, inside working
// hours, for runs at any hour (the timers refuse to count outside working hours) that still need
// real time to pass: soak runs, and end-to-end tests that start a timer against the demo backend.
class DaytimeClock final : public Clock {
public:
    DaytimeClock()
        : _offsetMs(
              QDateTime::currentDateTime().msecsTo(QDateTime(QDate::currentDate(), QTime(10, 0))))
    {
    }
    [[nodiscard]] QDateTime now() const override
    {
        return QDateTime::currentDateTime().addMSecs(_offsetMs);
    }
    [[nodiscard]] TimerHandle schedule(int ms, bool repeat, QObject *context,
                                       std::function<void()> fn) override
    {
        return _system.schedule(ms, repeat, context, std::move(fn));
    }

private:
    SystemClock _system;
    qint64 _offsetMs;
};
