/*
 * Tests ImportFileReader and the text decoding helpers on their own. The cases cover byte-order
 * marks, UTF-16 in both byte orders, quoted fields that span lines or never close, the first
 * record that gives column names, raw bytes that rebuild the file, and reading only a file's
 * start. Most tests read one file at several chunk sizes, so characters, line breaks and quote
 * pairs fall across reads, and demand the same result at every size. Each reader is set up with
 * setChunkSize and setQuotedFields before open or openStart, then read with nextLine. describe and
 * FileFixture turn records into short texts and write the test files.
 */
#include "ReferenceImport.h"
#include "TestRegistry.h"
#include "TextFixtures.h"

#include "import/ImportFileReader.h"
#include "platform/TextDecoding.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace quarrymark;
using quarrymark::test::ImportFileText;
using quarrymark::test::ReadFileForImport;
using quarrymark::test::utf16Units;

namespace {

// The small sizes split characters, line breaks and quote pairs between reads; 1 << 20, one
// megabyte, holds most test files in a single read.
const QList<qsizetype> kChunkSizes{1, 2, 3, 1 << 20};

QByteArray utf16le(const QString& text)
{
    // "\xFF\xFE" is the UTF-16 little-endian byte-order mark, put before the text's units.
    return "\xFF\xFE" + utf16Units(text, false);
}

// One record as a short text: its number, then its fields joined by "|", a quoted field between « »; an
// unclosed quote adds " !" and the line where it opened.
QString describe(const FileLine& record)
{
    // record.value(i) gives a field's UTF-8 bytes without its quotes and with doubled quotes made
    // single; « » show only that it was quoted.
    QStringList fields;
    for (qsizetype i = 0; i < record.fields.size(); ++i) {
        const QString value = utf8ToText(record.value(i));
        fields.append(record.fields.at(i).quoted ? u'«' + value + u'»' : value);
    }
    QString text = QString::number(record.number) + u':' + fields.join(u'|');
    // unclosedQuoteLine stays 0 for records with no open quote.
    if (record.unclosedQuoteLine > 0)
        text += QStringLiteral(" !%1").arg(record.unclosedQuoteLine);
    return text;
}

class FileFixture
{
public:
    // Each file gets the next number, so files written in one test never clash; a failed or short
    // write stops the run.
    QString write(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("input%1.txt").arg(++m_count));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the fixture");
        return path;
    }

private:
    QTemporaryDir m_dir;
    int m_count = 0;
};

} // namespace

// The reader on its own: UTF-16 files, records with quoted fields, and a look at a file's start only.
class FileReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void utf16Files_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("encoding");
        // A tab-separated header and a row, each ending in CR LF, with "ä", "ë" and a character
        // outside the basic plane, whose surrogate pair the small chunk sizes split.
        const QString text = QStringLiteral("N\u00e4me\tSince\r\nZo\u00eb\t\U0001F600\r\n");
        // The lines lose their carriage returns, and the empty text after the last line feed is a
        // line of its own for the reader.
        const QStringList lines{QStringLiteral("N\u00e4me\tSince"), QStringLiteral("Zo\u00eb\t\U0001F600"), ""};
        QTest::newRow("little endian") << utf16le(text) << lines.at(0) << lines << "UTF-16 LE";
        QTest::newRow("big endian") << "\xFE\xFF" + utf16Units(text, true) << lines.at(0) << lines << "UTF-16 BE";
        // A byte 0x0A that is half of another character is no line feed, aligned or not.
        QTest::newRow("0A byte inside characters")
            << utf16le(QStringLiteral("\u010A\u0A41\u4100\nx")) << QStringLiteral("\u010A\u0A41\u4100")
            << QStringList{QStringLiteral("\u010A\u0A41\u4100"), "x"} << "UTF-16 LE";
        // Nor is a byte 0x0D a carriage return; a carriage return alone ends the first line, not a line.
        QTest::newRow("0D byte inside characters, first line ends at a carriage return")
            << "\xFE\xFF" + utf16Units(QStringLiteral("\u010D\u0D41\u4100\rx"), true)
            << QStringLiteral("\u010D\u0D41\u4100") << QStringList{QStringLiteral("\u010D\u0D41\u4100x")}
            << "UTF-16 BE";
        // After "a" a high surrogate is followed by "b" rather than a low one, and the file ends
        // with a low surrogate with none before it; each becomes U+FFFD, and the line feed between
        // still splits the lines.
        QTest::newRow("lone surrogates") << utf16le(QStringLiteral("a")) + QByteArray("\x00\xD8", 2) +
                                                QByteArray("b\0\n\0", 4) + QByteArray("\x00\xDC", 2)
                                         << QStringLiteral("a\uFFFDb")
                                         << QStringList{QStringLiteral("a\uFFFDb"), QStringLiteral("\uFFFD")}
                                         << "UTF-16 LE";
        // The single byte left at the end forms no unit and becomes U+FFFD.
        QTest::newRow("odd last byte") << utf16le(QStringLiteral("ab")) + "c" << QStringLiteral("ab\uFFFD")
                                       << QStringList{QStringLiteral("ab\uFFFD")} << "UTF-16 LE";
        // Only the mark utf16le adds is dropped; the U+FEFF that begins each line stays text.
        QTest::newRow("second mark is a character")
            << utf16le(QStringLiteral("\uFEFFa\n\uFEFFb")) << QStringLiteral("\uFEFFa")
            << QStringList{QStringLiteral("\uFEFFa"), QStringLiteral("\uFEFFb")} << "UTF-16 LE";
        // A file of only the mark has an empty first line and no lines at all.
        QTest::newRow("only the mark") << QByteArray("\xFF\xFE") << "" << QStringList{} << "UTF-16 LE";
        QTest::newRow("utf-8 mark") << QByteArray("\xEF\xBB\xBFx\ny") << "x" << QStringList{"x", "y"}
                                    << "UTF-8 with BOM";
        // A UTF-8 mark before a byte that is not UTF-8 does not make the file UTF-8: it is read as
        // Windows-1252, and the mark's three bytes become three characters.
        QTest::newRow("utf-8 mark, not utf-8") << QByteArray("\xEF\xBB\xBFx\xE9") << QString::fromUtf8("ï»¿xé")
                                               << QStringList{QString::fromUtf8("ï»¿xé")} << "Windows-1252";
    }

    void utf16Files()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, firstLine);
        QFETCH(QStringList, lines);
        QFETCH(QString, encoding);
        FileFixture files;
        const QString path = files.write(bytes);
        for (const qsizetype chunkSize : kChunkSizes) {
            // ReadFileForImport gathers the first line and all lines at the given chunk size; the
            // result must match at each size.
            QCOMPARE(ReadFileForImport(path, chunkSize), (ImportFileText{firstLine, lines}));
            ImportFileReader reader(path);
            reader.setChunkSize(chunkSize);
            reader.open();
            QCOMPARE(encodingLabel(reader.facts()), encoding);
            // A line feed means at least two lines, the last perhaps empty; the
            // lone-carriage-return row has one line and no line feed.
            QCOMPARE(reader.hasLineFeed(), lines.size() > 1);
        }
    }

    // A line's raw bytes are the file's own, so that its lines can be written back exactly.
    void rawBytesGiveTheFileBack_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<QByteArray>("lineFeed");
        // In UTF-16 the line feed is two bytes, its zero byte after it in little-endian and before
        // it in big-endian.
        QTest::newRow("utf-16 le") << utf16le(QStringLiteral("a\tb\r\n\u00e9\t\"x\ny\"\r\n")) << false
                                   << QByteArray("\n\0", 2);
        QTest::newRow("utf-16 le, quoted")
            << utf16le(QStringLiteral("a\tb\r\n\u00e9\t\"x\ny\"\r\n")) << true << QByteArray("\n\0", 2);
        QTest::newRow("utf-16 be, quoted")
            << "\xFE\xFF" + utf16Units(QStringLiteral("\"a\r\n\"\tb\n\"c"), true) << true << QByteArray("\0\n", 2);
        QTest::newRow("windows-1252, quoted")
            << QByteArray("\"caf\xE9\r\n\",x\r\n\"open\r\ny\r\n") << true << QByteArray("\n");
    }

    void rawBytesGiveTheFileBack()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, quoted);
        QFETCH(QByteArray, lineFeed);
        FileFixture files;
        const QString path = files.write(bytes);
        for (const qsizetype chunkSize : kChunkSizes) {
            ImportFileReader reader(path);
            reader.setChunkSize(chunkSize);
            reader.setQuotedFields(quoted, QStringLiteral("\t"));
            reader.open();
            QByteArrayList raws;
            FileLine line;
            while (reader.nextLine(line))
                raws.append(line.raw);
            // Only the UTF-16 rows have a mark, and there the mark and the line feed are both two
            // bytes, so the line feed's size stands for the mark's.
            const qsizetype markSize = reader.facts().byteOrderMark ? lineFeed.size() : 0;
            // Each raw holds a line's bytes up to its line feed, carriage returns and quotes kept,
            // so joining them with the file's line feed rebuilds everything after the mark.
            QCOMPARE(raws.join(lineFeed), bytes.mid(markSize));
        }
    }

    void quotedRecords_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("records");
        QTest::newRow("separator inside quotes")
            << QByteArray("a,\"b,c\",d\n") << "," << QStringList{"1:a|«b,c»|d", "2:"};
        QTest::newRow("doubled quotes") << QByteArray("\"x\"\"y\",\"\"\"\"\r\n") << ","
                                        << QStringList{"1:«x\"y»|«\"»", "2:"};
        QTest::newRow("quoted crlf spans lines")
            << QByteArray("\"a\r\nb\",c\r\nd,e") << "," << QStringList{"1:«a\r\nb»|c", "3:d|e"};
        QTest::newRow("quotes inside an unquoted field are data")
            << QByteArray("a\"b,c\"\"") << "," << QStringList{"1:a\"b|c\"\""};
        // After a closing quote the rest of the field is plain text added to the value, and a
        // trailing space stays.
        QTest::newRow("text after the closing quote is data")
            << QByteArray("\"ab\"c,\"d\" ") << "," << QStringList{"1:«abc»|«d »"};
        QTest::newRow("empty quoted and unquoted fields") << QByteArray(",\"\",") << "," << QStringList{"1:|«»|"};
        // A lone carriage return ends no record: the third record is the text after the second
        // line feed, its carriage return removed.
        QTest::newRow("empty lines have no fields") << QByteArray("\r\n\n\r") << "," << QStringList{"1:", "2:", "3:"};
        QTest::newRow("carriage returns: removed outside quotes, kept inside")
            << QByteArray("a\rb,\"c\rd\"\r\n") << "," << QStringList{"1:ab|«c\rd»", "2:"};
        // With "::" the third field starts with a lone ":", so it is unquoted and its quotes stay
        // data.
        QTest::newRow("separator of two characters")
            << QByteArray("\"a::b\"::c:::\"d\"") << "::" << QStringList{"1:«a::b»|c|:\"d\""};
        QTest::newRow("tab") << QByteArray("\"a\tb\"\tc\n") << "\t" << QStringList{"1:«a\tb»|c", "2:"};
        // An empty separator keeps the whole line as one field; the quoted start still loses its
        // quotes.
        QTest::newRow("no separator") << QByteArray("\"a,b\"c,d\n") << "" << QStringList{"1:«a,bc,d»", "2:"};
        // The separator "§" is matched as its UTF-8 bytes, inside the quotes and out.
        QTest::newRow("non-ascii separator") << QByteArray("\"x\xC2\xA7y\"\xC2\xA7z") << QString(QChar(0xA7))
                                             << QStringList{QString::fromUtf8("1:«x\xC2\xA7y»|z")};
        QTest::newRow("unclosed at the end")
            << QByteArray("a,b\n\"c,d\ne,f") << "," << QStringList{"1:a|b", "2:\"c|d !2", "3:e|f"};
        QTest::newRow("unclosed after a closed field of two lines")
            << QByteArray("\"x\ny\",z,\"open\n1,2\n") << "," << QStringList{"1:«x\ny»|z|\"open !2", "3:1|2", "4:"};
        QTest::newRow("unclosed: the rest of its line is plain")
            << QByteArray("x,\"a,\"\",b\nz") << "," << QStringList{"1:x|\"a|\"\"|b !1", "2:z"};
        QTest::newRow("unclosed on the last line")
            << QByteArray("1,2\r\n3,\"open\r\n") << "," << QStringList{"1:1|2", "2:3|\"open !2", "3:"};
    }

    void quotedRecords()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, separator);
        QFETCH(QStringList, records);
        FileFixture files;
        const QString path = files.write(bytes);
        for (const qsizetype chunkSize : kChunkSizes) {
            ImportFileReader reader(path);
            reader.setChunkSize(chunkSize);
            // Each record's number is the line it starts on.
            reader.setQuotedFields(true, separator);
            reader.open();
            QStringList read;
            FileLine record;
            while (reader.nextLine(record))
                read.append(describe(record));
            QCOMPARE(read, records);
        }
    }

    // The first record gives the column names: like the first line, it ends at a carriage return or a line
    // feed, but only outside quotes.
    void firstRecordEndsAtALineBreakOutsideQuotes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("text");
        // The carriage return inside quotes belongs to the field, the one after c ends the record;
        // the text keeps the quotes but drops carriage returns.
        QTest::newRow("cr inside quotes") << QByteArray("\"a\rb\",c\rd,e\n") << "1:«a\rb»|c"
                                          << "\"ab\",c";
        QTest::newRow("crlf inside quotes") << QByteArray("\"a\r\nb\",c\r\nd") << "1:«a\r\nb»|c"
                                            << "\"a\nb\",c";
        // The mark is not part of the text, and the comma and doubled quotes inside quotes neither
        // split nor end the record.
        QTest::newRow("quoted header with separator, after a mark")
            << QByteArray("\xEF\xBB\xBF\"Item, Name\",\"Unit \"\"Price\"\"\"\r\nx,y")
            << "1:«Item, Name»|«Unit \"Price\"»"
            << "\"Item, Name\",\"Unit \"\"Price\"\"\"";
        // An unclosed quote gives the first line alone, split plainly and marked !1.
        QTest::newRow("unclosed") << QByteArray("a,\"b\r\nc") << "1:a|\"b !1"
                                  << "a,\"b";
        // An empty file has no first record, and first keeps number 0.
        QTest::newRow("empty file") << QByteArray() << "0:"
                                    << "";
    }

    void firstRecordEndsAtALineBreakOutsideQuotes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, record);
        QFETCH(QString, text);
        FileFixture files;
        const QString path = files.write(bytes);
        for (const qsizetype chunkSize : kChunkSizes) {
            ImportFileReader reader(path);
            reader.setChunkSize(chunkSize);
            reader.setQuotedFields(true, QStringLiteral(","));
            reader.open();
            FileLine first;
            // firstRecord returns false only for the empty file.
            QCOMPARE(reader.firstRecord(first), !bytes.isEmpty());
            QCOMPARE(describe(first), record);
            QCOMPARE(utf8ToText(first.text), text);
            // The records start again at the beginning.
            FileLine line;
            QCOMPARE(reader.nextLine(line), !bytes.isEmpty());
            QCOMPARE(line.number, bytes.isEmpty() ? 0 : 1);
        }
    }

    // Files made of the characters that matter, at random (a fixed seed): wherever the pieces end, the same
    // records are read, their raw bytes give the file back, and each record starts on the line after the last.
    void randomFilesReadAlikeInAnyPieces()
    {
        // Quotes, doubled quotes, both line breaks, separator characters, a UTF-8 "é" and a byte
        // that is not UTF-8 on its own, meeting at random.
        const QByteArrayList alphabet{"a", "b", ",", ":", "\"", "\"\"", "\r", "\n", "\r\n", "\xC3\xA9", "\xE9"};
        QRandomGenerator random(20240607);
        FileFixture files;
        for (int n = 0; n < 300; ++n) {
            QByteArray bytes;
            // Up to 39 pieces, so files run from empty to a few dozen bytes.
            const int pieces = random.bounded(40);
            for (int i = 0; i < pieces; ++i)
                bytes += alphabet.at(random.bounded(int(alphabet.size())));
            // Odd-numbered files use a two-character separator, of which ":" pieces can make half.
            const QString separator = n % 2 == 0 ? QStringLiteral(",") : QStringLiteral("::");
            const QString path = files.write(bytes);
            QStringList first;
            for (const qsizetype chunkSize :
                 {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7), qsizetype(1 << 20)}) {
                ImportFileReader reader(path);
                reader.setChunkSize(chunkSize);
                reader.setQuotedFields(n % 4 != 3, separator); // every fourth file without quoted fields
                reader.open();
                QStringList read;
                QByteArrayList raws;
                qint64 nextLine = 1;
                FileLine record;
                while (reader.nextLine(record)) {
                    // Records must follow on: each starts one line past the last line feed inside
                    // the one before.
                    QCOMPARE(record.number, nextLine);
                    nextLine = record.number + record.raw.count('\n') + 1;
                    read.append(describe(record) + u'/' + utf8ToText(record.text));
                    raws.append(record.raw);
                }
                // Raw bytes keep carriage returns and quotes, so joining with line feeds gives
                // back every byte.
                QCOMPARE(raws.join('\n'), bytes);
                // The first chunk size's records, text after "/" included, are what every other
                // size must read.
                if (first.isEmpty())
                    first = read;
                QCOMPARE(read, first);
            }
        }
    }

    // A quoted field open for more than 1 MB is given up on; memory stays bounded.
    void unclosedQuoteGivesUpAfterOneMegabyte()
    {
        QByteArray bytes = "a,b\n1,\"open\n";
        for (int i = 0; i < 40000; ++i)
            bytes += "line " + QByteArray::number(i) + ",with some text to fill it\n";
        FileFixture files;
        const QString path = files.write(bytes);
        for (const qsizetype chunkSize : {qsizetype(3), qsizetype(1 << 20)}) {
            ImportFileReader reader(path);
            reader.setChunkSize(chunkSize);
            reader.setQuotedFields(true, QStringLiteral(","));
            reader.open();
            FileLine record;
            QVERIFY(reader.nextLine(record));
            QVERIFY(reader.nextLine(record));
            QCOMPARE(describe(record), QStringLiteral("2:1|\"open !2"));
            QCOMPARE(record.unclosedQuote, UnclosedQuote::TooLong);
            QVERIFY(reader.nextLine(record));
            QCOMPARE(describe(record), QStringLiteral("3:line 0|with some text to fill it"));
            qint64 records = 3;
            while (reader.nextLine(record))
                ++records;
            QCOMPARE(records, 40003);
        }
    }

    // Only a file's very first bytes can be a byte-order mark; every other U+FEFF is text.
    void markOnlyAtTheStartOfAFile()
    {
        // utf8ToText keeps a leading mark as the character U+FEFF.
        QCOMPARE(utf8ToText("\xEF\xBB\xBFx"), QStringLiteral("\uFEFFx"));
        // decodeFileText takes the first three bytes as the mark and keeps the second mark as
        // text.
        QCOMPARE(decodeFileText("\xEF\xBB\xBF\xEF\xBB\xBF"
                                "a"),
                 QStringLiteral("\uFEFFa"));
        // Followed by a byte that is not UTF-8, the mark's bytes are read as Windows-1252 text;
        // the expected string is those characters and "é" in UTF-8.
        QCOMPARE(decodeFileText("\xEF\xBB\xBF\xE9"), QString::fromUtf8("\xC3\xAF\xC2\xBB\xC2\xBF\xC3\xA9"));
    }

    // Windows-1252 bytes become the UTF-8 of their characters at once; bytes of plain ASCII come back as they
    // are.
    void windows1252AsUtf8()
    {
        // Every byte value once, so both conversions are compared over the whole range.
        QByteArray every;
        for (int code = 0; code < 256; ++code)
            every += char(code);
        QString text;
        appendWindows1252(text, every.constData(), every.size());
        // appendWindows1252 gives the reference; converting straight to UTF-8 must give the same
        // bytes.
        QCOMPARE(windows1252ToUtf8(every), text.toUtf8());
        const QByteArray ascii = "plain, ascii\r";
        // The pointer check requires plain ASCII input to come back sharing its data, not copied.
        QCOMPARE(static_cast<const void*>(windows1252ToUtf8(ascii).constData()),
                 static_cast<const void*>(ascii.constData()));
    }

    // The start of a line's text, decoded from its first bytes only, is the start of its whole text wherever
    // those bytes cut a character, valid or not.
    void textStartOfALine()
    {
        // Pieces that are valid UTF-8 and pieces that are not, some of them cut characters, so
        // that a cut at length can fall anywhere.
        const QByteArrayList alphabet{"a",        "\xC3\xA9", "\xE2\x82\xAC",     "\xF0\x9F\x98\x80", "\xFF",
                                      "\xE2\x82", "\xC0\xAF", "\xF4\x90\x80\x80", "\xED\xA0\x80",     "\xEF\xBB\xBF"};
        QRandomGenerator random(20260513);
        for (int n = 0; n < 500; ++n) {
            QByteArray bytes;
            const int pieces = random.bounded(400);
            for (int i = 0; i < pieces; ++i)
                bytes += alphabet.at(random.bounded(int(alphabet.size())));
            // Lengths from 0 to 200 characters, some shorter and some longer than the text.
            const qsizetype length = QList<qsizetype>{0, 1, 2, 7, 200}.at(random.bounded(5));
            // utf8TextStart must agree with decoding everything and keeping the first length
            // characters.
            QCOMPARE(utf8TextStart(bytes, length), utf8ToText(bytes).left(length));
        }
    }

    // A look at a file's start reads only that part and judges the encoding from it.
    void partOfAFile()
    {
        QByteArray bytes;
        // Lines of 13 to 17 bytes, each with two two-byte "é", up to just over 100,000 bytes, all
        // UTF-8.
        for (int i = 0; bytes.size() < 100000; ++i)
            bytes += "r\xC3\xA9sum\xC3\xA9 " + QByteArray::number(i) + ",x\n";
        bytes += "\xE9\n"; // not UTF-8, far past the part
        FileFixture files;
        const QString path = files.write(bytes);

        // Reading the whole file reaches the last byte, which makes it Windows-1252.
        ImportFileReader whole(path);
        whole.open();
        QCOMPARE(encodingLabel(whole.facts()), QStringLiteral("Windows-1252"));

        for (const qsizetype chunkSize : {qsizetype(3), qsizetype(1 << 20)}) {
            ImportFileReader part(path);
            part.setChunkSize(chunkSize);
            // Cut inside a two-byte character: still UTF-8.
            const qint64 limit = bytes.indexOf("\xC3\xA9", 65000) + 1;
            part.openStart(limit);
            QCOMPARE(encodingLabel(part.facts()), QStringLiteral("UTF-8"));
            // wholeFile is false since the part ends before the file does.
            QCOMPARE(part.facts().wholeFile, false);
            FileLine line;
            qint64 bytesSeen = 0;
            while (part.nextLine(line)) {
                // Only the line cut at the limit may end there: its raw bytes reach exactly the
                // limit.
                QVERIFY(!part.cutAtLimit() || bytesSeen + line.raw.size() == limit);
                // One more for the line feed that follows each raw.
                bytesSeen += line.raw.size() + 1;
            }
            // The last line read is the one cut at the limit, so bytesSeen counts one line feed
            // too many.
            QVERIFY(part.cutAtLimit());
            QCOMPARE(bytesSeen - 1, limit);
        }
    }
};

QUARRYMARK_TEST(FileReaderTest)
#include "tst_filereader.moc"
