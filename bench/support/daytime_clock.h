#pragma once

#include "core/helper/clock.h"

#include <QDateTime>

// The system clock's timers with the wall-clock reading moved into working hours, for runs made
// at night (the timers refuse to count outside working hours).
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
