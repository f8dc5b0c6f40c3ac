/*
 * Turns the program's argument list into a CommandLine value without reading files, settings or a
 * server. parseCommandLine registers every option with QCommandLineParser: the value options, the
 * plain flags, both forms of each on/off switch from kSwitches, and the layout value options from
 * layoutSettings. It then reads them, taking the last value of any option given more than once.
 * Each bad value or bad combination returns at once through badUsage, so only the first problem
 * found is reported. A --resume run is checked by its own rules and returned before the checks for
 * an ordinary import, and switchOptions exposes the same switch table the parser registered.
 */
#include "CommandLine.h"

#include "import/LayoutSettings.h"

#include <QCommandLineParser>

namespace quarrymark::cli {
namespace {

// The options, by their long names; the help text below describes them.
const QStringList kValueOptions{
    QStringLiteral("server"),          QStringLiteral("port"),      QStringLiteral("user"),
    QStringLiteral("database"),        QStringLiteral("separator"), QStringLiteral("create"),
    QStringLiteral("append"),          QStringLiteral("names"),     QStringLiteral("report"),
    QStringLiteral("on-duplicate"),    QStringLiteral("jobs"),      QStringLiteral("resume"),
    QStringLiteral("assume-in-doubt"),
};
// The on/off options (switchOptions) come on top of these, each in both forms.
const QStringList kFlags{
    QStringLiteral("password-stdin"),    QStringLiteral("comma"), QStringLiteral("comma-space"),
    QStringLiteral("no-stored-options"), QStringLiteral("quiet"), QStringLiteral("help"),
    QStringLiteral("version"),
};

// Each row gives the Switch, the long name, the settings key, whether it matters to create runs,
// whether it matters to append runs, whether the first line names it when off, and a getter and a
// setter on ImportOptions. The skip-first-line row maps the int field to a bool: any nonzero value
// reads as on, and on writes 1.
constexpr SwitchOption kSwitches[] = {
    {Switch::Quoted, "quoted", SettingKey::QuotedFields, true, true, true,
     [](const ImportOptions& options) { return options.quotedFields; },
     [](ImportOptions& options, bool on) { options.quotedFields = on; }},
    {Switch::DetectTypes, "detect-types", SettingKey::DetectTypes, true, false, true,
     [](const ImportOptions& options) { return options.detectTypes; },
     [](ImportOptions& options, bool on) { options.detectTypes = on; }},
    {Switch::SkipFirstLine, "skip-first-line", SettingKey::Check2, false, true, true,
     [](const ImportOptions& options) { return options.skipFirstLine != 0; },
     [](ImportOptions& options, bool on) { options.skipFirstLine = on ? 1 : 0; }},
    {Switch::RepairNames, "repair-names", SettingKey::RepairNames, true, false, false,
     [](const ImportOptions& options) { return options.layout.repairNames; },
     [](ImportOptions& options, bool on) { options.layout.repairNames = on; }},
    {Switch::DetectLayout, "detect-layout", SettingKey::DetectLayout, true, true, false,
     [](const ImportOptions& options) { return options.detectLayout; },
     [](ImportOptions& options, bool on) { options.detectLayout = on; }},
    {Switch::MatchNames, "match-names", SettingKey::MatchColumnsByName, false, true, false,
     [](const ImportOptions& options) { return options.matchColumnsByName; },
     [](ImportOptions& options, bool on) { options.matchColumnsByName = on; }},
    {Switch::IgnoreExtraColumns, "ignore-extra-columns", SettingKey::IgnoreExtraColumns, false, true, false,
     [](const ImportOptions& options) { return options.ignoreExtraColumns; },
     [](ImportOptions& options, bool on) { options.ignoreExtraColumns = on; }},
    {Switch::AllOrNothing, "all-or-nothing", SettingKey::AllOrNothing, true, true, false,
     [](const ImportOptions& options) { return options.allOrNothing; },
     [](ImportOptions& options, bool on) { options.allOrNothing = on; }},
};

// Builds the off form from the row's name, e.g. "quoted" gives "no-quoted". Registration and
// matching both call this, so the two always agree on the spelling.
QString offName(const SwitchOption& option)
{
    return QStringLiteral("no-") + QLatin1String(option.name);
}

// Every other field keeps its default, so a caller must look at action before trusting files or
// options.
CommandLine badUsage(const QString& error)
{
    CommandLine result;
    result.action = CommandLine::Action::BadUsage;
    result.error = error;
    return result;
}

// The last value of an option given more than once, as is usual on a command line.
std::optional<QString> lastValue(const QCommandLineParser& parser, const QString& name)
{
    // The isSet check comes first because values() of an unset option is empty, and constLast
    // needs a non-empty list.
    if (!parser.isSet(name))
        return std::nullopt;
    return parser.values(name).constLast();
}

} // namespace

// The span views a static array, so it stays valid for the program's whole run.
std::span<const SwitchOption> switchOptions()
{
    return kSwitches;
}

// A fresh parser per call, so repeated calls share no state.
CommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // A single-dash word is read as a run of one-letter options; none is registered, so a word
    // like -quiet fails to parse instead of passing as --quiet.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    for (const QString& name : kValueOptions)
        parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
    for (const QString& name : kFlags)
        parser.addOption(QCommandLineOption(name));
    // Both forms are plain flags with no value, so "--quoted=false" is not a way to switch one
    // off.
    for (const SwitchOption& option : kSwitches) {
        parser.addOption(QCommandLineOption(QLatin1String(option.name)));
        parser.addOption(QCommandLineOption(offName(option)));
    }
    // Layout flags take a value here; whether the text reads is checked only after parsing, below.
    for (const LayoutSetting& setting : layoutSettings())
        parser.addOption(QCommandLineOption(QLatin1String(setting.flag), QString(), QStringLiteral("value")));
    // Parsing fails on an unknown option or on a value option with no value, and the parser's own
    // message becomes the error.
    if (!parser.parse(arguments))
        return badUsage(parser.errorText());

    CommandLine result;
    // Help is tested before version and before every other check, so "--help --version" shows
    // help. Bad option values also still show help, but only once parsing has succeeded.
    if (parser.isSet(QStringLiteral("help"))) {
        result.action = CommandLine::Action::Help;
        return result;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        result.action = CommandLine::Action::Version;
        return result;
    }

    // parse() takes the first argument as the program's name, so only the words after it that are
    // not options remain here.
    result.files = parser.positionalArguments();
    result.server = lastValue(parser, QStringLiteral("server"));
    result.port = lastValue(parser, QStringLiteral("port"));
    result.user = lastValue(parser, QStringLiteral("user"));
    result.database = lastValue(parser, QStringLiteral("database"));
    result.passwordFromStdin = parser.isSet(QStringLiteral("password-stdin"));

    // Counts how many of the three separator options appear. With more than one, the choice ends
    // on the last tested (comma-space over comma over separator), but an import run then refuses
    // the count above one.
    int separators = 0;
    if (const std::optional<QString> text = lastValue(parser, QStringLiteral("separator"))) {
        result.separatorChoice = SeparatorChoice::Other;
        result.separatorText = *text;
        ++separators;
    }
    if (parser.isSet(QStringLiteral("comma"))) {
        result.separatorChoice = SeparatorChoice::Comma;
        ++separators;
    }
    if (parser.isSet(QStringLiteral("comma-space"))) {
        result.separatorChoice = SeparatorChoice::CommaSpace;
        ++separators;
    }
    // In the order given, so that the last of --NAME and --no-NAME wins.
    for (const QString& name : parser.optionNames()) {
        // optionNames lists each occurrence in command-line order, and QMap::insert replaces an
        // existing entry. So "--quoted --no-quoted" leaves Quoted false, and "--no-quoted
        // --quoted" leaves it true.
        for (const SwitchOption& option : kSwitches) {
            if (name == QLatin1String(option.name))
                result.switches.insert(option.which, true);
            else if (name == offName(option))
                result.switches.insert(option.which, false);
        }
    }
    for (const LayoutSetting& setting : layoutSettings()) {
        const QString flag = QLatin1String(setting.flag);
        for (const QString& text : parser.values(flag)) {
            TextLayout scratch;
            if (setting.read(text, scratch) != LayoutTextFault::None)
                return badUsage(QStringLiteral("--%1 \"%2\": give %3.").arg(flag, text, QLatin1String(setting.takes)));
            result.layoutValues.insert(setting.key, text);
        }
    }
    if (const std::optional<QString> text = lastValue(parser, QStringLiteral("on-duplicate"))) {
        // An empty result means the word was not one readDuplicatePolicy accepts; the message
        // offers report, skip or replace.
        result.onDuplicate = readDuplicatePolicy(*text);
        if (!result.onDuplicate)
            return badUsage(QStringLiteral("--on-duplicate \"%1\": give report, skip or replace.").arg(*text));
    }
    result.noStoredOptions = parser.isSet(QStringLiteral("no-stored-options"));
    result.createPattern = lastValue(parser, QStringLiteral("create"));
    result.appendTable = lastValue(parser, QStringLiteral("append"));
    // Split on commas with empty parts kept and nothing trimmed: "a,,b" gives three names, the
    // middle one empty, and "a, b" gives " b".
    if (const std::optional<QString> names = lastValue(parser, QStringLiteral("names")))
        result.columnNames = names->split(u',');
    if (const std::optional<QString> jobs = lastValue(parser, QStringLiteral("jobs"))) {
        // An empty result is reported as not a whole number in 1 to kMostParallelImports, the
        // range the message names.
        result.jobs = parallelImportsFromText(*jobs);
        if (!result.jobs)
            return badUsage(QStringLiteral("--jobs \"%1\": give a whole number from 1 to %2.")
                                .arg(*jobs)
                                .arg(kMostParallelImports));
    }
    result.reportFile = lastValue(parser, QStringLiteral("report"));
    result.quiet = parser.isSet(QStringLiteral("quiet"));
    result.resumeReport = lastValue(parser, QStringLiteral("resume"));
    if (const std::optional<QString> answer = lastValue(parser, QStringLiteral("assume-in-doubt"))) {
        // The comparisons are exact and case-sensitive. The word is checked before the pairing
        // with --resume, so a bad word without --resume reports the word.
        if (*answer == u"stored")
            result.assumeInDoubt = InDoubtAnswer::Stored;
        else if (*answer == u"not-stored")
            result.assumeInDoubt = InDoubtAnswer::NotStored;
        else
            return badUsage(QStringLiteral("--assume-in-doubt \"%1\": give stored or not-stored.").arg(*answer));
        if (!result.resumeReport)
            return badUsage(QStringLiteral("--assume-in-doubt goes with --resume."));
    }
    // A resumed run takes its files, import options, server, port and database from the report, so
    // any of them given here is refused. The user and the password source are not in the check,
    // since they come from the login as usual.
    if (result.resumeReport) {
        // The run report says everything the run was: files, options, server, port and database.
        const bool importOptions = result.separatorChoice || result.createPattern || result.appendTable ||
                                   result.columnNames || !result.switches.isEmpty() || !result.layoutValues.isEmpty() ||
                                   result.noStoredOptions;
        // Catches an explicitly empty value such as --resume "", which isSet still counts as
        // given.
        if (result.resumeReport->isEmpty())
            return badUsage(QStringLiteral("--resume needs the run's report.json."));
        if (!result.files.isEmpty() || importOptions || result.server || result.port || result.database)
            return badUsage(QStringLiteral("--resume takes the files, the options, the server, the port and the "
                                           "database from the run report: give none of them with it."));
        // Repeated here because this branch returns before the general --report check below.
        if (result.reportFile && result.reportFile->isEmpty())
            return badUsage(QStringLiteral("--report needs a file name, or - for standard output."));
        // Returning here skips the file and combination checks that follow, which apply only to an
        // ordinary import.
        return result;
    }

    // Only an ordinary import needs files; a resumed run takes them from its report.
    if (result.files.isEmpty())
        return badUsage(QStringLiteral("No files given."));
    // Only options given here are compared. readOptions settles a create or append choice that
    // comes from the stored settings.
    if (result.createPattern && result.appendTable)
        return badUsage(QStringLiteral("--create and --append cannot go together: a run either creates or appends."));
    // --append "" would name no table, so an empty value is refused like a missing one.
    if (result.appendTable && result.appendTable->isEmpty())
        return badUsage(QStringLiteral("--append needs the name of a table."));
    // The count from above, so the overwritten separator choice never reaches an import.
    if (separators > 1)
        return badUsage(QStringLiteral("Give one of --separator, --comma and --comma-space."));
    // "-" is the accepted name for standard output; only the empty name is refused.
    if (result.reportFile && result.reportFile->isEmpty())
        return badUsage(QStringLiteral("--report needs a file name, or - for standard output."));
    // Leaving this point means action is still Import and every field that was read holds a value
    // that reads.
    return result;
}

QString helpText()
{
    // Nothing ties this text to the option lists above, so an option added there needs its lines
    // added here too. The exit statuses it lists are what the help promises the callers.
    return QStringLiteral(
        R"(Usage: quarrymark-import [OPTION...] FILE...
       quarrymark-import --resume REPORT [--assume-in-doubt stored|not-stored] [OPTION...]
Imports delimited text files into tables of a MySQL or MariaDB database, in the order given, exactly as
Quarrymark's "Start Importing" does: one new table per file, or every file appended to one table.
An option that is not given takes its value from Quarrymark's stored settings (the window's last choices);
the settings file is never written. The run's first line says the options in force and which of them came
from the settings file. Every on/off option --NAME has a --no-NAME that switches it off; given both, the last
one wins.

Connection (each defaults to the stored login):
  --server NAME        the server's host name or address
  --port NUMBER        its port
  --user NAME          the user to sign in as
  --database NAME      the database that holds the tables
  --password-stdin     read the password from the first line of standard input. Otherwise the password
                       stored in the desktop's secret store is used (only for the stored server, port and
                       user), else it is asked for without echo when standard input is a terminal.

Separation:
  --separator TEXT     fields are separated by TEXT ({TAB} for a tab)
  --comma              fields are separated by a comma
  --comma-space        fields are separated by a comma and a space
  --quoted, --no-quoted
                       fields may be enclosed in double quotes (and then hold separators and line breaks)

Tables:
  --create PATTERN     create a new table per file; [counter] in PATTERN is the file's number (1, 2, ...),
                       [file] its name without extensions (orders.csv.gz: orders), cleaned as column names are
  --append TABLE       append every file to the existing TABLE
  --names A,B,C        the new tables' column names, as if typed at the prompts; without it the names come
                       from each file's first line. A file with more fields than names is skipped.
  --skip-first-line, --no-skip-first-line
                       when appending, leave out each file's first line (a header), or send it
  --match-names, --no-match-names
                       when appending, fill the table's columns named in each file's header (--header-lines,
                       default 1), whatever their order; the header is not sent. A file with a column the
                       table lacks, two names for one column, or without a column the table needs, is skipped
  --ignore-extra-columns, --no-ignore-extra-columns
                       with --match-names, leave out the file's columns the table lacks (listed in the run
                       report) instead of skipping the file
  --on-duplicate report|skip|replace
                       when appending, a line whose key (primary or unique) the table already holds is
                       refused and reported (report, the default), left out and counted (skip), or stored
                       in place of the table's row and counted (replace)
  --detect-types, --no-detect-types
                       give new columns the narrowest type that holds every value, or make all TEXT
  --all-or-nothing, --no-all-or-nothing
                       import each file in one transaction: a refused line, a lost connection or a cancel
                       rolls the whole file back (a table made for it is dropped again), and the run goes on
                       with the next file; or commit as the rows go (the default)
  --jobs K             new tables: import up to K files at once (1 to 16), each on a connection of its own;
                       tables are still made, and reported, in the order given (default 1: one at a time).
                       Appending always goes one file at a time.

Text layout (each value option also takes its default, to override a stored setting):
  --skip-lines N       leave out the first N lines (a preamble); the next line is the first line (default 0)
  --header-lines N     the first N lines after them are the header (default 1); with 2 or more a column's name
                       joins its texts in them; 0: no header, columns c1, c2, ... (new tables only)
  --footer-lines N     the last N lines are not data: left out and listed in the run report (default 0)
  --quote CHAR         fields may be enclosed in CHAR, " or ' (default none: --quoted's double quote, if on)
  --escape CHAR        inside a field, CHAR makes the next character literal (default none)
  --line-end lf|cr|auto
                       lines end at LF, a CR before it dropped (lf, the default); at CR alone (cr); cr for a
                       file with CRs but no LF in its first MB, else lf (auto)
  --encoding auto|utf-8|windows-1252|iso-8859-1|utf-16le|utf-16be
                       how the bytes are read (default auto: a UTF-16 mark, else UTF-8 when valid, else
                       Windows-1252)
  --null TEXT          a field equal to TEXT is sent as NULL (default none; none itself means no such text)
  --repair-names, --no-repair-names
                       repair column names a table cannot have: empty (c1, ...), over 64 characters, or the
                       same as an earlier one in any letter case (Name2, ...); on whenever --detect-layout is
  --detect-layout, --no-detect-layout
                       find each file's layout from its first MB: separator, quote, escape, line ends,
                       encoding, lines to skip, header and footer lines. What a flag gives stays as given.

Settings:
  --no-stored-options  take no import option from the stored settings: each is as given here or its default
                       (Comma-space, --create 'NewTable[counter]', every on/off option off, the text layout
                       as above). The login still defaults to the stored login.

Resuming a stopped run:
  --resume REPORT      go on with the run whose report.json is REPORT: every file it did not finish, from its
                       first line not stored, with the files, options, tables, server, port and database the
                       report records (the user and password are the login's, as usual). Each file must be
                       unchanged (same size and SHA-256) and each table still there with the same columns.
  --assume-in-doubt stored|not-stored
                       with --resume: lines of an append table whose COMMIT was never answered are taken as
                       stored or as not stored. Without it such lines stop the resume (exit status 1).

Output:
  --report FILE        copy the run report (JSON) to FILE; - writes it to standard output
  --quiet              no progress, no summary and no end message: only what went wrong
  --help               show this text
  --version            show the version

Standard output carries only the report asked for with --report -. Everything else goes to standard error:
first the options in force (those of the text layout where they are not at their defaults), then refused
lines and other reports as "file:line: message [location]", a progress line when standard error is a
terminal, one summary line per file (with its hint, if any) and the end message. Ctrl+C stops after the batch
in flight, as Cancel does; the run report is written.

Exit status:
  0    every line of every file was stored
  1    some lines were refused or left out, a file was skipped, or something was reported
  2    bad usage (the server is never contacted)
  3    no connection could be opened
  130  stopped by Ctrl+C
)");
}

QString versionText()
{
    // QUARRYMARK_VERSION must expand to a string literal, as QStringLiteral takes only a literal.
    // The line ends in a newline, ready to print.
    return QStringLiteral("quarrymark-import %1\n").arg(QStringLiteral(QUARRYMARK_VERSION));
}

} // namespace quarrymark::cli
