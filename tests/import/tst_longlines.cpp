#include "ImportFixture.h"
#include "TestRegistry.h"

#include <QDir>
#include <QTest>

using namespace quarrymark;
using quarrymark::test::done;
using quarrymark::test::Fixture;
using quarrymark::test::GlobalSetting;
using Shown = quarrymark::test::ScriptedUserInterface::Shown;
using Rows = QList<QVariantList>;

namespace {

constexpr int kInsertLabel = 262;
constexpr qsizetype kPacketLimit = 1 << 20;

// Prose of the given length with the bytes an INSERT escapes (apostrophes, backslashes), and no double quote
// or separator.
QByteArray prose(qsizetype length)
{
    const QByteArray words = "it's in C:\\dir\\ now ";
    QByteArray text;
    while (text.size() < length)
        text += words;
    text.truncate(length);
    return text;
}

// A field as the file holds it: with quoted fields, between double quotes, a double quote inside doubled.
QByteArray field(const QByteArray& value, bool quoted)
{
    if (!quoted)
        return value;
    QByteArray doubled = value;
    return '"' + doubled.replace("\"", "\"\"") + '"';
}

QByteArray fileLine(const QByteArray& number, const QByteArray& value, bool quoted)
{
    return field(number, quoted) + ',' + field(value, quoted);
}

QString lineStartOf(const QByteArray& line)
{
    return QString::fromUtf8(line.left(FailureRecord::kLineStartLength));
}

} // namespace

// Lines far longer than a piece of the file read at a time, and longer than the server takes: their rows,
// reports and refused lines are those any line would have.
class LongLinesTest : public QObject
{
    Q_OBJECT

private slots:
    void rowsAndReportsOfLongLines_data()
    {
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<bool>("detectTypes");
        QTest::addColumn<qsizetype>("chunk");
        for (const bool quoted : {false, true}) {
            for (const bool detectTypes : {false, true}) {
                for (const qsizetype chunk : {qsizetype(3), qsizetype(1 << 20)}) {
                    QTest::addRow("%s%s, pieces of %lld", quoted ? "quoted" : "plain",
                                  detectTypes ? ", detected types" : "", qlonglong(chunk))
                        << quoted << detectTypes << chunk;
                }
            }
        }
    }

    // Into a new table, with a packet limit of 1 MB: a line of 20,000 bytes goes in; one of 70,000 is refused by
    // the server as too long for a TEXT column (detected types make it MEDIUMTEXT, and it goes in); one of 2 MB
    // is refused before it is sent, as longer than the server takes. With quoted fields the first long value
    // holds a separator and a doubled quote.
    void rowsAndReportsOfLongLines()
    {
        QFETCH(bool, quoted);
        QFETCH(bool, detectTypes);
        QFETCH(qsizetype, chunk);
        const GlobalSetting packet(QStringLiteral("max_allowed_packet"), QString::number(kPacketLimit));
        Fixture f;
        f.context.chunkBytes = chunk;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.quotedFields = quoted;
        f.context.importOptions.detectTypes = detectTypes;
        const QByteArray stored = (quoted ? QByteArray("she said \"hi\", then ") : QByteArray()) + prose(20000);
        const QByteArray tooLongForText = prose(70000);
        const QByteArray tooLongToSend = prose(2 << 20);
        const QByteArrayList lines{
            fileLine("n", "v", quoted),     fileLine("1", stored, quoted),        fileLine("2", tooLongForText, quoted),
            fileLine("3", "short", quoted), fileLine("4", tooLongToSend, quoted), fileLine("5", "last", quoted)};
        f.addFile(QStringLiteral("long.csv"), lines.join("\r\n") + "\r\n");
        f.run();

        // The statement of line 5 as it would be sent: the value's apostrophes and backslashes doubled.
        QByteArray escaped = tooLongToSend;
        escaped.replace("\\", "\\\\").replace("'", "''");
        const qsizetype statementBytes = QByteArray("INSERT INTO `NewTable1` VALUES('4','" + escaped + "');").size();
        const QString tooLongToSendReport = QStringLiteral("The statement of line 5 has %1 bytes, more than the server "
                                                           "accepts (its max_allowed_packet is %2 bytes).")
                                                .arg(statementBytes)
                                                .arg(kPacketLimit);
        QList<Shown> shown;
        QStringList reported;
        QByteArray refused;
        Rows rows{{"1", stored}};
        if (!detectTypes) {
            shown.append(f.error(QStringLiteral("Data too long for column 'v' at row 1"), kInsertLabel));
            reported.append(QStringLiteral("3 ") + lineStartOf(lines.at(2)));
            refused += lines.at(2) + "\r\n";
        } else {
            rows.append({"2", tooLongForText});
        }
        rows.append({{"3", QByteArray("short")}, {"5", QByteArray("last")}});
        shown.append(f.error(tooLongToSendReport, kInsertLabel));
        reported.append(QStringLiteral("5 ") + lineStartOf(lines.at(4)));
        refused += lines.at(4) + "\r\n";
        shown.append(done());
        QCOMPARE(f.ui.shown, shown);

        QStringList records;
        for (const FailureRecord& record : std::as_const(f.ui.records))
            records.append(QString::number(record.lineNumber) + u' ' + record.lineStart);
        QCOMPARE(records, reported);
        Rows stringRows;
        for (const QVariantList& row : f.rows(QStringLiteral("NewTable1")))
            stringRows.append({row.at(0).toString(), row.at(1).toByteArray()});
        QCOMPARE(stringRows, rows);
        // The refused lines as the file holds them, whole.
        const QDir runs(f.context.runs);
        const QString run = runs.entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
        QFile refusedFile(runs.filePath(run + QStringLiteral("/1-long.csv.refused.txt")));
        QVERIFY(refusedFile.open(QIODevice::ReadOnly));
        QCOMPARE(refusedFile.readAll(), refused);
    }
};

QUARRYMARK_TEST(LongLinesTest)
#include "tst_longlines.moc"
