#pragma once

#include <QString>
#include <chrono>
#include <optional>

// Text forms of dates and durations shown by the operator screens.
namespace datetext {

// A server date ("YYYY-MM-DD") and time ("HH:MM:SS", a fraction after "." is dropped), both in
// UTC, as local time written with `pattern` in the pt_BR locale ("dd/MM/yyyy HH:mm"); "-" when
// either is absent or does not read as a date and time.
[[nodiscard]] QString utcAsLocal(const std::optional<QString> &date,
                                 const std::optional<QString> &time, const QString &pattern);

// hours:minutes:seconds, each at least two digits; hours may have more (100:00:00).
[[nodiscard]] QString hms(std::chrono::seconds duration);

} // namespace datetext
