/*
 * Checks how a file's layout shapes a new table: repaired column names, a NULL marker in generated
 * INSERT text, joined header lines, detected column types and the preview. Data-driven slots
 * follow QTest's _data and QFETCH pattern. storedEveryWay and appendedWithNullMarker run one
 * ImportCase under each tuning from sendingWays and compare the outcome through differences, so a
 * failure message names the sending way. The Fixture-based slots drive a whole run over added
 * files and scripted answers. They then read back the table, the preview records or the JSON run
 * report.
 */
#include "ImportComparison.h"
#include "ImportFixture.h"
#include "TestRegistry.h"

#include "import/FilePreview.h"
#include "import/QuotedFieldParser.h"
#include "import/SqlText.h"
#include "import/TablePreparation.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace quarrymark;
using quarrymark::test::differences;
using quarrymark::test::Fixture;
using quarrymark::test::ImportCase;
using quarrymark::test::ImportOutcome;
using quarrymark::test::lineByLine;
using quarrymark::test::n;
using Rows = QList<QVariantList>;
using Repairs = QList<NameRepair>;

// QTest::addColumn and QFETCH need the repairs list registered as a metatype before it can travel
// through a data row.
Q_DECLARE_METATYPE(Repairs)

namespace {

// A name of the given length, its characters counting up from a.
QString longName(int length)
{
    QString name;
    // The index wraps at 26, so longName(28) is the whole alphabet followed by "ab". A longer name
    // therefore begins with every character of a shorter one, which the cut-name cases rely on.
    for (int i = 0; i < length; ++i)
        name += QChar(u'a' + i % 26);
    return name;
}

// How the layout of a case differs from the plain one.
struct LayoutCase
{
    // The defaults describe the plain layout: one header line, no repair, no NULL marker, unquoted
    // fields and every column text.
    int headerLines = 1;
    bool repairNames = false;
    std::optional<QString> nullText = std::nullopt;
    bool quoted = false;
    bool detectTypes = false;
};

// Every way rows travel into a new table: by bulk load, in multi-row batches, and line by line.
QList<std::pair<const char*, SendTuning>> sendingWays()
{
    // Only bulkLoad is switched off, so every other setting stays at its default and rows go in
    // multi-row batches; lineByLine() supplies the one-row tuning.
    SendTuning batches;
    batches.bulkLoad = false;
    return {{"bulk load", SendTuning{}}, {"batches", batches}, {"line by line", lineByLine()}};
}

} // namespace

Q_DECLARE_METATYPE(LayoutCase)

class TableLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    // Each repair records the 1-based column, the name read and the name given; columns left as
    // they were are not listed.
    void repairColumnNames_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("repaired");
        QTest::addColumn<Repairs>("repairs");
        QTest::newRow("nothing to repair")
            << QStringList{"id", "Name", "c2"} << QStringList{"id", "Name", "c2"} << Repairs{};
        QTest::newRow("empty names take their column's number")
            << QStringList{"", "a", ""} << QStringList{"c1", "a", "c3"} << Repairs{{1, "", "c1"}, {3, "", "c3"}};
        // A duplicate, compared without case, gets the lowest free suffix from 2 up: "name"
        // becomes name2, and "NAME" skips 2 (name2 is taken, ignoring case) to NAME3.
        QTest::newRow("duplicates, case ignored")
            << QStringList{"Name", "name", "NAME", "x"} << QStringList{"Name", "name2", "NAME3", "x"}
            << Repairs{{2, "name", "name2"}, {3, "NAME", "NAME3"}};
        // "A" at column 2 would be A2, but column 4 already holds "A2" (and a2 is there too), so
        // it takes A3; the later "A2" duplicates a2 and becomes A22.
        QTest::newRow("a number never takes a name another column has")
            << QStringList{"a", "A", "a2", "A2"} << QStringList{"a", "A3", "a2", "A22"}
            << Repairs{{2, "A", "A3"}, {4, "A2", "A22"}};
        // An empty name first gets "c" plus its column number, here c2; that is taken, so the
        // suffix rule adds 2 and gives c22.
        QTest::newRow("an empty name's number taken")
            << QStringList{"c2", ""} << QStringList{"c2", "c22"} << Repairs{{2, "", "c22"}};
        QTest::newRow("64 characters kept, 65 cut")
            << QStringList{longName(64), u'x' + longName(64)} << QStringList{longName(64), u'x' + longName(63)}
            << Repairs{{2, u'x' + longName(64), u'x' + longName(63)}};
        // Both names cut to 64 characters meet as longName(64); the second then loses one
        // character to make room for its suffix, so the numbered name still fits in 64.
        QTest::newRow("cut names that meet are numbered within 64")
            << QStringList{longName(70), longName(66)} << QStringList{longName(64), longName(63) + "2"}
            << Repairs{{1, longName(70), longName(64)}, {2, longName(66), longName(63) + "2"}};
    }

    void repairColumnNames()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, repaired);
        QFETCH(Repairs, repairs);
        // The extra parentheses keep the commas inside the braces from splitting the QCOMPARE
        // macro's arguments.
        QCOMPARE(quarrymark::repairColumnNames(names), (RepairedNames{repaired, repairs}));
    }

    void nullMarkerInStatements_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QByteArray>("statement");
        // The marker must match a whole field with the same case: NAN and na stay text, and each
        // bare NA becomes NULL.
        QTest::newRow("plain") << QByteArray("NA,a,NA,NAN,na") << false << "NA"
                               << QByteArray("INSERT INTO `t` VALUES(NULL,'a',NULL,'NAN','na');");
        // Without quoted parsing the double quotes are dropped, yet a field written in quotes is
        // never taken for the marker.
        QTest::newRow("plain, the marker in double quotes is text")
            << QByteArray("\"NA\",NA") << false << "NA" << QByteArray("INSERT INTO `t` VALUES('NA',NULL);");
        // The final empty field, unquoted, is NULL, while the quoted empty field stays an empty
        // string.
        QTest::newRow("quoted: between quotes it is text") << QByteArray("\"NA\",NA,\"\",") << true << "NA"
                                                           << QByteArray("INSERT INTO `t` VALUES('NA',NULL,'',NULL);");
        // Only a field that is exactly \N is NULL; in x\N the backslash is escaped to a doubled
        // one under BackslashMode::Escapes.
        QTest::newRow("backslash N") << QByteArray("\\N,x\\N,\\N") << true << "\\N"
                                     << QByteArray("INSERT INTO `t` VALUES(NULL,'x\\\\N',NULL);");
        QTest::newRow("a marker longer than NULL") << QByteArray("1,MISSING,\"MISSING\",MISSING") << true << "MISSING"
                                                   << QByteArray("INSERT INTO `t` VALUES('1',NULL,'MISSING',NULL);");
        // With quoted fields an empty first value is normally an empty string (see tst_textrules),
        // so here it is the empty marker alone that turns it into NULL.
        QTest::newRow("an empty marker makes the first empty field NULL too")
            << QByteArray(",,\"\"") << true << "" << QByteArray("INSERT INTO `t` VALUES(NULL,NULL,'');");
    }

    // Each way a statement is made (built, made in the room of the values, counted) gives the same text.
    void nullMarkerInStatements()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, quoted);
        QFETCH(QString, marker);
        QFETCH(QByteArray, statement);
        // The value count comes from the expected statement: five values hold four commas. That
        // only works because no expected value contains a comma.
        const int valueCount = int(statement.count(',') + 1);
        FileLine record;
        record.text = line;
        // With quoted fields on, the record goes through QuotedFieldParser first, so the builder
        // sees the fields it cut and not only the raw text.
        if (quoted) {
            QuotedFieldParser parser(",");
            parser.begin(record);
            parser.parse(line, record);
        }
        const InsertStatementBuilder builder(QStringLiteral("t"), valueCount, BackslashMode::Escapes,
                                             QStringLiteral(","), NullMarker(marker));
        const QByteArray counted = QByteArray::number(builder.statementSize(record));
        const QByteArray made = builder.statement(record);
        // takeStatement runs last because it makes the text in the room of the record's values;
        // the size and the fresh statement are read from the record before that.
        const QByteArray taken = builder.takeStatement(record);
        QCOMPARE((QByteArrayList{made, taken, counted}),
                 (QByteArrayList{statement, statement, QByteArray::number(statement.size())}));
    }

    void storedEveryWay_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<LayoutCase>("layout");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<Repairs>("repairs");
        const QStringList text2{"text", "text"};
        const QStringList text3{"text", "text", "text"};
        QTest::newRow("no header: numbered names, the first line is data")
            << QByteArray("1,a\n2,b\n") << LayoutCase{.headerLines = 0} << QStringList{"c1", "c2"}
            << Rows{{"1", "a"}, {"2", "b"}} << text2 << Repairs{};
        QTest::newRow("no header, one line without line feed")
            << QByteArray("1,a,x") << LayoutCase{.headerLines = 0} << QStringList{"c1", "c2", "c3"}
            << Rows{{"1", "a", "x"}} << text3 << Repairs{};
        // Header lines are joined column by column: Sales+2020, empty+2021, Cost+nothing. The
        // widest line (three fields) sets the column count, so the short row 8,9 gets NULL in its
        // third column.
        QTest::newRow("two header lines joined, the widest decides")
            << QByteArray("Sales,,Cost\n2020,2021\n5,6,7\n8,9\n") << LayoutCase{.headerLines = 2}
            << QStringList{"Sales2020", "2021", "Cost"} << Rows{{"5", "6", "7"}, {"8", "9", n()}} << text3 << Repairs{};
        // The quoted "Name, first" stays one field; joining and cleaning then drop its comma and
        // spaces. The third column's header lines are all empty, so its name is repaired to c3.
        QTest::newRow("three header lines, repaired")
            << QByteArray("\"Name, first\",Age,\nof the person,in years,\n,,\nAnn,31,x\n")
            << LayoutCase{.headerLines = 3, .repairNames = true, .quoted = true}
            << QStringList{"Namefirstoftheperson", "Ageinyears", "c3"} << Rows{{"Ann", "31", "x"}} << text3
            << Repairs{{3, "", "c3"}};
        // Four header lines asked for but only two exist: both become the names and no data row is
        // left.
        QTest::newRow("header lines past the file's end") << QByteArray("a,b\nc,d\n") << LayoutCase{.headerLines = 4}
                                                          << QStringList{"ac", "bd"} << Rows{} << text2 << Repairs{};
        // "%%" cleans to nothing and is treated as an empty name (c5); Id and ID are case
        // duplicates of id and get suffixes 2 and 3.
        QTest::newRow("repaired: empty, duplicate, case duplicate, overlong")
            << ("id,,Id,ID,%%," + longName(65).toUtf8() + "\n1,2,3,4,5,6\n") << LayoutCase{.repairNames = true}
            << QStringList{"id", "c2", "Id2", "ID3", "c5", longName(64)} << Rows{{"1", "2", "3", "4", "5", "6"}}
            << QStringList(6, "text")
            << Repairs{
                   {2, "", "c2"}, {3, "Id", "Id2"}, {4, "ID", "ID3"}, {5, "", "c5"}, {6, longName(65), longName(64)}};
        QTest::newRow("no header, repaired: nothing to repair")
            << QByteArray("1,2\n") << LayoutCase{.headerLines = 0, .repairNames = true} << QStringList{"c1", "c2"}
            << Rows{{"1", "2"}} << text2 << Repairs{};
        // "NA " with its trailing space is not the marker, and "NA" in quotes stays text. The
        // empty middle field of the last line is NULL without any marker.
        QTest::newRow("NULL marker, plain fields")
            << QByteArray("a,b,c\nNA,x,NA\n\"NA\",NA ,\nNAN,,NA\n") << LayoutCase{.nullText = QStringLiteral("NA")}
            << QStringList{"a", "b", "c"} << Rows{{n(), "x", n()}, {"NA", "NA ", n()}, {"NAN", n(), n()}} << text3
            << Repairs{};
        // A quoted field may hold a line feed, so "x\ny" is one value; the final empty unquoted
        // field is NULL.
        QTest::newRow("NULL marker, quoted fields")
            << QByteArray("a,b,c\n\\N,\"\\N\",\"\"\n\"x\ny\",\\N,\n")
            << LayoutCase{.nullText = QStringLiteral("\\N"), .quoted = true} << QStringList{"a", "b", "c"}
            << Rows{{n(), "\\N", ""}, {"x\ny", n(), n()}} << text3 << Repairs{};
        // The date column holds NULLs next to dates and is still typed date; column t holds only
        // markers and stays text.
        QTest::newRow("NULL marker with detected types")
            << QByteArray("n,d,t\n1,2026-01-02,NULL\nNULL,NULL,NULL\n3,NULL,NULL\n")
            << LayoutCase{.nullText = QStringLiteral("NULL"), .detectTypes = true} << QStringList{"n", "d", "t"}
            << Rows{{"1", "2026-01-02", n()}, {n(), n(), n()}, {"3", n(), n()}} << QStringList{"bigint", "date", "text"}
            << Repairs{};
        // The second header line is no value: read as one, it would make the column text.
        QTest::newRow("two header lines, detected types")
            << QByteArray("Qty,Day\nunits,first\n1,2026-01-02\n2,2026-01-03\n")
            << LayoutCase{.headerLines = 2, .detectTypes = true} << QStringList{"Qtyunits", "Dayfirst"}
            << Rows{{"1", "2026-01-02"}, {"2", "2026-01-03"}} << QStringList{"bigint", "date"} << Repairs{};
        // With no header every line is data, so detection sees 1 and 2 in c1 (bigint) and x and y
        // in c2 (text).
        QTest::newRow("no header, detected types")
            << QByteArray("1,x\n2,y\n") << LayoutCase{.headerLines = 0, .detectTypes = true} << QStringList{"c1", "c2"}
            << Rows{{"1", "x"}, {"2", "y"}} << QStringList{"bigint", "text"} << Repairs{};
    }

    // What a new table gets from the header and the NULL marker is the same whichever way rows travel.
    void storedEveryWay()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(LayoutCase, layout);
        QFETCH(QStringList, columns);
        QFETCH(Rows, rows);
        QFETCH(QStringList, types);
        QFETCH(Repairs, repairs);
        ImportCase file(bytes);
        file.options.layout.headerLines = layout.headerLines;
        file.options.layout.repairNames = layout.repairNames;
        file.options.layout.nullText = layout.nullText;
        file.options.quotedFields = layout.quoted;
        file.options.detectTypes = layout.detectTypes;
        // The same ImportCase is run once per sending way, and each run must match the same
        // expected rows and types.
        for (const auto& [way, tuning] : sendingWays()) {
            const ImportOutcome outcome = file.run(tuning);
            ImportOutcome expected;
            expected.shown = {quarrymark::test::done()};
            expected.rows = rows;
            expected.columnTypes = types;
            // Grouping u'\n' with the QString from differences first lets the const char* way be
            // added to a QString.
            QVERIFY2(differences(outcome, expected).isEmpty(),
                     qPrintable(way + (u'\n' + differences(outcome, expected))));
            // Names and their repairs are compared separately from differences, since the expected
            // outcome sets only shown, rows and columnTypes.
            QCOMPARE(std::pair(outcome.columnNames, outcome.nameRepairs), std::pair(columns, repairs));
            // The bulk load is the way it says it is.
            if (QByteArrayView(way) == "bulk load")
                QCOMPARE(outcome.byBulkLoad, qint64(rows.size()));
        }
    }

    // An existing table: the NULL marker holds for every way of sending, and header lines do not matter.
    void appendedWithNullMarker()
    {
        // Four lines: a header and three data rows. The quoted "NA" must stay text while each bare
        // NA becomes NULL.
        ImportCase file(QByteArray("a,b\n1,NA\nNA,2\n\"NA\",3\n"));
        // appendTable names a table created before the run, so rows are appended to it rather than
        // to a table the import makes.
        file.appendTable = {QStringLiteral("CREATE TABLE t(a TEXT, b TEXT) ENGINE=InnoDB")};
        file.options.layout.nullText = QStringLiteral("NA");
        // Although three header lines are set, the expected rows come from lines two to four, so
        // only the first line is skipped when appending.
        file.options.layout.headerLines = 3;
        for (const auto& [way, tuning] : sendingWays()) {
            const ImportOutcome outcome = file.run(tuning);
            ImportOutcome expected;
            expected.shown = {quarrymark::test::done()};
            expected.rows = Rows{{"1", n()}, {n(), "2"}, {"NA", "3"}};
            expected.columnTypes = QStringList{"text", "text"};
            QVERIFY2(differences(outcome, expected).isEmpty(),
                     qPrintable(way + (u'\n' + differences(outcome, expected))));
        }
    }

    // The names a person types: the header lines only say where the data start.
    void promptedNamesWithoutHeader()
    {
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        // With names not taken from the first line, the scripted text answers x and y become the
        // column names in order.
        f.context.importOptions.namesFromFirstLine = false;
        f.context.importOptions.tableNamePattern = QStringLiteral("t");
        // Zero header lines makes both file lines data rows. The typed names need no repair, so
        // repairNames leaves them as they are.
        f.context.importOptions.layout.headerLines = 0;
        f.context.importOptions.layout.repairNames = true;
        f.ui.textAnswers << QStringLiteral("x") << QStringLiteral("y");
        f.addFile(QStringLiteral("a.csv"), "1,2\n3,4\n");
        f.run();
        QCOMPARE(std::pair(f.columns(QStringLiteral("t")), f.rows(QStringLiteral("t"))),
                 std::pair(QStringList{"x", "y"}, Rows{{"1", "2"}, {"3", "4"}}));
    }

    // The run report lists each repair; a file without any says nothing of them.
    void reportListsRepairs()
    {
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        // "[counter]" gives each file its own table, so the report has one entry per file in the
        // order they were added.
        f.context.importOptions.tableNamePattern = QStringLiteral("t[counter]");
        f.context.importOptions.layout.repairNames = true;
        f.addFile(QStringLiteral("a.csv"), "a,A,\n1,2,3\n");
        f.addFile(QStringLiteral("b.csv"), "a,b\n1,2\n");
        f.run();
        QFile report(f.ui.reports.value(0).reportFile);
        QVERIFY(report.open(QIODevice::ReadOnly));
        // An empty report path or unreadable JSON would leave files empty and fail the comparison
        // below, rather than crash.
        const QJsonArray files = QJsonDocument::fromJson(report.readAll()).object().value("files").toArray();
        const QJsonArray expected{QJsonObject{{"column", 2}, {"from", "A"}, {"to", "A2"}},
                                  QJsonObject{{"column", 3}, {"from", ""}, {"to", "c3"}}};
        // The first file repairs "A" (column 2) to A2 and the empty third name to c3. The second
        // file has no repairs, so its entry has no name_repairs key at all.
        QCOMPARE(
            std::pair(files.at(0).toObject().value("name_repairs"), files.at(1).toObject().contains("name_repairs")),
            std::pair(QJsonValue(expected), false));
    }

    void previewShowsHeaderAndNulls()
    {
        Fixture f;
        const QString path = f.file(QStringLiteral("a.csv"), "Sales,Cost\n2020,2020\n1,NA\n\"NA\",2\n");
        ImportOptions options;
        options.separatorChoice = SeparatorChoice::Comma;
        options.layout.headerLines = 2;
        options.layout.nullText = QStringLiteral("NA");
        // previewFile reads the file directly with these options, so no table is made.
        const FilePreview preview = previewFile(path, options);
        QList<QVariantList> values;
        QList<bool> sent;
        for (const PreviewRecord& record : preview.records) {
            values.append(record.values);
            sent.append(record.sent);
        }
        // Header records appear in the preview with their raw values and sent false. Column names
        // join the two header lines, and NA becomes NULL only in data records, while the quoted
        // "NA" stays text.
        QCOMPARE(std::tuple(preview.columnNames, values, sent),
                 std::tuple(QStringList{"Sales2020", "Cost2020"},
                            QList<QVariantList>{{"Sales", "Cost"}, {"2020", "2020"}, {"1", n()}, {"NA", "2"}},
                            QList<bool>{false, false, true, true}));
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output is included at the end of the
// file.
QUARRYMARK_TEST(TableLayoutTest)
#include "tst_tablelayout.moc"
