/*
 * Tests that a new table created with type detection on gets the narrowest column type per file
 * column, and that every value comes back unchanged. Each test builds a Fixture, sets import
 * options, adds one or more in-memory files and runs the import. It then checks what the scripted
 * user interface was shown and the run report. Depending on the test it also reads the column
 * types from information_schema, the stored rows, the server's general log or the progress phases.
 * The helpers above the class generate files and compare stored rows with their lines.
 */
#include "ImportFixture.h"
#include "TestRegistry.h"
#include "TextFixtures.h"

#include "import/ImportRun.h"
#include "platform/Failure.h"

#include <QDate>
#include <QRandomGenerator>
#include <QTest>
#include <QTime>

#include <functional>

using namespace quarrymark;
using quarrymark::test::canonicalNumber;
using quarrymark::test::done;
using quarrymark::test::Fixture;
using quarrymark::test::GlobalSetting;
using quarrymark::test::ScriptedUserInterface;
using Shown = ScriptedUserInterface::Shown;

namespace {

// Each column's type as the server holds it: "BIGINT", "DECIMAL(5,3)", "DATE", "TEXT", ...
QStringList columnTypes(Fixture& f, const QString& table)
{
    QStringList types;
    // Rows come in ORDINAL_POSITION order, so entry i of the result is the type of the file's
    // field i.
    const QList<QVariantList> rows = f.database.connection().rows(
        QStringLiteral("SELECT UPPER(DATA_TYPE), NUMERIC_PRECISION, NUMERIC_SCALE FROM information_schema.COLUMNS "
                       "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '%1' ORDER BY ORDINAL_POSITION")
            .arg(table));
    for (const QVariantList& row : rows) {
        const QString type = row.at(0).toString();
        // Only DECIMAL gets its precision and scale appended, for example precision 5 and scale 3
        // give "DECIMAL(5,3)"; every other type is just its upper-cased name.
        types << (type == u"DECIMAL" ? QStringLiteral("DECIMAL(%1,%2)").arg(row.at(1).toString(), row.at(2).toString())
                                     : type);
    }
    return types;
}

// The value a file's field is stored as: double quotes removed, empty after the first NULL; numbers as
// numbers.
QVariant expectedValue(const QByteArray& field, int position, const QString& type)
{
    QByteArray value = field;
    // Every double quote is removed wherever it stands, so 3"4 is expected as 34, matching how the
    // import treats quotes when quoted fields are off.
    value.replace('"', QByteArray());
    // An empty field is expected as NULL except at position 0, where it stays the empty string;
    // the "empty in the first column is ''" case relies on this.
    if (position > 0 && value.isEmpty())
        return QVariant();
    const QString text = QString::fromUtf8(value);
    // Numeric columns are compared through canonicalNumber, so the file's text and the server's
    // text of a number are put in one form before they are compared.
    return (type == u"BIGINT" || type.startsWith(u"DECIMAL")) ? QVariant(canonicalNumber(text)) : QVariant(text);
}

QVariant storedValue(const QVariant& value, const QString& type)
{
    // NULL passes through untouched so it can only equal the NULL that expectedValue gives for an
    // empty field.
    if (value.isNull())
        return value;
    return (type == u"BIGINT" || type.startsWith(u"DECIMAL")) ? QVariant(canonicalNumber(value.toString()))
                                                              : QVariant(value.toString());
}

// Every difference between the rows stored and the file's lines (values by position), as "line n: ...".
QStringList differences(const QList<QVariantList>& stored, const QList<QByteArrayList>& lines, const QStringList& types)
{
    QStringList found;
    // A count mismatch is reported once, and then only the rows both sides have are compared, so
    // one missing row does not hide the other differences.
    if (stored.size() != lines.size())
        found << QStringLiteral("%1 rows stored for %2 lines").arg(stored.size()).arg(lines.size());
    for (qsizetype row = 0; row < std::min(stored.size(), lines.size()); ++row) {
        for (int c = 0; c < int(types.size()); ++c) {
            // A line that ends early yields an empty field for its missing columns, so those
            // columns are expected as NULL.
            const QVariant expected = expectedValue(lines.at(row).value(c, QByteArray("")), c, types.at(c));
            const QVariant value = storedValue(stored.at(row).value(c), types.at(c));
            if (value != expected) {
                found << QStringLiteral("line %1, column %2: %3 stored, %4 in the file")
                             .arg(row + 2)
                             .arg(c)
                             .arg(value.isNull() ? QStringLiteral("NULL") : value.toString().left(40),
                                  expected.isNull() ? QStringLiteral("NULL") : expected.toString().left(40));
            }
        }
    }
    return found;
}

QByteArray fileText(const QByteArrayList& header, const QList<QByteArrayList>& lines)
{
    // Fields are joined exactly as given, without quoting, and every line, the header included,
    // ends in CRLF.
    QByteArray text = header.join(',') + "\r\n";
    for (const QByteArrayList& line : lines)
        text += line.join(',') + "\r\n";
    return text;
}

// Lines of seeded random values: the line number, then one column of each class (integers, decimals,
// dates, dates with times, numbers with a leading zero, text with quotes, backslashes and letters outside
// ASCII). About one value in eight is empty; one line in twenty ends early.
QList<QByteArrayList> randomLines(int count, QStringList& types)
{
    // A fixed seed makes every run produce the same file. Any change in the order or number of
    // draws below changes every later value and the expected DECIMAL type.
    QRandomGenerator random(15015);
    const auto digits = [&](int n, bool leadingZero) {
        QByteArray text;
        for (int i = 0; i < n; ++i)
            text += char('0' + ((i == 0 && !leadingZero) ? 1 + random.bounded(9) : random.bounded(10)));
        return text;
    };
    const auto sign = [&] { return random.bounded(3) == 0 ? QByteArray("-") : QByteArray(); };
    // These track the longest whole part and fraction actually emitted, from which the expected
    // DECIMAL(whole + fraction, fraction) is built. A whole part of "0" counts as zero digits.
    int mostWhole = 0;
    int mostFraction = 0;
    // The class order must match the types list and the header built by randomFileRoundTrips.
    // Integers have at most 18 digits, the most the detection keeps as BIGINT.
    const QList<std::function<QByteArray()>> classes{
        [&] { return sign() + (random.bounded(10) == 0 ? QByteArray("0") : digits(1 + random.bounded(18), false)); },
        [&] {
            const int whole = random.bounded(4) == 0 ? 0 : 1 + random.bounded(16);
            const int fraction = 1 + random.bounded(8);
            mostWhole = std::max(mostWhole, whole);
            mostFraction = std::max(mostFraction, fraction);
            return sign() + (whole == 0 ? QByteArray("0") : digits(whole, false)) + '.' + digits(fraction, true);
        },
        [&] {
            const QDate day = QDate(1000, 1, 1).addDays(random.bounded(3287181));
            return day.toString(u"yyyy-MM-dd").toUtf8();
        },
        [&] {
            const QDate day = QDate(1000, 1, 1).addDays(random.bounded(3287181));
            // A time of day to the second, added to a random day from 1000-01-01 on.
            const QTime time = QTime(0, 0).addSecs(random.bounded(86400));
            return (day.toString(u"yyyy-MM-dd") + u' ' + time.toString(u"HH:mm:ss")).toUtf8();
        },
        [&] { return "0" + digits(1 + random.bounded(8), true); },
        [&] {
            // The word NULL is among the pieces so that text reading NULL must come back as text
            // and not as a null value.
            static const QByteArrayList pieces{"'", "\\", "\"", "x", "\xC3\xA9", "\xF0\x9F\x98\x80", " ", "7", "NULL"};
            QByteArray text;
            for (int i = 1 + random.bounded(4); i > 0; --i)
                text += pieces.at(random.bounded(int(pieces.size())));
            return text;
        },
    };
    QList<QByteArrayList> lines;
    for (int line = 1; line <= count; ++line) {
        QByteArrayList fields{QByteArray::number(line)};
        // For one line in twenty, only the first 1 to 6 class columns are written; the rest are
        // missing and expected as NULL.
        const int present = random.bounded(20) == 0 ? 1 + random.bounded(int(classes.size())) : int(classes.size());
        for (int c = 0; c < present; ++c)
            fields << (random.bounded(8) == 0 ? QByteArray() : classes.at(c)());
        lines << fields;
    }
    // The types are filled only after all lines exist, because the decimal's precision and scale
    // are known only then. There are seven entries: the line number followed by the six classes.
    types = {"BIGINT", "BIGINT",   QStringLiteral("DECIMAL(%1,%2)").arg(mostWhole + mostFraction).arg(mostFraction),
             "DATE",   "DATETIME", "TEXT",
             "TEXT"};
    return lines;
}

} // namespace

// "Detect column types from the whole file": a new table's columns get the narrowest type that takes
// every value the file sends, so that no line is refused for its type.
class DetectTypesTest : public QObject
{
    Q_OBJECT

private slots:
    // One column of values (after a column numbering the lines, or before it), imported with detection on.
    void typesAndValues_data()
    {
        QTest::addColumn<QByteArrayList>("values");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("first");
        // By default the value column comes second, after a BIGINT column n numbering the lines;
        // first puts it before n.
        const auto row = [](const char* name, const QByteArrayList& values, const char* type, bool first = false) {
            QTest::newRow(name) << values << QString::fromLatin1(type) << first;
        };
        row("integers", {"1", "42", "0", "1234567"}, "BIGINT");
        row("negative", {"-5", "-0", "-999999999999999999"}, "BIGINT");
        row("leading zero", {"12", "007"}, "TEXT");
        // Nineteen digits make the column TEXT even though this value fits in a signed 64-bit
        // integer.
        row("19 digits", {"1", "1234567890123456789"}, "TEXT");
        // The longest whole part is 2 digits (12) and the longest fraction 3 (12.125), giving
        // DECIMAL(5,3); -0.25 adds no whole digits.
        row("decimals", {"1.5", "-0.25", "12.125", "1.50"}, "DECIMAL(5,3)");
        // Integers widen the decimal: -120 brings 3 whole digits and 1.5 brings 1 fraction digit,
        // giving DECIMAL(4,1).
        row("mixed integer and decimal", {"7", "1.5", "-120"}, "DECIMAL(4,1)");
        row("dates", {"2023-01-05", "2000-02-29", "1000-01-01", "9999-12-31"}, "DATE");
        row("invalid date", {"2023-01-05", "2023-02-30"}, "TEXT");
        row("datetimes", {"2023-01-05 00:00:00", "2024-02-29 23:59:59"}, "DATETIME");
        row("date beside datetime", {"2023-01-05", "2023-01-05 10:00:00"}, "TEXT");
        row("empty values are NULL", {"5", "", "6", ""}, "BIGINT");
        row("all empty", {"", "", ""}, "TEXT");
        row("empty in the first column is ''", {"5", "", "6"}, "TEXT", true);
        row("numbers in the first column", {"5", "-6"}, "BIGINT", true);
        // The value is 70,002 bytes, more than a TEXT column holds, so the column must become
        // MEDIUMTEXT.
        row("70,000-byte value", {QByteArray(70000, 'x') + "\xC3\xA9", "short"}, "MEDIUMTEXT");
        row("non-ascii digits", {"12", "\xD9\xA3", "\xEF\xBC\x91"}, "TEXT");
        // Quotes are removed before the type is read, so the values count as 12 and 34.
        row("double quotes removed first", {"\"12\"", "3\"4"}, "BIGINT");
        row("text kept byte for byte", {"it's", "a\\b", "\xF0\x9F\x98\x80 ", " 1"}, "TEXT");
    }

    void typesAndValues()
    {
        QFETCH(QByteArrayList, values);
        QFETCH(QString, type);
        QFETCH(bool, first);
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.detectTypes = true;
        QList<QByteArrayList> lines;
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QByteArray number = QByteArray::number(i + 1);
            lines << (first ? QByteArrayList{values.at(i), number} : QByteArrayList{number, values.at(i)});
        }
        f.addFile(QStringLiteral("values.csv"),
                  fileText(first ? QByteArrayList{"v", "n"} : QByteArrayList{"n", "v"}, lines));
        f.run();

        // Only the done message may be shown, so any other dialog the run raised fails the test.
        QCOMPARE(f.ui.shown, QList<Shown>{done()});
        QCOMPARE(f.ui.reports.at(0).files.at(0).linesRefused, 0);
        const QStringList types = first ? QStringList{type, "BIGINT"} : QStringList{"BIGINT", type};
        QCOMPARE(columnTypes(f, QStringLiteral("NewTable1")), types);
        // Sorting by n puts the rows back in line order because n is BIGINT and sorts numerically.
        const QList<QVariantList> stored =
            f.database.connection().rows(QStringLiteral("SELECT * FROM NewTable1 ORDER BY n"));
        QCOMPARE(differences(stored, lines, types), QStringList());
    }

    // Seeded random values of every class: nothing refused, every value back as it was.
    void randomFileRoundTrips()
    {
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.detectTypes = true;
        QStringList types;
        const QList<QByteArrayList> lines = randomLines(100000, types);
        f.addFile(QStringLiteral("random.csv"),
                  fileText({"n", "whole", "decimal", "day", "moment", "code", "note"}, lines));
        f.run();

        QCOMPARE(f.ui.shown, QList<Shown>{done()});
        const FileReport& file = f.ui.reports.at(0).files.at(0);
        // Both counts are compared as one list so that a failure shows both at once.
        QCOMPARE(QList<qint64>({file.rowsStored, file.linesRefused}), QList<qint64>({100000, 0}));
        QCOMPARE(columnTypes(f, QStringLiteral("NewTable1")), types);
        const QList<QVariantList> stored =
            f.database.connection().rows(QStringLiteral("SELECT * FROM NewTable1 ORDER BY n"));
        // Only the first five differences are compared, which keeps a failing message short on a
        // 100,000-line file.
        QCOMPARE(differences(stored, lines, types).mid(0, 5), QStringList());
        // The pass showed as its own phase, over the file's bytes.
        QVERIFY(std::any_of(f.ui.progress.cbegin(), f.ui.progress.cend(), [](const RunProgress& progress) {
            return progress.phase == RunProgress::Phase::ReadingTypes && progress.fileBytes > 0;
        }));
    }

    // The CREATE TABLE the server receives: off, the form's all-TEXT text byte for byte; on, the same text
    // with each column's type, whichever way the columns are named and the fields cut.
    void createStatement_data()
    {
        QTest::addColumn<bool>("detect");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<QStringList>("answers"); // names typed at the start; none: from the first line
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("statement");
        // With detection off, every column is TEXT whatever the values are.
        QTest::newRow("off") << false << false << QStringList() << QByteArray("n,Day\r\n1,2023-01-05\r\n")
                             << "CREATE TABLE `%1`(`n` TEXT, `Day` TEXT);";
        QTest::newRow("on") << true << false << QStringList() << QByteArray("n,Day\r\n1,2023-01-05\r\n")
                            << "CREATE TABLE `%1`(`n` BIGINT, `Day` DATE);";
        // The header's 1.5 becomes the name `15`. The expected types show that neither it, the
        // one-field line nor the empty line moves a column off BIGINT.
        QTest::newRow("only data lines count")
            << true << false << QStringList() << QByteArray("1.5,x\n1,2\nalone\n\n3,4")
            << "CREATE TABLE `%1`(`15` BIGINT, `x` BIGINT);";
        // The empty header name leaves no column, yet Day still takes the third field, so the x
        // values have no effect on the types.
        QTest::newRow("an empty name keeps the places")
            << true << false << QStringList() << QByteArray("n,,Day\n1,x,2023-01-05\n")
            << "CREATE TABLE `%1`(`n` BIGINT, `Day` DATE);";
        // The names come from textAnswers, and the expected types show that the first line a,b
        // does not count toward them.
        QTest::newRow("names typed") << true << false << QStringList{"Id", "When"}
                                     << QByteArray("a,b\n7,2023-01-05 10:00:00\n")
                                     << "CREATE TABLE `%1`(`Id` BIGINT, `When` DATETIME);";
        QTest::newRow("quoted fields") << true << true << QStringList()
                                       << QByteArray("n,v,w\n\"1\",\"2,5\",\"\"\n\"2\",\"3\",\"1.25\"\n")
                                       << "CREATE TABLE `%1`(`n` BIGINT, `v` TEXT, `w` TEXT);";
        // Without quoted fields the double quotes are simply removed, so "2.5" reads as 2.5 and
        // gives DECIMAL(2,1).
        QTest::newRow("quotes removed without quoted fields")
            << true << false << QStringList() << QByteArray("n,v\n\"1\",\"2.5\"\n")
            << "CREATE TABLE `%1`(`n` BIGINT, `v` DECIMAL(2,1));";
    }

    void createStatement()
    {
        QFETCH(bool, detect);
        QFETCH(bool, quoted);
        QFETCH(QStringList, answers);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, statement);
        Fixture f;
        // Writing the general log to a table lets the test read back the exact CREATE TABLE text
        // the server received.
        const GlobalSetting log(QStringLiteral("general_log"), QStringLiteral("ON"));
        const GlobalSetting output(QStringLiteral("log_output"), QStringLiteral("TABLE"));
        // A name of this test's own, so that no other statement in the server's log is taken for it.
        const QString table = f.database.name() + QStringLiteral("_t");
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.tableNamePattern = table;
        f.context.importOptions.detectTypes = detect;
        f.context.importOptions.quotedFields = quoted;
        // Names come from the first line only when the row gives no typed answers.
        f.context.importOptions.namesFromFirstLine = answers.isEmpty();
        f.ui.textAnswers.append(answers);
        f.addFile(QStringLiteral("file.csv"), bytes);
        f.run();
        // The server logs each statement of a text without the ";" that ends it.
        QCOMPARE(f.database.connection().firstColumn(
                     QStringLiteral("SELECT CONCAT(CONVERT(argument USING utf8mb4), ';') FROM mysql.general_log "
                                    "WHERE argument LIKE 'CREATE TABLE `%1`%'")
                         .arg(table)),
                 QStringList{statement.arg(table)});
    }

    // Append mode never reads types: the box only matters to a new table.
    void appendModeReadsNoTypes()
    {
        Fixture f;
        // The table exists beforehand with TEXT columns; an append must leave those types as they
        // are.
        f.database.connection().execute(QStringLiteral("CREATE TABLE kept(n TEXT, v TEXT)"));
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.createNewTable = false;
        f.context.importOptions.detectTypes = true;
        f.context.tables = {QStringLiteral("kept")};
        f.context.selected = 0;
        f.addFile(QStringLiteral("more.csv"), "1,2\n3,4\n");
        f.run();
        QCOMPARE(f.ui.shown, QList<Shown>{done()});
        // Numeric values did not change the column types.
        QCOMPARE(columnTypes(f, QStringLiteral("kept")), QStringList({"TEXT", "TEXT"}));
        QVERIFY(std::none_of(f.ui.progress.cbegin(), f.ui.progress.cend(), [](const RunProgress& progress) {
            return progress.phase == RunProgress::Phase::ReadingTypes;
        }));
    }

    // Cancel while the types are read: the file is cancelled with nothing made or listed, and the run ends.
    void cancelDuringTheTypesPass()
    {
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.detectTypes = true;
        QByteArray text = "n,v\n";
        // The file is made large enough that the types pass lasts long enough to pump the
        // interface.
        for (int n = 1; n <= 300000; ++n)
            text += QByteArray::number(n) + ",2023-01-05\n";
        f.addFile(QStringLiteral("big.csv"), text);
        f.addFile(QStringLiteral("after.csv"), "n,v\n1,2\n");
        int pumpsInPass = 0;
        f.ui.onPump = [&] {
            // Cancel is requested at the first pump seen in the ReadingTypes phase.
            // Short-circuiting means pumpsInPass only counts pumps made during that phase.
            if (!f.ui.progress.isEmpty() && f.ui.progress.last().phase == RunProgress::Phase::ReadingTypes &&
                ++pumpsInPass == 1)
                f.ui.cancel = true;
        };
        f.run();

        // Exactly one pump in the phase shows that the pass stopped before pumping again after the
        // cancel.
        QCOMPARE(pumpsInPass, 1);
        QCOMPARE(f.ui.shown, QList<Shown>());
        const RunReport& report = f.ui.reports.at(0);
        QCOMPARE(report.cancelled, true);
        QCOMPARE(report.files.at(0).outcome, FileOutcome::Cancelled);
        // The run ends after the cancelled file, so the second file is never started.
        QCOMPARE(report.files.at(1).outcome, FileOutcome::NotStarted);
        // Neither the server nor the context's table list gains a table from the cancelled file.
        QCOMPARE(f.tables(), QStringList());
        QCOMPARE(f.context.tables, QStringList());
        QCOMPARE(f.ui.progress.last().phase, RunProgress::Phase::Stopping);
    }
};

// Registers the test class with the project's test runner.
QUARRYMARK_TEST(DetectTypesTest)
#include "tst_detecttypes.moc"
