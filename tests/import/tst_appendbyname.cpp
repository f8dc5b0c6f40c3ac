/*
 * Tests appending rows from a delimited file to an existing table by matching its header names to
 * the table's columns. The `matchColumns` cases check the whole match: which columns and file
 * positions pair up, the target for each field, the fields left out, how missing columns are
 * filled and any refusal text. Other tests check that the SQL builders write the column list into
 * their statements. End-to-end imports into `kKeyed` and `kNumbered` then compare messages and
 * stored rows across the three send tunings, and a last pair checks the run report and that both
 * options start off. Each `_data` slot feeds rows to the slot of the same name through `QFETCH`.
 */
#include "ImportComparison.h"
#include "ImportFixture.h"
#include "TestRegistry.h"

#include "import/ColumnMatching.h"
#include "import/SqlText.h"

#include <QTest>

using namespace quarrymark;
using quarrymark::test::done;
using quarrymark::test::ImportCase;
using quarrymark::test::ImportOutcome;
using quarrymark::test::n;
using quarrymark::test::ScriptedUserInterface;
using Shown = ScriptedUserInterface::Shown;
using Rows = QList<QVariantList>;

namespace {

// A table whose key comes from the file, with a column the file may leave out (NULL), one with a default, one
// it must give (NOT NULL, no default) and a generated one.
const QStringList kKeyed{QStringLiteral(
    "CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20) NOT NULL, unit_price DECIMAL(8,2) NULL, "
    "note VARCHAR(10) NOT NULL DEFAULT 'none', total DECIMAL(10,2) AS (unit_price * 2) VIRTUAL) ENGINE=InnoDB")};
// A table that numbers its rows itself.
const QStringList kNumbered{
    QStringLiteral("CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(20) NOT NULL, "
                   "note VARCHAR(10) NULL) ENGINE=InnoDB")};

// Builds a table column description from positional flags, so the order notNull, hasDefault,
// autoIncrement, generated matters: `column("c", true, true)` is NOT NULL with a default.
TableColumn column(const char* name, bool notNull = false, bool hasDefault = false, bool autoIncrement = false,
                   bool generated = false)
{
    TableColumn c;
    c.name = QString::fromUtf8(name);
    c.notNull = notNull;
    c.hasDefault = hasDefault;
    c.autoIncrement = autoIncrement;
    c.generated = generated;
    return c;
}

// The ways rows travel: each must store the same rows from the same fields.
QList<std::pair<const char*, SendTuning>> tunings()
{
    // The default `SendTuning` serves as the "bulk load" entry below, so only this copy turns bulk
    // load off to give the batched path.
    SendTuning batched;
    batched.bulkLoad = false;
    return {{"line by line", test::lineByLine()}, {"batched", batched}, {"bulk load", SendTuning{}}};
}

} // namespace

// Slots ending in `_data` only build rows; their partners fetch each row and compare results.
class AppendByNameTest : public QObject
{
    Q_OBJECT

private slots:
    void matchesHeaderNames_data()
    {
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QList<TableColumn>>("table");
        QTest::addColumn<bool>("ignoreExtra");
        QTest::addColumn<ColumnMatch>("expected");

        // `a` must come from the file (NOT NULL, no default), `b` can be filled with NULL and `c`
        // can take its default, which covers each kind of missing column.
        const QList<TableColumn> plain{column("a", true), column("b"), column("c", true, true)};
        // Arguments follow `ColumnMatch`'s field order; an empty refusal means the match is
        // accepted.
        const auto match = [](QStringList columns, QList<int> positions, QStringList targets, QStringList leftOut,
                              QList<MissingColumn> missing, QString refusal = QString()) {
            return ColumnMatch{columns, positions, targets, leftOut, missing, refusal};
        };
        QTest::newRow("same order") << QStringList{"a", "b", "c"} << plain << false
                                    << match({"a", "b", "c"}, {0, 1, 2}, {"a", "b", "c"}, {}, {});
        QTest::newRow("other order") << QStringList{"c", "a", "b"} << plain << false
                                     << match({"c", "a", "b"}, {0, 1, 2}, {"c", "a", "b"}, {}, {});
        // Only `a` is given, so `b` is listed with a NULL fill and `c` with a default fill, and
        // nothing is refused.
        QTest::newRow("fewer: NULL and default")
            << QStringList{"a"} << plain << false
            << match({"a"}, {0}, {"a"}, {}, {{"b", MissingFill::Null}, {"c", MissingFill::Default}});
        QTest::newRow("fewer: NOT NULL without default")
            << QStringList{"b", "c"} << plain << false
            << match({"b", "c"}, {0, 1}, {"b", "c"}, {}, {}, "The table t needs column a, which f.csv does not have.");
        // With two needed columns absent, the message names both, joined by "and".
        QTest::newRow("fewer: two needed")
            << QStringList{"b"} << QList<TableColumn>{column("a", true), column("b"), column("d", true)} << false
            << match({"b"}, {0}, {"b"}, {}, {}, "The table t needs columns a and d, which f.csv does not have.");
        // An auto-increment key the file leaves out is filled by the server and is not refused,
        // even though it is NOT NULL without a default.
        QTest::newRow("auto-increment") << QStringList{"b", "a"}
                                        << QList<TableColumn>{column("id", true, false, true), column("a", true),
                                                              column("b")}
                                        << false
                                        << match({"b", "a"}, {0, 1}, {"b", "a"}, {},
                                                 {{"id", MissingFill::AutoIncrement}});
        // Trace: for header a,x,b,y only fields 0 and 2 match, so x and y get empty targets. The
        // missing column `c` is still worked out even though the match is refused.
        QTest::newRow("extra refused") << QStringList{"a", "x", "b", "y"} << plain << false
                                       << match({"a", "b"}, {0, 2}, {"a", "", "b", ""}, {"x", "y"},
                                                {{"c", MissingFill::Default}},
                                                "f.csv has columns that the table t does not have: x and y.");
        QTest::newRow("extra ignored") << QStringList{"a", "x", "b"} << plain << true
                                       << match({"a", "b"}, {0, 2}, {"a", "", "b"}, {"x"},
                                                {{"c", MissingFill::Default}});
        // A field with an empty name is labelled by its 1-based position.
        QTest::newRow("field without a name")
            << QStringList{"a", ""} << plain << false
            << match({"a"}, {0}, {"a", ""}, {"column 2 (no name)"},
                     {{"b", MissingFill::Null}, {"c", MissingFill::Default}},
                     "f.csv has columns that the table t does not have: column 2 (no name).");
        // "A" meets "a" and "Unit-Price" meets "unit_price", so case and punctuation do not block
        // a match.
        QTest::newRow("letter case and punctuation")
            << QStringList{"A", "Unit-Price"} << QList<TableColumn>{column("a"), column("unit_price")} << false
            << match({"a", "unit_price"}, {0, 1}, {"a", "unit_price"}, {}, {});
        // The header's exact spelling `Ab` is chosen over the case-folded `ab`, which is then left
        // missing with a NULL fill.
        QTest::newRow("exact name wins over another case")
            << QStringList{"Ab"} << QList<TableColumn>{column("ab"), column("Ab")} << false
            << match({"Ab"}, {0}, {"Ab"}, {}, {{"ab", MissingFill::Null}});
        // "a-b" could match both `a_b` and `ab`, so it matches neither. It is left out even with
        // `ignoreExtra` true, and because nothing matched at all the import is still refused.
        QTest::newRow("cleaned name that meets two columns matches none")
            << QStringList{"a-b"} << QList<TableColumn>{column("a_b"), column("ab")} << true
            << match({}, {}, {""}, {"a-b"}, {{"a_b", MissingFill::Null}, {"ab", MissingFill::Null}},
                     "No column of f.csv matches a column of the table t.");
        // Both `a` and `A` keep their places in `columns` and `positions`; the refusal names the
        // clash.
        QTest::newRow("two names for one column")
            << QStringList{"a", "A", "b"} << plain << false
            << match({"a", "a", "b"}, {0, 1, 2}, {"a", "a", "b"}, {}, {{"c", MissingFill::Default}},
                     "In f.csv, the columns a and A match the same column a of the table t.");
        // A generated column cannot take values. It is left out, marked as generated in the
        // message, and not counted as missing.
        QTest::newRow("generated column is no target")
            << QStringList{"a", "g"} << QList<TableColumn>{column("a"), column("g", false, false, false, true)} << false
            << match({"a"}, {0}, {"a", ""}, {"g"}, {},
                     "f.csv has columns that the table t does not have: g (generated in the table).");
    }

    // The table name "t" and the file name "f.csv" passed here are the names the expected refusal
    // texts quote.
    void matchesHeaderNames()
    {
        QFETCH(QStringList, header);
        QFETCH(QList<TableColumn>, table);
        QFETCH(bool, ignoreExtra);
        QFETCH(ColumnMatch, expected);
        const ColumnMatch actual =
            matchColumns(header, table, ignoreExtra, QStringLiteral("t"), QStringLiteral("f.csv"));
        // The refusal is compared first, so a wrong verdict is reported before any difference in
        // the lists.
        QCOMPARE(actual.refusal, expected.refusal);
        QCOMPARE(actual.columns, expected.columns);
        QCOMPARE(actual.positions, expected.positions);
        QCOMPARE(actual.targets, expected.targets);
        QCOMPARE(actual.leftOut, expected.leftOut);
        QCOMPARE(actual.missing, expected.missing);
    }

    // Every carrier names the columns, each name quoted as an identifier.
    void statementsNameTheirColumns()
    {
        // The backquote in "a`x" checks that identifier quoting doubles it.
        const QStringList columns{"b", "a`x"};
        QCOMPARE(insertPrefix(QStringLiteral("t"), columns), QByteArray("INSERT INTO `t` (`b`, `a``x`) VALUES"));
        // Two placeholders come out although 5 is passed, one for each named column.
        QCOMPARE(buildBoundInsert(QStringLiteral("t"), 5, columns),
                 QByteArray("INSERT INTO `t` (`b`, `a``x`) VALUES(?,?)"));
        // The column list follows the line-terminator clause of the load statement.
        QVERIFY(buildLoadData(QStringLiteral("t"), "rows", columns).endsWith(" TERMINATED BY X'0A' (`b`, `a``x`)"));
        // Without names, as always.
        QCOMPARE(buildLoadData(QStringLiteral("t"), "rows"), buildLoadData(QStringLiteral("t"), "rows", {}));
        QVERIFY(buildLoadData(QStringLiteral("t"), "rows").endsWith("TERMINATED BY X'0A'"));

        // The fields left out are dropped as the values are taken; "after the first" counts the values sent.
        FileLine line;
        // Four fields: "x", empty, "1", empty.
        line.text = "x,,1,";
        // Positions {1, 2, 3} skip field 0. The values sent are the empty field 1, "1" and the
        // empty field 3, which come out as '', '1' and NULL.
        const InsertStatementBuilder builder(QStringLiteral("t"), 4, BackslashMode::Escapes, QStringLiteral(","), {},
                                             NamedColumns{{"b", "a", "c"}, {1, 2, 3}});
        QCOMPARE(builder.statement(line), QByteArray("INSERT INTO `t` (`b`, `a`, `c`) VALUES('','1',NULL);"));
        // The size reported in advance must equal the length of the statement actually built.
        QCOMPARE(builder.statementSize(line), builder.statement(line).size());
    }

    // A table x files: what is stored, and what is said, whichever way the rows travel.
    void appendsByName_data()
    {
        QTest::addColumn<QStringList>("table");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ignoreExtra");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<int>("headerLines");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<Rows>("rows");

        // Expected rows ordered by id; "1" is stored as 1.00, and the generated `total` is
        // `unit_price` × 2, so 2.50 gives 5.00.
        const Rows both{{"1", "a", "2.50", "x", "5.00"}, {"2", "b", "1.00", "y", "2.00"}};
        QTest::newRow("same order") << kKeyed << QByteArray("id,name,unit_price,note\n1,a,2.50,x\n2,b,1,y\n") << false
                                    << false << 1 << QStringList() << both;
        QTest::newRow("other order") << kKeyed << QByteArray("note,unit_price,id,name\nx,2.50,1,a\ny,1,2,b\n") << false
                                     << false << 1 << QStringList() << both;
        QTest::newRow("other order, quoted")
            << kKeyed << QByteArray("\"note\",unit_price,id,name\n\"x\",2.50,1,a\ny,1,2,\"b\"\n") << false << true << 1
            << QStringList() << both;
        // Without `unit_price` the price is NULL, so `total` (NULL × 2) is NULL too, while `note`
        // takes 'none'.
        QTest::newRow("fewer: NULL and default")
            << kKeyed << QByteArray("name,id\na,1\nb,2\n") << false << false << 1 << QStringList()
            << Rows{{"1", "a", n(), "none", n()}, {"2", "b", n(), "none", n()}};
        // `kNumbered` makes ids 1 and 2 itself for the two lines.
        QTest::newRow("fewer: auto-increment") << kNumbered << QByteArray("note,name\nx,a\ny,b\n") << false << false
                                               << 1 << QStringList() << Rows{{"1", "a", "x"}, {"2", "b", "y"}};
        // A refused match stores no row; the messages here name the file lines.txt.
        QTest::newRow("fewer: NOT NULL without default")
            << kKeyed << QByteArray("id,unit_price\n1,2\n") << false << false << 1
            << QStringList{"The table t needs column name, which lines.txt does not have."} << Rows();
        QTest::newRow("extra column refused")
            << kKeyed << QByteArray("id,color,name\n1,red,a\n") << false << false << 1
            << QStringList{"lines.txt has columns that the table t does not have: color."} << Rows();
        QTest::newRow("extra column ignored")
            << kKeyed << QByteArray("id,color,name,unit_price\n1,red,a,2.50\n2,blue,b,1\n") << true << false << 1
            << QStringList() << Rows{{"1", "a", "2.50", "none", "5.00"}, {"2", "b", "1.00", "none", "2.00"}};
        // The quoted "red,dark" must stay one field, or the name would shift into the wrong
        // column.
        QTest::newRow("extra column ignored, quoted")
            << kKeyed << QByteArray("id,color,name\n1,\"red,dark\",a\n2,,\"b\"\n") << true << true << 1 << QStringList()
            << Rows{{"1", "a", n(), "none", n()}, {"2", "b", n(), "none", n()}};
        QTest::newRow("case and punctuation") << kKeyed << QByteArray("Unit-Price,ID,Name,NOTE\n2.50,1,a,x\n1,2,b,y\n")
                                              << false << false << 1 << QStringList() << both;
        QTest::newRow("two names for one column")
            << kKeyed << QByteArray("id,name,Name\n1,a,b\n") << false << false << 1
            << QStringList{"In lines.txt, the columns name and Name match the same column name of the table t."}
            << Rows();
        QTest::newRow("generated column")
            << kKeyed << QByteArray("id,name,total\n1,a,9\n") << false << false << 1
            << QStringList{"lines.txt has columns that the table t does not have: total (generated in the table)."}
            << Rows();
        // The file's `total` of 9 is ignored; the stored total is computed from the price, 3 × 2 =
        // 6.00.
        QTest::newRow("generated column ignored")
            << kKeyed << QByteArray("id,name,total,unit_price\n1,a,9,3\n") << true << false << 1 << QStringList()
            << Rows{{"1", "a", "3.00", "none", "6.00"}};
        // The first column's header cells "unit" and "price" together must reach `unit_price`,
        // while `id` and `name` come from the second header line alone.
        QTest::newRow("two header lines")
            << kKeyed << QByteArray("unit,,\nprice,id,name\n2.50,1,a\n1,2,b\n") << false << false << 2 << QStringList()
            << Rows{{"1", "a", "2.50", "none", "5.00"}, {"2", "b", "1.00", "none", "2.00"}};
    }

    void appendsByName()
    {
        QFETCH(QStringList, table);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ignoreExtra);
        QFETCH(bool, quoted);
        QFETCH(int, headerLines);
        QFETCH(QStringList, messages);
        QFETCH(Rows, rows);
        // Rows are read back by their first column, so the expected lists are in id order.
        ImportCase import(bytes);
        import.appendTable = table;
        import.rowsByFirstColumn = true;
        import.options.separatorChoice = SeparatorChoice::Comma;
        import.options.matchColumnsByName = true;
        import.options.ignoreExtraColumns = ignoreExtra;
        import.options.quotedFields = quoted;
        import.options.layout.headerLines = headerLines;
        QList<Shown> shown;
        for (const QString& message : std::as_const(messages))
            shown.append(ScriptedUserInterface::messageShown(message));
        // Every run, refused or not, ends with the closing message.
        shown.append(done());
        // The tuning's name goes into each failure message, so a mismatch shows which way of
        // sending broke.
        for (const auto& [way, tuning] : tunings()) {
            const ImportOutcome outcome = import.run(tuning);
            QVERIFY2(outcome.shown == shown, way);
            QVERIFY2(outcome.rows == rows, way);
            // A table keyed by the file takes its rows by bulk load, the fields left out dropped there too.
            if (QByteArrayView(way) == "bulk load" && table == kKeyed)
                QCOMPARE(outcome.byBulkLoad, qint64(rows.size()));
        }
    }

    // The run report says how the columns met: each pair, the columns left out and what the missing ones took.
    void reportListsTheColumns()
    {
        // One extra column is ignored, and two table columns are absent from the file.
        ImportCase import("id,color,name\n1,red,a\n");
        import.appendTable = kKeyed;
        import.options.separatorChoice = SeparatorChoice::Comma;
        import.options.matchColumnsByName = true;
        import.options.ignoreExtraColumns = true;
        const ImportOutcome outcome = import.run(SendTuning{});
        // The report must be present when columns are matched by name.
        QVERIFY(outcome.columnsByName);
        QCOMPARE(outcome.columnsByName->matched, QList<ColumnsByName::Pair>({{"id", "id"}, {"name", "name"}}));
        QCOMPARE(outcome.columnsByName->leftOut, QStringList({"color"}));
        // Missing columns are listed in table order with their fill as text; the generated `total`
        // is not among them.
        QCOMPARE(outcome.columnsByName->missing,
                 QList<ColumnsByName::Missing>({{"unit_price", "NULL"}, {"note", "default"}}));
    }

    // Off, an append is what it always was: the first line is data unless skipped, and the count is compared.
    void offByDefault()
    {
        // Both options must default to false, so existing appends keep their count-based behaviour
        // unless asked.
        QCOMPARE(ImportOptions().matchColumnsByName, false);
        QCOMPARE(ImportOptions().ignoreExtraColumns, false);
    }
};

// Registers the class with the test runner.
QUARRYMARK_TEST(AppendByNameTest)

#include "tst_appendbyname.moc"
