/*
 * Drives the file reader and the whole import with each layout option (quote, escape, line end,
 * encoding, skipped lines, footer lines) and checks records, line numbers, held-back footer lines
 * and the line end reported. LayoutReadingTest works on ImportFileReader directly: each case
 * writes its bytes to a temporary file, opens a fresh reader per chunk size, reads the first
 * record and then every record, and turns each into a short text with describe. LayoutImportTest
 * runs the full import through Fixture and compares what a layout-given file stores and reports
 * with what a plain comma file stores. The helpers in the anonymous namespace build options by
 * nesting, each setting one field on a copy that starts as commaOptions.
 */
#include "FileFixtures.h"
#include "ImportFixture.h"
#include "ScriptedUserInterface.h"
#include "TestRegistry.h"
#include "TextFixtures.h"

#include "import/FileLine.h"
#include "import/FilePreview.h"
#include "import/ImportFileReader.h"
#include "import/ImportOptions.h"
#include "platform/TextDecoding.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quarrymark;
using quarrymark::test::done;
using quarrymark::test::Fixture;
using quarrymark::test::ScriptedUserInterface;
using Shown = ScriptedUserInterface::Shown;
using Rows = QList<QVariantList>;

// Lets ImportOptions be a column type for QTest data rows and a QFETCH target;
// addColumn<ImportOptions> needs it.
Q_DECLARE_METATYPE(quarrymark::ImportOptions)

namespace {

// Sizes of 1, 2 and 3 bytes split every separator, escape, CR LF pair and multi-byte character
// across reads; 1 << 20 reads each small file in one piece. Every size must give the same result.
const QList<qsizetype> kChunkSizes{1, 2, 3, 1 << 20};

// One record as a short text: its number, then its fields joined by "|", a quoted field between « »; a quote
// taken as data where it did not close adds " !" and the line where it opened.
QString describe(const FileLine& record, const QString& separator)
{
    QStringList fields;
    // A record the reader has cut into fields is shown value by value; otherwise fieldTexts splits
    // it with the separator passed in.
    if (record.fieldsRead) {
        for (qsizetype i = 0; i < record.fields.size(); ++i) {
            const QString value = utf8ToText(record.value(i));
            // Values are held as UTF-8 bytes and decoded here, so the expected texts can hold any
            // character, e.g. U+FFFD or U+20AC.
            fields.append(record.fields.at(i).quoted ? u'«' + value + u'»' : value);
        }
    } else {
        fields = fieldTexts(record, separator);
    }
    // A record with no fields still shows its number, e.g. "3:", which is how the empty text after
    // a final line end appears in the expected lists.
    QString text = QString::number(record.number) + u':' + fields.join(u'|');
    if (record.unclosedQuoteLine > 0)
        text += QStringLiteral(" !%1").arg(record.unclosedQuoteLine);
    return text;
}

// Options with a comma separator, as a file of these cases is read; the rest is the case's.
ImportOptions commaOptions()
{
    // Only the separator is set; every other option keeps its ImportOptions default, which the
    // cases rely on.
    ImportOptions options;
    options.separatorChoice = SeparatorChoice::Comma;
    return options;
}

// Each helper takes the options by value and returns the changed copy, so calls nest:
// withEscape(bs, withQuote(dq)) sets the quote on comma options, then the escape on that result.
ImportOptions withQuote(QChar quote, ImportOptions options = commaOptions())
{
    options.layout.quote = quote;
    return options;
}

ImportOptions withEscape(QChar escape, ImportOptions options = commaOptions())
{
    options.layout.escape = escape;
    return options;
}

ImportOptions withLineEnd(LineEndChoice lineEnd, ImportOptions options = commaOptions())
{
    options.layout.lineEnd = lineEnd;
    return options;
}

ImportOptions withEncoding(EncodingChoice encoding, ImportOptions options = commaOptions())
{
    options.layout.encoding = encoding;
    return options;
}

ImportOptions withSkip(int lines, ImportOptions options = commaOptions())
{
    options.layout.skipLines = lines;
    return options;
}

ImportOptions withFooter(int lines, ImportOptions options = commaOptions())
{
    options.layout.footerLines = lines;
    return options;
}

// Turns off creating a new table; in the rows that use it the first line is read as data, so a
// quote opened there may span lines instead of closing at the names' line end.
ImportOptions appending(ImportOptions options = commaOptions())
{
    options.createNewTable = false;
    return options;
}

} // namespace

// The reader with each layout option, alone and mixed: the first record, every record with its line number,
// the footer lines left out and the line end used, alike in pieces of any size.
class LayoutReadingTest : public QObject
{
    Q_OBJECT

private slots:
    // Columns: first is the describe text of firstRecord, records every record nextLine yields,
    // footer each held-back line as "number:text", lineEnd the name of the line end in the
    // reader's facts.
    void readsTheLayoutGiven_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<ImportOptions>("options");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QStringList>("footer");
        QTest::addColumn<QString>("lineEnd");

        const QChar dq(u'"');
        const QChar sq(u'\'');
        const QChar bs(u'\\');
        // Quote characters: a doubled one inside quotes is one; the other kind is data.
        QTest::newRow("single quote") << QByteArray("'a,b',c\n'it''s',\"d\"\n") << withQuote(sq) << "1:«a,b»|c"
                                      << QStringList{"1:«a,b»|c", "2:«it's»|\"d\"", "3:"} << QStringList{} << "lf";
        QTest::newRow("double quote given as the quote") << QByteArray("\"a,b\",c\n") << withQuote(dq) << "1:«a,b»|c"
                                                         << QStringList{"1:«a,b»|c", "2:"} << QStringList{} << "lf";
        // Escapes: inside quotes or not, the next character is data.
        QTest::newRow("escape with quotes")
            << QByteArray("\"a\\\"b\",c\\,d,e\\\\f\n") << withEscape(bs, withQuote(dq)) << "1:«a\"b»|c,d|e\\f"
            << QStringList{"1:«a\"b»|c,d|e\\f", "2:"} << QStringList{} << "lf";
        QTest::newRow("escape without quotes") << QByteArray("a\\,b,\"c\\\"\n") << withEscape(bs) << "1:a,b|\"c\""
                                               << QStringList{"1:a,b|\"c\"", "2:"} << QStringList{} << "lf";
        QTest::newRow("escaped quote at a field's start does not open it")
            << QByteArray("\\\"a,b\"\n") << withEscape(bs, withQuote(dq)) << "1:\"a|b\""
            << QStringList{"1:\"a|b\"", "2:"} << QStringList{} << "lf";
        QTest::newRow("escaped line feed is data") << QByteArray("a\\\nb,c\nd,e") << withEscape(bs) << "1:a\nb|c"
                                                   << QStringList{"1:a\nb|c", "3:d|e"} << QStringList{} << "lf";
        // The escaped CR LF counts as one break and shows as "\n" in the value.
        QTest::newRow("escaped CR LF is one line break")
            << QByteArray("a\\\r\nb,c\r\nd,e\r\n") << withEscape(bs) << "1:a\nb|c"
            << QStringList{"1:a\nb|c", "3:d|e", "4:"} << QStringList{} << "lf";
        QTest::newRow("escaped line feed inside quotes")
            << QByteArray("\"a\\\nb\",c\n") << appending(withEscape(bs, withQuote(dq))) << "1:«a\nb»|c"
            << QStringList{"1:«a\nb»|c", "3:"} << QStringList{} << "lf";
        // An escape with nothing after it has no character to protect and stays in the value as
        // "b\\".
        QTest::newRow("escape as the last byte is data") << QByteArray("x\na,b\\") << withEscape(bs) << "1:x"
                                                         << QStringList{"1:x", "2:a|b\\"} << QStringList{} << "lf";
        // Line ends.
        QTest::newRow("cr") << QByteArray("a,b\rc,d\r") << withLineEnd(LineEndChoice::Cr) << "1:a|b"
                            << QStringList{"1:a|b", "2:c|d", "3:"} << QStringList{} << "cr";
        // With CR chosen, a CR LF pair still ends one line, so the LF does not start record 2.
        QTest::newRow("cr: a CR LF pair is one end")
            << QByteArray("a,b\r\nc,d") << withLineEnd(LineEndChoice::Cr) << "1:a|b" << QStringList{"1:a|b", "2:c|d"}
            << QStringList{} << "cr";
        // With CR chosen, a line feed alone is an ordinary character inside the field.
        QTest::newRow("cr: a line feed alone is data")
            << QByteArray("a\nb,c\rd,e") << withLineEnd(LineEndChoice::Cr) << "1:a\nb|c"
            << QStringList{"1:a\nb|c", "2:d|e"} << QStringList{} << "cr";
        // Inside quotes both "\r" and "\r\n" stay in the value as written, yet still advance the
        // line count: records are numbered 1, 3 and 5.
        QTest::newRow("cr: quoted line break kept as written")
            << QByteArray("\"a\rb\",c\r\"d\r\ne\"\rf") << appending(withQuote(dq, withLineEnd(LineEndChoice::Cr)))
            << "1:«a\rb»|c" << QStringList{"1:«a\rb»|c", "3:«d\r\ne»", "5:f"} << QStringList{} << "cr";
        // Auto reports "cr" for CR alone but "lf" for CR LF in the next row, and "lf" when no line
        // end is present.
        QTest::newRow("auto: CR alone") << QByteArray("a,b\rc,d") << withLineEnd(LineEndChoice::Auto) << "1:a|b"
                                        << QStringList{"1:a|b", "2:c|d"} << QStringList{} << "cr";
        QTest::newRow("auto: CR LF") << QByteArray("a,b\r\nc,d") << withLineEnd(LineEndChoice::Auto) << "1:a|b"
                                     << QStringList{"1:a|b", "2:c|d"} << QStringList{} << "lf";
        QTest::newRow("auto: no line end") << QByteArray("a,b") << withLineEnd(LineEndChoice::Auto) << "1:a|b"
                                           << QStringList{"1:a|b"} << QStringList{} << "lf";
        // With LF chosen, a CR alone ends nothing, so the whole file is a single record 1.
        QTest::newRow("lf: CR alone is one line")
            << QByteArray("a,b\rc,d") << commaOptions() << "1:a|b" << QStringList{"1:a|bc|d"} << QStringList{} << "lf";
        // Encodings.
        QTest::newRow("iso-8859-1") << QByteArray("\xE9,\x80\n") << withEncoding(EncodingChoice::Iso8859_1)
                                    << QStringLiteral("1:\u00e9|\u0080")
                                    << QStringList{QStringLiteral("1:\u00e9|\u0080"), "2:"} << QStringList{} << "lf";
        // The encoding given is used even when the bytes are valid UTF-8: C3 A9 become two
        // characters and 0x80 becomes U+20AC.
        QTest::newRow("windows-1252 chosen for valid utf-8")
            << QByteArray("\xC3\xA9,\x80\n") << withEncoding(EncodingChoice::Windows1252)
            << QStringLiteral("1:\u00c3\u00a9|\u20ac") << QStringList{QStringLiteral("1:\u00c3\u00a9|\u20ac"), "2:"}
            << QStringList{} << "lf";
        // The leading byte order mark is dropped and the invalid byte E9 becomes U+FFFD.
        QTest::newRow("utf-8 chosen: invalid bytes read as U+FFFD, a mark dropped")
            << QByteArray("\xEF\xBB\xBF"
                          "a\xE9,b\n")
            << withEncoding(EncodingChoice::Utf8) << QStringLiteral("1:a\uFFFD|b")
            << QStringList{QStringLiteral("1:a\uFFFD|b"), "2:"} << QStringList{} << "lf";
        // The length is given because the text holds zero bytes, at which a plain char pointer
        // would end the array.
        QTest::newRow("utf-16le without a mark")
            << QByteArray("a\0,\0b\0\n\0c\0,\0d\0", 14) << withEncoding(EncodingChoice::Utf16LittleEndian) << "1:a|b"
            << QStringList{"1:a|b", "2:c|d"} << QStringList{} << "lf";
        // The FE FF mark is consumed; the final "c" has no line end and is still record 2.
        QTest::newRow("utf-16be with its mark, cr")
            << QByteArray("\xFE\xFF\0a\0,\0b\0\r\0c", 12)
            << withLineEnd(LineEndChoice::Cr, withEncoding(EncodingChoice::Utf16BigEndian)) << "1:a|b"
            << QStringList{"1:a|b", "2:c"} << QStringList{} << "cr";
        // Lines skipped: not cut, a quote in them means nothing; numbers stay the file's.
        QTest::newRow("skip lines") << QByteArray("Export of \"things\nPREAMBLE,,,\nh1,h2\n1,2\n")
                                    << withSkip(2, withQuote(dq)) << "3:h1|h2" << QStringList{"3:h1|h2", "4:1|2", "5:"}
                                    << QStringList{} << "lf";
        // The skipped line is counted, so the names are record 2 and numbers stay the file's.
        QTest::newRow("skip lines, cr") << QByteArray("title\rh1,h2\r1,2")
                                        << withSkip(1, withLineEnd(LineEndChoice::Cr)) << "2:h1|h2"
                                        << QStringList{"2:h1|h2", "3:1|2"} << QStringList{} << "cr";
        // When every line is skipped, nextLine yields nothing and the first record is empty,
        // numbered 0.
        QTest::newRow("skip every line") << QByteArray("a\nb\n") << withSkip(2) << "0:" << QStringList{}
                                         << QStringList{} << "lf";
        // Skipping more lines than the file has behaves like skipping all of them, with no error.
        QTest::newRow("skip more lines than there are")
            << QByteArray("a\nb") << withSkip(5) << "0:" << QStringList{} << QStringList{} << "lf";
        // Footer lines: held back, left out, listed; the empty text after the last line end is none.
        QTest::newRow("footer") << QByteArray("h\n1\n2\nTotal,3\nend\n") << withFooter(2) << "1:h"
                                << QStringList{"1:h", "2:1", "3:2"} << QStringList{"4:Total,3", "5:end"} << "lf";
        QTest::newRow("footer of a quoted record over two lines, after skipped lines")
            << QByteArray("pre\nh,i\n1,2\n\"note\nmore\",x") << withFooter(1, withSkip(1, withQuote(dq))) << "2:h|i"
            << QStringList{"2:h|i", "3:1|2"} << QStringList{"4:\"note\nmore\",x"} << "lf";
        QTest::newRow("footer longer than the file")
            << QByteArray("h\n1\n") << withFooter(3) << "1:h" << QStringList{} << QStringList{"1:h", "2:1"} << "lf";
        // A quote in the column names closes on their line or is data; data lines keep theirs.
        QTest::newRow("stray quote in the names")
            << QByteArray("a,\"b,c\nd,\"e\nf,g\"\n") << withQuote(dq) << "1:a|\"b|c !1"
            << QStringList{"1:a|\"b|c !1", "2:d|«e\nf,g»", "4:"} << QStringList{} << "lf";
        QTest::newRow("stray quote in the first line of an append: data")
            << QByteArray("a,\"b,c\nd,e\"\n") << appending(withQuote(dq)) << "1:a|«b,c\nd,e»"
            << QStringList{"1:a|«b,c\nd,e»", "3:"} << QStringList{} << "lf";
        QTest::newRow("quoted names closed on their line")
            << QByteArray("\"a,b\",c\n\"x\ny\",z\n") << withQuote(dq) << "1:«a,b»|c"
            << QStringList{"1:«a,b»|c", "2:«x\ny»|z", "4:"} << QStringList{} << "lf";
    }

    void readsTheLayoutGiven()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(ImportOptions, options);
        QFETCH(QString, first);
        QFETCH(QStringList, records);
        QFETCH(QStringList, footer);
        QFETCH(QString, lineEnd);
        QTemporaryDir folder;
        const QString path = test::writeFile(folder.filePath(QStringLiteral("layout.txt")), bytes);
        // Taken once; describe needs it for records that were not cut into fields.
        const QString separator = options.separator();
        for (const qsizetype chunkSize : kChunkSizes) {
            // A new reader for each chunk size, since reading consumes it and each size must start
            // from the file's beginning.
            ImportFileReader reader(path);
            reader.setChunkSize(chunkSize);
            reader.setOptions(options);
            reader.open();
            // The facts are already known after open, before any record is read.
            QCOMPARE(lineEndName(reader.facts().lineEnd), lineEnd);
            FileLine firstRecord;
            // Reading the first record does not consume it: the records lists show nextLine
            // yielding record 1 again.
            reader.firstRecord(firstRecord);
            QCOMPARE(describe(firstRecord, separator), first);
            QStringList read;
            FileLine record;
            while (reader.nextLine(record))
                read.append(describe(record, separator));
            QCOMPARE(read, records);
            QStringList leftOut;
            // Footer lines are available only after nextLine has returned false, since they are
            // held back until the end is seen.
            for (const LeftOutLine& line : reader.footerLinesLeftOut())
                leftOut.append(QString::number(line.line) + u':' + line.text);
            QCOMPARE(leftOut, footer);
        }
    }

    // The preview reads a file as the import does: lines skipped, quotes and escapes, line ends, the footer.
    void previewReadsTheLayout()
    {
        QTemporaryDir folder;
        const QString path = test::writeFile(folder.filePath(QStringLiteral("preview.txt")),
                                             "Stock taken 2026\r'item','note'\r'knife','5\\' long'\rTotal,1\r");
        ImportOptions options = withFooter(1, withSkip(1, withEscape(u'\\', withQuote(u'\''))));
        // Set after the helpers so the preview has to find the CR line end itself.
        options.layout.lineEnd = LineEndChoice::Auto;
        const FilePreview preview = previewFile(path, options);
        QCOMPARE(preview.columnNames, QStringList({"item", "note"}));
        QList<PreviewRecord> expected(2);
        expected[0] = {2, {QStringLiteral("item"), QStringLiteral("note")}, 2, false, false};
        expected[1] = {3, {QStringLiteral("knife"), QStringLiteral("5' long")}, 2, false, true};
        QCOMPARE(preview.records, expected);
    }

    // Read at line feeds, a file of CR-ended lines says so in its facts; a file with a line feed does not.
    void carriageReturnsAlone_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("alone");
        // The flag is set only when CRs end lines and no line feed appears anywhere in the file.
        QTest::newRow("cr alone") << QByteArray("a,b\rc,d\r") << true;
        QTest::newRow("cr lf") << QByteArray("a,b\r\nc,d\r\n") << false;
        // A line feed after two CR-ended lines clears the flag, so the whole file must be seen, in
        // any chunk size.
        QTest::newRow("a line feed late") << QByteArray("a,b\rc,d\re\n") << false;
        // A file with no line end at all is not taken for CR-ended.
        QTest::newRow("no line end") << QByteArray("a,b") << false;
    }

    void carriageReturnsAlone()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, alone);
        QTemporaryDir folder;
        const QString path = test::writeFile(folder.filePath(QStringLiteral("cr.txt")), bytes);
        for (const qsizetype chunkSize : kChunkSizes) {
            ImportFileReader reader(path);
            reader.setChunkSize(chunkSize);
            reader.setOptions(commaOptions());
            reader.open();
            QCOMPARE(reader.facts().carriageReturnsAlone, alone);
        }
    }
};

// A file read with its layout given stores what the same file written plainly stores, and reports the same.
class LayoutImportTest : public QObject
{
    Q_OBJECT

    struct Outcome
    {
        QStringList columns;
        Rows rows;
        QList<Shown> shown;
        // Left empty when the run produced no report, so such outcomes still compare equal.
        QList<qint64> counts; // rows stored, lines refused, lines skipped

        // Compared member by member, so messages shown to the user must match as well as the
        // stored data.
        bool operator==(const Outcome&) const = default;
    };

    // Each call builds its own Fixture, so runs share no tables and every new table is NewTable1.
    static Outcome import(const QByteArray& bytes, const ImportOptions& options, qsizetype chunk)
    {
        Fixture f;
        f.context.chunkBytes = chunk;
        f.context.importOptions = options;
        f.addFile(QStringLiteral("file.txt"), bytes);
        f.run();
        // Columns, rows and messages come straight from the run; counts come from the first file
        // of the first report.
        Outcome outcome{f.columns(QStringLiteral("NewTable1")), f.rows(QStringLiteral("NewTable1")), f.ui.shown, {}};
        if (!f.ui.reports.isEmpty()) {
            const FileReport& file = f.ui.reports.at(0).files.at(0);
            outcome.counts = {file.rowsStored, file.linesRefused, file.linesSkipped};
        }
        return outcome;
    }

private slots:
    void storesWhatThePlainFileStores_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<ImportOptions>("options");
        QTest::addColumn<QByteArray>("plain");
        // The last line "," stores a row of two empty values, which every layout-given variant
        // must reproduce.
        const QByteArray plain = "name,town\nAda,Penzance\nBo,St Ives\n,\n";
        QTest::newRow("preamble and footer")
            << QByteArray("Export of 2026-12-13\nPREAMBLE,,,\nname,town\nAda,Penzance\nBo,St Ives\n,\nTotal,3\n")
            << withFooter(1, withSkip(2)) << plain;
        QTest::newRow("single quotes and escapes")
            << QByteArray("'name','town'\n'Ada','Pen\\'s \\\\ zance'\n'Bo',St\\\\Ives\n,\n")
            << withEscape(u'\\', withQuote(u'\'')) << QByteArray("name,town\nAda,Pen's \\ zance\nBo,St\\Ives\n,\n");
        QTest::newRow("old Mac line ends")
            << QByteArray("name,town\rAda,Penzance\rBo,St Ives\r,\r") << withLineEnd(LineEndChoice::Cr) << plain;
        QTest::newRow("line ends found") << QByteArray("name,town\rAda,Penzance\rBo,St Ives\r,\r")
                                         << withLineEnd(LineEndChoice::Auto) << plain;
        QTest::newRow("iso-8859-1") << QByteArray("name,town\nZo\xEB,S\xE8te\n")
                                    << withEncoding(EncodingChoice::Iso8859_1)
                                    << QByteArray("name,town\nZo\xC3\xAB,S\xC3\xA8te\n");
        // utf16Units with false gives the text without a byte order mark, so the encoding comes
        // only from the options.
        QTest::newRow("utf-16le without a mark, skipped line, cr")
            << test::utf16Units(QStringLiteral("title\rname,town\rAda,Penzance\rBo,St Ives\r,\r"), false)
            << withSkip(1, withLineEnd(LineEndChoice::Cr, withEncoding(EncodingChoice::Utf16LittleEndian))) << plain;
    }

    void storesWhatThePlainFileStores()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(ImportOptions, options);
        QFETCH(QByteArray, plain);
        // The plain file is imported once with comma options as the reference; each chunk size of
        // the layout-given file must match it exactly.
        const Outcome expected = import(plain, commaOptions(), 0);
        for (const qsizetype chunk : kChunkSizes)
            QCOMPARE(import(bytes, options, chunk), expected);
    }

    // The options given where the plain file's would not cut it alike: the plain file has a comma in a value.
    // The footer's lines are listed in the run report with their line numbers.
    void footerLinesAreListed()
    {
        Fixture f;
        f.context.importOptions = withFooter(2, withSkip(1));
        f.addFile(QStringLiteral("file.txt"), "Stock\nitem,count\nknife,3\n\nTotal,3\nEnd of report\n");
        f.run();
        QCOMPARE(f.rows(QStringLiteral("NewTable1")), Rows({{"knife", "3"}}));
        // Footer lines are listed by their file line numbers, 5 and 6, not by position in the
        // footer.
        QCOMPARE(f.ui.reports.at(0).files.at(0).footerLinesLeftOut,
                 (QList<LeftOutLine>{{5, QStringLiteral("Total,3")}, {6, QStringLiteral("End of report")}}));
    }

    // With quoted fields on, a stray quote in the names no longer pulls the data lines into them: the quote
    // is data, the names end at their line, and one report says so at the first line's label.
    void strayQuoteInTheNames()
    {
        Fixture f;
        f.context.importOptions = commaOptions();
        f.context.importOptions.quotedFields = true;
        f.addFile(QStringLiteral("file.txt"), "id,\"name,town\n1,Ada,Penzance\n2,Bo,\"St Ives\"\n");
        f.run();
        const QString path = f.context.files.at(0);
        // The names' line is reported as one error with code 152, followed by the done message,
        // and no other message.
        QCOMPARE(f.ui.shown,
                 (QList<Shown>{f.error(QStringLiteral("A quoted field in the column names of %1 opens on line 1 and "
                                                      "does not close on that line. The names were read from line 1 "
                                                      "alone, with that quote as data.")
                                           .arg(path),
                                       152),
                               done()}));
        QCOMPARE(f.ui.records.at(0).lineNumber, 1);
        // The stray quote is data, so the comma after it still separates "name" from "town".
        QCOMPARE(f.columns(QStringLiteral("NewTable1")), QStringList({"id", "name", "town"}));
        QCOMPARE(f.rows(QStringLiteral("NewTable1")), Rows({{"1", "Ada", "Penzance"}, {"2", "Bo", "St Ives"}}));
    }

    // Read at line feeds, a file of CR-ended lines stores nothing and its report says why and what reads it.
    void carriageReturnsAloneGetAHint()
    {
        Fixture f;
        f.context.importOptions = commaOptions();
        f.addFile(QStringLiteral("file.txt"), "name,town\rAda,Penzance\rBo,St Ives\r");
        f.run();
        // Read at line feeds, CRs alone end no line, so the whole file is one names line and no
        // row is stored.
        QCOMPARE(f.rows(QStringLiteral("NewTable1")), Rows{});
        QCOMPARE(f.ui.reports.at(0).files.at(0).hint,
                 QStringLiteral("lines end with CR alone; --line-end cr reads them"));
    }
};

// Both classes are registered; the moc include below is needed because both are declared with
// Q_OBJECT in this file.
QUARRYMARK_TEST(LayoutReadingTest)
QUARRYMARK_TEST(LayoutImportTest)
#include "tst_layoutreading.moc"
