#pragma once

#include "import/ImportOptions.h"
#include "import/RunResume.h"
#include "platform/SettingKey.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace quarrymark::cli {

// The import options that are on or off. Each is --NAME and --no-NAME on the command line; given both, the last
// one wins, as for any option given twice. Neither given, the stored setting applies (with --no-stored-options,
// the default). A new one is a value here and a row of switchOptions.
enum class Switch {
    Quoted,
    DetectTypes,
    SkipFirstLine,
    RepairNames,
    DetectLayout,
    MatchNames,
    IgnoreExtraColumns,
    AllOrNothing
};

struct SwitchOption
{
    Switch which;
    const char* name;    // the long option: --name and --no-name
    SettingKey storedAs; // where the main window keeps it
    // Which runs it matters to; the run's first line names it only there.
    bool forCreate;
    bool forAppend;
    // The run's first line names it when it is off as well; otherwise only when it is on (an option added
    // after the first line took its form names itself only away from its default).
    bool namedWhenOff;
    bool (*isOn)(const ImportOptions&);
    void (*set)(ImportOptions&, bool on);
};

// Every on/off option, in the order the run's first line names them.
std::span<const SwitchOption> switchOptions();

// What the command line asks for. An option that is not given leaves its value unset: the stored setting
// applies then (unless --no-stored-options says that none does).
struct CommandLine
{
    enum class Action { Import, Help, Version, BadUsage };

    Action action = Action::Import;
    QString error; // BadUsage: what is wrong, in one line

    QStringList files; // as given, in order

    // The login; each unset one is the stored login's value.
    std::optional<QString> server;
    std::optional<QString> port;
    std::optional<QString> user;
    std::optional<QString> database;
    bool passwordFromStdin = false;

    // --separator TEXT (Other), --comma, --comma-space.
    std::optional<SeparatorChoice> separatorChoice;
    QString separatorText;
    std::optional<QString> createPattern;
    std::optional<QString> appendTable;
    // The column names, as if typed at the prompts.
    std::optional<QStringList> columnNames;
    // The on/off options given, each with the last word said of it.
    QMap<Switch, bool> switches;
    // The layout options that take a value (layoutSettings: --skip-lines, --quote, ...), by their settings
    // key, each with the last text given; every text given reads.
    QMap<SettingKey, QString> layoutValues;
    // --no-stored-options: every import option from the command line or its default, none from the settings
    // (the login still comes from the stored login where not given).
    bool noStoredOptions = false;
    // --on-duplicate report|skip|replace: what an append does with a line whose key the table holds.
    std::optional<DuplicatePolicy> onDuplicate;

    // --jobs K: how many files a run of new tables imports at once.
    std::optional<int> jobs;

    std::optional<QString> reportFile; // "-" for standard output
    bool quiet = false;

    // --resume REPORT: the run of that report.json goes on (its files, options, server, port and database);
    // --assume-in-doubt stored|not-stored settles an append table's in-doubt range, which is otherwise refused.
    std::optional<QString> resumeReport;
    InDoubtAnswer assumeInDoubt = InDoubtAnswer::Refuse;
};

// Reads the arguments (the program's name first). Never touches a file, the settings or a server.
CommandLine parseCommandLine(const QStringList& arguments);

// The --help text: usage, every option, the exit statuses.
QString helpText();
// The --version line.
QString versionText();

} // namespace quarrymark::cli
