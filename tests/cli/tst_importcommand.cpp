/*
 * Runs the import program as a child process against a test database and checks what a person or a
 * script would see: its exit status, its standard error, any report on standard output, the files
 * in its run folder and the rows left in the database. Each test makes a TestDatabase and a
 * CommandUser, writes input files into the user's folder, runs the program with the login
 * arguments and the password line on standard input, and then queries the database. Data-driven
 * tests pair a _data function, which fills QTest columns row by row, with a test function that
 * fetches them. Helpers in the anonymous namespace replace timings and run-folder paths with fixed
 * words, count rows, check text fragments, cap file sizes in the child and quote shell arguments.
 * A few tests drive a QProcess directly to send SIGINT, attach a pseudo-terminal or run inside a
 * D-Bus session.
 */
#include "CommandUser.h"
#include "CompressedFixtures.h"
#include "TestDatabase.h"
#include "TestRegistry.h"

#include "platform/Connection.h"
#include "platform/Failure.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/resource.h>

using namespace quarrymark;
using quarrymark::test::CommandUser;
using quarrymark::test::loginArguments;
using quarrymark::test::passwordLine;
using quarrymark::test::TestDatabase;

namespace {

// Location suffix that the program appends to some error messages. Cases fill %1 with the number
// they expect through kRunLocation.arg(n), so the whole suffix must match exactly, not just the
// message before it.
const QString kRunLocation = QStringLiteral("[in Tabloom2021/08/31.Form2.PushButton1_Click at line %1]");

// Standard error with what changes from run to run written as fixed words: the seconds a file took and the
// run's folder.
QString normalised(const QByteArray& errors, const CommandUser& user)
{
    QString text = QString::fromUtf8(errors);
    // Only one decimal digit matches. "(0.4 s)" and "(12.3 s)" both become "(t s)", but "(0.45 s)"
    // would stay as it is and expected lines would stop matching.
    text.replace(QRegularExpression(QStringLiteral("\\(\\d+\\.\\d s\\)")), QStringLiteral("(t s)"));
    // The runs folder is escaped so that dots and other characters in the path match literally.
    // The pattern also takes the one path component after it, which is the run's own folder. For
    // example, "<runsFolder>/x7/report.json" becomes "RUN/report.json", and
    // "<runsFolder>/x7/1-data.csv.refused.txt" becomes "RUN/1-data.csv.refused.txt".
    text.replace(QRegularExpression(QRegularExpression::escape(user.runsFolder()) + QStringLiteral("/[^/\\s]+")),
                 QStringLiteral("RUN"));
    return text;
}

qint64 rowCount(TestDatabase& database, const QString& table)
{
    // The table name is put between backquotes, so a name such as "t1" is looked up as given. On
    // an empty result, value(0) gives an invalid QVariant, and toLongLong turns that into 0.
    // interruptStopsLikeCancel catches Failure around this call while its table may not exist yet.
    return database.connection()
        .firstColumn(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(table))
        .value(0)
        .toLongLong();
}

// Whether every fragment is in the text; the text is shown when one is not.
bool containsAll(const QString& text, const QStringList& fragments)
{
    // Fragments may appear anywhere and in any order, and one fragment may match the same text as
    // another. An empty list passes. The check stops at the first missing fragment and prints only
    // that one, together with the full text.
    for (const QString& fragment : fragments) {
        if (!text.contains(fragment)) {
            // qWarning keeps the full text in the test log, because QVERIFY around the call would
            // show only "false".
            qWarning("missing %s in:\n%s", qPrintable(fragment), qPrintable(text));
            return false;
        }
    }
    return true;
}

// In the child before it runs the program: as on a full disk, every file it writes stops at 512 bytes, and a
// write past that fails instead of the signal ending the program.
void limitFileSize()
{
    // Going past RLIMIT_FSIZE raises SIGXFSZ, and by default that signal ends the process. With
    // the signal ignored, the write fails with EFBIG instead ("File too large"), so the program
    // can report the failure and carry on.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    // The current limits are read first so that only the soft limit changes and the hard limit
    // stays as it was.
    getrlimit(RLIMIT_FSIZE, &limit);
    // 512 bytes is small enough that the refused-line and report files in these tests go past it,
    // while files under it can still be written.
    limit.rlim_cur = 512;
    setrlimit(RLIMIT_FSIZE, &limit);
}

QString quotedForShell(const QString& argument)
{
    QString quoted = argument;
    // Each single quote becomes '\'' , which closes the quoted text, adds an escaped quote and
    // opens the quotes again. For example, it's becomes 'it'\''s'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    // Wrapping the whole argument in single quotes keeps spaces, brackets such as T[counter] and
    // dollar signs literal when sh -c reads the joined command.
    return u'\'' + quoted + u'\'';
}

} // namespace

// quarrymark-import as a person or a script meets it: a child process against the sandbox server.
class ImportCommandTest : public QObject
{
    Q_OBJECT

private slots:
    // Two new tables from their header lines; the report on standard output and nothing else there; for
    // people, one line per file and the end message, with no progress line where standard error is no
    // terminal; no settings file made.
    void createsTablesAndReports()
    {
        // A fresh TestDatabase per test keeps the table counters independent, so the first table
        // made here is Loads1.
        TestDatabase database;
        CommandUser user;
        // a.csv uses LF line ends. Its header "Site,Tons" names the columns and is not stored,
        // which leaves two rows.
        user.file(QStringLiteral("a.csv"), "Site,Tons\nNorth,12\nSouth,7\n");
        // b.csv uses CRLF line ends. The expected one row in Loads2 shows the carriage return does
        // not create an extra line or field. The returned path is compared with the report's
        // "path" below.
        const QString secondPath = user.file(QStringLiteral("b.csv"), "Site,Tons\r\nEast,3\r\n");
        // "--report -" sends the run report to standard output. Because of that, standard output
        // holds the JSON and nothing else, and it can be parsed whole.
        const CommandUser::Outcome outcome =
            user.run(loginArguments(database) +
                         QStringList{"--comma", "--create", "Loads[counter]", "--report", "-", "a.csv", "b.csv"},
                     passwordLine(database));

        // The whole of standard error is compared, not fragments. There is no progress line
        // because standard error here is not a terminal. The options line adds the defaults
        // --no-quoted and --no-detect-types, and it quotes the pattern because of its brackets.
        // The [counter] in the pattern gives one new table per file: Loads1, then Loads2.
        QCOMPARE(normalised(outcome.errors, user), QStringLiteral("quarrymark-import: options: --comma --create "
                                                                  "'Loads[counter]' --no-quoted --no-detect-types; "
                                                                  "none from the settings file\n"
                                                                  "a.csv: 2 rows stored in the new table Loads1 (t s)\n"
                                                                  "b.csv: 1 row stored in the new table Loads2 (t s)\n"
                                                                  "quarrymark-import: run report in RUN/report.json\n"
                                                                  "Done.\n"));
        // Status 0 is expected only when every line of every file was stored.
        QCOMPARE(outcome.exitCode, 0);
        const QJsonObject report = QJsonDocument::fromJson(outcome.output).object();
        // The total is 3 rows: 2 from a.csv and 1 from b.csv.
        QCOMPARE(report.value("totals").toObject().value("rows_stored").toInt(), 3);
        QCOMPARE(report.value("database").toString(), database.name());
        // Entries in "files" follow the order of the file arguments, so index 1 is b.csv.
        const QJsonObject second = report.value("files").toArray().at(1).toObject();
        QCOMPARE(second.value("path").toString(), secondPath);
        QCOMPARE(second.value("table").toString(), QStringLiteral("Loads2"));
        QCOMPARE(second.value("outcome").toString(), QStringLiteral("imported"));
        // The copy is the run's own report.json.
        const QStringList runs = QDir(user.runsFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Exactly one run folder must exist. Its name varies, so it is found by listing the folder
        // instead of being built.
        QCOMPARE(runs.size(), 1);
        QFile kept(QDir(user.runsFolder()).filePath(runs.first() + QStringLiteral("/report.json")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The report on standard output must be byte-for-byte the same as the report.json kept in
        // the run folder.
        QCOMPARE(kept.readAll(), outcome.output);

        // Without --detect-types the columns hold text, so Tons comes back as the strings "12" and
        // "7".
        QCOMPARE(database.connection().rows(QStringLiteral("SELECT Site, Tons FROM Loads1")),
                 (QList<QVariantList>{{"North", "12"}, {"South", "7"}}));
        QCOMPARE(rowCount(database, QStringLiteral("Loads2")), 1);
        // Giving options on the command line must not create a settings file.
        QVERIFY(!QFile::exists(user.settingsFile()));
    }

    // The exit status and the lines that explain it. The file is always data.csv (not written when its
    // content is null); the table's rows are counted afterwards.
    void exitStatus_data()
    {
        // Column meanings: setup holds SQL run before the program; content is the data.csv bytes;
        // arguments are the options placed before the file name; exitCode and errorLines are what
        // the program must give; table and rows are checked after the run, and an empty table
        // skips that check.
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("errorLines");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("rows");

        // With --create the first line is a header. Here it is a,b, and the first table made is
        // T1.
        const QStringList create{"--comma", "--create", "T[counter]"};
        // The append cases use a T whose columns fit their setup. With --append the first line is
        // data, because the first line is not skipped unless asked.
        const QStringList append{"--comma", "--append", "T"};
        // A two-column table for the append cases. Column a is INT, so a non-number sent to it is
        // refused.
        const QString twoColumns = QStringLiteral("CREATE TABLE `T` (a INT, b TEXT)");
        // Two data lines under the header give two rows in T1, and the run ends with "Done.".
        QTest::newRow("every line stored")
            << QStringList() << QByteArray("a,b\n1,x\n2,y\n") << create << 0 << QStringList{"Done."} << "T1" << 2;
        QTest::newRow("a refused line")
            << QStringList{twoColumns} << QByteArray("1,x\nabc,y\n3,z\n") << append << 1
            << QStringList{"data.csv:2: Incorrect integer value: 'abc' for column ",
                           " at row 1 " + kRunLocation.arg(430),
                           "data.csv: 2 rows appended to T, 1 line refused (t s); refused lines in RUN/1-data.csv"
                           ".refused.txt"}
            << "T" << 2;
        // "lonely" has no separator, so it is one field and is left out. The two lines on either
        // side of it are stored, and the status is 1 even though nothing was refused by the
        // server.
        QTest::newRow("a line of one field")
            << QStringList() << QByteArray("a,b\n1,x\nlonely\n2,y\n") << create << 1
            << QStringList{"data.csv: 2 rows stored in the new table T1, 1 line left out (fewer than two fields)"}
            << "T1" << 2;
        // An existing table is never appended to by a create run.
        QTest::newRow("table name taken")
            << QStringList{"CREATE TABLE `t1` (a TEXT, b TEXT)"} << QByteArray("a,b\n1,x\n") << create << 1
            << QStringList{"data.csv: skipped: the table name T1 is taken", "\nTable(s) already exist.\n"} << "t1" << 0;
        // A pattern without [counter] names the table literally. "fixed" clashes with the existing
        // "Fixed", and nothing is stored.
        QTest::newRow("pattern names a table")
            << QStringList{"CREATE TABLE `Fixed` (a TEXT, b TEXT)"} << QByteArray("a,b\n1,x\n")
            << QStringList{"--comma", "--create", "fixed"} << 1 << QStringList{"Table name already exists.\n"}
            << "Fixed" << 0;
        // The table name is empty, so the row count check is skipped. No table exists to count.
        QTest::newRow("no such table to append to")
            << QStringList() << QByteArray("1,x\n") << QStringList{"--comma", "--append", "Nowhere"} << 1
            << QStringList{" has no table Nowhere to append to\n", "\nPlease select a table.\n"} << QString() << 0;
        // A table whose name begins with "sys" is refused for appending, even though it exists and
        // its column count fits.
        QTest::newRow("a sys table is not offered")
            << QStringList{"CREATE TABLE `sysloads` (a TEXT, b TEXT)"} << QByteArray("1,x\n")
            << QStringList{"--comma", "--append", "sysloads"} << 1
            << QStringList{"tables whose names begin with \"sys\" are not offered for appending: sysloads\n",
                           "\nPlease select a table.\n"}
            << "sysloads" << 0;
        // One line with 3 fields against a 2-column table stops the whole file before anything is
        // sent, and T stays empty.
        QTest::newRow("column counts differ")
            << QStringList{twoColumns} << QByteArray("1,2,3\n") << append << 1
            << QStringList{"data.csv: The columns in the text file and the columns in the table must be identical. ",
                           "data.csv was split by , and has 3 columns. The table T has 2 columns.\n",
                           "data.csv: nothing stored: T has another number of columns"}
            << "T" << 0;
        // QByteArray() is null, so exitStatus writes no data.csv, and the program cannot read the
        // file.
        QTest::newRow("file missing") << QStringList() << QByteArray() << create << 1
                                      << QStringList{kRunLocation.arg(148),
                                                     "data.csv: skipped: the file could not be read"}
                                      << QString() << 0;
        // An empty file loses nothing: it is said, and the run still stored every line there was.
        QTest::newRow("empty file") << QStringList() << QByteArray("") << create << 0
                                    << QStringList{"data.csv: nothing sent: the file is empty\n", "\nDone.\n"}
                                    << QString() << 0;
        // Imported, but no line had two fields: the summary says why and what the file looks separated by.
        QTest::newRow("no line had two fields")
            << QStringList() << QByteArray("id,name,score\n1,a,5\n2,b,6\n")
            << QStringList{"--comma-space", "--create", "T[counter]"} << 1
            << QStringList{"data.csv: 0 rows stored in the new table T1, 2 lines left out (fewer than two fields) "
                           "(t s); 0 rows: no line had two fields with ', '; this file looks separated by ','\n"}
            << "T1" << 0;
        // Gzip applied twice. The program must see the gzip signature at the start and skip the
        // file instead of storing compressed bytes as text.
        QTest::newRow("not a text file") << QStringList()
                                         << quarrymark::test::gzipped(quarrymark::test::gzipped("a,b\n")) << create << 1
                                         << QStringList{"/data.csv is not a text file (it starts like a gzip file). " +
                                                            kRunLocation.arg(148),
                                                        "data.csv: skipped: not a text file\n"}
                                         << QString() << 0;
        // [file] in the pattern takes the file's name without its extension. Here that gives
        // Orders_data.
        QTest::newRow("table named after its file")
            << QStringList() << QByteArray("a,b\n1,x\n") << QStringList{"--comma", "--create", "Orders_[file]"} << 0
            << QStringList{"data.csv: 1 row stored in the new table Orders_data (t s)\n"} << "Orders_data" << 1;
        // Duplicates left out as asked lose nothing the person wanted: the run still ends well.
        const QStringList keyed{"CREATE TABLE `T` (a INT PRIMARY KEY, b TEXT)", "INSERT INTO `T` VALUES (1, 'old')"};
        QTest::newRow("duplicates left out")
            << keyed << QByteArray("1,x\n2,y\n1,z\n") << append + QStringList{"--on-duplicate", "skip"} << 0
            << QStringList{"options: --comma --append T --no-quoted --no-skip-first-line --on-duplicate skip;",
                           "data.csv: 1 row appended to T, left out as duplicates: 2 (t s); duplicates in "
                           "RUN/1-data.csv.duplicates.txt\n",
                           "\nDone.\n"}
            << "T" << 2;
        // Key 1 replaces 'old' and key 2 is new. The summary counts 2 appended with 1 replaced,
        // and T still has 2 rows.
        QTest::newRow("duplicates replaced")
            << keyed << QByteArray("1,x\n2,y\n") << append + QStringList{"--on-duplicate", "replace"} << 0
            << QStringList{"data.csv: 2 rows appended to T, replaced duplicates: 1 (t s)\n"} << "T" << 2;
        QTest::newRow("duplicates reported")
            << keyed << QByteArray("1,x\n2,y\n") << append + QStringList{"--on-duplicate", "report"} << 1
            << QStringList{"data.csv:1: Duplicate entry '1' for key 'PRIMARY' " + kRunLocation.arg(430),
                           "data.csv: 1 row appended to T, 1 line refused (t s)"}
            << "T" << 2;
        // The import itself succeeds and T1 gets its row, but the report cannot be written to a
        // missing folder, which makes the status 1.
        QTest::newRow("report not written")
            << QStringList() << QByteArray("a,b\n1,x\n") << create + QStringList{"--report", "/nonexistent/r.json"} << 1
            << QStringList{"quarrymark-import: could not write the run report to /nonexistent/r.json: "} << "T1" << 1;
    }

    void exitStatus()
    {
        QFETCH(QStringList, setup);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QStringList, errorLines);
        QFETCH(QString, table);
        QFETCH(int, rows);

        TestDatabase database;
        // Setup runs through the test's own connection before the program starts, so the tables
        // already exist when it connects.
        for (const QString& statement : setup)
            database.connection().execute(statement);
        CommandUser user;
        // isNull, not isEmpty, so that the "empty file" case still writes a zero-byte data.csv and
        // only the "file missing" case writes none.
        if (!content.isNull())
            user.file(QStringLiteral("data.csv"), content);
        const CommandUser::Outcome outcome =
            user.run(loginArguments(database) + arguments + QStringList{"data.csv"}, passwordLine(database));
        // Fragments are checked after normalising, so expected lines may use "(t s)" and "RUN".
        QVERIFY(containsAll(normalised(outcome.errors, user), errorLines));
        QCOMPARE(outcome.exitCode, exitCode);
        // No case sends the report to "-", so standard output must stay empty. Every message
        // belongs on standard error.
        QCOMPARE(outcome.output, QByteArray());
        // The row count is checked only when the case names a table. A missing table would make
        // the count query fail.
        if (!table.isEmpty())
            QCOMPARE(rowCount(database, table), rows);
    }

    // --quiet: only what went wrong, here the one refused line.
    void quietShowsOnlyWhatWentWrong()
    {
        TestDatabase database;
        database.connection().execute(QStringLiteral("CREATE TABLE `T` (a INT, b TEXT)"));
        CommandUser user;
        user.file(QStringLiteral("data.csv"), "1,x\nabc,y\n3,z\n");
        const CommandUser::Outcome outcome =
            user.run(loginArguments(database) + QStringList{"--quiet", "--comma", "--append", "T", "data.csv"},
                     passwordLine(database));
        QCOMPARE(outcome.exitCode, 1);
        // One line ending in '\n' splits into 2 parts: the line and an empty string after it. So a
        // size of 2 means exactly one line was printed.
        const QList<QByteArray> lines = outcome.errors.split('\n');
        QCOMPARE(lines.size(), 2);
        // The options line, the per-file summary and "Done." are all absent; only the refusal is
        // shown.
        QVERIFY2(lines.at(0).startsWith("data.csv:2: Incorrect integer value: 'abc'"), lines.at(0).constData());
        QCOMPARE(rowCount(database, QStringLiteral("T")), 2);
    }

    // No connection: status 3, with the server's or the client library's words.
    void connectionFailures_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");
        // A null value means no option is added. The test then sends a wrong password line
        // instead.
        QTest::newRow("wrong password") << "--password-stdin" << QString() << "Access denied for user ";
        // Nothing listens on port 1 locally, so the client library itself reports that it cannot
        // connect.
        QTest::newRow("nothing on the port") << "--port"
                                             << "1"
                                             << "Can't connect to server on '127.0.0.1'";
        QTest::newRow("no such database") << "--database"
                                          << "qmtest_nowhere"
                                          << "Unknown database 'qmtest_nowhere'";
    }

    void connectionFailures()
    {
        QFETCH(QString, option);
        QFETCH(QString, value);
        QFETCH(QString, error);
        TestDatabase database;
        CommandUser user;
        user.file(QStringLiteral("data.csv"), "a,b\n1,2\n");
        QStringList arguments = loginArguments(database);
        QByteArray input = passwordLine(database);
        // Only the password differs from a working login.
        if (value.isNull())
            input = "not-the-password\n";
        else
            arguments << option << value;
        const CommandUser::Outcome outcome =
            user.run(arguments + QStringList{"--comma", "--create", "T[counter]", "data.csv"}, input);
        // The three fragments are the server's or client's own words, the location of the connect
        // step, and the program's own summary.
        QVERIFY(
            containsAll(QString::fromUtf8(outcome.errors),
                        {"quarrymark-import: " + error, "[in Tabloom2021/08/31.ImportCommand.Connect at line 100]\n",
                         "quarrymark-import: no connection to the database "}));
        // Status 3 is kept for failed connections, apart from 1 for failed files and 2 for bad
        // usage.
        QCOMPARE(outcome.exitCode, 3);
        // When the connection fails, no run folder is made, so nothing is left behind.
        QVERIFY(!QDir(user.runsFolder()).exists());
    }

    // Bad usage: the error, the usage text and status 2, before any server is tried (at port 1 nothing
    // listens, so a try would end with status 3).
    void badUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("error");
        // Option names are reported without their dashes.
        QTest::newRow("unknown option") << QStringList{"--bogus", "data.csv"} << QByteArray()
                                        << "Unknown option 'bogus'.";
        QTest::newRow("no files") << QStringList{"--comma"} << QByteArray() << "No files given.";
        QTest::newRow("append without a table")
            << QStringList{"data.csv", "--append"} << QByteArray() << "Missing value after '--append'.";
        QTest::newRow("create and append")
            << QStringList{"--create", "T", "--append", "U", "data.csv"} << QByteArray()
            << "--create and --append cannot go together: a run either creates or appends.";
        // --comma and --separator are two ways of giving one setting, so giving both is refused.
        QTest::newRow("two separators") << QStringList{"--comma", "--separator", ";", "data.csv"} << QByteArray()
                                        << "Give one of --separator, --comma and --comma-space.";
        QTest::newRow("names when appending")
            << QStringList{"--append", "T", "--names", "a,b", "data.csv"} << QByteArray()
            << "--names names the columns of new tables, but this "
               "run appends.";
        QTest::newRow("skip the first line when creating")
            << QStringList{"--create", "T", "--skip-first-line", "data.csv"} << QByteArray()
            << "--skip-first-line is for appending, but this run creates new tables.";
        // The later --skip-first-line overrides --no-skip-first-line, so the create run gets the
        // same error as if only the later option were given.
        QTest::newRow("the last of --no-skip-first-line and --skip-first-line wins")
            << QStringList{"--create", "T", "--no-skip-first-line", "--skip-first-line", "data.csv"} << QByteArray()
            << "--skip-first-line is for appending, but this run creates new tables.";
        QTest::newRow("a value a layout option does not take")
            << QStringList{"--line-end", "crlf", "data.csv"} << QByteArray()
            << "--line-end \"crlf\": give lf, cr or auto.";
        QTest::newRow("header lines when appending")
            << QStringList{"--append", "T", "--header-lines", "2", "data.csv"} << QByteArray()
            << "--header-lines is for new tables, but this run appends (--skip-lines and --skip-first-line leave "
               "lines out).";
        // The stored settings alone, with neither --append nor --create on the command line, must
        // lead to this error. So stored options count when the run's mode is worked out.
        QTest::newRow("stored mode appends, no table named")
            << QStringList{"data.csv"} << QByteArray("[Quarrymark]\nOption1=False\nOption2=True\n")
            << "The stored settings append to a table: name it with --append TABLE, or give --create PATTERN.";
    }

    void badUsage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, settings);
        QFETCH(QString, error);
        CommandUser user;
        user.file(QStringLiteral("data.csv"), "a,b\n1,2\n");
        // Settings are written only when a case gives some, so most cases run with no settings
        // file.
        if (!settings.isEmpty())
            user.storeSettings(settings);
        // The login points at port 1, where nothing listens. A status of 2 rather than 3 therefore
        // proves the arguments were checked before any connection was tried.
        const QStringList login{"--server", "127.0.0.1", "--port", "1", "--user", "u", "--password-stdin"};
        const CommandUser::Outcome outcome = user.run(login + arguments, "pw\n");
        // The error comes first, then a blank line, then the usage text. The whole is checked with
        // startsWith so that later help text can change freely.
        QVERIFY2(outcome.errors.startsWith("quarrymark-import: " + error.toUtf8() +
                                           "\n\nUsage: quarrymark-import [OPTION...] FILE...\n"),
                 outcome.errors.constData());
        // The usage text must include the section on exit statuses.
        QVERIFY(outcome.errors.contains("\nExit status:\n"));
        QCOMPARE(outcome.exitCode, 2);
        QCOMPARE(outcome.output, QByteArray());
    }

    void helpAndVersion()
    {
        CommandUser user;
        // No login and no standard input are needed: --help returns before anything is read or
        // connected.
        const CommandUser::Outcome help = user.run({"--help"});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.output.startsWith("Usage: quarrymark-import [OPTION...] FILE...\n"));
        // Paired on/off options are listed on one line as "--x, --no-x". The surrounding spaces in
        // the fragments pin the column layout of the help text.
        QVERIFY(containsAll(QString::fromUtf8(help.output),
                            {"--quoted, --no-quoted\n", "--skip-first-line, --no-skip-first-line\n",
                             "--detect-types, --no-detect-types\n", "  --no-stored-options  ", "[file] ",
                             "  --skip-lines N  ", "  --header-lines N  ", "  --footer-lines N  ", "  --quote CHAR  ",
                             "  --escape CHAR  ", "  --line-end lf|cr|auto\n",
                             "  --encoding auto|utf-8|windows-1252|iso-8859-1|utf-16le|utf-16be\n", "  --null TEXT  ",
                             "--repair-names, --no-repair-names\n", "--detect-layout, --no-detect-layout\n"}));
        // Help is normal output. Standard error stays empty and the status is 0, unlike bad usage.
        QCOMPARE(help.errors, QByteArray());
        const CommandUser::Outcome version = user.run({"--version"});
        QCOMPARE(version.exitCode, 0);
        // QUARRYMARK_VERSION is a string literal, so adjacent literals join into the one expected
        // line.
        QCOMPARE(version.output, QByteArray("quarrymark-import " QUARRYMARK_VERSION "\n"));
    }

    // --names: the names as typed at the prompts, cleaned as typed names are; the first line gives only the
    // number of columns and is not sent. A missing or empty name skips the file, as an empty answer does.
    void columnNamesAsTyped_data()
    {
        QTest::addColumn<QString>("names");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("errorLine");
        // The file's own header x,y,z only sets the count of 3 columns. The names a, b and c
        // replace it.
        QTest::newRow("three names") << "a,b,c" << 0 << QStringList{"a", "b", "c"}
                                     << "data.csv: 2 rows stored in the new table N1 (t s)\n";
        // Typed names are cleaned. The space in "Item Name" and the underscore in "2nd_col" are
        // dropped, giving ItemName and 2ndcol.
        QTest::newRow("cleaned as typed") << "Item Name,2nd_col,x" << 0 << QStringList{"ItemName", "2ndcol", "x"}
                                          << "data.csv: 2 rows stored in the new table N1 (t s)\n";
        // Two names for three columns. Column #3 has no name, the file is skipped, and no table is
        // made.
        QTest::newRow("one name short") << "a,b" << 1 << QStringList()
                                        << "data.csv: no name for column #3 (--names gives 2 names): the file is "
                                           "skipped\n";
        // The empty second name skips the file, just as an empty answer at a prompt would.
        QTest::newRow("an empty name") << "a,,c" << 1 << QStringList()
                                       << "data.csv: the name for column #2 is empty: the file is skipped\n";
    }

    void columnNamesAsTyped()
    {
        QFETCH(QString, names);
        QFETCH(int, exitCode);
        QFETCH(QStringList, columns);
        QFETCH(QString, errorLine);
        TestDatabase database;
        CommandUser user;
        // The header line x,y,z is not stored. The two lines after it become the two rows of N1.
        user.file(QStringLiteral("data.csv"), "x,y,z\n1,2,3\n4,5,6\n");
        const CommandUser::Outcome outcome = user.run(
            loginArguments(database) + QStringList{"--comma", "--create", "N[counter]", "--names", names, "data.csv"},
            passwordLine(database));
        QVERIFY(containsAll(normalised(outcome.errors, user), {errorLine}));
        QCOMPARE(outcome.exitCode, exitCode);
        // When the file was skipped, SHOW TABLES must be empty. No table is left half made.
        if (columns.isEmpty()) {
            QCOMPARE(database.connection().firstColumn(QStringLiteral("SHOW TABLES")), QStringList());
            return;
        }
        // SHOW COLUMNS returns the names in column order, so the order of --names is checked too.
        QCOMPARE(database.connection().firstColumn(QStringLiteral("SHOW COLUMNS FROM N1")), columns);
        QCOMPARE(database.connection().rows(QStringLiteral("SELECT * FROM N1")),
                 (QList<QVariantList>{{"1", "2", "3"}, {"4", "5", "6"}}));
    }

    // --quoted: a quoted field holds the separator, doubled quotes and a line break.
    void quotedFields()
    {
        TestDatabase database;
        CommandUser user;
        // The first field holds a comma. The second holds doubled quotes and a line break. The
        // file has 3 physical lines after the header but only 2 records: the line break inside
        // quotes joins "said ..." and "then left" into one field.
        user.file(QStringLiteral("data.csv"),
                  "Site,Note\n\"North, upper\",\"said \"\"hi\"\"\nthen left\"\nSouth,plain\n");
        const CommandUser::Outcome outcome = user.run(
            loginArguments(database) + QStringList{"--comma", "--quoted", "--create", "Q[counter]", "data.csv"},
            passwordLine(database));
        QCOMPARE(outcome.exitCode, 0);
        // The doubled quotes come back as single quotes, and the line break is kept inside the
        // field.
        QCOMPARE(database.connection().rows(QStringLiteral("SELECT Site, Note FROM Q1")),
                 (QList<QVariantList>{{"North, upper", "said \"hi\"\nthen left"}, {"South", "plain"}}));
    }

    // Without options, the stored login and options apply as the main window restores them (here "Other"
    // with {TAB}, and a pattern of its own), except the stored choice of asking for column names: nobody is
    // asked. The settings file is left exactly as it was.
    void storedSettingsApply()
    {
        TestDatabase database;
        CommandUser user;
        const test::TestServer& server = database.server();
        // The stored login is built from the test server and database, so the run needs no login
        // arguments. Text3 holds {TAB} and Text2 the pattern Crew[counter], which gives the table
        // Crew1.
        const QByteArray settings = QStringLiteral("[Quarrymark]\nMyServer=%1\nMyPort=%2\nMyUser=%3\nMyDatabase=%4\n"
                                                   "Option5=False\nOption7=True\nText3={TAB}\nOption3=False\n"
                                                   "Option4=True\nText2=Crew[counter]\n")
                                        .arg(server.host, server.port, server.user, database.name())
                                        .toUtf8();
        user.storeSettings(settings);
        // The modification time is taken before the run so that any write to the settings file can
        // be detected.
        const QDateTime modified = QFileInfo(user.settingsFile()).lastModified();
        // The file is split by tabs. So "Shift, hours" is one header field, and "Early, 8" is one
        // value even though both contain a comma and a space.
        user.file(QStringLiteral("crew.txt"), "Name\tShift, hours\nAda\tEarly, 8\n");
        QThread::msleep(20); // a write would now show in the time as well

        // Only --password-stdin and the file are given. The server, port, user, database,
        // separator and pattern all come from the settings.
        const CommandUser::Outcome outcome = user.run({"--password-stdin", "crew.txt"}, passwordLine(database));
        QVERIFY2(outcome.exitCode == 0, outcome.errors.constData());
        // One row in Crew1 with the comma kept inside the second field shows that the tab
        // separator and the create pattern both came from the settings.
        QCOMPARE(database.connection().rows(QStringLiteral("SELECT * FROM Crew1")),
                 (QList<QVariantList>{{"Ada", "Early, 8"}}));
        // The header "Shift, hours" is cleaned to Shifthours, the same cleaning that --names
        // applies.
        QCOMPARE(database.connection().firstColumn(QStringLiteral("SHOW COLUMNS FROM Crew1")),
                 (QStringList{"Name", "Shifthours"}));
        QFile file(user.settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file's bytes are unchanged. Only the modification time below can show a rewrite of
        // the same content.
        QCOMPARE(file.readAll(), settings);
        QCOMPARE(QFileInfo(user.settingsFile()).lastModified(), modified);
        // Hidden files are listed too, so a backup or temporary copy made during the run would
        // show up here.
        QCOMPARE(QDir(QFileInfo(user.settingsFile()).path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"Veltrane.ini"});
    }

    // Each on/off option has a --no- form that switches off what the window left ticked (the last of the two
    // wins), and --no-stored-options takes no import option from the settings. The run's first line says the
    // options in force, as options, and which of them the settings file gave.
    void onOffOptionsAndWhereTheyCameFrom_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("optionsLine");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<QVariantList>>("rows");

        // Appending to T, which onOffOptionsAndWhereTheyCameFrom creates before each run with two
        // TEXT columns.
        const QStringList append{"--comma", "--append", "T"};
        // Creating with the first line as header. The first table made is T1.
        const QStringList create{"--comma", "--create", "T[counter]"};
        // Three data lines. When the first line is skipped, only 2 and 3 remain.
        const QByteArray threeLines = "1,x\n2,y\n3,z\n";
        const QString firstColumn = QStringLiteral("SELECT a FROM T");
        // Column types of T1 in column order, used to see whether type detection ran.
        const QString types = QStringLiteral("SELECT DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                                             "DATABASE() AND TABLE_NAME = 'T1' ORDER BY ORDINAL_POSITION");
        // With the stored skip, line "1,x" is dropped and only 2 and 3 reach T. The options line
        // must name --skip-first-line as coming from the settings file.
        QTest::newRow("stored first-line skip, followed and named")
            << QByteArray("Check2=1\n") << append << threeLines
            << "options: --comma --append T --no-quoted --skip-first-line; from the settings file: --skip-first-line"
            << firstColumn << QList<QVariantList>{{"2"}, {"3"}};
        // --no-skip-first-line overrides the stored setting. All three lines are stored, and the
        // options line then says none came from the settings file.
        QTest::newRow("stored first-line skip, switched off")
            << QByteArray("Check2=1\n") << append + QStringList{"--no-skip-first-line"} << threeLines
            << "options: --comma --append T --no-quoted --no-skip-first-line; none from the settings file"
            << firstColumn << QList<QVariantList>{{"1"}, {"2"}, {"3"}};
        // With types detected, 1 becomes bigint and 2024-01-02 becomes date.
        QTest::newRow("stored types, followed")
            << QByteArray("DetectTypes=True\n") << create << QByteArray("n,d\n1,2024-01-02\n")
            << "options: --comma --create 'T[counter]' --no-quoted --detect-types; "
               "from the settings file: --detect-types"
            << types << QList<QVariantList>{{"bigint"}, {"date"}};
        // Switched off, both columns stay text.
        QTest::newRow("stored types, switched off")
            << QByteArray("DetectTypes=True\n") << create + QStringList{"--no-detect-types"}
            << QByteArray("n,d\n1,2024-01-02\n")
            << "options: --comma --create 'T[counter]' --no-quoted --no-detect-types; none from the settings file"
            << types << QList<QVariantList>{{"text"}, {"text"}};
        // --no-quoted comes last and wins over both the stored setting and --quoted. The comma
        // inside the quotes then splits the field, as the expected row shows.
        QTest::newRow("stored quotes, the last of --quoted and --no-quoted wins")
            << QByteArray("QuotedFields=True\n") << create + QStringList{"--quoted", "--no-quoted"}
            << QByteArray("a,b\n\"x,y\",z\n")
            << "options: --comma --create 'T[counter]' --no-quoted --no-detect-types; none from the settings file"
            << QStringLiteral("SELECT a, b FROM T1") << QList<QVariantList>{{"x", "y"}};
        // Every stored import option is ignored, so the defaults apply: ", " as separator and the
        // pattern NewTable[counter]. The content "a, b" matches that default separator.
        QTest::newRow("no stored options")
            << QByteArray("Option5=False\nOption6=True\nCheck2=1\nQuotedFields=True\nDetectTypes=True\n"
                          "Text2=Stored[counter]\n")
            << QStringList{"--no-stored-options"} << QByteArray("a, b\n1, 2\n")
            << "options: --comma-space --create 'NewTable[counter]' --no-quoted --no-detect-types; none from the "
               "settings file"
            << QStringLiteral("SELECT a, b FROM NewTable1") << QList<QVariantList>{{"1", "2"}};
        // Each stored layout setting is countered by the option's default on the command line.
        // With --quote none, 'x' keeps its quotes, and the options line names none of these
        // options.
        QTest::newRow("stored layout options overridden by their defaults")
            << QByteArray("SkipLines=1\nQuoteChar='\nNullText=x\nLineEnd=cr\nDetectLayout=True\n")
            << create + QStringList{"--skip-lines", "0",  "--quote",           "none", "--null", "none",
                                    "--line-end",   "lf", "--no-detect-layout"}
            << QByteArray("a,b\n'x',2\n")
            << "options: --comma --create 'T[counter]' --no-quoted --no-detect-types; none from the settings file"
            << QStringLiteral("SELECT a, b FROM T1") << QList<QVariantList>{{"'x'", "2"}};
        // The stored all-or-nothing setting is followed, and the options line names it as coming
        // from the settings file.
        QTest::newRow("stored all or nothing, followed and named")
            << QByteArray("AllOrNothing=True\n") << create << QByteArray("n,d\n1,2\n")
            << "options: --comma --create 'T[counter]' --no-quoted --no-detect-types --all-or-nothing; from the "
               "settings file: --all-or-nothing"
            << QStringLiteral("SELECT n, d FROM T1") << QList<QVariantList>{{"1", "2"}};
        // The last of the three options wins, so all-or-nothing is on. No settings are stored (an
        // empty QByteArray), so none came from the file.
        QTest::newRow("all or nothing given, then switched off")
            << QByteArray() << append + QStringList{"--all-or-nothing", "--no-all-or-nothing", "--all-or-nothing"}
            << threeLines
            << "options: --comma --append T --no-quoted --no-skip-first-line --all-or-nothing; none from the "
               "settings file"
            << firstColumn << QList<QVariantList>{{"1"}, {"2"}, {"3"}};
        // No options at all. Separator and pattern both come from the settings, and the options
        // line names both as coming from there.
        QTest::newRow("stored separator and pattern")
            << QByteArray("Option5=False\nOption7=True\nText3=|\nText2=S[counter]\n") << QStringList()
            << QByteArray("a|b\n1|2\n")
            << "options: --separator '|' --create 'S[counter]' --no-quoted --no-detect-types; from the settings "
               "file: --separator '|' --create 'S[counter]'"
            << QStringLiteral("SELECT a, b FROM S1") << QList<QVariantList>{{"1", "2"}};
    }

    void onOffOptionsAndWhereTheyCameFrom()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, content);
        QFETCH(QString, optionsLine);
        QFETCH(QString, query);
        QFETCH(QList<QVariantList>, rows);
        TestDatabase database;
        // T exists for the append cases. The create cases make T1 and leave T alone.
        database.connection().execute(QStringLiteral("CREATE TABLE `T` (a TEXT, b TEXT)"));
        CommandUser user;
        // The section header is added here, so each case gives only its keys.
        user.storeSettings("[Quarrymark]\n" + settings);
        user.file(QStringLiteral("data.csv"), content);
        const CommandUser::Outcome outcome =
            user.run(loginArguments(database) + arguments + QStringList{"data.csv"}, passwordLine(database));
        // Only the first line of standard error is compared: the options in force and where they
        // came from.
        QCOMPARE(QString::fromUtf8(outcome.errors).section(u'\n', 0, 0), "quarrymark-import: " + optionsLine);
        QVERIFY2(outcome.exitCode == 0, outcome.errors.constData());
        // Each case's query and rows show the stored or overriding option actually took effect,
        // not only that it was named.
        QCOMPARE(database.connection().rows(query), rows);
    }

    // The README's way of importing mended refused lines again works whatever the window left ticked: the first
    // line is not skipped, and no stored option has a say.
    void reimportingRefusedLinesWhateverTheWindowTicked()
    {
        TestDatabase database;
        database.connection().execute(QStringLiteral("CREATE TABLE `Tonnage` (Ticket INT, Site TEXT)"));
        CommandUser user;
        // The stored settings turn on options that would change a re-import if they were followed:
        // first-line skip, quoting, type detection and a '|' separator.
        user.storeSettings("[Quarrymark]\nOption1=False\nOption2=True\nCheck2=1\nQuotedFields=True\n"
                           "DetectTypes=True\nOption5=False\nOption7=True\nText3=|\n");
        user.file(QStringLiteral("loads.csv"), "1,North\nn/a,South\n3,East\n");
        // --no-skip-first-line is needed here because of the stored skip. Without it, "1,North"
        // would not be stored.
        const CommandUser::Outcome first =
            user.run(loginArguments(database) +
                         QStringList{"--comma", "--append", "Tonnage", "--no-skip-first-line", "loads.csv"},
                     passwordLine(database));
        // "n/a" is refused by the INT column, so the status is 1 and a refused-lines file is
        // written.
        QCOMPARE(first.exitCode, 1);
        const QStringList runs = QDir(user.runsFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(runs.size(), 1);
        const QString refused =
            QDir(user.runsFolder()).filePath(runs.first() + QStringLiteral("/1-loads.csv.refused.txt"));
        QFile mended(refused);
        QVERIFY(mended.open(QIODevice::ReadOnly));
        // The refused line is mended by putting the missing ticket number 2 in place of "n/a".
        const QByteArray lines = mended.readAll().replace("n/a", "2");
        mended.close();
        // Truncate matters because the mended text differs in length from the original, so old
        // bytes must not remain at the end.
        QVERIFY(mended.open(QIODevice::WriteOnly | QIODevice::Truncate));
        mended.write(lines);
        mended.close();

        // --no-stored-options keeps the stored '|' separator and the other stored options from
        // applying. --no-skip-first-line keeps the only mended line from being dropped.
        const CommandUser::Outcome again =
            user.run(loginArguments(database) + QStringList{"--no-stored-options", "--comma", "--append", "Tonnage",
                                                            "--no-skip-first-line", refused},
                     passwordLine(database));
        QVERIFY2(again.exitCode == 0, again.errors.constData());
        // ORDER BY Ticket gives a fixed order. The mended line fills the gap between tickets 1 and
        // 3.
        QCOMPARE(database.connection().rows(QStringLiteral("SELECT Ticket, Site FROM Tonnage ORDER BY Ticket")),
                 (QList<QVariantList>{{"1", "North"}, {"2", "South"}, {"3", "East"}}));
    }

    // The password of the desktop's secret store (a keyring of this test's own D-Bus session), for the stored
    // login only: with another user named it is not sent, and with no terminal to ask on, none is given.
    void passwordFromTheSecretStore()
    {
        const QString dbusRunSession = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        // Both tools must exist. Without them there is no private session bus or keyring to store
        // the password in.
        if (dbusRunSession.isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
            QSKIP("dbus-run-session and gnome-keyring-daemon are needed (scripts/install-deps).");
        TestDatabase database;
        const test::TestServer& server = database.server();
        // A second user with the same password. The test's user cannot grant it the database, so only the
        // server's answer to its sign-in ("using password: NO") tells whether a password was sent.
        const QString other =
            QStringLiteral("qmcli_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        // The other user gets the same password as the test user. Only whether a password was sent
        // can then make a difference.
        database.connection().execute(
            QStringLiteral("CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY '%2'").arg(other, server.password));
        // The guard drops the user whenever the test returns, including early returns from a
        // failed QVERIFY or QCOMPARE.
        const auto dropUser = qScopeGuard(
            [&] { database.connection().execute(QStringLiteral("DROP USER IF EXISTS '%1'@'127.0.0.1'").arg(other)); });

        CommandUser user;
        user.file(QStringLiteral("data.csv"), "a,b\n1,2\n");
        QProcessEnvironment environment = user.environment();
        // Removing the address keeps the children off the desktop's own session bus.
        // dbus-run-session provides a fresh one inside the script.
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        environment.insert(QStringLiteral("QUARRYMARK_SANDBOX_HOST"), server.host);
        environment.insert(QStringLiteral("QUARRYMARK_SANDBOX_PORT"), server.port);
        environment.insert(QStringLiteral("QUARRYMARK_SANDBOX_USER"), server.user);
        environment.insert(QStringLiteral("QUARRYMARK_SANDBOX_DATABASE"), database.name());
        // The first run's seeding stores the login and, in the keyring, the password (from standard input).
        const QString script = QStringLiteral(R"(
            read -r password
            echo -n unlock | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
            printf '%s\n' "$password" | "$1" >/dev/null || exit 90
            "$2" --comma --create S[counter] data.csv </dev/null 2>&1
            echo "stored login: $?"
            "$2" --user "$3" --comma --create O[counter] data.csv </dev/null 2>&1
            echo "another user: $?"
        )");
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(user.workFolder());
        process.start(dbusRunSession, {"--", "sh", "-c", script, "sh", QStringLiteral(QUARRYMARK_SEED_LOGIN),
                                       QStringLiteral(QUARRYMARK_IMPORT), other});
        // The password line becomes the script's first read. The seeding program then receives it
        // and stores it in the keyring.
        process.write(passwordLine(database));
        process.closeWriteChannel();
        // The script's exit code is 0 unless seeding failed (90). The import runs' statuses appear
        // only in the echoed text.
        const CommandUser::Outcome outcome = CommandUser::finish(process);
        const QString output = QString::fromUtf8(outcome.output);
        QVERIFY2(outcome.exitCode == 0, qPrintable(output + QString::fromUtf8(outcome.errors)));
        // The stored-login run exits 0 with the keyring's password. The run as the other user is
        // refused with "(using password: NO)" and status 3, which shows no password was sent for a
        // user other than the stored one.
        QVERIFY(containsAll(output, {"stored login: 0\n", "(using password: NO)",
                                     "quarrymark-import: no password was given: none is stored for this login",
                                     "another user: 3\n"}));
        // S1 holds the file's one data row, so the first run really stored it.
        QCOMPARE(rowCount(database, QStringLiteral("S1")), 1);
    }

    // Ctrl+C in the middle of a big file stops like Cancel: the batch in flight is settled, the report is
    // written, and the server holds exactly the lines the report names.
    void interruptStopsLikeCancel()
    {
        // 400000 lines make the file big enough that the run is still sending when the interrupt
        // arrives.
        constexpr int kLines = 400000;
        TestDatabase database;
        CommandUser user;
        QByteArray content = "n,name\n";
        // About 20 bytes per line are reserved, so building the content does not keep growing the
        // array.
        content.reserve(kLines * 20);
        for (int n = 1; n <= kLines; ++n)
            content += QByteArray::number(n) + ",name " + QByteArray::number(n) + '\n';
        user.file(QStringLiteral("big.csv"), content);

        QProcess process;
        // The run report goes to report.json in the work folder, so it can be read after the
        // process has ended.
        user.start(process,
                   loginArguments(database) +
                       QStringList{"--comma", "--create", "Big[counter]", "--report", "report.json", "big.csv"},
                   passwordLine(database));
        // Once the first rows are in, the run is in the middle of the file.
        QElapsedTimer waited;
        waited.start();
        qint64 storedBefore = 0;
        // The loop waits until at least one row is stored, the process ends, or 60 seconds pass.
        // Rows in Big1 mean the run is past creating the table and is in the middle of the file.
        while (storedBefore == 0 && waited.elapsed() < 60000 && process.state() == QProcess::Running) {
            try {
                // The count query fails with Failure until the program has made Big1, so failures
                // are caught and the loop goes on.
                storedBefore = rowCount(database, QStringLiteral("Big1"));
            } catch (const Failure&) {
                // The table is not made yet.
            }
            QThread::msleep(5);
        }
        QVERIFY(storedBefore > 0);
        // SIGINT is what Ctrl+C sends on a terminal.
        QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);
        const CommandUser::Outcome outcome = CommandUser::finish(process);
        // 130 is 128 plus SIGINT's number 2, the status shells use for a process stopped by
        // Ctrl+C.
        QCOMPARE(outcome.exitCode, 130);
        QVERIFY(outcome.errors.contains("quarrymark-import: stopped by Ctrl+C: the batch in flight was settled"));

        QFile reportFile(QDir(user.workFolder()).filePath(QStringLiteral("report.json")));
        QVERIFY(reportFile.open(QIODevice::ReadOnly));
        const QJsonObject report = QJsonDocument::fromJson(reportFile.readAll()).object();
        // cancelled is true because lines remained to be sent. interruptAfterTheLastLineIsNoStop
        // checks the opposite case.
        QCOMPARE(report.value("cancelled").toBool(), true);
        const QJsonObject file = report.value("files").toArray().at(0).toObject();
        QCOMPARE(file.value("outcome").toString(), QStringLiteral("cancelled"));
        const qint64 reported = file.value("rows_stored").toInteger();
        // Fewer than all lines are stored, so the run really was stopped before the end.
        QVERIFY(reported < kLines);
        QCOMPARE(file.value("first_stored_line").toInteger(), 2);
        QCOMPARE(file.value("last_stored_line").toInteger(), reported + 1);
        // Line k holds the number k - 1: the stored numbers are exactly 1 to the reported count.
        QCOMPARE(database.connection().rows(QStringLiteral("SELECT COUNT(*), MIN(n + 0), MAX(n + 0) FROM Big1")),
                 (QList<QVariantList>{{QString::number(reported), "1", QString::number(reported)}}));
    }

    // Ctrl+C while the last statement of the last file is at the server: nothing was left to send, so the run
    // is complete: "Done." and status 0, and the report says it was not cancelled. The last line's key is held
    // by another session until the interrupt has been sent.
    void interruptAfterTheLastLineIsNoStop()
    {
        TestDatabase database;
        Connection& admin = database.connection();
        // InnoDB gives row locks, so a key inserted by another open transaction blocks any insert
        // of the same key until that transaction ends.
        admin.execute(QStringLiteral("CREATE TABLE held(k VARCHAR(10) PRIMARY KEY, v TEXT) ENGINE=InnoDB"));
        // A second connection holds the lock. The admin connection stays free to watch the process
        // list.
        Connection holder;
        holder.open(database.connectionString());
        holder.execute(QStringLiteral("START TRANSACTION"));
        // k3 is the file's last line. The program's insert of it must wait for this transaction.
        holder.execute(QStringLiteral("INSERT INTO held VALUES('k3', 'held')"));
        CommandUser user;
        user.file(QStringLiteral("held.csv"), "k1,a\nk2,b\nk3,c\n");

        QProcess process;
        // The report goes to standard output, so its "cancelled" flag can be read after the run.
        user.start(process,
                   loginArguments(database) + QStringList{"--comma", "--append", "held", "--report", "-", "held.csv"},
                   passwordLine(database));
        QElapsedTimer waited;
        waited.start();
        bool waiting = false;
        // The loop looks for another session's INSERT or LOAD DATA that has run at least one
        // second. That shows the program is blocked on the held key and not merely sending.
        while (!waiting && waited.elapsed() < 60000 && process.state() == QProcess::Running) {
            waiting = !admin
                           .firstColumn(QStringLiteral(
                               "SELECT ID FROM information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID() AND TIME "
                               ">= 1 AND (INFO LIKE 'INSERT INTO%' OR INFO LIKE 'LOAD DATA%')"))
                           .isEmpty();
            QThread::msleep(20);
        }
        // If the loop ended by timeout or because the process exited, the interrupt would not land
        // at the intended moment.
        QVERIFY(waiting);
        // The interrupt is sent while the statement with the last line still waits at the server.
        QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);
        // The program sees the interrupt while its statement still waits.
        QThread::msleep(300);
        // The rollback frees k3, so the program's waiting statement can finish and store k3
        // itself.
        holder.execute(QStringLiteral("ROLLBACK"));
        const CommandUser::Outcome outcome = CommandUser::finish(process);

        // With nothing left to send, the interrupt does not stop the run: it ends as a complete
        // run would.
        QVERIFY2(outcome.errors.endsWith("\nDone.\n"), outcome.errors.constData());
        QVERIFY(!outcome.errors.contains("stopped by Ctrl+C"));
        QCOMPARE(outcome.exitCode, 0);
        const QJsonObject report = QJsonDocument::fromJson(outcome.output).object();
        QCOMPARE(report.value("cancelled").toBool(), false);
        QCOMPARE(report.value("files").toArray().at(0).toObject().value("outcome").toString(),
                 QStringLiteral("imported"));
        // All three keys are stored. k3 comes from the program, because the holder's row was
        // rolled back.
        QCOMPARE(admin.firstColumn(QStringLiteral("SELECT k FROM held ORDER BY k")), QStringList({"k1", "k2", "k3"}));
    }

    // On a full disk (limitFileSize): the refused lines that could not be written are not left half there,
    // and the report says so with the system's reason; report.json is never left empty or cut short. The
    // report still reaches standard output, and the screen says what could not be written.
    void refusedLinesOnAFullDisk()
    {
        TestDatabase database;
        CommandUser user;
        user.file(QStringLiteral("data.csv"), "n,v\n2," + QByteArray(70000, 'r') + "\n3,ok\n");
        QProcess process;
        // The modifier runs in the child before the program starts, so only the program's files
        // are limited and the test's own files are not.
        process.setChildProcessModifier(limitFileSize);
        user.start(process,
                   loginArguments(database) +
                       QStringList{"--comma", "--create", "T[counter]", "--report", "-", "data.csv"},
                   passwordLine(database));
        const CommandUser::Outcome outcome = CommandUser::finish(process);

        // The status is 1 for the refused line; the failed writes do not change it.
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(rowCount(database, QStringLiteral("T1")), 1);
        const QString shown = normalised(outcome.errors, user);
        // The full standard error is compared line by line. The final empty string comes from the
        // trailing newline after "Done.".
        QCOMPARE(shown.split(u'\n'),
                 QStringList({"quarrymark-import: options: --comma --create 'T[counter]' --no-quoted "
                              "--no-detect-types; none from the settings file",
                              "data.csv:2: Data too long for column 'v' at row 1 " + kRunLocation.arg(262),
                              "data.csv: 1 row stored in the new table T1, 1 line refused (t s); the refused "
                              "lines could not be written: File too large",
                              "quarrymark-import: not everything could be written: Could not write "
                              "RUN/1-data.csv.refused.txt: File too large",
                              "quarrymark-import: not everything could be written: Could not write "
                              "RUN/report.json: File too large",
                              "Done.", ""}));
        // Standard output is a pipe, and the file size limit applies to files, so the whole report
        // still arrives here.
        const QJsonObject file =
            QJsonDocument::fromJson(outcome.output).object().value("files").toArray().at(0).toObject();
        // The report names the refused-lines file, records that it was not written, and gives the
        // system's reason.
        QCOMPARE(
            (QVariantList{file.value("refused_lines_file").toVariant(), file.value("refused_lines_written").toVariant(),
                          file.value("refused_lines_error").toVariant()}),
            (QVariantList{"1-data.csv.refused.txt", false, "File too large"}));
        // Nothing half-written is left in the run's folder: no refused lines, no report, no temporary file.
        const QStringList runs = QDir(user.runsFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(runs.size(), 1);
        // Hidden files are included, so a temporary file left from an atomic write would also fail
        // this check.
        QCOMPARE(QDir(QDir(user.runsFolder()).filePath(runs.first())).entryList(QDir::Files | QDir::Hidden),
                 QStringList());
    }

    // The copy of the report that --report asks for is, like report.json, there whole or not at all, and the
    // screen says why not.
    void reportCopyOnAFullDisk()
    {
        TestDatabase database;
        CommandUser user;
        // Three files give the report three entries. The expected "File too large" shows the copy
        // passes the 512-byte limit.
        for (const char* name : {"a.csv", "b.csv", "c.csv"})
            user.file(QString::fromLatin1(name), "n,v\n1,x\n");
        QProcess process;
        process.setChildProcessModifier(limitFileSize);
        // copy.json is a relative path, so it is written in the work folder that is checked below.
        user.start(process,
                   loginArguments(database) + QStringList{"--comma", "--create", "T[counter]", "--report", "copy.json",
                                                          "a.csv", "b.csv", "c.csv"},
                   passwordLine(database));
        const CommandUser::Outcome outcome = CommandUser::finish(process);
        // The leading and trailing newlines in the fragment make the message stand on a line of
        // its own.
        QVERIFY(containsAll(QString::fromUtf8(outcome.errors),
                            {"\nquarrymark-import: could not write the run report to copy.json: File too large\n"}));
        // Every file imported, but the failed report copy still makes the status 1.
        QCOMPARE(outcome.exitCode, 1);
        // Only the three input files remain. No partial copy.json and no hidden temporary file was
        // left in the work folder.
        QCOMPARE(QDir(user.workFolder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"a.csv", "b.csv", "c.csv"}));
    }

    // A stored QuotedFields or DetectTypes that is no boolean is reported once, where the options are
    // restored, as the window's load reports it; the run goes on with the box unticked.
    void badStoredCheckBoxesAreReportedOnce()
    {
        TestDatabase database;
        CommandUser user;
        // Neither value can be read as a boolean. The run must report each one and continue as if
        // the box were unticked.
        user.storeSettings("[Quarrymark]\nQuotedFields=maybe\nDetectTypes=perhaps\n");
        user.file(QStringLiteral("data.csv"), "a,b\n\"1\",2\n");
        const CommandUser::Outcome outcome =
            user.run(loginArguments(database) + QStringList{"--comma", "--create", "T[counter]", "data.csv"},
                     passwordLine(database));
        QStringList reports;
        // Only lines with a " [in " location are collected. A second report of the same setting
        // would appear as an extra entry here.
        for (const QString& line : QString::fromUtf8(outcome.errors).split(u'\n'))
            if (line.contains(QStringLiteral(" [in ")))
                reports << line;
        // Exactly two reports, one per setting, each from the location where the options are
        // restored.
        QCOMPARE(reports, QStringList({"quarrymark-import: Type mismatch: the setting QuotedFields holds \"maybe\". "
                                       "[in Tabloom2021/08/31.Form2.Form_Load at line 124]",
                                       "quarrymark-import: Type mismatch: the setting DetectTypes holds \"perhaps\". "
                                       "[in Tabloom2021/08/31.Form2.Form_Load at line 126]"}));
        // The status is 1 because of the reports, even though the file itself was stored.
        QCOMPARE(outcome.exitCode, 1);
        // The row shows the import ran despite the bad settings.
        QCOMPARE(database.connection().rows(QStringLiteral("SELECT * FROM T1")), (QList<QVariantList>{{"1", "2"}}));
    }

    // On a terminal (a pseudo-terminal of `script`): the password is asked for without echo, and a progress
    // line is drawn.
    void onATerminal()
    {
        // script from util-linux runs the command on a pseudo-terminal, so the program sees a
        // terminal on its standard input and standard error.
        const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
        if (script.isEmpty())
            QSKIP("script (util-linux) is needed for a pseudo-terminal.");
        TestDatabase database;
        CommandUser user;
        user.file(QStringLiteral("data.csv"), "a,b\n1,2\n3,4\n");
        QStringList command{QStringLiteral(QUARRYMARK_IMPORT)};
        // Only the first eight login arguments are passed, and the test then expects the program
        // to prompt for the password on the terminal.
        command << loginArguments(database).mid(0, 8) << "--comma"
                << "--create"
                << "T[counter]"
                << "data.csv";
        // script -c hands its command to a shell, so each argument is quoted. Otherwise T[counter]
        // and any spaces could be changed by the shell.
        for (QString& argument : command)
            argument = quotedForShell(argument);

        QProcess process;
        process.setProcessEnvironment(user.environment());
        process.setWorkingDirectory(user.workFolder());
        // -q drops script's own messages, -f flushes output as it comes, -e returns the command's
        // exit status, and -c gives the command. /dev/null discards the typescript file.
        process.start(script, {"-qfec", command.join(u' '), "/dev/null"});
        QVERIFY(process.waitForStarted());
        // The prompt names the server user and the host the login arguments point at.
        const QByteArray prompt = "Password for " + database.server().user.toUtf8() + " on 127.0.0.1: ";
        QByteArray shown;
        QElapsedTimer waited;
        waited.start();
        // Output is read in small waits until the prompt appears, the process ends, or 30 seconds
        // pass. Writing the password earlier could be read before the prompt disables echo.
        while (!shown.contains(prompt) && waited.elapsed() < 30000 && process.state() == QProcess::Running) {
            process.waitForReadyRead(100);
            shown += process.readAllStandardOutput();
        }
        QVERIFY2(shown.contains(prompt), shown.constData());
        // The password is written only after the prompt, when echo is off.
        process.write(passwordLine(database));
        const CommandUser::Outcome outcome = CommandUser::finish(process);
        // Everything the terminal showed is collected, both before and after the password, so the
        // echo check covers the whole session.
        shown += outcome.output;
        QCOMPARE(outcome.exitCode, 0);
        // The password must never appear in what the terminal shows, so it was not echoed.
        QVERIFY(!shown.contains(database.server().password.toUtf8()));
        // The progress line starts with a carriage return, which redraws it in place. That redraw
        // happens only because standard error is a terminal here.
        QVERIFY2(shown.contains("\r[file 1/1] ") && shown.contains("Done."), shown.constData());
        QCOMPARE(rowCount(database, QStringLiteral("T1")), 2);
    }
};

QUARRYMARK_TEST(ImportCommandTest)
#include "tst_importcommand.moc"
