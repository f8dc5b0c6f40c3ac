#pragma once

#include <QStringList>

namespace quarrymark::cli {

// The exit statuses of quarrymark-import.
enum ExitStatus : int {
    kEverythingStored = 0,
    kSomethingNotStored = 1, // a line refused or left out, a file skipped, or anything reported
    kBadUsage = 2,
    kNoConnection = 3,
    kInterrupted = 130, // Ctrl+C, as a shell reports a program ended by SIGINT
};

// quarrymark-import: the arguments (the program's name first) to an exit status.
int runImportCommand(const QStringList& arguments);

} // namespace quarrymark::cli
