#include "CompressedFixtures.h"
#include "ImportComparison.h"
#include "ImportFixture.h"
#include "ScriptedUserInterface.h"
#include "TestRegistry.h"
#include "TextFixtures.h"

#include "import/ImportFileReader.h"
#include "platform/TextDecoding.h"

#include <QFile>
#include <QTest>

#include <zlib.h>

using namespace quarrymark;
using namespace quarrymark::test;
using Shown = ScriptedUserInterface::Shown;
using Rows = QList<QVariantList>;

namespace {

// Lines of every kind the import tells apart: a header, rows, a line left out for one field, a line refused for
// a value too long for any column, Windows line ends, and a last line without a line feed.
QByteArray plainText()
{
    QByteArray text = "id,name,note\r\n";
    for (int n = 1; n <= 40; ++n) {
        QByteArray note = n == 17 ? QByteArray(70000, 'y') : "note " + QByteArray::number(n);
        text += QByteArray::number(n) + ",name " + QByteArray::number(n) + ',' + note + "\r\n";
        if (n == 9)
            text += "alone\r\n";
    }
    return text + "41,last,end";
}

// Quoted fields over several lines, and a quote that never closes: reading goes back to the line after it.
QByteArray quotedText()
{
    return "id,name,note\n"
           "1,\"two\nlines\",x\n"
           "2,\"a, b\",y\n"
           "3,\"never closed,z\n"
           "4,after,w\n"
           "5,\"\"\"quoted\"\"\",v\n";
}

// Where the dictionary size of an xz file's first block is, in its block header (after the stream's header of
// 12 bytes): the header's size byte and flags, the optional sizes, then LZMA2's id and one byte of properties.
qsizetype xzDictionaryByte(const QByteArray& xz)
{
    qsizetype at = 14;
    const uchar flags = uchar(xz.at(13));
    for (const uchar present : {uchar(0x40), uchar(0x80)}) {
        if (flags & present) {
            while (uchar(xz.at(at)) & 0x80)
                ++at;
            ++at;
        }
    }
    return xz.sliced(at, 2) == QByteArrayView("\x21\x01", 2) ? at + 2 : -1;
}

QByteArray utf16Text()
{
    return "\xFF\xFE" + utf16Units(QStringLiteral("id,name\r\n1,Zo\u00eb\r\n2,\U0001F600\r\n"), false);
}

// The records a reader gives, one text each: number, fields joined by "|", and an unclosed quote's line.
QStringList readRecords(const QString& path, bool quoted, qsizetype chunkSize, qint64* bytesRead = nullptr)
{
    ImportFileReader reader(path);
    reader.setQuotedFields(quoted, QStringLiteral(","));
    if (chunkSize > 0)
        reader.setChunkSize(chunkSize);
    // Small pieces keep as few decoded bytes: a seek back decodes again from the start rather than going back
    // among the bytes kept.
    if (chunkSize > 0 && chunkSize < 4096)
        reader.source().setHistorySize(chunkSize);
    reader.open();
    QStringList records;
    FileLine line;
    while (reader.nextLine(line)) {
        QStringList fields;
        for (qsizetype i = 0; i < line.fields.size(); ++i)
            fields.append(utf8ToText(line.value(i)));
        records.append(QStringLiteral("%1:%2:%3 !%4")
                           .arg(line.number)
                           .arg(utf8ToText(line.text), fields.join(u'|'))
                           .arg(line.unclosedQuoteLine));
    }
    if (bytesRead)
        *bytesRead = reader.bytesRead();
    return records;
}

} // namespace

// Compressed files are read as the text they hold: recognised by their first bytes, decoded while they are
// read, with every rule of the reader and the run unchanged.
class CompressedFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void sameAsUncompressed_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("packed");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<bool>("types");
        for (const QString format : {"gzip", "zstd", "bzip2", "xz", "zip", "tar.gz"}) {
            QTest::addRow("%s, plain", qPrintable(format))
                << plainText() << compressedAs(format, plainText()) << false << false;
            QTest::addRow("%s, quoted", qPrintable(format))
                << quotedText() << compressedAs(format, quotedText()) << true << false;
        }
        QTest::newRow("UTF-16 inside gzip") << utf16Text() << gzipped(utf16Text()) << false << false;
        // Members one after another are one file; the first ends inside a line.
        const QByteArray text = plainText();
        QTest::newRow("gzip, three members")
            << text << gzipped(text.first(100)) + gzipped(text.sliced(100, 7)) + gzipped(text.sliced(107), 1) << false
            << false;
        QTest::newRow("zstd, two frames")
            << text << zstdCompressed(text.first(333)) + zstdCompressed(text.sliced(333), 19, true) << false << false;
        // The pass that finds the column types reads the file once more.
        QTest::newRow("xz, types detected") << text << xzCompressed(text) << false << true;
        QTest::newRow("gzip, quoted, types detected") << quotedText() << gzipped(quotedText()) << true << true;
    }

    // The same rows, reports and line numbers as the file uncompressed; named alike, the compressed file is
    // known by its content alone.
    void sameAsUncompressed()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, packed);
        QFETCH(bool, quoted);
        QFETCH(bool, types);
        ImportCase plain(text);
        plain.options.detectTypes = types;
        plain.options.separatorChoice = SeparatorChoice::Comma;
        plain.options.quotedFields = quoted;
        ImportCase compressed = plain;
        compressed.bytes = packed;
        const ImportOutcome expected = plain.run({});
        QCOMPARE(differences(compressed.run({}), expected), QString());
        // The case is worth something only if rows arrived and something was reported.
        QVERIFY(expected.rows.size() >= 2);
        QVERIFY(!expected.shown.isEmpty());
    }

    void chunkBoundariesAnywhere_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<qsizetype>("chunkSize");
        for (const QString format : {"gzip", "zstd", "bzip2", "xz", "zip", "tar.gz"}) {
            for (const qsizetype chunkSize : {1, 2, 3, 7, 4096}) {
                QTest::addRow("%s, quoted, %lld", qPrintable(format), qlonglong(chunkSize))
                    << quotedText() << format << true << chunkSize;
            }
        }
        QTest::newRow("gzip, UTF-16, 3") << utf16Text() << "gzip" << false << qsizetype(3);
        QTest::newRow("gzip, plain, 5") << plainText() << "gzip" << false << qsizetype(5);
    }

    // Whatever the pieces the decoded text comes in, the reader gives the same records (a seek back to an
    // unclosed quote's line included, among the bytes kept or by decoding again), and at the end has read the
    // whole compressed file.
    void chunkBoundariesAnywhere()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, format);
        QFETCH(bool, quoted);
        QFETCH(qsizetype, chunkSize);
        Fixture f;
        const QByteArray packed = compressedAs(format, text);
        const QString compressed = f.file(QStringLiteral("packed"), packed);
        qint64 bytesRead = 0;
        QCOMPARE(readRecords(compressed, quoted, chunkSize, &bytesRead),
                 readRecords(f.file(QStringLiteral("plain"), text), quoted, 0));
        QCOMPARE(bytesRead, packed.size());
    }

    void damagedFile_data()
    {
        QTest::addColumn<QByteArray>("packed");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<qint64>("lineReached");
        QTest::addColumn<bool>("checksum");
        // Lines 1 to 4 whole, then line 5 cut by the damage: it is never imported.
        const QByteArray before = "id,name\n1,a\n2,b\n3,c\n4,cut";
        const QByteArray after = " short\n5,e\n6,f\n";
        QTest::newRow("truncated gzip") << gzipped(before) + gzipped(after).first(11)
                                        << "the compressed data end too early" << qint64(4) << false;
        QByteArray secondFrame = zstdCompressed(after);
        secondFrame[3] = 'X';
        QTest::newRow("corrupt zstd") << zstdCompressed(before) + secondFrame << "Unknown frame descriptor" << qint64(4)
                                      << false;
        // Cut after the headers: not a byte of text comes out.
        const QByteArray xz = xzCompressed(before + after);
        QTest::newRow("truncated xz") << xz.first(12 + (uchar(xz.at(12)) + 1) * 4)
                                      << "the compressed data end too early" << qint64(0) << false;
        // The checksum is known only at the end: every line is stored, with a word that it may be damaged.
        QByteArray badChecksum = gzipped(before + after);
        badChecksum[badChecksum.size() - 8] = char(badChecksum.at(badChecksum.size() - 8) ^ 0x55);
        QTest::newRow("gzip checksum") << badChecksum << QString() << qint64(0) << true;
    }

    // Damage found while reading: the lines before it are imported, the line it cuts never is, and one report at
    // the file's INSERT label says where.
    void damagedFile()
    {
        QFETCH(QByteArray, packed);
        QFETCH(QString, detail);
        QFETCH(qint64, lineReached);
        QFETCH(bool, checksum);
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.tableNamePattern = QStringLiteral("t");
        const QString path = f.file(QStringLiteral("orders.csv.gz"), packed);
        f.context.files.append(path);
        f.run();
        const QString description =
            checksum ? QStringLiteral("The compressed file %1 fails the checksum at its end: the rows stored from it "
                                      "may hold damaged data.")
                           .arg(path)
                     : QStringLiteral("The compressed file %1 is damaged after line %2 (%3): the lines after it are "
                                      "not imported.")
                           .arg(path)
                           .arg(lineReached)
                           .arg(detail);
        const int label = 262;
        if (lineReached == 0 && !checksum) {
            // Damaged within the first line: nothing is made.
            QCOMPARE(
                f.ui.shown,
                QList<Shown>({f.error(QStringLiteral("The compressed file %1 is damaged (%2).").arg(path, detail), 152),
                              done()}));
            QCOMPARE(f.tables(), QStringList());
        } else {
            QCOMPARE(f.ui.shown, QList<Shown>({f.error(description, label), done()}));
            const Rows whole{{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "cut short"}, {"5", "e"}, {"6", "f"}};
            QCOMPARE(f.rows(QStringLiteral("t")), checksum ? whole : whole.first(3));
        }
        QCOMPARE(outcomeName(f.ui.reports.at(0).files.at(0).outcome), QStringLiteral("file_damaged"));
    }

    void refusedBeforeReading_data()
    {
        QTest::addColumn<QByteArray>("packed");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("outcome");
        // The dictionary size in the block header of a one-block xz file (its CRC-32 made again), and the window
        // in a zstd frame header, raised to 1 GiB: refused at the header, before any memory is taken.
        QByteArray xz = xzCompressed("a,b\n1,2\n");
        const int headerSize = (uchar(xz.at(12)) + 1) * 4;
        const qsizetype dictionary = xzDictionaryByte(xz);
        QVERIFY(dictionary > 0);
        xz[dictionary] = char(36); // 2^30 bytes
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(xz.constData() + 12), uInt(headerSize - 4));
        for (int i = 0; i < 4; ++i)
            xz[12 + headerSize - 4 + i] = char((crc >> (8 * i)) & 0xFF);
        QTest::newRow("xz dictionary of 1 GiB")
            << xz
            << "The file %1 is not read: it would need more than 256 MB of memory to decompress (its xz dictionary "
               "is too large)."
            << "needs_too_much_memory";
        QByteArray zstd = zstdCompressed("a,b\n1,2\n", 3, true);
        QCOMPARE(uchar(zstd.at(4)) & 0x20, 0); // a window descriptor follows
        zstd[5] = char(20 << 3);
        QTest::newRow("zstd window of 1 GiB")
            << zstd
            << "The file %1 is not read: it would need more than 256 MB of memory to decompress (its zstd window is "
               "too large)."
            << "needs_too_much_memory";
        const ArchivedFiles two{{"b.csv", "a,b\n1,2\n"}, {"sub/a.csv", "a,b\n3,4\n"}};
        QTest::newRow("zip of two files")
            << zipArchive(two)
            << "The archive %1 holds several files (b.csv, sub/a.csv); only an archive that holds one file is read."
            << "several_files";
        QTest::newRow("tar.gz of two files")
            << gzipped(tarArchive(two))
            << "The archive %1 holds several files (b.csv, sub/a.csv); only an archive that holds one file is read."
            << "several_files";
        // Compressed twice: what it decodes to is no text.
        QTest::newRow("gzip of a gzip file")
            << gzipped(gzipped("a,b\n")) << "The file %1 is not a text file (it starts like a gzip file)."
            << "not_text";
    }

    // Files refused before anything is sent: one report at the open step, no table, and the run goes on.
    void refusedBeforeReading()
    {
        QFETCH(QByteArray, packed);
        QFETCH(QString, description);
        QFETCH(QString, outcome);
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.tableNamePattern = QStringLiteral("T[counter]");
        const QString path = f.file(QStringLiteral("data.csv.xz"), packed);
        f.context.files.append(path);
        f.addFile(QStringLiteral("b.csv"), "a,b\n1,2\n");
        f.run();
        QCOMPARE(f.ui.shown, QList<Shown>({f.error(description.arg(path), 148), done()}));
        QCOMPARE(outcomeName(f.ui.reports.at(0).files.at(0).outcome), outcome);
        QCOMPARE(f.tables(), QStringList({"T2"}));
    }

    // A compressed file's refused lines are written as they were read, uncompressed, under its name without the
    // compression extension.
    void refusedLinesUncompressed()
    {
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.tableNamePattern = QStringLiteral("t");
        const QByteArray refused = "2,b," + QByteArray(70000, 'y') + "\r";
        f.addFile(QStringLiteral("orders.csv.zst"), zstdCompressed("n,k,v\r\n1,a,x\r\n" + refused + "\n3,c,z\r\n"));
        f.run();
        const FileReport& file = f.ui.reports.at(0).files.at(0);
        QCOMPARE(file.refusedLinesFile, QStringLiteral("1-orders.csv.refused.txt"));
        QFile lines(f.ui.reports.at(0).folder + u'/' + file.refusedLinesFile);
        QVERIFY(lines.open(QIODevice::ReadOnly));
        QCOMPARE(lines.readAll(), refused + "\n");
        QCOMPARE(f.rows(QStringLiteral("t")), Rows({{"1", "a", "x"}, {"3", "c", "z"}}));
    }
};

QUARRYMARK_TEST(CompressedFilesTest)
#include "tst_compressed.moc"
