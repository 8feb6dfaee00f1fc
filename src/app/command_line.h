#pragma once

#include <QString>

// The texts of `orvanto --help` and `orvanto --version`. Both are printed before any window or
// display is needed, so they work on a terminal without a graphical session too.
namespace cli {

// "orvanto 0.1.0"
[[nodiscard]] QString versionText();

// A manual page in plain text: name, synopsis, description, options, environment, files and
// exit status of the client (the headless spreadsheet mode has its own `orvanto planilha --help`).
[[nodiscard]] QString helpText();

// What the arguments ask for before the application starts: nothing, the help or the version.
enum class EarlyAction { None, Help, Version };
[[nodiscard]] EarlyAction earlyAction(int argc, const char *const *argv);

} // namespace cli
