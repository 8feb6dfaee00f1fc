#pragma once

#include <QString>
#include <optional>

// The logging screen's one decision when it opens: does the logging's timer have to be started?
// It never starts the timer of a logging that already exists and never sets a running or paused
// timer back; a new logging whose timer has nothing on it starts from where the timer stands.
namespace timerstartup {

// What the screen reads one second after it opened.
struct Facts {
    bool hasLogging = false;     // the flow holds an active logging
    std::optional<int> idApProd; // its id
    bool timerHasId = false;     // the server has named the timer's session
    bool running = false;
    std::optional<QString> motivoPausa;
    qint64 seconds = 0; // the timer's elapsed time
};

struct Decision {
    QString caseLine;     // which case holds (diagnostic line)
    QString decisionLine; // what is done and why (diagnostic line)
    bool start = false;   // start the timer (without a starting time)
};

[[nodiscard]] Decision decide(const Facts &facts);

} // namespace timerstartup
