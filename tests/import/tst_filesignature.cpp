/*
 * Checks judgeFileStart against raw file starts. Each row pairs a start with the text
 * notTextDescription gives for the path /x/f, which is empty when the start reads as text. The
 * rows cover compressed-format signatures, NUL bytes in the first line, a NUL only in a later
 * line, UTF-16 with and without a byte-order mark, and a NUL just past the part that is looked at.
 */
#include "TestRegistry.h"

#include "import/FileSignature.h"

#include <QTest>

using namespace quarrymark;

// What a file's start says it is: text, a compressed format by its signature, or binary by a NUL byte in the
// first line.
class FileSignatureTest : public QObject
{
    Q_OBJECT

private slots:
    void judgeFileStart_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QString>("description"); // of /x/f, empty for text

        // Puts a row's reason into the fixed sentence, so each row states only the reason.
        const auto notText = [](const char* looks) {
            return QStringLiteral("The file /x/f is not a text file (%1).").arg(QLatin1String(looks));
        };
        QTest::newRow("text") << QByteArray("id,name\n1,Ann\n") << QString();
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("gzip") << QByteArray("\x1F\x8B\x08\x00", 4) << notText("it starts like a gzip file");
        QTest::newRow("zip") << QByteArray("PK\x03\x04\x14\x00", 6) << notText("it starts like a zip file");
        QTest::newRow("empty zip") << QByteArray("PK\x05\x06\x00\x00", 6) << notText("it starts like a zip file");
        QTest::newRow("zstd") << QByteArray("\x28\xB5\x2F\xFD\x04\x58", 6) << notText("it starts like a zstd file");
        QTest::newRow("bzip2") << QByteArray("BZh91AY&SY\x01", 11) << notText("it starts like a bzip2 file");
        QTest::newRow("bzip2, empty stream")
            << QByteArray("BZh9\x17\x72\x45\x38\x50\x90", 10) << notText("it starts like a bzip2 file");
        QTest::newRow("xz") << QByteArray("\xFD"
                                          "7zXZ\x00\x00\x04",
                                          8)
                            << notText("it starts like an xz file");
        // Expected to read as text although it begins with the bzip2 rows' first letters, so those
        // letters alone do not make a bzip2 verdict.
        QTest::newRow("text that starts like bzip2's letters") << QByteArray("BZh1,BZh2\nx,y\n") << QString();
        QTest::newRow("NUL in the first line") << QByteArray("\x7F"
                                                             "ELF\x02\x01\x01\x00\x00",
                                                             9)
                                               << notText("its first line holds NUL bytes");
        // UTF-16 text without a mark has a NUL in every other byte of its first line, so it counts
        // as binary; the two rows with a mark below are judged text.
        QTest::newRow("NUL in the first line of UTF-16 without a mark")
            << QByteArray("a\0,\0b\0\n\0", 8) << notText("its first line holds NUL bytes");
        // A value holding NUL is data: it reaches its column escaped, as every character does.
        QTest::newRow("NUL in a later line") << QByteArray("a,b\n1,n\0l\n", 10) << QString();
        QTest::newRow("UTF-16 with its mark") << QByteArray("\xFF\xFE"
                                                            "a\0,\0b\0",
                                                            8)
                                              << QString();
        QTest::newRow("UTF-16 big endian with its mark") << QByteArray("\xFE\xFF\0a\0,\0b", 8) << QString();
        // kSignatureBytes letters followed by one NUL put that NUL at offset kSignatureBytes; the
        // text verdict shows that byte is not looked at.
        QTest::newRow("NUL past the part looked at")
            << QByteArray(kSignatureBytes, 'a') + QByteArray(1, '\0') << QString();
    }

    void judgeFileStart()
    {
        QFETCH(QByteArray, start);
        QFETCH(QString, description);
        // Judges the start, turns the verdict into the description for /x/f, and compares it with
        // the row.
        QCOMPARE(notTextDescription(QStringLiteral("/x/f"), quarrymark::judgeFileStart(start)), description);
    }
};

QUARRYMARK_TEST(FileSignatureTest)
#include "tst_filesignature.moc"
