/*
 * Tests importing CSV files whose fields are in double quotes: each test writes a file into a
 * temporary folder, runs the import against a test database through a scripted user interface, and
 * then compares the messages shown, the line numbers of the failure records, and the new table's
 * columns and rows. Fixture ties these together: the database, folder, run context and UI live as
 * long as one test, addFile must come before run, and rows or columns are read afterwards.
 * storedRows runs every case at four read sizes so that a piece of the file can end anywhere. The
 * other tests check which line an unclosed-quote report names, how the first record is skipped
 * when appending, and reading with quoted fields turned off.
 */
#include "ScriptedUserInterface.h"
#include "TestDatabase.h"
#include "TestRegistry.h"
#include "TestRunContext.h"

#include "import/ImportRun.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quarrymark;
using quarrymark::test::ScriptedUserInterface;
using quarrymark::test::TestDatabase;
using quarrymark::test::TestRunContext;
using Shown = ScriptedUserInterface::Shown;
using Rows = QList<QVariantList>;

namespace {

// The location every expected error report must carry; storedRows compares it along with the
// message and the label.
const ErrorLocation kRunLocation = ErrorLocation::handler(QStringLiteral("Form2.PushButton1_Click"));
// The label that every expected error in storedRows is shown with, both for refused lines and for
// unclosed quotes.
constexpr int kInsertLabel = 262;

QString unclosedAtTheEnd(int line)
{
    return QStringLiteral("The quoted field that opens on line %1 is not closed before the end of the file. "
                          "Line %1 was read with that quote as data, and reading went on with the next line.")
        .arg(line);
}

// Turns quoted fields on for every test; offByDefault resets the options to ImportOptions{} to
// turn them off again.
class Fixture
{
public:
    Fixture()
    {
        context.settings = database.connectionSettings();
        context.importOptions.quotedFields = true;
    }

    void addFile(const QByteArray& bytes)
    {
        // Files are named f1.csv, f2.csv and so on from the count already added, so several calls
        // never write to the same path.
        const QString path = folder.filePath(QStringLiteral("f%1.csv").arg(context.files.size() + 1));
        QFile out(path);
        // A failed open or a short write ends the whole test program through qFatal rather than
        // failing one test.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qFatal("cannot write the fixture");
        context.files.append(path);
    }

    // Uses the fixture's own UI, so the shown messages and records are read from f.ui afterwards.
    void run() { RunImport(context, ui); }

    Rows rows(const QString& table)
    {
        // Rows come back in the order the server returns for a plain SELECT with no ORDER BY.
        return database.connection().rows(QStringLiteral("SELECT * FROM `%1`").arg(table));
    }
    QStringList columns(const QString& table)
    {
        // The first column of SHOW COLUMNS is the field name, so this gives the column names in
        // table order.
        return database.connection().firstColumn(QStringLiteral("SHOW COLUMNS FROM `%1`").arg(table));
    }

    TestDatabase database;
    QTemporaryDir folder;
    TestRunContext context;
    ScriptedUserInterface ui;
};

// Expected wherever an empty unquoted field is stored as NULL; an empty quoted field "" stays
// empty text.
QVariant null()
{
    return QVariant();
}

} // namespace

// Fields enclosed in double quotes, read from files as they are stored by the server.
class QuotedFieldsTest : public QObject
{
    Q_OBJECT

private slots:
    // Each file is read in pieces of 1, 2, 3 bytes and 1 MB, so that a piece ends anywhere: inside "", a
    // CR LF, a character or a separator.
    void storedRows_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("separator"); // a SeparatorChoice
        QTest::addColumn<QString>("other");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QStringList>("reports"); // at the INSERT label, in order
        QTest::addColumn<QList<qint64>>("reportLines");

        struct Case
        {
            const char* name;
            QByteArray bytes;
            SeparatorChoice separator;
            QString other;
            QStringList columns;
            Rows rows;
            QStringList reports{};
            QList<qint64> reportLines{};
        };
        const QByteArray tooLong(70000, 'x');
        const QList<Case> cases{
            {"separator and doubled quotes inside quotes",
             "Name,Town,Note\r\n\"Pellow, Ada\",Penzance,\"said \"\"hello\"\"\"\r\n",
             SeparatorChoice::Comma,
             {},
             {"Name", "Town", "Note"},
             {{"Pellow, Ada", "Penzance", "said \"hello\""}}},
            {"quoted CR LF",
             "a,b\r\n\"line one\r\nline two\",x\r\n3,4\r\n",
             SeparatorChoice::Comma,
             {},
             {"a", "b"},
             {{"line one\r\nline two", "x"}, {"3", "4"}}},
            {"quoted LF in a file of LF lines",
             "a,b\n\"one\ntwo\",x\n3,4",
             SeparatorChoice::Comma,
             {},
             {"a", "b"},
             {{"one\ntwo", "x"}, {"3", "4"}}},
            {"empty quoted field is empty text",
             "a,b,c\r\n1,\"\",\r\n\"\",,\"\"\r\n",
             SeparatorChoice::Comma,
             {},
             {"a", "b", "c"},
             {{"1", "", null()}, {"", null(), ""}}},
            {"quote inside an unquoted field",
             "a,b\r\n5\" pipe,x\"y\"\"\r\n",
             SeparatorChoice::Comma,
             {},
             {"a", "b"},
             {{"5\" pipe", "x\"y\"\""}}},
            {"separator of two characters",
             "a::b\r\n\"x::y\"::z\r\n\"p:\"::\":q\"\r\n",
             SeparatorChoice::Other,
             "::",
             {"a", "b"},
             {{"x::y", "z"}, {"p:", ":q"}}},
            {"tab", "a\tb\r\n\"x\ty\"\tz\r\n", SeparatorChoice::Other, "{TAB}", {"a", "b"}, {{"x\ty", "z"}}},
            {"quoted header names",
             "\"Item, Name\",\"Unit \"\"Price\"\"\",Note\r\nKnife,12,sharp\r\n",
             SeparatorChoice::Comma,
             {},
             {"ItemName", "UnitPrice", "Note"},
             {{"Knife", "12", "sharp"}}},
            {"unclosed quote in the middle",
             "a,b,c\r\n1,2,3\r\n\"x\r\ny\",z,\"open\r\n4,5,6\r\n",
             SeparatorChoice::Comma,
             {},
             {"a", "b", "c"},
             {{"1", "2", "3"}, {"x\r\ny", "z", "\"open"}, {"4", "5", "6"}},
             {unclosedAtTheEnd(4)},
             {4}},
            {"unclosed quote on the last line",
             "a,b\r\n1,2\r\n3,\"open",
             SeparatorChoice::Comma,
             {},
             {"a", "b"},
             {{"1", "2"}, {"3", "\"open"}},
             {unclosedAtTheEnd(3)},
             {3}},
            {"refused line reported before a later unclosed quote",
             "a,b\r\n" + tooLong + ",1\r\nok,2\r\n\"open,3\r\nlast,4\r\n",
             SeparatorChoice::Comma,
             {},
             {"a", "b"},
             {{"ok", "2"}, {"\"open", "3"}, {"last", "4"}},
             {"Data too long for column 'a' at row 1", unclosedAtTheEnd(4)},
             {2, 4}},
        };
        // Each case gets four rows, for example "tab, pieces of 2", and the chunk is read back
        // from that tag.
        for (const Case& c : cases) {
            for (const qsizetype chunk : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(1 << 20)}) {
                QTest::addRow("%s, pieces of %lld", c.name, qlonglong(chunk))
                    << c.bytes << int(c.separator) << c.other << c.columns << c.rows << c.reports << c.reportLines;
            }
        }
    }

    void storedRows()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, separator);
        QFETCH(QString, other);
        QFETCH(QStringList, columns);
        QFETCH(Rows, rows);
        QFETCH(QStringList, reports);
        QFETCH(QList<qint64>, reportLines);
        // The chunk is not a data column; it is the last word of the tag, so "quoted CR LF, pieces
        // of 3" gives 3.
        const qsizetype chunk = QString::fromLatin1(QTest::currentDataTag()).section(u' ', -1).toLongLong();
        Fixture f;
        f.context.chunkBytes = chunk;
        f.context.importOptions.separatorChoice = SeparatorChoice(separator);
        f.context.importOptions.otherSeparatorText = other;
        f.addFile(bytes);
        f.run();

        QList<Shown> shown;
        // Reports are expected in the file's order, each as an error at kRunLocation with the
        // insert label, and the run ends with "Done.".
        for (const QString& report : reports)
            shown.append(ScriptedUserInterface::errorShown(report, kRunLocation, kInsertLabel));
        shown.append(ScriptedUserInterface::messageShown(QStringLiteral("Done.")));
        QCOMPARE(f.ui.shown, shown);
        QList<qint64> lines;
        for (const FailureRecord& record : std::as_const(f.ui.records)) {
            // Every failure record must name the single file that was added.
            QCOMPARE(record.filePath, f.context.files.at(0));
            lines.append(record.lineNumber);
        }
        QCOMPARE(lines, reportLines);
        QCOMPARE(f.columns(QStringLiteral("NewTable1")), columns);
        QCOMPARE(f.rows(QStringLiteral("NewTable1")), rows);
    }

    // The report of an unclosed quote quotes the line where it opened, not the start of its record.
    void unclosedQuoteReportQuotesItsLine()
    {
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.addFile("a,b,c\r\n\"x\r\ny\",z,\"open\r\n4,5,6\r\n");
        f.run();
        QCOMPARE(f.ui.records.size(), 1);
        QCOMPARE(f.ui.records.at(0).lineNumber, 3);
        QCOMPARE(f.ui.records.at(0).lineStart, QStringLiteral("y\",z,\"open"));
    }

    // Appending: the first record (here two lines long) is what SkipFirstLine skips and what the column
    // count is compared with.
    void appendSkipsTheFirstRecord_data()
    {
        QTest::addColumn<int>("skipFirstLine");
        QTest::addColumn<Rows>("rows");
        // The header "Na\nme" spans two physical lines but is one record; with nothing skipped it
        // is stored as a row, and the trailing empty field of "Bo," becomes NULL.
        QTest::newRow("first record sent") << 0 << Rows{{"Na\nme", "Town"}, {"Ada", "St Ives"}, {"Bo", null()}};
        QTest::newRow("first record skipped") << 1 << Rows{{"Ada", "St Ives"}, {"Bo", null()}};
    }

    void appendSkipsTheFirstRecord()
    {
        QFETCH(int, skipFirstLine);
        QFETCH(Rows, rows);
        Fixture f;
        f.database.connection().execute(QStringLiteral("CREATE TABLE people (name TEXT, town TEXT)"));
        f.context.importOptions.createNewTable = false;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.skipFirstLine = skipFirstLine;
        f.context.tables = {QStringLiteral("people")};
        // Index 0 of tables picks people as the table appended to, since no new table is made.
        f.context.selected = 0;
        f.addFile("\"Na\nme\",Town\n\"Ada\",\"St Ives\"\nBo,\n");
        f.run();
        QCOMPARE(f.ui.shown, QList<Shown>{ScriptedUserInterface::messageShown(QStringLiteral("Done."))});
        QCOMPARE(f.rows(QStringLiteral("people")), rows);
    }

    // Off, as by default, every separator cuts and quotes are dropped, as they always were.
    void offByDefault()
    {
        Fixture f;
        // Default options leave quoted fields off, so the comma inside "Pellow, Ada" splits the
        // field and the quotes are dropped, giving "Pellow" and " Ada".
        f.context.importOptions = ImportOptions{};
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.addFile("Name,Town,Note\r\n\"Pellow, Ada\",Penzance,\"said \"\"hello\"\"\"\r\n\"a\r\nb\",c\r\n");
        f.run();
        QCOMPARE(f.rows(QStringLiteral("NewTable1")), Rows({{"Pellow", " Ada", "Penzance"}, {"b", "c", null()}}));
    }
};

// Registers the test class with the test runner.
QUARRYMARK_TEST(QuotedFieldsTest)
#include "tst_quotedfields.moc"
