/*
 * Tests how quarrymark-import turns its arguments and a settings file into import options, before
 * any server is reached. parseCommandLine reads the arguments, then readOptions merges them with a
 * SettingsStore opened on a temporary INI file, and optionsLine writes the run's first line. Each
 * test writes a "[Quarrymark]" section, opens the store with SettingsWrites::InMemory, and
 * compares the options in force, the layout parts given, the first line or the usage error. A
 * usage error can come from either step, so tests that expect one look at the parser's error
 * before calling readOptions.
 */
#include "FileFixtures.h"
#include "ScriptedUserInterface.h"
#include "TestRegistry.h"

#include "CommandLine.h"
#include "CommandOptions.h"
#include "import/LayoutSettings.h"
#include "platform/SettingsStore.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quarrymark;
using namespace quarrymark::cli;
using quarrymark::test::ScriptedUserInterface;
using quarrymark::test::writeFile;

namespace {

// The names the run report gives the parts of a layout.
const QList<std::pair<LayoutPart, QString>> kPartNames{{SeparatorPart, "separator"},
                                                       {QuotePart, "quote"},
                                                       {EscapePart, "escape"},
                                                       {LineEndPart, "line_end"},
                                                       {EncodingPart, "encoding"},
                                                       {SkipLinesPart, "skip_lines"},
                                                       {HeaderLinesPart, "header_lines"},
                                                       {FooterLinesPart, "footer_lines"},
                                                       {NullTextPart, "null"}};

// The options the layout flags set, away from their defaults, as "flag=value" words, then the on/off ones that
// are on; the parts given; and the run's first line.
QStringList described(const CommandOptions& outcome, const CommandLine& command)
{
    const ImportOptions& options = outcome.options;
    QStringList layout;
    const TextLayout plain;
    for (const LayoutSetting& setting : layoutSettings()) {
        // The settings are compared as text, in the order layoutSettings returns them, which fixes
        // the order of the words.
        if (setting.text(options.layout) != setting.text(plain))
            layout << QLatin1String(setting.flag) + u'=' + setting.text(options.layout);
    }
    // The on/off options follow the value settings in a fixed order: repair-names, detect-layout,
    // match-names, ignore-extra-columns.
    if (options.layout.repairNames)
        layout << QStringLiteral("repair-names");
    if (options.detectLayout)
        layout << QStringLiteral("detect-layout");
    if (options.matchColumnsByName)
        layout << QStringLiteral("match-names");
    if (options.ignoreExtraColumns)
        layout << QStringLiteral("ignore-extra-columns");
    QStringList given;
    // The parts follow kPartNames, not the order of the flags. The "every value flag" row gives
    // skip-lines first but expects "quote escape line_end …".
    for (const auto& [part, name] : kPartNames) {
        // givenParts is a bit set, so each part is tested with its own bit.
        if (options.givenParts & part)
            given << name;
    }
    // Three strings let one QCOMPARE show the options, the given parts and the first line
    // together.
    return {layout.join(u' '), given.join(u' '), optionsLine(command, outcome)};
}

} // namespace

// What quarrymark-import makes of its layout flags and the stored settings, before it reaches a server: the
// options in force, the parts given (which detection keeps), the run's first line, and the usage errors.
class CommandOptionsTest : public QObject
{
    Q_OBJECT

private slots:
    void layoutFlags_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("expected");

        const QByteArray storedLayout = "SkipLines=4\nHeaderLines=2\nFooterLines=3\nQuoteChar='\nEscapeChar=|\n"
                                        "LineEnd=auto\nEncoding=utf-16le\nNullText=NA\n";
        // With only --comma and --create, no layout value differs from its default and only the
        // separator counts as given. The line still names --no-quoted and --no-detect-types.
        QTest::newRow("no layout flag: today's line") << QByteArray() << QStringList{"--comma", "--create", "T"}
                                                      << QStringList{"", "separator",
                                                                     "options: --comma --create T --no-quoted "
                                                                     "--no-detect-types; none from the settings file"};
        // With no separator flag, the separator is not among the given parts and the line shows
        // --comma-space. Values holding quote or backslash characters appear quoted in the line.
        QTest::newRow("every value flag")
            << QByteArray()
            << QStringList{"--create",       "T",  "--skip-lines", "2",          "--header-lines", "3",
                           "--footer-lines", "1",  "--quote",      "'",          "--escape",       "\\",
                           "--line-end",     "cr", "--encoding",   "iso-8859-1", "--null",         "\\N"}
            << QStringList{"skip-lines=2 header-lines=3 footer-lines=1 quote=' escape=\\ line-end=cr "
                           "encoding=iso-8859-1 null=\\N",
                           "quote escape line_end encoding skip_lines header_lines footer_lines null",
                           "options: --comma-space --create T --no-quoted --no-detect-types --skip-lines 2 "
                           "--header-lines 3 --footer-lines 1 --quote \"'\" --escape '\\' --line-end cr "
                           "--encoding iso-8859-1 --null '\\N'; none from the settings file"};
        // Stored values are in force and listed, but they are no given parts. The line names them
        // twice: in force, and again after "from the settings file".
        QTest::newRow("stored layout, followed and named")
            << storedLayout << QStringList{"--create", "T"}
            << QStringList{"skip-lines=4 header-lines=2 footer-lines=3 quote=' escape=| line-end=auto "
                           "encoding=utf-16le null=NA",
                           "",
                           "options: --comma-space --create T --no-quoted --no-detect-types --skip-lines 4 "
                           "--header-lines 2 --footer-lines 3 --quote \"'\" --escape '|' --line-end auto "
                           "--encoding utf-16le --null NA; from the settings file: --skip-lines 4 --header-lines 2 "
                           "--footer-lines 3 --quote \"'\" --escape '|' --line-end auto --encoding utf-16le "
                           "--null NA"};
        // Flags giving default values replace the stored ones, so nothing differs from the
        // default, yet all eight parts count as given. "LF" in capitals is taken for the line end
        // here.
        QTest::newRow("the default values override the stored ones")
            << storedLayout << QStringList{"--create",       "T",  "--skip-lines", "0",    "--header-lines", "1",
                                           "--footer-lines", "0",  "--quote",      "none", "--escape",       "none",
                                           "--line-end",     "LF", "--encoding",   "auto", "--null",         "none"}
            << QStringList{"", "quote escape line_end encoding skip_lines header_lines footer_lines null",
                           "options: --comma-space --create T --no-quoted --no-detect-types; none from the settings "
                           "file"};
        // --no-stored-options ignores the whole file, including DetectLayout and RepairNames.
        // Without --create the table name becomes 'NewTable[counter]'.
        QTest::newRow("no stored options")
            << storedLayout + "DetectLayout=True\nRepairNames=True\n"
            << QStringList{"--no-stored-options"}
            << QStringList{"", "",
                           "options: --comma-space --create 'NewTable[counter]' --no-quoted --no-detect-types; none "
                           "from the settings file"};
        // A value flag given twice takes the last value: NULL then NA leaves NA.
        QTest::newRow("the last of a value flag given twice wins")
            << QByteArray() << QStringList{"--create", "T", "--null", "NULL", "--null", "NA"}
            << QStringList{"null=NA", "null",
                           "options: --comma-space --create T --no-quoted --no-detect-types --null NA; none from the "
                           "settings file"};
        // --no-repair-names comes last and would switch repairs off, but --detect-layout switches
        // them on again, so both words appear.
        QTest::newRow("the last of --repair-names and --no-repair-names wins; finding layouts repairs anyway")
            << QByteArray() << QStringList{"--create", "T", "--repair-names", "--no-repair-names", "--detect-layout"}
            << QStringList{"repair-names detect-layout", "",
                           "options: --comma-space --create T --no-quoted --no-detect-types --repair-names "
                           "--detect-layout; none from the settings file"};
        // The flag switches the stored DetectLayout off, while the stored RepairNames stays in
        // force and is named as coming from the file.
        QTest::newRow("a stored detection switched off")
            << QByteArray("DetectLayout=True\nRepairNames=True\n") << QStringList{"--create", "T", "--no-detect-layout"}
            << QStringList{"repair-names", "",
                           "options: --comma-space --create T --no-quoted --no-detect-types --repair-names; from the "
                           "settings file: --repair-names"};
        // Stored settings are no given parts: detection finds them, the flags' parts stay.
        QTest::newRow("stored detection, flags given")
            << QByteArray("DetectLayout=True\nOption5=False\nOption7=True\nText3=;\nSkipLines=2\n")
            << QStringList{"--create", "T", "--separator", "|", "--no-quoted"}
            << QStringList{"skip-lines=2 repair-names detect-layout", "separator quote",
                           "options: --separator '|' --create T --no-quoted --no-detect-types --repair-names "
                           "--detect-layout --skip-lines 2; from the settings file: --detect-layout --skip-lines 2"};
        // When appending, the stored header lines and --repair-names are in force but absent from
        // the line, and the line adds --no-skip-first-line.
        QTest::newRow("an append run names what appending uses")
            << QByteArray("HeaderLines=2\n")
            << QStringList{"--comma", "--append", "T", "--skip-lines", "1", "--repair-names", "--footer-lines", "2"}
            << QStringList{"skip-lines=1 header-lines=2 footer-lines=2 repair-names",
                           "separator skip_lines footer_lines",
                           "options: --comma --append T --no-quoted --no-skip-first-line --skip-lines 1 "
                           "--footer-lines 2; none from the settings file"};
        // With --match-names the header lines are given and named, unlike the plain append above.
        QTest::newRow("appending by names takes the header lines")
            << QByteArray() << QStringList{"--comma", "--append", "T", "--match-names", "--header-lines", "2"}
            << QStringList{"header-lines=2 match-names", "separator header_lines",
                           "options: --comma --append T --no-quoted --no-skip-first-line --match-names "
                           "--header-lines 2; none from the settings file"};
        // The stored name matching is named as from the file; the flag's ignore-extra-columns is
        // named only in force.
        QTest::newRow("stored name matching, extra columns ignored by flag")
            << QByteArray("MatchColumnsByName=True\n")
            << QStringList{"--comma", "--append", "T", "--ignore-extra-columns"}
            << QStringList{"match-names ignore-extra-columns", "separator",
                           "options: --comma --append T --no-quoted --no-skip-first-line --match-names "
                           "--ignore-extra-columns; from the settings file: --match-names"};
        // With Check2=1 stored and names matched, the line names no first-line choice at all:
        // neither --skip-first-line nor --no-skip-first-line.
        QTest::newRow("a stored first line to skip is not named when names are matched")
            << QByteArray("Check2=1\nMatchColumnsByName=True\n") << QStringList{"--comma", "--append", "T"}
            << QStringList{"match-names", "separator",
                           "options: --comma --append T --no-quoted --match-names; from the settings file: "
                           "--match-names"};
        // Switching both stored options off by flag gives the line of a plain append with nothing
        // from the file.
        QTest::newRow("the last of --match-names and --no-match-names wins")
            << QByteArray("MatchColumnsByName=True\nIgnoreExtraColumns=True\n")
            << QStringList{"--comma", "--append", "T", "--no-match-names", "--no-ignore-extra-columns"}
            << QStringList{"", "separator",
                           "options: --comma --append T --no-quoted --no-skip-first-line; none from "
                           "the settings file"};
        // The number of files at once is named away from its default, and only where it matters: new tables.
        QTest::newRow("files at once given")
            << QByteArray() << QStringList{"--create", "T", "--jobs", "1", "--jobs", "2"}
            << QStringList{"", "",
                           "options: --comma-space --create T --no-quoted --no-detect-types --jobs 2; none from the "
                           "settings file"};
        // A stored ParallelImports is named twice, as --jobs 3 in force and from the file.
        QTest::newRow("files at once stored")
            << QByteArray("ParallelImports=3\n") << QStringList{"--create", "T"}
            << QStringList{"", "",
                           "options: --comma-space --create T --no-quoted --no-detect-types --jobs 3; from the "
                           "settings file: --jobs 3"};
        // --jobs is accepted when appending but left out of the line.
        QTest::newRow("files at once when appending: one at a time, unnamed")
            << QByteArray() << QStringList{"--comma", "--append", "T", "--jobs", "2"}
            << QStringList{"", "separator",
                           "options: --comma --append T --no-quoted --no-skip-first-line; none from the settings file"};
    }

    void layoutFlags()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expected);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Veltrane.ini"));
        // Every row's settings text lands under the "[Quarrymark]" group header; an empty row
        // gives a group with no keys.
        writeFile(path, "[Quarrymark]\n" + settings);
        SettingsStore store(path, nullptr, SettingsWrites::InMemory);
        ScriptedUserInterface ui;
        const CommandLine command =
            parseCommandLine(QStringList{"quarrymark-import"} + arguments + QStringList{"a.csv"});
        // Every row here is valid usage, so both the parser's error and the usage error must be
        // empty.
        QCOMPARE(command.error, QString());
        const CommandOptions outcome = readOptions(command, store, ui);
        QCOMPARE(outcome.usageError, QString());
        QCOMPARE(described(outcome, command), expected);
        // No message is shown: none of these stored values is rejected.
        QCOMPARE(ui.shown.size(), 0);
    }

    // A value an option does not take is bad usage, named with what it takes; so is every text given, not only
    // the last one.
    void badLayoutValues_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");

        // Counts must be whole numbers of 0 or more, and the message repeats the value in quotes.
        QTest::newRow("negative count") << QStringList{"--skip-lines", "-1"}
                                        << "--skip-lines \"-1\": give a number of lines, 0 or more.";
        QTest::newRow("no number") << QStringList{"--header-lines", "two"}
                                   << "--header-lines \"two\": give a number of lines, 0 or more.";
        // The first value fails even though a right one follows, so the last value wins only among
        // valid values.
        QTest::newRow("a wrong value before a right one") << QStringList{"--footer-lines", "x", "--footer-lines", "1"}
                                                          << "--footer-lines \"x\": give a number of lines, 0 or more.";
        QTest::newRow("quote") << QStringList{"--quote", "`"} << "--quote \"`\": give none, \" or '.";
        // The quote value is matched in its letter case: "NONE" fails where "none" is taken. The
        // line end, by contrast, took "LF" in layoutFlags.
        QTest::newRow("quote NONE") << QStringList{"--quote", "NONE"} << "--quote \"NONE\": give none, \" or '.";
        QTest::newRow("escape, empty") << QStringList{"--escape", ""} << "--escape \"\": give none or one character.";
        // The C++ literal "\\\\" is two backslashes, so this escape has two characters.
        QTest::newRow("escape, two characters")
            << QStringList{"--escape", "\\\\"} << "--escape \"\\\\\": give none or one character.";
        QTest::newRow("line end") << QStringList{"--line-end", "crlf"} << "--line-end \"crlf\": give lf, cr or auto.";
        QTest::newRow("encoding") << QStringList{"--encoding", "latin1"}
                                  << "--encoding \"latin1\": give auto, utf-8, windows-1252, iso-8859-1, utf-16le or "
                                     "utf-16be.";
        QTest::newRow("NULL text, empty") << QStringList{"--null", ""} << "--null \"\": give none or a text.";
        // --jobs takes 1 to 16, so 0 and 17 both fail with the same message.
        QTest::newRow("no files at once")
            << QStringList{"--jobs", "0"} << "--jobs \"0\": give a whole number from 1 to 16.";
        QTest::newRow("files at once, no number")
            << QStringList{"--jobs", "two"} << "--jobs \"two\": give a whole number from 1 to 16.";
        QTest::newRow("too many files at once")
            << QStringList{"--jobs", "17"} << "--jobs \"17\": give a whole number from 1 to 16.";
        // When appending without name matching, any header-lines value other than 1 is an error.
        QTest::newRow("header lines when appending")
            << QStringList{"--comma", "--append", "T", "--header-lines", "2"}
            << "--header-lines is for new tables, but this run appends (--skip-lines and --skip-first-line leave "
               "lines out).";
        // An empty expected error means the arguments are accepted: 1 is the default when
        // appending.
        QTest::newRow("one header line when appending is its default")
            << QStringList{"--comma", "--append", "T", "--header-lines", "1"} << QString();
        // Name matching takes any header-lines count of 1 or more.
        QTest::newRow("header lines when appending by names")
            << QStringList{"--comma", "--append", "T", "--match-names", "--header-lines", "3"} << QString();
        QTest::newRow("names matched to no header")
            << QStringList{"--comma", "--append", "T", "--match-names", "--header-lines", "0"}
            << "--match-names matches the names of the header: give --header-lines 1 or more.";
        // The first line cannot be skipped while names are matched.
        QTest::newRow("first line skipped while names are matched")
            << QStringList{"--comma", "--append", "T", "--match-names", "--skip-first-line"}
            << "--skip-first-line does not apply with --match-names: the header lines are never sent.";
        // The later --no-match-names cancels the name matching, so the header-lines error of a
        // plain append returns.
        QTest::newRow("header lines when names are matched no more")
            << QStringList{"--comma", "--append", "T", "--match-names", "--header-lines", "2", "--no-match-names"}
            << "--header-lines is for new tables, but this run appends (--skip-lines and --skip-first-line leave "
               "lines out).";
    }

    void badLayoutValues()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);

        const CommandLine command =
            parseCommandLine(QStringList{"quarrymark-import"} + arguments + QStringList{"a.csv"});
        QString found = command.error;
        // The parser's error is kept when it rejects the line. Otherwise readOptions runs on an
        // empty store, so rows passing both steps compare two empty texts.
        if (command.action != CommandLine::Action::BadUsage) {
            QTemporaryDir dir;
            SettingsStore store(dir.filePath(QStringLiteral("Veltrane.ini")), nullptr, SettingsWrites::InMemory);
            ScriptedUserInterface ui;
            found = readOptions(command, store, ui).usageError;
        }
        QCOMPARE(found, error);
    }

    // --on-duplicate and the stored OnDuplicate: the policy in force (or the usage error) and the run's first line,
    // which names a policy only where it is not the default and the run appends.
    void duplicatePolicy_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("policy");
        QTest::addColumn<QString>("line");

        const QStringList append{"--comma", "--append", "T"};
        const QString appendLine = QStringLiteral("options: --comma --append T --no-quoted --no-skip-first-line");
        // The default policy is report; it is in force but never named in the line.
        QTest::newRow("default") << QByteArray() << append << QString() << "report"
                                 << appendLine + "; none from the settings file";
        QTest::newRow("skip") << QByteArray() << append + QStringList{"--on-duplicate", "skip"} << QString() << "skip"
                              << appendLine + " --on-duplicate skip; none from the settings file";
        QTest::newRow("stored replace")
            << QByteArray("OnDuplicate=replace\n") << append << QString() << "replace"
            << appendLine + " --on-duplicate replace; from the settings file: --on-duplicate replace";
        // A flag giving the default overrides the stored replace and is not named, so the line
        // ends with "none from the settings file".
        QTest::newRow("the flag over the stored one")
            << QByteArray("OnDuplicate=replace\n") << append + QStringList{"--on-duplicate", "report"} << QString()
            << "report" << appendLine + "; none from the settings file";
        QTest::newRow("the last one given wins")
            << QByteArray() << append + QStringList{"--on-duplicate", "replace", "--on-duplicate", "skip"} << QString()
            << "skip" << appendLine + " --on-duplicate skip; none from the settings file";
        // A stored policy stays in force when creating but is left out of the line. Giving the
        // flag when creating is an error (see the last row).
        QTest::newRow("a stored policy is not named when creating")
            << QByteArray("OnDuplicate=skip\n") << QStringList{"--comma", "--create", "T"} << QString() << "skip"
            << "options: --comma --create T --no-quoted --no-detect-types; none from the settings file";
        QTest::newRow("not a policy") << QByteArray() << append + QStringList{"--on-duplicate", "ignore"}
                                      << "--on-duplicate \"ignore\": give report, skip or replace." << QString()
                                      << QString();
        // Policy names are matched in their letter case, so SKIP fails.
        QTest::newRow("in capitals") << QByteArray() << append + QStringList{"--on-duplicate", "SKIP"}
                                     << "--on-duplicate \"SKIP\": give report, skip or replace." << QString()
                                     << QString();
        QTest::newRow("asked for when creating")
            << QByteArray() << QStringList{"--comma", "--create", "T", "--on-duplicate", "skip"}
            << "--on-duplicate is for appending, but this run creates new tables." << QString() << QString();
    }

    void duplicatePolicy()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QFETCH(QString, policy);
        QFETCH(QString, line);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Veltrane.ini"));
        writeFile(path, "[Quarrymark]\n" + settings);
        SettingsStore store(path, nullptr, SettingsWrites::InMemory);
        ScriptedUserInterface ui;
        const CommandLine command =
            parseCommandLine(QStringList{"quarrymark-import"} + arguments + QStringList{"a.csv"});
        // A row the parser rejects ends after its error is compared; readOptions never runs for
        // it.
        if (command.action == CommandLine::Action::BadUsage) {
            QCOMPARE(command.error, error);
            return;
        }
        const CommandOptions outcome = readOptions(command, store, ui);
        QCOMPARE(outcome.usageError, error);
        // Rows with a usage error have no policy or line to compare.
        if (!error.isEmpty())
            return;
        // duplicatePolicyName turns the policy into its text so it can be compared with the row's
        // word.
        QCOMPARE(QStringList({duplicatePolicyName(outcome.options.onDuplicate), optionsLine(command, outcome)}),
                 QStringList({policy, line}));
        QCOMPARE(ui.shown.size(), 0);
    }

    // A stored layout value the option does not take is reported once, as the window's load reports it, and
    // the run goes on with the option's default.
    void badStoredLayoutValueIsReportedOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Veltrane.ini"));
        // crlf is not among the line ends taken (lf, cr or auto), while NA is a valid null text.
        writeFile(path, "[Quarrymark]\nLineEnd=crlf\nNullText=NA\n");
        SettingsStore store(path, nullptr, SettingsWrites::InMemory);
        ScriptedUserInterface ui;
        const CommandLine command = parseCommandLine({"quarrymark-import", "--create", "T", "a.csv"});
        const CommandOptions outcome = readOptions(command, store, ui);
        // A single message names the setting and its stored text.
        QCOMPARE(ui.shown, QList{ScriptedUserInterface::errorShown(
                               QStringLiteral("Invalid property value: the setting LineEnd holds \"crlf\"."),
                               ErrorLocation::handler(QStringLiteral("Form2.Form_Load")), 144)});
        // The first of the three strings shows only null=NA: the line end fell back to its
        // default, and the other stored value still applies.
        QCOMPARE(described(outcome, command).first(), QStringLiteral("null=NA"));
    }
};

QUARRYMARK_TEST(CommandOptionsTest)
#include "tst_commandoptions.moc"
