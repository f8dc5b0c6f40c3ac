#pragma once

#include <QString>

#include <optional>

namespace quarrymark::cli {

// Ctrl+C (SIGINT) ends the program at once with status 130 until stopRunOnInterrupt(), before which nothing
// has been sent anywhere. From then on the first one asks the run to stop, as Cancel does (the batch in flight
// is settled and the report written), and a second one ends the program at once.
void watchForInterrupt();
void stopRunOnInterrupt();
bool interrupted();

bool standardInputIsTerminal();
bool standardErrorIsTerminal();
// The width of the terminal on standard error; 80 when it cannot be learnt.
int standardErrorColumns();

// Asks on standard error and reads one line from the terminal on standard input without showing what is
// typed; Ctrl+C while asking puts the terminal back before it ends the program. Nothing when standard input is
// no terminal.
std::optional<QString> askWithoutEcho(const QString& prompt);

// The first line of standard input, without its line end.
QString readStandardInputLine();

// Writes UTF-8 text to standard error as it is, at once.
void writeStandardError(const QString& text);

} // namespace quarrymark::cli
