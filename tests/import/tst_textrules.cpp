/*
 * Checks the import's text rules: resolving the separator, splitting plain fields, making table
 * and column names, writing CREATE TABLE, INSERT and bulk-load text, and reading files with their
 * line endings and encoding. Many slots compare two routes to one result. A reference from QString
 * helpers (BuildInsert, SplitFields, ReadFileForImport) fixes the expected text, and the
 * byte-level InsertStatementBuilder, forEachSentValue or ImportFileReader must give the same. Rows
 * are written as QTest data tables, and enum values travel as int and are cast back in the test
 * slot.
 */
#include "ReferenceImport.h"
#include "TestRegistry.h"

#include "import/ImportFileReader.h"
#include "import/QuotedFieldParser.h"
#include "import/SqlText.h"
#include "import/TextRules.h"
#include "platform/Failure.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

using namespace quarrymark;
using quarrymark::test::BuildInsert;
using quarrymark::test::ImportFileText;
using quarrymark::test::ReadFileForImport;

class TextRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // The worked example: header "Item Name,Unit-Price,Note" (three values per row), separator Comma.
    void workedExample_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("statement");
        // The apostrophe is doubled and the double quotes around 12 are dropped. The third field
        // is empty and not the first, so it becomes NULL.
        QTest::newRow("apostrophe and quotes") << "Chef's knife,\"12\","
                                               << "INSERT INTO `NewTable1` VALUES('Chef''s knife','12',NULL);";
        // With three values per row, a short line is padded with NULL and a long one loses its
        // extra fields.
        QTest::newRow("fewer fields") << "Pen,2"
                                      << "INSERT INTO `NewTable1` VALUES('Pen','2',NULL);";
        QTest::newRow("more fields") << "Cup,3,blue,large"
                                     << "INSERT INTO `NewTable1` VALUES('Cup','3','blue');";
        // An empty first field stays an empty string, unlike an empty later field.
        QTest::newRow("empty first") << ",5,spare"
                                     << "INSERT INTO `NewTable1` VALUES('','5','spare');";
        QTest::newRow("leading space kept") << "a, b,c"
                                            << "INSERT INTO `NewTable1` VALUES('a',' b','c');";
        // Under Escapes each backslash is doubled, the double quotes are dropped and the
        // apostrophes doubled, giving '''é'''.
        QTest::newRow("escapes, text outside ascii")
            << QString::fromUtf8("a\\,'é\"',\\")
            << QString::fromUtf8("INSERT INTO `NewTable1` VALUES('a\\\\','''é''','\\\\');");
        QTest::newRow("one field") << "Box"
                                   << "INSERT INTO `NewTable1` VALUES('Box',NULL,NULL);";
        // The fields are "", """ and x. Once the double quotes are dropped, the first is an empty
        // first value ('') and the second an empty later value (NULL).
        QTest::newRow("only quotes") << "\"\",\"\"\",x"
                                     << "INSERT INTO `NewTable1` VALUES('',NULL,'x');";
    }

    void workedExample()
    {
        QFETCH(QString, line);
        QFETCH(QString, statement);
        // With SeparatorChoice::Comma the second argument is not used.
        const QString separator = ResolveSeparator(SeparatorChoice::Comma, QString());
        // Counter 1 replaces [counter], giving NewTable1.
        const QString table = MakeTableName(QStringLiteral("NewTable[counter]"), 1);
        // The header line has three fields, so each row has three values.
        const int valueCount = SplitFields(QStringLiteral("Item Name,Unit-Price,Note"), separator).size();
        QCOMPARE(BuildInsert(table, SplitFields(line, separator), valueCount, BackslashMode::Escapes), statement);
        // The import builds the same text straight from the line.
        const InsertStatementBuilder builder(table, valueCount, BackslashMode::Escapes, separator);
        // appendRow adds only the row's values to the prefix, so the test adds the closing ';'
        // itself before comparing.
        QByteArray built = builder.prefix();
        builder.appendRow(line.toUtf8(), built);
        QCOMPARE(QString::fromUtf8(built + ';'), statement);
        // hasTwoFields must agree with the plain split having at least two fields; "Box" has one.
        QCOMPARE(builder.hasTwoFields(line.toUtf8()), SplitFields(line, separator).size() >= 2);
        // So does a record the reader gives without quoted fields (quoted fields are off by default).
        FileLine record;
        // Only text is set: with no quoted parsing the record has no cut fields, and the builder
        // must split the text as it does a plain line.
        record.text = line.toUtf8();
        QByteArray fromRecord = builder.prefix();
        builder.appendRow(record, fromRecord);
        QCOMPARE(QString::fromUtf8(fromRecord + ';'), statement);
        QCOMPARE(builder.hasTwoFields(record), builder.hasTwoFields(line.toUtf8()));
    }

    void createTable_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("statement");
        QTest::newRow("example") << "NewTable1" << QStringList{"Item Name", "Unit-Price", "Note"}
                                 << "CREATE TABLE `NewTable1`(`ItemName` TEXT, `UnitPrice` TEXT, `Note` TEXT);";
        // An empty column list and a name that cleans to nothing are both written as the rows
        // show.
        QTest::newRow("no columns") << "t" << QStringList{} << "CREATE TABLE `t);";
        QTest::newRow("name cleans to nothing")
            << "t" << QStringList{"é-_ ", "a"} << "CREATE TABLE `t`(`` TEXT, `a` TEXT);";
        // A backquote inside the table name is doubled so the name stays one quoted identifier.
        QTest::newRow("backquote in name doubled") << "a`b" << QStringList{"x"} << "CREATE TABLE `a``b`(`x` TEXT);";
        // CREATE TABLE keeps a double quote in the table name, while BuildInsert drops it (see
        // "double quote out of table").
        QTest::newRow("double quote kept in create") << "a\"b" << QStringList{"x"} << "CREATE TABLE `a\"b`(`x` TEXT);";
    }

    void createTable()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        QFETCH(QString, statement);
        QCOMPARE(BuildCreateTable(table, columns), statement);
    }

    void insert_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<int>("valueCount");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("statement");
        const int escapes = int(BackslashMode::Escapes);
        const int literal = int(BackslashMode::Literal);
        QTest::newRow("backslash escaped")
            << "t" << QStringList{"a\\", "b"} << 2 << escapes << "INSERT INTO `t` VALUES('a\\\\','b');";
        QTest::newRow("backslash literal mode")
            << "t" << QStringList{"a\\", "b"} << 2 << literal << "INSERT INTO `t` VALUES('a\\','b');";
        // A NUL character is written as \0 under Escapes.
        QTest::newRow("nul escaped") << "t" << QStringList{QString(QChar(0)), "b"} << 2 << escapes
                                     << "INSERT INTO `t` VALUES('\\0','b');";
        // The apostrophe is doubled, so the whole text stays one quoted value and is never read as
        // SQL.
        QTest::newRow("injection stays a value") << "t" << QStringList{"'); DROP TABLE x; --", "b"} << 2 << escapes
                                                 << "INSERT INTO `t` VALUES('''); DROP TABLE x; --','b');";
        QTest::newRow("backquote in table doubled")
            << "a`b" << QStringList{"1", "2"} << 2 << escapes << "INSERT INTO `a``b` VALUES('1','2');";
        QTest::newRow("double quote out of table")
            << "a\"b" << QStringList{"1", "2"} << 2 << escapes << "INSERT INTO `ab` VALUES('1','2');";
        QTest::newRow("no values") << "t" << QStringList{"1", "2"} << 0 << escapes << "INSERT INTO `t` VALUES);";
        // A tab is written as it stands, and an empty second field becomes NULL.
        QTest::newRow("tab kept") << "t" << QStringList{"a\tb", ""} << 2 << escapes
                                  << "INSERT INTO `t` VALUES('a\tb',NULL);";
    }

    void insert()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, fields);
        QFETCH(int, valueCount);
        QFETCH(int, mode);
        QFETCH(QString, statement);
        QCOMPARE(BuildInsert(table, fields, valueCount, BackslashMode(mode)), statement);
    }

    // A record's whole statement, made afresh or in the room of the values the reader cut (with quoted fields
    // on), and its size counted without making it, are one and the same.
    void statementOfARecord_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<int>("valueCount");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("statement");
        const int escapes = int(BackslashMode::Escapes);
        const int literal = int(BackslashMode::Literal);
        QTest::newRow("plain, double quotes dropped")
            << QByteArray("a\"b,'c'") << false << 2 << escapes << QByteArray("INSERT INTO `t` VALUES('ab','''c''');");
        QTest::newRow("plain, backslash and nul")
            << QByteArray("a\\,\0", 4) << false << 2 << escapes << QByteArray("INSERT INTO `t` VALUES('a\\\\','\\0');");
        QTest::newRow("plain, missing and empty values")
            << QByteArray(",x") << false << 3 << literal << QByteArray("INSERT INTO `t` VALUES('','x',NULL);");
        QTest::newRow("quoted, separator and doubled quote kept")
            << QByteArray("\"say \"\"hi\"\", x\",'y'") << true << 2 << escapes
            << QByteArray("INSERT INTO `t` VALUES('say \"hi\", x','''y''');");
        // With quoted parsing, "" is an empty string and the bare empty middle field is NULL.
        QTest::newRow("quoted, empty between quotes is text, empty without is null")
            << QByteArray("\"\",,\"\"") << true << 3 << escapes << QByteArray("INSERT INTO `t` VALUES('',NULL,'');");
        // An empty first value is an empty string even with quoted parsing.
        QTest::newRow("quoted, empty first value")
            << QByteArray(",x") << true << 2 << escapes << QByteArray("INSERT INTO `t` VALUES('','x');");
        QTest::newRow("quoted, missing values")
            << QByteArray("\"a\"") << true << 3 << escapes << QByteArray("INSERT INTO `t` VALUES('a',NULL,NULL);");
        QTest::newRow("quoted, extra values dropped")
            << QByteArray("a,b,\"c\",d") << true << 2 << escapes << QByteArray("INSERT INTO `t` VALUES('a','b');");
        QTest::newRow("quoted, backslash and nul escaped") << QByteArray("\"a\\\",\0'", 7) << true << 2 << escapes
                                                           << QByteArray("INSERT INTO `t` VALUES('a\\\\','\\0''');");
        QTest::newRow("quoted, literal mode")
            << QByteArray("\"a\\\",b") << true << 2 << literal << QByteArray("INSERT INTO `t` VALUES('a\\','b');");
        // With zero values, the extra fields are dropped and the statement is written as shown.
        QTest::newRow("quoted, no values")
            << QByteArray("a,b") << true << 0 << escapes << QByteArray("INSERT INTO `t` VALUES);");
        QByteArray longValue;
        // Each round adds an apostrophe, double quotes, a backslash and the separator, so a value
        // of at least 100000 bytes carries every byte that needs care.
        while (longValue.size() < 100000)
            longValue += "it's \"C:\\x\", ";
        QByteArray quotedLong = longValue;
        // Doubling the double quotes gives the quoted CSV form of the value.
        quotedLong.replace("\"", "\"\"");
        QByteArray escapedLong = longValue;
        // The expected SQL doubles each backslash and apostrophe; the double quotes inside the
        // value are kept.
        escapedLong.replace("\\", "\\\\").replace("'", "''");
        QTest::newRow("quoted, long values") << "\"" + quotedLong + "\",\"" + quotedLong + "\"" << true << 2 << escapes
                                             << "INSERT INTO `t` VALUES('" + escapedLong + "','" + escapedLong + "');";
    }

    void statementOfARecord()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, quoted);
        QFETCH(int, valueCount);
        QFETCH(int, mode);
        QFETCH(QByteArray, statement);
        FileLine record;
        record.text = line;
        // As in nullMarkerInStatements, quoted parsing fills the record before the builder sees
        // it.
        if (quoted) {
            QuotedFieldParser parser(",");
            parser.begin(record);
            parser.parse(line, record);
        }
        const InsertStatementBuilder builder(QStringLiteral("t"), valueCount, BackslashMode(mode), QStringLiteral(","));
        const QByteArray counted = QByteArray::number(builder.statementSize(record));
        const QByteArray made = builder.statement(record);
        // takeStatement comes last because it makes the statement in the room of the values the
        // reader cut; the size and the fresh statement come first.
        const QByteArray taken = builder.takeStatement(record);
        QCOMPARE((QByteArrayList{made, taken, counted}),
                 (QByteArrayList{statement, statement, QByteArray::number(statement.size())}));
    }

    void splitFields_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("fields");
        // An empty line has no fields at all, not one empty field.
        QTest::newRow("empty line") << ""
                                    << "," << QStringList{};
        QTest::newRow("adjacent and outer") << ",a,,b,"
                                            << "," << QStringList{"", "a", "", "b", ""};
        QTest::newRow("quotes mean nothing") << "\"a,b\",c"
                                             << "," << QStringList{"\"a", "b\"", "c"};
        // The separator is the whole two-character string, so "a, b,c" splits only at ", ".
        QTest::newRow("comma space") << "a, b,c"
                                     << ", " << QStringList{"a", "b,c"};
        // Matches are taken left to right without overlap: "::" takes the first two colons and the
        // third stays with b.
        QTest::newRow("no overlap") << "a:::b"
                                    << "::" << QStringList{"a", ":b"};
        // An empty separator never splits, so the whole line is one field.
        QTest::newRow("empty separator") << "a,b"
                                         << "" << QStringList{"a,b"};
        QTest::newRow("tab") << "a\tb"
                             << "\t" << QStringList{"a", "b"};
        // A separator outside ASCII works like any other string; empty fields between and after
        // separators are kept.
        QTest::newRow("outside ascii") << QString::fromUtf8("é→b→→c→") << QString::fromUtf8("→")
                                       << QStringList{"é", "b", "", "c", ""};
    }

    void splitFields()
    {
        QFETCH(QString, line);
        QFETCH(QString, separator);
        QFETCH(QStringList, fields);
        QCOMPARE(SplitFields(line, separator), fields);
        // The import cuts a line's UTF-8 bytes alike: its field count, and the values of a row as wide.
        FileLine record;
        record.text = line.toUtf8();
        QStringList values;
        // The byte route is told the expected field count and calls back once per value; each
        // value's UTF-8 text must read back as the QString field.
        forEachSentValue(record, separator.toUtf8(), int(fields.size()),
                         [&](int, const SentValue& value) { values.append(QString::fromUtf8(value.text)); });
        // fieldCount must agree with the plain split's size, including zero fields for the empty
        // line.
        QCOMPARE(std::pair(fieldCount(record, separator), values), std::pair(int(fields.size()), fields));
    }

    // A bulk-load row: what each byte becomes. Rows whose text needs no care are copied value by value; both
    // ways give the same row.
    void loadRow_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("row");
        // A bulk-load row separates values with tabs and ends with a line feed. The empty third
        // field is written as \N.
        QTest::newRow("plain") << QByteArray("a,bc,,d") << QByteArray("a\tbc\t\\N\td\n");
        // The empty first value stays empty, while the empty last one becomes \N.
        QTest::newRow("first value empty") << QByteArray(",x,y,") << QByteArray("\tx\ty\t\\N\n");
        // Quotes are dropped: "a" gives a, b"c gives bc, and "" becomes empty and so \N. The line
        // has only three fields, so the fourth value is also \N.
        QTest::newRow("double quotes dropped") << QByteArray("\"a\",b\"c,\"\"") << QByteArray("a\tbc\t\\N\t\\N\n");
        QTest::newRow("long plain") << QByteArray("abcdefghijklmnopqrstuvwxyz,0123456789012345678901,x,y")
                                    << QByteArray("abcdefghijklmnopqrstuvwxyz\t0123456789012345678901\tx\ty\n");
        // The only byte needing care, a trailing double quote, lies past the line's first sixteen
        // bytes and must still be dropped.
        QTest::newRow("care after sixteen bytes")
            << QByteArray("abcdefghijklmnopqrstuvwxyz,0123456789012345678901,x,y\"")
            << QByteArray("abcdefghijklmnopqrstuvwxyz\t0123456789012345678901\tx\ty\n");
        QTest::newRow("escaped after sixteen bytes")
            << QByteArray("abcdefghijklmnopqrstuvwxyz,01234567890123456789\\1,x,y")
            << QByteArray("abcdefghijklmnopqrstuvwxyz\t01234567890123456789\\\\1\tx\ty\n");
        // Thirteen bytes, the last a NUL. Tab, backslash, CR and NUL inside a value become \t, \\,
        // \r and \0, so they cannot be read as separators or line ends.
        QTest::newRow("escaped bytes") << QByteArray("a\tb,c\\d,e\rf,\0", 13)
                                       << QByteArray("a\\tb\tc\\\\d\te\\rf\t\\0\n");
    }

    void loadRow()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, row);
        FileLine record;
        record.text = line;
        SentValues values;
        // Four values are gathered with a default-constructed NullMarker, so every row yields four
        // values.
        gatherSentValues(record, ",", 4, NullMarker(), values);
        QByteArray byValue;
        appendLoadRow(byValue, values);
        QByteArray fromText;
        // Given the record's text, appendLoadRow may copy spans of it for values that point into
        // it; the result must equal the value-by-value row.
        appendLoadRow(fromText, values, record.text);
        QByteArray outside; // values that do not point into the text given are still written byte by byte
        appendLoadRow(outside, values, QByteArrayView(record.text).first(1));
        QCOMPARE((QByteArrayList{byValue, fromText, outside}), (QByteArrayList{row, row, row}));
    }

    void resolveSeparator_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("separator");
        // CommaSpace gives ", " and ignores the other text.
        QTest::newRow("comma space") << int(SeparatorChoice::CommaSpace) << "{TAB}"
                                     << ", ";
        QTest::newRow("comma") << int(SeparatorChoice::Comma) << ":"
                               << ",";
        // With Other, only the exact text {TAB} stands for a tab; {tab} in lower case is used as
        // it is.
        QTest::newRow("tab word") << int(SeparatorChoice::Other) << "{TAB}"
                                  << "\t";
        QTest::newRow("tab word lower case") << int(SeparatorChoice::Other) << "{tab}"
                                             << "{tab}";
        // The other text is not trimmed, so spaces around the semicolon stay part of the
        // separator.
        QTest::newRow("not trimmed") << int(SeparatorChoice::Other) << " ; "
                                     << " ; ";
        QTest::newRow("empty") << int(SeparatorChoice::Other) << ""
                               << "";
    }

    void resolveSeparator()
    {
        QFETCH(int, choice);
        QFETCH(QString, other);
        QFETCH(QString, separator);
        QCOMPARE(ResolveSeparator(SeparatorChoice(choice), other), separator);
    }

    void names()
    {
        QCOMPARE(CleanColumnName(QStringLiteral("Item Name")), QStringLiteral("ItemName"));
        QCOMPARE(CleanColumnName(QStringLiteral("Unit-Price")), QStringLiteral("UnitPrice"));
        // CleanColumnName keeps only ASCII letters and digits: the space, hyphen, underscore, ö, ß
        // and tab are all dropped.
        QCOMPARE(CleanColumnName(QStringLiteral("2nd_col")), QStringLiteral("2ndcol"));
        QCOMPARE(CleanColumnName(QStringLiteral("Größe\t")), QStringLiteral("Gre"));
        // With false, the listed characters are removed and the match is case-sensitive, so only
        // the capitals remain.
        QCOMPARE(FilterCharacters(QStringLiteral("aAbB"), QStringLiteral("ab"), false), QStringLiteral("AB"));
        // Every [counter] is replaced, and [Counter] in other case is not.
        QCOMPARE(MakeTableName(QStringLiteral("t[counter]_[counter]"), 12), QStringLiteral("t12_12"));
        QCOMPARE(MakeTableName(QStringLiteral("t[Counter]"), 3), QStringLiteral("t[Counter]"));
        // TableListHas compares whole names without case, so "order" does not match "Orders".
        QCOMPARE(TableListHas({QStringLiteral("Orders"), QStringLiteral("NewTable")}, QStringLiteral("newtable")),
                 true);
        QCOMPARE(TableListHas({QStringLiteral("Orders")}, QStringLiteral("order")), false);
    }

    // "[file]" in the table-name pattern: the file's name less its extensions, cleaned; "[counter]" as ever.
    void tableNameFromFile_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain file") << "[file]"
                                    << "/data/orders.csv"
                                    << "orders";
        // A compression extension, in any case, is removed along with the inner extension beneath
        // it.
        QTest::newRow("compressed file") << "[file]"
                                         << "/data/orders.csv.gz"
                                         << "orders";
        QTest::newRow("compression in capitals") << "[file]"
                                                 << "/data/orders.CSV.XZ"
                                                 << "orders";
        QTest::newRow("compressed, no inner extension") << "[file]"
                                                        << "/data/orders.zst"
                                                        << "orders";
        QTest::newRow("zip is an archive") << "[file]"
                                           << "/data/data.zip"
                                           << "data";
        QTest::newRow("no extension") << "[file]"
                                      << "/data/orders"
                                      << "orders";
        QTest::newRow("with text and counter") << "Orders_[file]_[counter]"
                                               << "/data/jan.csv"
                                               << "Orders_jan_7";
        // The .bz2 and .csv are removed. The rest, with its space, hyphen and the dot of .v2, is
        // cleaned like a column name.
        QTest::newRow("cleaned as a column name") << "[file]"
                                                  << "/data/Sales 2024-Q1.v2.csv.bz2"
                                                  << "Sales2024Q1v2";
        // Only the file's name is looked at, so the folder's dot does not cut anything.
        QTest::newRow("a folder's dots are not the file's") << "[file]"
                                                            << "/data.d/orders"
                                                            << "orders";
        QTest::newRow("letters outside ASCII dropped") << "T_[file]" << QString::fromUtf8("/data/été.csv") << "T_t";
        // When the file's name cleans to nothing, the counter (7) takes its place.
        QTest::newRow("nothing left at all") << "T_[file]" << QString::fromUtf8("/data/日本.csv") << "T_7";
        QTest::newRow("twice") << "[file][file]"
                               << "/data/a.txt"
                               << "aa";
        QTest::newRow("no token: as MakeTableName") << "New[counter]"
                                                    << "/data/orders.csv"
                                                    << "New7";
        // The [file] token is matched with case, so [File] stays as written.
        QTest::newRow("token case matters") << "[File]"
                                            << "/data/orders.csv"
                                            << "[File]";
    }

    void tableNameFromFile()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(MakeTableName(pattern, 7, path), name);
    }

    void readFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<QStringList>("lines");
        // A trailing line feed yields a last, empty line, and each CR directly before a line feed
        // is removed.
        QTest::newRow("crlf") << QByteArray("a,b\r\nc,d\r\n") << "a,b" << QStringList{"a,b", "c,d", ""};
        QTest::newRow("lf only: header is the first line")
            << QByteArray("a,b\nc,d") << "a,b" << QStringList{"a,b", "c,d"};
        // A CR alone never ends a line: both CRs are removed, so the file is one line.
        QTest::newRow("cr only: one line") << QByteArray("a,b\rc,d\r") << "a,b" << QStringList{"a,bc,d"};
        QTest::newRow("empty file") << QByteArray() << "" << QStringList{};
        QTest::newRow("no line feed") << QByteArray("a,b") << "a,b" << QStringList{"a,b"};
        QTest::newRow("stray cr removed") << QByteArray("x\ny\rz\n") << "x" << QStringList{"x", "yz", ""};
        // A byte-order mark at the very start is removed and the UTF-8 text is decoded.
        QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBFn\xC3\xA4me\nx") << QString::fromUtf8("näme")
                                        << QStringList{QString::fromUtf8("näme"), "x"};
        // Bytes that are not valid UTF-8 make the file read as Windows-1252, as the row name says.
        QTest::newRow("windows-1252") << QByteArray("caf\xE9 \x80\nx") << QString::fromUtf8("café €")
                                      << QStringList{QString::fromUtf8("café €"), "x"};
        // A single invalid byte at the end makes the whole file read as Windows-1252, so even the
        // valid UTF-8 pair on the first line is read byte by byte.
        QTest::newRow("invalid utf-8 late in the file")
            << QByteArray("\xC3\xA9\r\nok\r\n\xE9") << QString::fromUtf8("Ã©")
            << QStringList{QString::fromUtf8("Ã©"), "ok", QString::fromUtf8("é")};
        // An incomplete sequence at the end also makes the file read as Windows-1252.
        QTest::newRow("truncated utf-8 at the end")
            << QByteArray("a\n\xE2\x82") << "a" << QStringList{"a", QString::fromUtf8("â\u201A")};
        QTest::newRow("four-byte character") << QByteArray("\xF0\x9F\x98\x80,x\r\n") << QString::fromUtf8("😀,x")
                                             << QStringList{QString::fromUtf8("😀,x"), ""};
        // Only the file's very first byte-order mark is a mark; any other U+FEFF is a character of the text.
        QTest::newRow("mark at the start of a later line")
            << QByteArray("a,b\n\xEF\xBB\xBFx,y\n") << "a,b" << QStringList{"a,b", QStringLiteral("\uFEFFx,y"), ""};
        // Only the first of two leading marks is removed; the second stays as U+FEFF at the start
        // of the first line.
        QTest::newRow("second mark at the start of the file")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                          "a\nb")
            << QStringLiteral("\uFEFFa") << QStringList{QStringLiteral("\uFEFFa"), "b"};
    }

    void readFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, firstLine);
        QFETCH(QStringList, lines);
        // Each row's bytes go to a file in a temporary folder, which is removed when dir goes out
        // of scope.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("input.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QCOMPARE(ReadFileForImport(path), (ImportFileText{firstLine, lines}));
        // Chunk boundaries inside a character, a CR LF pair or the byte-order mark change nothing.
        for (const qsizetype chunkSize : {1, 2, 3}) {
            QCOMPARE(ReadFileForImport(path, chunkSize), (ImportFileText{firstLine, lines}));
            ImportFileReader reader(path);
            reader.setChunkSize(chunkSize);
            reader.open();
            // Right after open, hasLineFeed must agree with whether the file holds any line feed
            // at all, whatever the chunk size.
            QCOMPARE(reader.hasLineFeed(), bytes.contains('\n'));
        }
    }

    // The name a compressed file's refused lines are written under: the compression's extension goes, any other
    // stays.
    void withoutCompressionExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("gzip") << "orders.csv.gz"
                              << "orders.csv";
        // Several names share one row, joined by '|'; each is mapped on its own and the results
        // are joined back for one comparison.
        QTest::newRow("each of the others") << "a.tsv.ZST|b.txt.bz2|c.csv.xz|2026-11.zip"
                                            << "a.tsv|b.txt|c.csv|2026-11";
        QTest::newRow("plain") << "orders.csv"
                               << "orders.csv";
        // A name that is only the extension is kept as it is.
        QTest::newRow("the extension alone") << ".gz"
                                             << ".gz";
        // The compression extension is removed only at the end of the name.
        QTest::newRow("not at the end") << "orders.gz.csv"
                                        << "orders.gz.csv";
    }

    void withoutCompressionExtension()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QStringList names;
        for (const QString& one : name.split(u'|'))
            names.append(quarrymark::withoutCompressionExtension(one));
        QCOMPARE(names.join(u'|'), expected);
    }

    void readMissingFileFails()
    {
        ImportFileReader reader(QStringLiteral("/nonexistent/quarrymark/input.txt"));
        // Opening a file that does not exist throws Failure.
        QVERIFY_THROWS_EXCEPTION(Failure, reader.open());
        FileLine line;
        // Reading a line from the reader whose open failed also throws Failure.
        QVERIFY_THROWS_EXCEPTION(Failure, reader.nextLine(line));
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output is included at the end of the
// file.
QUARRYMARK_TEST(TextRulesTest)
#include "tst_textrules.moc"
