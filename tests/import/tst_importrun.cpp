/*
 * Tests an import run driven through a fixture that holds a run context, a scripted user
 * interface, a temporary folder for input files and a test database. Each test sets import
 * options, the listed tables and the files on the context, runs the import, and then checks four
 * results: what the interface showed (messages, prompts, errors), the per-file reports, the table
 * list kept in the context, and the tables and rows left on the server. Data-driven tests pair a
 * `_data` slot that declares columns and rows with a test slot that fetches them by name.
 */
#include "CompressedFixtures.h"
#include "ImportFixture.h"
#include "ScriptedUserInterface.h"
#include "TestDatabase.h"
#include "TestRegistry.h"
#include "TestRunContext.h"

#include "import/ImportRun.h"
#include "platform/ApplicationTitle.h"
#include "platform/Failure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quarrymark;
using quarrymark::test::done;
using quarrymark::test::Fixture;
using quarrymark::test::n;
using quarrymark::test::ScriptedUserInterface;
using quarrymark::test::TestDatabase;
using quarrymark::test::TestRunContext;
using Shown = ScriptedUserInterface::Shown;
using Rows = QList<QVariantList>;

namespace {

// Header names hold a space and a hyphen, and the rows mix a quoted value, lines shorter than the
// header, a line with an extra field, an empty first field and a one-field line; the expectations
// below show how each is stored.
const QByteArray kExample = "Item Name,Unit-Price,Note\r\n"
                            "Chef's knife,\"12\",\r\n"
                            "Pen,2\r\n"
                            "Cup,3,blue,large\r\n"
                            ",5,spare\r\n"
                            "Box\r\n";

} // namespace

// QtTest runs each private slot as one test case, and feeds each `_data` row to the slot of the
// same name without the suffix.
class ImportRunTest : public QObject
{
    Q_OBJECT

private slots:
    void exampleFileBecomesOneTable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("crlf") << kExample;
        // Same bytes with bare LF line ends; the expectations are unchanged, so both line-end
        // styles must split the same way.
        QTest::newRow("lf only") << QByteArray(kExample).replace("\r\n", "\n");
    }

    void exampleFileBecomesOneTable()
    {
        QFETCH(QByteArray, bytes);
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        // One table is already listed, so the new table's place in the list can be checked.
        f.context.tables = {QStringLiteral("Orders")};
        f.addFile(QStringLiteral("items.txt"), bytes);
        f.run();
        QCOMPARE(f.ui.shown, QList<Shown>{done()});
        // Spaces and hyphens are removed from header names: "Item Name" becomes ItemName and
        // "Unit-Price" becomes UnitPrice.
        QCOMPARE(f.columns(QStringLiteral("NewTable1")), QStringList({"ItemName", "UnitPrice", "Note"}));
        // The fourth field "large" is dropped, fields missing from a short line are stored as
        // null, the empty first field stays an empty string, and the one-field "Box" line stores
        // no row.
        QCOMPARE(f.rows(QStringLiteral("NewTable1")),
                 Rows({{"Chef's knife", "12", n()}, {"Pen", "2", n()}, {"Cup", "3", "blue"}, {"", "5", "spare"}}));
        // The new table is put in front of the names already listed.
        QCOMPARE(f.context.tables, QStringList({"NewTable1", "Orders"}));
        // The busy state is set and cleared once for the single file.
        QCOMPARE(f.ui.busyChanges, QList<bool>({true, false}));
    }

    // A U+FEFF that starts a value (not the file's first bytes) reaches the server and comes back whole.
    void characterFeffInsideTheFileIsKept()
    {
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        // The three bytes are the UTF-8 form of U+FEFF, placed at the start of the second line,
        // not at the start of the file.
        f.addFile(QStringLiteral("a.txt"), "a,b\r\n\xEF\xBB\xBFx,y\r\n");
        f.run();
        QCOMPARE(f.ui.shown, QList<Shown>{done()});
        QCOMPARE(f.rows(QStringLiteral("NewTable1")), Rows({{QStringLiteral("\uFEFFx"), "y"}}));
    }

    void preconditions_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("message");
        // No file at all: the run stops with this message before anything else.
        QTest::newRow("empty list") << false << true << "NewTable[counter]"
                                    << "No files added.";
        // Append mode with no table chosen: the file is never read.
        QTest::newRow("append without a table") << true << false << "NewTable[counter]"
                                                << "Please select a table.";
        // The name check ignores case, so the pattern ORDERS collides with the listed Orders.
        QTest::newRow("pattern listed, other case") << true << true << "ORDERS"
                                                    << "Table name already exists.";
    }

    void preconditions()
    {
        QFETCH(bool, withFile);
        QFETCH(bool, create);
        QFETCH(QString, pattern);
        QFETCH(QString, message);
        Fixture f;
        if (withFile)
            f.addFile(QStringLiteral("a.txt"), "a, b\r\n1, 2\r\n");
        f.context.importOptions.createNewTable = create;
        f.context.importOptions.tableNamePattern = pattern;
        f.context.tables = {QStringLiteral("Orders")};
        f.run();
        QCOMPARE(f.ui.shown, QList<Shown>{ScriptedUserInterface::messageShown(message)});
        // None of these checks read the connection values, and no table is created on the server.
        QCOMPARE(f.context.settingsReads, 0);
        QCOMPARE(f.tables(), QStringList());
    }

    void counterNamesOneTablePerFile()
    {
        Fixture f;
        f.context.tables = {QStringLiteral("Orders")};
        // Three files with the default pattern; each file's first value is its own name, so rows
        // can be traced to their table.
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            f.addFile(QString::fromLatin1(name), QByteArray("x, y\r\n") + name + ", 1\r\n");
        f.run();
        QCOMPARE(f.ui.shown, QList<Shown>{done()});
        // The counter goes 1, 2, 3 in file order, and each new name is put at the front, so the
        // list reads newest first.
        QCOMPARE(f.context.tables, QStringList({"NewTable3", "NewTable2", "NewTable1", "Orders"}));
        QCOMPARE(f.rows(QStringLiteral("NewTable2")), Rows({{"b.txt", "1"}}));
        // The busy state is set and cleared once per file.
        QCOMPARE(f.ui.busyChanges, QList<bool>({true, false, true, false, true, false}));
    }

    // A skipped file anywhere in the run is said at the end, not only when it was the last.
    void takenNamesAreSaidAtTheEnd_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("listedBefore");
        QTest::addColumn<QString>("endMessage");
        QTest::addColumn<QStringList>("tables");
        // Without a token every file maps to the same name: the first file creates Fixed, the
        // other two are skipped, and one message at the end says so.
        QTest::newRow("no token, three files")
            << "Fixed" << QStringList{} << "Table(s) already exist." << QStringList{"Fixed"};
        // The listed t1 blocks T1 regardless of case; the counter still advances past the skipped
        // file, so the other two become T2 and T3.
        QTest::newRow("first name taken, last imported")
            << "T[counter]" << QStringList{"t1"} << "Table(s) already exist." << QStringList{"T2", "T3"};
        // An empty pattern stores no table, and the run still ends with the plain done message.
        QTest::newRow("empty pattern") << "" << QStringList{} << "Done." << QStringList{};
    }

    void takenNamesAreSaidAtTheEnd()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, listedBefore);
        QFETCH(QString, endMessage);
        QFETCH(QStringList, tables);
        Fixture f;
        f.context.importOptions.tableNamePattern = pattern;
        f.context.tables = listedBefore;
        for (int i = 1; i <= 3; ++i)
            f.addFile(QStringLiteral("f%1.txt").arg(i), "a, b\r\n1, 2\r\n");
        f.run();
        QCOMPARE(f.ui.shown, QList<Shown>{ScriptedUserInterface::messageShown(endMessage)});
        QStringList stored = f.tables();
        // Sorted so the check does not depend on the order in which the server lists tables.
        std::sort(stored.begin(), stored.end());
        QCOMPARE(stored, tables);
    }

    void refusedInsertsAreReportedOneByOne()
    {
        Fixture f;
        // Each 70000-byte value is longer than the server accepts for column a.
        const QByteArray tooLong(70000, 'x');
        f.addFile(QStringLiteral("a.txt"),
                  "a, b\r\n" + tooLong + ", 1\r\nok, 2\r\n" + tooLong + ", 3\r\n" + tooLong + ", 4\r\nlast, 5\r\n");
        f.run();
        const Shown refused = f.error(QStringLiteral("Data too long for column 'a' at row 1"), 262);
        // Every refused row is reported by itself with the same text and label, the run goes on
        // after each, and the accepted rows still land in order.
        QCOMPARE(f.ui.shown, QList<Shown>({refused, refused, refused, done()}));
        QCOMPARE(f.rows(QStringLiteral("NewTable1")), Rows({{"ok", "2"}, {"last", "5"}}));
    }

    void unreachableServerSkipsEachFileOnce()
    {
        Fixture f;
        // A changed password makes every login fail.
        f.context.settings.password += QStringLiteral("-wrong");
        f.addFile(QStringLiteral("a.txt"), "a, b\r\n1, 2\r\n");
        f.addFile(QStringLiteral("b.txt"), "a, b\r\n1, 2\r\n");
        f.run();
        // One login error per file, then the done message: each file is tried and reported once.
        QCOMPARE(f.ui.shown.size(), 3);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(f.ui.shown.at(i).lineLabel, 140);
            QVERIFY2(f.ui.shown.at(i).text.startsWith(QStringLiteral("Access denied for user")),
                     qPrintable(f.ui.shown.at(i).text));
        }
        QCOMPARE(f.ui.shown.at(2), done());
        // No file connected, so no table was added to the list.
        QCOMPARE(f.context.tables, QStringList());
    }

    // "[file]" names each table after its file. The name-taken check before connecting and the report see the
    // same name: two files named alike make one table, and the second is skipped without a connection.
    void fileNamesTheTable()
    {
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        // The token is replaced by the file name without its extension, so jan.csv gives
        // Orders_jan.
        f.context.importOptions.tableNamePattern = QStringLiteral("Orders_[file]");
        // Listed in lower case, so Orders_feb collides with it.
        f.context.tables = {QStringLiteral("orders_feb")};
        f.addFile(QStringLiteral("jan.csv"), "a,b\n1,x\n");
        f.addFile(QStringLiteral("feb.csv"), "a,b\n2,y\n");
        f.addFile(QStringLiteral("jan.txt"), "a,b\n3,z\n");
        f.run();
        QStringList outcomes;
        for (const FileReport& file : f.ui.reports.at(0).files)
            outcomes << file.table + u' ' + outcomeName(file.outcome);
        // jan.txt maps to Orders_jan again, which the first file made, so it is skipped.
        QCOMPARE(outcomes, QStringList({"Orders_jan imported", "Orders_feb name_taken", "Orders_jan name_taken"}));
        // Only the first file's table is added, in front of the listed one.
        QCOMPARE(f.context.tables, QStringList({"Orders_jan", "orders_feb"}));
        QCOMPARE(f.rows(QStringLiteral("Orders_jan")), Rows({{"1", "x"}}));
        QCOMPARE(f.ui.shown,
                 QList<Shown>{ScriptedUserInterface::messageShown(QStringLiteral("Table(s) already exist."))});
        // The connection values are read for the report and for the one file that connected.
        QCOMPARE(f.context.settingsReads, 2);
    }

    // A binary file, or one compressed twice, is not read as text: one report at the read step, nothing sent, no
    // table; the run goes on with the next file.
    void notATextFileSendsNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("looks");
        QTest::newRow("gzip inside gzip") << test::gzipped(test::gzipped("a,b\n")) << "it starts like a gzip file";
        // The length is passed explicitly because the literal holds NUL bytes, which would
        // otherwise end the array early.
        QTest::newRow("binary") << QByteArray("\x7F"
                                              "ELF\x02\x01\x01\0\0\0\n1,2\n",
                                              15)
                                << "its first line holds NUL bytes";
    }

    void notATextFileSendsNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, looks);
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.tableNamePattern = QStringLiteral("T[counter]");
        // The file is written without being listed, then appended by hand so its path can be put
        // into the expected message.
        const QString path = f.file(QStringLiteral("orders.csv.gz"), bytes);
        f.context.files.append(path);
        f.addFile(QStringLiteral("b.csv"), "a,b\n1,2\n");
        f.run();
        QCOMPARE(f.ui.shown,
                 QList<Shown>(
                     {f.error(QStringLiteral("The file %1 is not a text file (%2).").arg(path, looks), 148), done()}));
        QCOMPARE(f.ui.reports.at(0).files.at(0).outcome, FileOutcome::NotText);
        // The refused file still used up T1, so the next file becomes T2.
        QCOMPARE(f.tables(), QStringList({"T2"}));
        QCOMPARE(f.context.tables, QStringList({"T2"}));
    }

    // A file that cannot be read gets one report, at the step that failed, and nothing is sent for it: no
    // table, no name in the list. The run goes on with the next file.
    void unreadableFileIsReportedOnceAndTheRunGoesOn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing.txt"
                                 << "No such file or directory";
        QTest::newRow("a folder") << "folder.txt"
                                  << "file to open is a directory";
    }

    void unreadableFileIsReportedOnceAndTheRunGoesOn()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        Fixture f;
        f.context.importOptions.tableNamePattern = QStringLiteral("T[counter]");
        // A folder named like a text file; the "missing" row points at a path that is never
        // created.
        QDir(f.folder.path()).mkdir(QStringLiteral("folder.txt"));
        const QString path = f.folder.filePath(name);
        f.context.files.append(path);
        f.addFile(QStringLiteral("b.txt"), "a, b\r\n1, 2\r\n");
        f.run();
        QCOMPARE(
            f.ui.shown,
            QList<Shown>({f.error(QStringLiteral("Could not open the file %1: %2").arg(path, reason), 148), done()}));
        QCOMPARE(f.ui.reports.at(0).files.at(0).outcome, FileOutcome::FileUnreadable);
        QCOMPARE(f.tables(), QStringList({"T2"}));
        QCOMPARE(f.context.tables, QStringList({"T2"}));
        // The readable file after the failure is imported in full.
        QCOMPARE(f.rows(QStringLiteral("T2")), Rows({{"1", "2"}}));
    }

    // A file with no text (nothing at all, or a byte-order mark alone) sends nothing in any mode: no
    // question, no table, no message; its outcome says it was empty. No connection is opened for it: the
    // connection values are read once, for the run's report.
    void emptyFileSendsNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mode"); // "first line", "asked" or "append"
        QTest::newRow("no bytes, names from the first line") << QByteArray() << "first line";
        QTest::newRow("no bytes, names asked") << QByteArray() << "asked";
        QTest::newRow("no bytes, append") << QByteArray() << "append";
        QTest::newRow("UTF-8 mark alone") << QByteArray("\xEF\xBB\xBF") << "first line";
        QTest::newRow("UTF-16 LE mark alone, append") << QByteArray("\xFF\xFE") << "append";
    }

    void emptyFileSendsNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mode);
        Fixture f;
        // A table made beforehand gives append mode a target and lets the check confirm that it
        // stays empty.
        f.database.connection().execute(QStringLiteral("CREATE TABLE sales(a TEXT, b TEXT)"));
        f.context.tables = {QStringLiteral("sales")};
        f.context.importOptions.createNewTable = mode != u"append";
        f.context.importOptions.namesFromFirstLine = mode != u"asked";
        // Index 0 picks sales in append mode; -1 leaves no table chosen in the modes that create
        // one.
        f.context.selected = mode == u"append" ? 0 : -1;
        // An answer is queued in case a column name is asked; the expected output shows no prompt,
        // so it is never used.
        f.ui.textAnswers << QStringLiteral("x");
        f.addFile(QStringLiteral("empty.txt"), bytes);
        f.run();
        QCOMPARE(f.ui.shown, QList<Shown>{done()});
        QCOMPARE(f.ui.reports.at(0).files.at(0).outcome, FileOutcome::EmptyFile);
        QCOMPARE(f.tables(), QStringList({"sales"}));
        QCOMPARE(f.context.tables, QStringList({"sales"}));
        QCOMPARE(f.rows(QStringLiteral("sales")), Rows());
        // The single read is for the report; the empty file opened no connection.
        QCOMPARE(f.context.settingsReads, 1);
    }

    void appendChecksTheColumnCount_data()
    {
        QTest::addColumn<int>("separatorChoice");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("separatorShown");
        // The message quotes the separator the way the chosen option splits: "," for comma, ", "
        // for comma-space.
        QTest::newRow("comma") << int(SeparatorChoice::Comma) << QByteArray("a,b,c,d\r\n1,2,3,4\r\n") << ",";
        QTest::newRow("comma space") << int(SeparatorChoice::CommaSpace) << QByteArray("a, b, c, d\r\n1, 2, 3, 4\r\n")
                                     << ", ";
    }

    void appendChecksTheColumnCount()
    {
        QFETCH(int, separatorChoice);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, separatorShown);
        Fixture f;
        f.database.connection().execute(QStringLiteral("CREATE TABLE sales(a TEXT, b TEXT, c TEXT)"));
        f.context.importOptions.createNewTable = false;
        f.context.importOptions.separatorChoice = SeparatorChoice(separatorChoice);
        f.context.tables = {QStringLiteral("sales")};
        f.context.selected = 0;
        f.addFile(QStringLiteral("a.txt"), bytes);
        f.run();
        // Expected text for four fields against the three columns of sales; it names the file path
        // as listed in the context.
        const QString mismatch =
            QStringLiteral("The columns in the text file and the columns in the table must be identical.\r\n\r\n") +
            f.context.files.at(0) + QStringLiteral(" was split by ") + separatorShown +
            QStringLiteral(" and has 4 columns. The table sales has 3 columns.");
        // The mismatch is shown once, the file is skipped, and the run still ends with done.
        QCOMPARE(f.ui.shown, QList<Shown>({ScriptedUserInterface::messageShown(mismatch), done()}));
        QCOMPARE(f.rows(QStringLiteral("sales")), Rows());
        QCOMPARE(f.context.tables, QStringList({"sales"}));
    }

    void appendSendsTheFirstLineUnlessSkipped_data()
    {
        QTest::addColumn<int>("skipFirstLine");
        QTest::newRow("first line sent") << 0;
        QTest::newRow("first line skipped") << 1;
    }

    void appendSendsTheFirstLineUnlessSkipped()
    {
        QFETCH(int, skipFirstLine);
        Fixture f;
        // The doubled backtick is SQL escaping inside a quoted name, so the table is called it`s;
        // a row is stored first to check that appended rows follow it.
        f.database.connection().execute(QStringLiteral("CREATE TABLE `it``s` (k TEXT, a TEXT, b TEXT)"));
        f.database.connection().execute(QStringLiteral("INSERT INTO `it``s` VALUES('0', 'h1', 'h2')"));
        f.context.importOptions.createNewTable = false;
        f.context.importOptions.skipFirstLine = skipFirstLine;
        // The name is listed unescaped, and index 1 selects it.
        f.context.tables = {QStringLiteral("other"), QStringLiteral("it`s")};
        f.context.selected = 1;
        // Header, a full row, a blank line, a two-field line and a one-field line; the blank and
        // one-field lines store nothing, and the two-field line gets a null third value.
        f.addFile(QStringLiteral("a.txt"), "k, h, i\r\n1, a, b\r\n\r\n1, c\r\nsingle\r\n");
        f.run();
        QCOMPARE(f.ui.shown, QList<Shown>{done()});
        Rows expected{{"0", "h1", "h2"}};
        if (skipFirstLine == 0)
            expected.append({"k", "h", "i"});
        expected.append({{"1", "a", "b"}, {"1", "c", n()}});
        QCOMPARE(f.rows(QStringLiteral("it``s")), expected);
    }

    void namesAreAskedOnePerField()
    {
        Fixture f;
        f.context.importOptions.namesFromFirstLine = false;
        // One answer per field, in order; "Unit Price" is stored as UnitPrice, so asked names lose
        // spaces the same way header names do.
        f.ui.textAnswers << QStringLiteral("Item") << QStringLiteral("Unit Price") << QStringLiteral("note")
                         << QStringLiteral("x");
        f.addFile(QStringLiteral("a.txt"), "q, r, s, t\r\n1, 2, 3, 4\r\n");
        f.run();
        QList<Shown> expected;
        for (int k = 1; k <= 4; ++k)
            expected.append(ScriptedUserInterface::promptShown(QStringLiteral("Enter name for column #%1:").arg(k)));
        expected.append(done());
        QCOMPARE(f.ui.shown, expected);
        QCOMPARE(f.columns(QStringLiteral("NewTable1")), QStringList({"Item", "UnitPrice", "note", "x"}));
        QCOMPARE(f.rows(QStringLiteral("NewTable1")), Rows({{"1", "2", "3", "4"}}));
    }

    void emptyColumnNameAnswerSkipsTheFile()
    {
        Fixture f;
        f.context.importOptions.namesFromFirstLine = false;
        // An empty answer to the second prompt stops the file; the two answers after it are never
        // asked for.
        f.ui.textAnswers << QStringLiteral("Item") << QString();
        f.addFile(QStringLiteral("a.txt"), "q, r, s, t\r\n1, 2, 3, 4\r\n");
        f.run();
        // Two prompts and then done: no error is shown for the skipped file.
        QCOMPARE(f.ui.shown.size(), 3);
        QCOMPARE(f.ui.shown.at(1), ScriptedUserInterface::promptShown(QStringLiteral("Enter name for column #2:")));
        QCOMPARE(f.ui.shown.at(2), done());
        QCOMPARE(f.tables(), QStringList());
        QCOMPARE(f.context.tables, QStringList());
    }

    // Closing the window ends the program: the run stops at its next pump, shows nothing more, and what was
    // read before is in the table.
    void endingProgramStopsTheRun()
    {
        Fixture f;
        // Files are taken one at a time, so stopping during the first one leaves the second
        // untouched.
        f.context.oneFileAtATime = true;
        QByteArray lines = "n, b\r\n";
        // 100000 rows keep the import running long enough for several pumps.
        for (int i = 1; i <= 100000; ++i)
            lines += QByteArray::number(i) + ", x\r\n";
        f.addFile(QStringLiteral("a.txt"), lines);
        f.addFile(QStringLiteral("b.txt"), "a, b\r\n1, 2\r\n");
        // The window is closed once the server holds the first rows.
        f.ui.onPump = [&] {
            try {
                f.ui.stop = f.database.connection()
                                .firstColumn(QStringLiteral("SELECT COUNT(*) FROM NewTable1"))
                                .value(0)
                                .toInt() > 0;
            } catch (const Failure&) {
                // not created yet
            }
        };
        f.run();
        // Nothing is shown after the stop, not even the done message.
        QCOMPARE(f.ui.shown, QList<Shown>());
        QCOMPARE(f.tables(), QStringList({"NewTable1"}));
        const QList<QVariantList> stored =
            f.database.connection().rows(QStringLiteral("SELECT COUNT(*), MAX(CAST(n AS UNSIGNED)) FROM NewTable1"));
        const int count = stored.at(0).at(0).toInt();
        QVERIFY2(count > 0 && count < 100000, qPrintable(QString::number(count)));
        // The largest n equals the row count, so the stored rows are exactly 1 through count with
        // no gap.
        QCOMPARE(stored.at(0).at(1).toInt(), count);
        // Busy was set only for the first file; the second was never started.
        QCOMPARE(f.ui.busyChanges, QList<bool>({true, false}));
    }

    // The person may change the options while a file is imported; that file's rows still go to one table.
    void optionsChangedDuringAFileApplyToTheNextFile()
    {
        Fixture f;
        QByteArray lines = "a, b\r\n";
        for (int i = 0; i < 300; ++i)
            lines += QByteArray::number(i) + ", x\r\n";
        f.addFile(QStringLiteral("a.txt"), lines);
        f.addFile(QStringLiteral("b.txt"), "a, b\r\n1, 2\r\n");
        f.ui.onPump = [&] {
            // The changed pattern must not move the rest of the current file to another table.
            f.context.importOptions.tableNamePattern = QStringLiteral("Changed[counter]");
            // A second press of the button while busy does nothing.
            RunImport(f.context, f.ui);
            // Lets other pending events run between pumps.
            QTest::qWait(1);
        };
        f.run();
        QCOMPARE(f.ui.shown, QList<Shown>{done()});
        // All 300 rows of the first file stay in NewTable1.
        QCOMPARE(f.rows(QStringLiteral("NewTable1")).size(), 300);
        // The second file uses the changed pattern, with the counter at 2 for the second file.
        QCOMPARE(f.rows(QStringLiteral("Changed2")), Rows({{"1", "2"}}));
        // Proves the option changes and the second button press really happened during the run.
        QVERIFY(f.ui.pumps > 0);
    }
};

// Registers the test class with the suite's test runner.
QUARRYMARK_TEST(ImportRunTest)
#include "tst_importrun.moc"
