#pragma once

#include "CommandLine.h"

#include "import/ImportOptions.h"
#include "platform/SettingKey.h"

#include <QSet>
#include <QString>

namespace quarrymark {
class SettingsStore;
class UserInterface;
} // namespace quarrymark

namespace quarrymark::cli {

// The options of a run of quarrymark-import, fixed before it starts.
struct CommandOptions
{
    ImportOptions options;
    // When the options do not fit together: what is wrong, in one line (bad usage; nothing has been sent).
    QString usageError;
    // The import options' keys that the settings hold, as they were before the restore (whose clicks write).
    QSet<SettingKey> stored;
};

// The options as the main window restores them from the settings, with the command line's on top; with
// --no-stored-options, the defaults with the command line's on top. A bad stored value is reported through ui
// as the window's load reports it (Form2.Form_Load) and its option keeps its default. givenParts holds the
// LayoutPart of every layout option and separator given by a flag (--quoted and --no-quoted give the quote):
// with --detect-layout, the rest is found for each file. While layouts are found, names are always repaired.
CommandOptions readOptions(const CommandLine& command, SettingsStore& store, UserInterface& ui);

// The run's first line: the import options in force, written as the options that give them, and which of them
// came from the settings file. Only what the run's mode uses is named, and an option added beside the first
// ones only when it is not at its default.
QString optionsLine(const CommandLine& command, const CommandOptions& outcome);

} // namespace quarrymark::cli
