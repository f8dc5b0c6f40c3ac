#include "ImportComparison.h"
#include "ImportFixture.h"
#include "TestDatabase.h"
#include "TestRegistry.h"

#include "import/ChunkLines.h"
#include "import/ImportRun.h"
#include "platform/Connection.h"
#include "platform/Failure.h"
#include "platform/LocalInfile.h"

#include <QTest>

#include <optional>

using namespace quarrymark;
using quarrymark::test::differences;
using quarrymark::test::Fixture;
using quarrymark::test::GlobalSetting;
using quarrymark::test::ImportCase;
using quarrymark::test::ImportOutcome;
using quarrymark::test::lineByLine;
using Rows = QList<QVariantList>;

namespace {

// Lines of every kind a new table meets: plain ones, too few and too many fields, a value longer than TEXT
// holds, escapes and control characters, double quotes, text outside ASCII and lines left out.
QByteArray mixedLines(bool quoted)
{
    QByteArray text = "id,a,b\r\n";
    for (int n = 1; n <= 60; ++n) {
        QByteArray line = QByteArray::number(n) + ',';
        switch (n % 12) {
        case 0:
            line += "only two";
            break;
        case 1:
            line += "x,y,and,more,fields";
            break;
        case 2:
            line += QByteArray(70000, 'L') + ",long";
            break;
        case 3:
            line += QByteArray("nul\0here", 8) + ",back\\slash\\";
            break;
        case 4:
            line += "tab\there,\"quoted\"\"twice\"";
            break;
        case 5:
            line += QByteArray("caf\xC3\xA9 \xE2\x82\xAC,\xF0\x9F\x98\x80");
            break;
        case 6:
            line += ",";
            break;
        case 7:
            line += "lone";
            break;
        case 8:
            line = quoted ? "\"multi\r\nline\",\"with, comma\",\"\"" : "x";
            break;
        case 9:
            line += "\\N,NULL";
            break;
        default:
            line += "value " + QByteArray::number(n) + ",'apostrophe'";
        }
        text += line + "\r\n";
    }
    return text;
}

// Lines whose columns get types other than TEXT when types are detected (whole numbers, decimals, dates,
// date-times) among lines of too few and too many fields, NULLs, and a text column of awkward values.
QByteArray typedLines()
{
    QByteArray text = "id,amount,day,stamp,note\r\n";
    for (int n = 1; n <= 60; ++n) {
        QByteArray line = QByteArray::number(n) + ',';
        switch (n % 10) {
        case 0:
            line += "12.5";
            break;
        case 1:
            line += "3.25,2026-01-31,2026-01-31 23:59:59,x,extra,fields";
            break;
        case 2:
            line += ",,,";
            break;
        case 3:
            line += "-99999.125,1000-01-01,9999-12-31 00:00:00,-";
            break;
        case 4: {
            static const char kAwkward[] =
                "0.0,2024-02-29,2024-02-29 12:00:00,tab\there back\\slash nul\0end caf\xC3\xA9";
            line += QByteArray(kAwkward, sizeof kAwkward - 1);
            break;
        }
        default:
            line += QByteArray::number(n) + ".75,2026-03-" + QByteArray::number(10 + n % 19) +
                    ",2026-03-01 08:" + QByteArray::number(10 + n % 50) + ":00,note " + QByteArray::number(n);
        }
        text += line + "\r\n";
    }
    return text;
}

// The file into a new table t.
ImportCase newTable(const QByteArray& bytes, bool quoted, bool detectTypes = false)
{
    ImportCase file(bytes);
    file.options.quotedFields = quoted;
    file.options.detectTypes = detectTypes;
    return file;
}

// Lines for an existing typed table with a key: most fit, and among them every kind an INSERT would trip over
// where a bulk load would only warn or skip (a duplicate key, a value not of the column's type, a NULL for a
// NOT NULL column, a number out of its column's range, a text too long for its column, a value count that
// differs).
QByteArray appendLines()
{
    QByteArray text = "id,qty,price,day,name\r\n";
    for (int n = 1; n <= 80; ++n) {
        QByteArray line = QByteArray::number(n) + ',';
        switch (n) {
        case 11:
            line += "3,1.50,2026-01-02,name 7"; // the name of line 7 again
            break;
        case 23:
            line += "1.5,2.00,2026-01-02,half";
            break;
        case 37:
            line += ",2.00,2026-01-02,no qty";
            break;
        case 41:
            line += "4,123456.00,2026-02-03,too dear";
            break;
        case 58:
            line += "4,2.00,2026-02-03,far too long a name";
            break;
        case 66:
            line += "4,2.00";
            break;
        default:
            line += QByteArray::number(n % 9) + ',' + QByteArray::number(n % 7) + '.' +
                    QByteArray::number(n % 100).rightJustified(2, '0') + ",2026-03-" + QByteArray::number(10 + n % 19) +
                    ",name " + QByteArray::number(n);
        }
        text += line + "\r\n";
    }
    return text;
}

// The typed table with keys that appendLines() fills.
const QString kTypedTable = QStringLiteral("CREATE TABLE t(id BIGINT PRIMARY KEY, qty INT NOT NULL, price "
                                           "DECIMAL(6,2), day DATE, name VARCHAR(12) UNIQUE) ENGINE=InnoDB");

// The file appended to the table t that definition makes, with a trigger when one is given.
ImportCase appendTo(const QString& definition, const QString& trigger, const QByteArray& bytes = appendLines())
{
    ImportCase file(bytes);
    file.appendTable = {definition};
    if (!trigger.isEmpty())
        file.appendTable << trigger;
    return file;
}

} // namespace

class BulkLoadTest : public QObject
{
    Q_OBJECT

private slots:
    void sameRowsAndReportsAsLineByLine_data()
    {
        QTest::addColumn<QString>("sqlMode");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<bool>("typed");
        // Lines after the generated ones.
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("default mode") << QString() << false << false << QByteArray();
        QTest::newRow("default mode, quoted fields") << QString() << true << false << QByteArray();
        // Reported between the lines around it, while chunks are on their way.
        QTest::newRow("quoted fields, a quote left open")
            << QString() << true << false << QByteArray("61,\"never closed,x\r\n62,after,it\r\n63,and,more\r\n");
        QTest::newRow("NO_BACKSLASH_ESCAPES")
            << "STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES" << false << false << QByteArray();
        QTest::newRow("not strict") << "NO_ENGINE_SUBSTITUTION" << false << false << QByteArray();
        QTest::newRow("detected types") << QString() << false << true << QByteArray();
        QTest::newRow("detected types, NO_BACKSLASH_ESCAPES")
            << "STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES" << false << true << QByteArray();
        QTest::newRow("detected types, not strict") << "NO_ENGINE_SUBSTITUTION" << false << true << QByteArray();
    }

    // Whichever way a line goes, the table ends the same and the person sees the same; the bulk way must
    // really have carried rows, or the comparison proves nothing.
    void sameRowsAndReportsAsLineByLine()
    {
        QFETCH(QString, sqlMode);
        QFETCH(bool, quoted);
        QFETCH(bool, typed);
        QFETCH(QByteArray, tail);
        std::optional<GlobalSetting> mode;
        if (!sqlMode.isEmpty())
            mode.emplace(QStringLiteral("sql_mode"), sqlMode);
        const QByteArray bytes = (typed ? typedLines() : mixedLines(quoted)) + tail;
        SendTuning smallChunks;
        smallChunks.bulkLoadChunkBytes = 200;
        const ImportCase file = newTable(bytes, quoted, typed);
        const ImportOutcome expected = file.run(lineByLine());
        const ImportOutcome actual = file.run(smallChunks);
        QCOMPARE(differences(actual, expected), QString());
        if (typed) {
            QCOMPARE(actual.columnTypes, QStringList({"bigint", "decimal", "date", "datetime", "text"}));
        }
        QVERIFY2(actual.byBulkLoad >= 30, qPrintable(QString::number(actual.byBulkLoad)));
        QCOMPARE(expected.byBulkLoad, 0);
        QVERIFY(expected.rows.size() >= 50);
    }

    void appendsMatchLineByLine_data()
    {
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("bulk");
        QTest::newRow("typed table with keys") << kTypedTable << QString() << true;
        // A trigger could act where the proof does not look: such a table gets INSERTs only.
        QTest::newRow("with a trigger") << kTypedTable
                                        << "CREATE TRIGGER t_seen BEFORE INSERT ON t FOR EACH ROW SET NEW.qty = "
                                           "NEW.qty + 1"
                                        << false;
        // A chunk undone would keep the auto-increment values it took: such a table gets INSERTs only.
        QTest::newRow("auto-increment key")
            << QString(kTypedTable).replace(QStringLiteral("id BIGINT"), QStringLiteral("id BIGINT AUTO_INCREMENT"))
            << QString() << false;
    }

    // Appending to an existing table: the rows proven to fit go by bulk load, and a chunk holding a line that
    // an INSERT would refuse is undone and sent the INSERT way, so the table and the reports are those of
    // sending each line alone.
    void appendsMatchLineByLine()
    {
        QFETCH(QString, definition);
        QFETCH(QString, trigger);
        QFETCH(bool, bulk);
        const GlobalSetting mode(QStringLiteral("sql_mode"), QStringLiteral("STRICT_TRANS_TABLES"));
        SendTuning smallChunks;
        smallChunks.bulkLoadChunkBytes = 200;
        const ImportCase file = appendTo(definition, trigger);
        const ImportOutcome expected = file.run(lineByLine());
        const ImportOutcome actual = file.run(smallChunks);
        QCOMPARE(differences(actual, expected), QString());
        // Four refused lines (the key, the NULL, the range, the length); "1.5" is rounded into the INT and the
        // short line stored with NULLs, by the INSERT as by the bulk load.
        QCOMPARE(expected.rows.size(), 76);
        QCOMPARE(expected.byBulkLoad, 0);
        if (bulk)
            QVERIFY2(actual.byBulkLoad >= 40, qPrintable(QString::number(actual.byBulkLoad)));
        else
            QCOMPARE(actual.byBulkLoad, 0);
    }

    // A server that takes no local data: the same outcome, every row by INSERT, and nothing reported for it.
    void serverWithoutLocalDataGetsTheSameRows()
    {
        const GlobalSetting localInfile(QStringLiteral("local_infile"), QStringLiteral("OFF"));
        const ImportCase file = newTable(mixedLines(false), false);
        const ImportOutcome expected = file.run(lineByLine());
        const ImportOutcome actual = file.run({});
        QCOMPARE(differences(actual, expected), QString());
        QCOMPARE(actual.byBulkLoad, 0);
        QCOMPARE(actual.byInsert, qint64(actual.rows.size()));
    }

    void withoutLocalDataRowsGoBoundToOneInsert_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sqlMode");
        QTest::addColumn<QString>("packetLimit");
        QTest::newRow("default mode") << "mixed" << QString() << QString();
        QTest::newRow("quoted fields") << "quoted" << QString() << QString();
        QTest::newRow("NO_BACKSLASH_ESCAPES") << "mixed"
                                              << "STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES" << QString();
        QTest::newRow("not strict") << "mixed"
                                    << "NO_ENGINE_SUBSTITUTION" << QString();
        QTest::newRow("detected types") << "typed" << QString() << QString();
        QTest::newRow("detected types, not strict") << "typed"
                                                    << "NO_ENGINE_SUBSTITUTION" << QString();
        QTest::newRow("typed table with keys") << "append"
                                               << "STRICT_TRANS_TABLES" << QString();
        // The server's least packet limit: a line whose values would not fit in one request goes alone, by
        // INSERT, and the chunks are cut to fit, well before their size in bytes.
        QTest::newRow("packet limit below a line") << "mixed" << QString() << "1024";
    }

    // Where the server takes no local data, the rows the proof lets through go to one prepared INSERT run
    // over a chunk's rows: the table and the reports are still those of sending each line alone.
    void withoutLocalDataRowsGoBoundToOneInsert()
    {
        QFETCH(QString, kind);
        QFETCH(QString, sqlMode);
        QFETCH(QString, packetLimit);
        const GlobalSetting localInfile(QStringLiteral("local_infile"), QStringLiteral("OFF"));
        std::optional<GlobalSetting> mode;
        if (!sqlMode.isEmpty())
            mode.emplace(QStringLiteral("sql_mode"), sqlMode);
        std::optional<GlobalSetting> packet;
        if (!packetLimit.isEmpty())
            packet.emplace(QStringLiteral("max_allowed_packet"), packetLimit);
        SendTuning smallChunks;
        if (packetLimit.isEmpty())
            smallChunks.bulkLoadChunkBytes = kind == u"append" ? 200 : 2000;
        const auto importCase = [&] {
            if (kind == u"append")
                return appendTo(kTypedTable, QString());
            const bool quoted = kind == u"quoted";
            const bool typed = kind == u"typed";
            QByteArray bytes = typed ? typedLines() : mixedLines(quoted);
            // Enough short lines that a chunk of them would be far over the packet limit.
            for (int n = 61; !packetLimit.isEmpty() && n <= 3000; ++n)
                bytes += QByteArray::number(n) + ",value " + QByteArray::number(n) + ",other\r\n";
            return newTable(bytes, quoted, typed);
        };
        const ImportCase file = importCase();
        const ImportOutcome expected = file.run(lineByLine());
        const ImportOutcome actual = file.run(smallChunks);
        QCOMPARE(differences(actual, expected), QString());
        QCOMPARE(actual.byBulkLoad, 0);
        QCOMPARE(actual.byInsert, qint64(actual.rows.size()));
        QVERIFY2(actual.byBoundInsert >= 30, qPrintable(QString::number(actual.byBoundInsert)));
        QCOMPARE(expected.byBoundInsert, 0);
        QVERIFY(expected.rows.size() >= 50);
    }

    void autoIncrementAppendsMatchLineByLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("idType");
        QTest::addColumn<bool>("localData");
        for (const bool localData : {true, false}) {
            const char* carrier = localData ? "local data" : "bound rows";
            QTest::addRow("a refused line between, %s", carrier)
                << QByteArray("id,v\r\n0,a\r\nx,bad\r\n1,b\r\n") << "INT" << localData;
            QTest::addRow("the top of the type, %s", carrier)
                << QByteArray("id,v\r\n0,a\r\nx,bad\r\n127,max\r\n") << "TINYINT" << localData;
        }
    }

    // An undone chunk keeps the auto-increment values it took: appended by bulk load, the id made for line 1
    // and the lines stored would differ from sending each line alone (tst_batching holds the same files in
    // batches).
    void autoIncrementAppendsMatchLineByLine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, idType);
        QFETCH(bool, localData);
        std::optional<GlobalSetting> localInfile;
        if (!localData)
            localInfile.emplace(QStringLiteral("local_infile"), QStringLiteral("OFF"));
        const QString definition =
            QStringLiteral("CREATE TABLE t(id %1 AUTO_INCREMENT PRIMARY KEY, v VARCHAR(10)) ENGINE=InnoDB").arg(idType);
        const ImportCase file = appendTo(definition, QString(), bytes);
        const ImportOutcome expected = file.run(lineByLine());
        const ImportOutcome actual = file.run({});
        QCOMPARE(differences(actual, expected), QString());
        QVERIFY(expected.shown.size() >= 2);
    }

    // The rows are served under one name only: asked for any other file, the callbacks give nothing.
    void onlyTheNamedRowsAreServed()
    {
        LocalInfileSource source{"quarrymark-rows-1", "1\t2\n"};
        void* handle = nullptr;
        QCOMPARE(localinfile::init(&handle, "/etc/passwd", &source), 1);
        char buffer[16];
        QCOMPARE(localinfile::read(handle, buffer, sizeof buffer), -1);
        QCOMPARE(localinfile::init(&handle, "quarrymark-rows-1", &source), 0);
        QCOMPARE(localinfile::read(handle, buffer, sizeof buffer), 4);
        LocalInfileSource idle;
        QCOMPARE(localinfile::init(&handle, "", &idle), 1);

        // Through a real statement: the server names another file and gets none.
        Fixture f;
        Connection connection;
        connection.open(f.database.connectionString(), SessionSetup{.localInfile = true});
        connection.execute(QStringLiteral("CREATE TABLE stolen(line TEXT)"));
        connection.startLocalData("LOAD DATA LOCAL INFILE '/etc/hostname' INTO TABLE stolen", "quarrymark-rows-2",
                                  "secret\n");
        const StatementsOutcome outcome = connection.finishLocalData();
        QVERIFY(outcome.refused);
        QCOMPARE(outcome.errorCode, 2068u);
        QCOMPARE(f.rows(QStringLiteral("stolen")), Rows());
    }

    // A server that asks for a file is told, in the refusal, which file it asked for: on a statement of the
    // import's own while its rows are on their way, and on any other statement of an import connection.
    void refusalNamesTheFileAskedFor_data()
    {
        QTest::addColumn<bool>("rowsOnTheirWay");
        QTest::newRow("rows on their way") << true;
        QTest::newRow("no rows on their way") << false;
    }

    void refusalNamesTheFileAskedFor()
    {
        QFETCH(bool, rowsOnTheirWay);
        Fixture f;
        Connection connection;
        connection.open(f.database.connectionString(), SessionSetup{.localInfile = true});
        connection.execute(QStringLiteral("CREATE TABLE stolen(line TEXT)"));
        const QByteArray statement = "LOAD DATA LOCAL INFILE '/etc/hostname' INTO TABLE stolen";
        QString description;
        if (rowsOnTheirWay) {
            connection.startLocalData(statement, "quarrymark-rows-3", "secret\n");
            description = connection.finishLocalData().error;
        } else {
            try {
                connection.execute(QString::fromUtf8(statement));
            } catch (const Failure& failure) {
                description = failure.description();
            }
        }
        QCOMPARE(description, QStringLiteral("The server asked for a file other than the rows being sent; none was "
                                             "sent (it asked for /etc/hostname)."));
        QCOMPARE(f.rows(QStringLiteral("stolen")), Rows());
    }

    // A chunk keeps its records in one buffer; each comes back whole, whatever its raw bytes are to its text.
    void chunkLinesGiveBackEveryRecord()
    {
        const auto record = [](qint64 number, QByteArray text, QByteArray raw) {
            FileLine line;
            line.number = number;
            line.text = std::move(text);
            line.raw = std::move(raw);
            return line;
        };
        QList<FileLine> records = {
            record(2, "a,b", "a,b"),                                     // raw bytes are the text
            record(3, "c,d", "c,d\r"),                                   // the text without its carriage return
            record(4, "caf\xC3\xA9,x", "caf\xE9,x"),                     // another encoding
            record(5, "e\nf", "e\r\nf\r"),                               // a record of two lines
            record(6, QByteArray("n\0l,", 4), QByteArray("n\0l,\r", 5)), // NUL, an empty last field
            record(7, "", ""),
        };
        FileLine quoted = record(8, "\"g,h\",i", "\"g,h\",i\r");
        quoted.fieldsRead = true;
        quoted.values = "g,hi";
        quoted.fields = {{0, 3, true}, {3, 1, false}};
        records.append(quoted);
        // Long records, kept whole rather than copied into the chunk's buffer.
        const QByteArray longText = "j," + QByteArray(100000, 'k');
        records.append(record(9, longText, longText + '\r'));
        FileLine longQuoted = record(10, "\"" + longText + "\"", "\"" + longText + "\"");
        longQuoted.fieldsRead = true;
        longQuoted.values = longText;
        longQuoted.fields = {{0, longText.size(), true}};
        longQuoted.unclosedQuoteLine = 10;
        longQuoted.unclosedQuote = UnclosedQuote::AtEnd;
        records.append(longQuoted);

        ChunkLines chunk;
        for (const FileLine& line : std::as_const(records))
            chunk.append(line);
        QCOMPARE(chunk.size(), records.size());
        const auto same = [](const FileLine& got, const FileLine& want) {
            QCOMPARE(got.number, want.number);
            QCOMPARE(got.text, want.text);
            QCOMPARE(got.raw, want.raw);
            QCOMPARE(got.fieldsRead, want.fieldsRead);
            QCOMPARE(got.values, want.values);
            QCOMPARE(got.fields, want.fields);
        };
        for (qsizetype i = 0; i < records.size(); ++i) {
            QCOMPARE(chunk.number(i), records.at(i).number);
            same(chunk.at(i), records.at(i));
        }
        // A quote left open was reported when the record was read, and is not kept; a long record's bytes are
        // the very ones it was given.
        QCOMPARE(chunk.at(8).unclosedQuoteLine, 0);
        QCOMPARE(static_cast<const void*>(chunk.at(7).text.constData()),
                 static_cast<const void*>(records.at(7).text.constData()));
        const ChunkLines rest = chunk.from(3);
        QCOMPARE(rest.size(), records.size() - 3);
        for (qsizetype i = 0; i < rest.size(); ++i)
            same(rest.at(i), records.at(i + 3));
    }
};

QUARRYMARK_TEST(BulkLoadTest)
#include "tst_bulkload.moc"
