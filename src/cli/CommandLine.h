#pragma once

#include "import/TextRules.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quarrymark::cli {

// What the command line asks for. An option that is not given leaves its value unset: the stored setting
// applies then.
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
    bool quoted = false;
    std::optional<QString> createPattern;
    std::optional<QString> appendTable;
    // The column names, as if typed at the prompts.
    std::optional<QStringList> columnNames;
    bool skipFirstLine = false;
    bool detectTypes = false;

    std::optional<QString> reportFile; // "-" for standard output
    bool quiet = false;
};

// Reads the arguments (the program's name first). Never touches a file, the settings or a server.
CommandLine parseCommandLine(const QStringList& arguments);

// The --help text: usage, every option, the exit statuses.
QString helpText();
// The --version line.
QString versionText();

} // namespace quarrymark::cli
