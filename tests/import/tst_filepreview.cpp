/*
 * Tests previewFile and previewEntry, which read the start of a file through the import's reader
 * and report what an import with given ImportOptions would do. That report covers the encoding,
 * the column names, each record's line, values and field count and whether it would be sent,
 * separator and quoted-field hints, detected types, and how file columns map to a table's when
 * appending by name. Most tests write their bytes to a fresh numbered file through write and build
 * options from separatedBy. describe turns records into short texts so whole lists compare at
 * once. The column-matching tests create a table in a TestDatabase, and one shares a
 * PreviewColumnsMemo across calls.
 */
#include "CompressedFixtures.h"
#include "TestDatabase.h"
#include "TestRegistry.h"
#include "TextFixtures.h"

#include "actions/MainWindowActions.h"
#include "folders/SampleFiles.h"
#include "import/FilePreview.h"
#include "import/SqlText.h"
#include "platform/Failure.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace quarrymark;
using quarrymark::test::utf16File;

namespace {

// A record as one short text: "line: values [field count]", values joined by "|" (NULL for NULL), then
// " differs" when its count is not the first record's and " sent" when the import sends it.
QStringList describe(const QList<PreviewRecord>& records)
{
    QStringList texts;
    for (const PreviewRecord& record : records) {
        QStringList values;
        for (const QVariant& value : record.values)
            values.append(value.isNull() ? QStringLiteral("NULL") : value.toString());
        QString text =
            QStringLiteral("%1: %2 [%3]").arg(record.lineNumber).arg(values.join(u'|')).arg(record.fieldCount);
        if (record.countDiffers)
            text += QStringLiteral(" differs");
        if (record.sent)
            text += QStringLiteral(" sent");
        texts.append(text);
    }
    return texts;
}

// Starts from the options' defaults and changes only the separator; the other text matters only
// with SeparatorChoice::Other, as in eachEncoding's ";".
ImportOptions separatedBy(SeparatorChoice choice, const QString& other = {})
{
    ImportOptions options;
    options.separatorChoice = choice;
    options.otherSeparatorText = other;
    return options;
}

} // namespace

// What a preview shows of a file's start: read by the import's reader with the import's rules.
class FilePreviewTest : public QObject
{
    Q_OBJECT

private slots:
    // The same two lines in five encodings; "ë" is the one non-ASCII character, so each encoding
    // gives it different bytes and a wrong guess shows in the second record.
    void eachEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        const QString text = QStringLiteral("Name;Town\r\nZo\u00eb;Penzance\r\n");
        QTest::newRow("utf-8") << text.toUtf8() << "UTF-8";
        QTest::newRow("utf-8 with bom") << "\xEF\xBB\xBF" + text.toUtf8() << "UTF-8 with BOM";
        QTest::newRow("utf-16 le") << utf16File(text, false) << "UTF-16 LE";
        QTest::newRow("utf-16 be") << utf16File(text, true) << "UTF-16 BE";
        // toLatin1 serves for the Windows-1252 row because "ë" is the same single byte in both.
        QTest::newRow("windows-1252") << text.toLatin1() << "Windows-1252";
    }

    void eachEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        // The separator is set to ";" by hand, so no separator hint is expected at the end.
        const FilePreview preview = previewFile(write(bytes), separatedBy(SeparatorChoice::Other, ";"));
        QCOMPARE(preview.encoding, encoding);
        QCOMPARE(preview.wholeFile, true);
        QCOMPARE(preview.columnNames, QStringList({"Name", "Town"}));
        QCOMPARE(preview.firstLineFieldCount, 2);
        // Under these options the first record gives the column names, so it is listed but not
        // sent; only the second is.
        QCOMPARE(describe(preview.records),
                 QStringList({"1: Name|Town [2]", QStringLiteral("2: Zo\u00eb|Penzance [2] sent")}));
        // Two, not three: the empty text after the final CR LF is no line.
        QCOMPARE(preview.linesRead, 2);
        QCOMPARE(preview.suggestedSeparatorLabel, QString());
    }

    // Records are split as the import sends them: as many values as the first record has fields, missing
    // ones NULL, extra ones dropped; a count other than the first record's is marked.
    void fieldCountMarks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<QStringList>("records");
        QTest::newRow("plain") << QByteArray("a,b,c\n1,2,3\n4,\"5\"\n\n6,7,8,9\nsingle\n") << false
                               << QStringList{"1: a|b|c [3]", "2: 1|2|3 [3] sent", "3: 4|5|NULL [2] differs sent",
                                              "5: 6|7|8 [4] differs sent", "6: single|NULL|NULL [1] differs"};
        QTest::newRow("quoted") << QByteArray("\"a,b\",c\n\"x\ny\",\"\"\n1,2,3\n") << true
                                << QStringList{"1: a,b|c [2]", "2: x\ny| [2] sent", "4: 1|2 [3] differs sent"};
    }

    void fieldCountMarks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, quoted);
        QFETCH(QStringList, records);
        ImportOptions options = separatedBy(SeparatorChoice::Comma);
        options.quotedFields = quoted;
        const FilePreview preview = previewFile(write(bytes), options);
        QCOMPARE(describe(preview.records), records);
    }

    // Which records become rows, and whether names come from the first one, follow the options.
    void sentRecordsFollowTheMode_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<bool>("namesFromFirstLine");
        QTest::addColumn<int>("skipFirstLine");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("records");
        // The second record is sent in every row; only the first one's fate changes.
        const QStringList firstSent{"1: h1|h2 [2] sent", "2: 1|2 [2] sent"};
        const QStringList firstNotSent{"1: h1|h2 [2]", "2: 1|2 [2] sent"};
        // In these rows creating a table leaves the first record unsent whether or not names come
        // from it; appending sends it unless skipFirstLine skips it, and gives no column names
        // whatever namesFromFirstLine says.
        QTest::newRow("create, names from it") << true << true << 0 << QStringList{"h1", "h2"} << firstNotSent;
        QTest::newRow("create, names asked") << true << false << 0 << QStringList{} << firstNotSent;
        QTest::newRow("append") << false << true << 0 << QStringList{} << firstSent;
        QTest::newRow("append, first line skipped") << false << true << 1 << QStringList{} << firstNotSent;
    }

    void sentRecordsFollowTheMode()
    {
        QFETCH(bool, create);
        QFETCH(bool, namesFromFirstLine);
        QFETCH(int, skipFirstLine);
        QFETCH(QStringList, names);
        QFETCH(QStringList, records);
        ImportOptions options = separatedBy(SeparatorChoice::Comma);
        options.createNewTable = create;
        options.namesFromFirstLine = namesFromFirstLine;
        options.skipFirstLine = skipFirstLine;
        // The file has no final line feed, so the second record ends at the end of the file.
        const FilePreview preview = previewFile(write("h1,h2\n1,2"), options);
        QCOMPARE(preview.columnNames, names);
        QCOMPARE(describe(preview.records), records);
    }

    void separatorHint_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("separator"); // a SeparatorChoice
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<QString>("label");
        const int commaSpace = int(SeparatorChoice::CommaSpace);
        const int comma = int(SeparatorChoice::Comma);
        const int other = int(SeparatorChoice::Other);
        // Each row gives the file, the chosen separator, the other text, quoted fields and the
        // expected label; here CommaSpace is chosen, yet only the comma splits the lines, so Comma
        // is named.
        QTest::newRow("comma, read with the default")
            << QByteArray("a,b,c\n1,2,3\n") << commaSpace << "" << false << "Comma";
        // Both comma and comma-space split "a, b" in two, and comma-space is the one named.
        QTest::newRow("comma-space rather than comma")
            << QByteArray("a, b\n1, 2\n") << other << ":" << false << "Comma-space";
        QTest::newRow("tab") << QByteArray("a\tb\n1\t2") << comma << "" << false << "Tab";
        QTest::newRow("semicolon") << QByteArray("a;b\r\n1;2\r\n") << commaSpace << "" << false << ";";
        QTest::newRow("bar") << QByteArray("a|b|c\n1|2|3\n") << commaSpace << "" << false << "|";
        // The ";" inside quotes would split the first field, but with quoted fields on only the
        // comma outside them counts.
        QTest::newRow("quoted: separators inside quotes do not count")
            << QByteArray("\"a;b\",c\n\"x;y\",z\n") << other << ";" << true << "Comma";
        // An empty label means no hint: the chosen separator already splits the lines, the other
        // choices give lines of differing counts, or none splits them at all.
        QTest::newRow("no hint: the options split already") << QByteArray("a,b\n1,2\n") << comma << "" << false << "";
        QTest::newRow("no hint: counts differ") << QByteArray("a;b\n1;2;3\n") << comma << "" << false << "";
        QTest::newRow("no hint: nothing fits") << QByteArray("ab\ncd\n") << comma << "" << false << "";
        QTest::newRow("no hint: empty file") << QByteArray() << comma << "" << false << "";
    }

    void separatorHint()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, separator);
        QFETCH(QString, other);
        QFETCH(bool, quoted);
        QFETCH(QString, label);
        ImportOptions options = separatedBy(SeparatorChoice(separator), other);
        options.quotedFields = quoted;
        const FilePreview preview = previewFile(write(bytes), options);
        QCOMPARE(preview.suggestedSeparatorLabel, label);
        // Maps each expected label to the separator text the preview must give with it; the empty
        // label maps to the empty text, so no hint also means no separator.
        static const QHash<QString, QString> texts{
            {"Comma", ","}, {"Comma-space", ", "}, {"Tab", "\t"}, {";", ";"}, {"|", "|"}, {"", ""}};
        QCOMPARE(preview.suggestedSeparator, texts.value(label));
    }

    // The lines the records shown cover, counted as a person counts the file's lines: the empty text after
    // the last line feed is no line of its own.
    void linesReadAreTheFilesLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("lines");
        // In these rows the final line feed adds no line, CR LF counts like a line feed, an empty
        // line inside counts, and a record quoted over two lines counts both.
        QTest::newRow("last line ends in a line feed") << QByteArray("a,b\n1,2\n3,4\n") << qint64(3);
        QTest::newRow("last line without a line feed") << QByteArray("a,b\n1,2\n3,4") << qint64(3);
        QTest::newRow("CR LF") << QByteArray("a,b\r\n1,2\r\n") << qint64(2);
        QTest::newRow("an empty line inside") << QByteArray("a,b\n\n1,2\n") << qint64(3);
        QTest::newRow("one line") << QByteArray("a,b\n") << qint64(1);
        QTest::newRow("quoted record over two lines") << QByteArray("a,b\n\"x\ny\",2\n") << qint64(3);
        QTest::newRow("empty file") << QByteArray() << qint64(0);
    }

    void linesReadAreTheFilesLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, lines);
        ImportOptions options = separatedBy(SeparatorChoice::Comma);
        options.quotedFields = true;
        QCOMPARE(previewFile(write(bytes), options).linesRead, lines);
    }

    // Counts that differ where the lines hold double quotes suggest quoted fields, unless they are on.
    void quotedFieldsHint_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<bool>("hint");
        QTest::newRow("separator inside quotes") << QByteArray("id,note\n1,\"a, b\"\n2,c\n") << false << true;
        QTest::newRow("quotes in the first line only") << QByteArray("\"id\",\"note\"\n1,a,b\n") << false << true;
        // Already quoted, no hint comes even though the lone "3" differs; "counts alike" gets none
        // though quotes are present.
        QTest::newRow("already quoted") << QByteArray("id,note\n1,\"a, b\"\n2,\"c\nd\"\n3\n") << true << false;
        QTest::newRow("counts alike") << QByteArray("\"id\",\"note\"\n1,\"a\"\n") << false << false;
        QTest::newRow("no double quotes") << QByteArray("id,note\n1,a,b\n") << false << false;
    }

    void quotedFieldsHint()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, quoted);
        QFETCH(bool, hint);
        ImportOptions options = separatedBy(SeparatorChoice::Comma);
        options.quotedFields = quoted;
        QCOMPARE(previewFile(write(bytes), options).suggestQuotedFields, hint);
    }

    // A file compressed twice is not shown as text: the preview says what the import would.
    void notATextFileFails()
    {
        const QString path = write(quarrymark::test::gzipped(quarrymark::test::gzipped("a,b\n")));
        // QFAIL runs only if previewFile returns; the Failure's text must name the path and the
        // gzip start.
        try {
            previewFile(path, {});
            QFAIL("a gzip file was previewed as text");
        } catch (const Failure& failure) {
            QCOMPARE(failure.description(),
                     QStringLiteral("The file %1 is not a text file (it starts like a gzip file).").arg(path));
        }
    }

    // Only the start is read: 20 records at most, and no more than 64 KB, a record cut there left out.
    void onlyTheStartIsRead()
    {
        // A header and 100 records of one short line each, far more than kPreviewRecords.
        QByteArray many = "n,x\n";
        for (int i = 1; i <= 100; ++i)
            many += QByteArray::number(i) + ",y\n";
        FilePreview preview = previewFile(write(many), separatedBy(SeparatorChoice::Comma));
        QCOMPARE(preview.records.size(), kPreviewRecords);
        // There are no empty lines, so record n is line n and the last kept record's line number
        // equals the count.
        QCOMPARE(preview.records.last().lineNumber, kPreviewRecords);
        QCOMPARE(preview.linesRead, kPreviewRecords);

        // Each line is 5,003 bytes (5,000 'v', a comma, 'w' and a line feed), and 40 of them make
        // 200,120 bytes, past kPreviewBytes.
        const QByteArray longLine = QByteArray(5000, 'v') + ",w\n";
        preview = previewFile(write(longLine.repeated(40)), separatedBy(SeparatorChoice::Comma));
        // The lines that fit whole in kPreviewBytes; the integer division drops the one cut at the
        // limit, which is left out. With 65,536 bytes that is 13 lines, 65,039 bytes.
        const int whole = int(kPreviewBytes / longLine.size());
        QCOMPARE(preview.wholeFile, false);
        QCOMPARE(preview.records.size(), whole);
        QCOMPARE(preview.linesRead, whole);

        // A first line longer than the part is shown cut rather than not at all.
        preview = previewFile(write(QByteArray(100000, 'z') + ",end\n"), separatedBy(SeparatorChoice::Comma));
        // The run of 100,000 'z' alone passes the limit, so the one record holds its first
        // kPreviewBytes characters and ",end" is never read, leaving one field.
        QCOMPARE(preview.records.size(), 1);
        QCOMPARE(preview.records.at(0).values, QVariantList{QString(kPreviewBytes, u'z')});
    }

    void utf16Sample()
    {
        // samplesFolder finds the samples from the test binary's folder; CrewRoster.txt is read
        // with a comma chosen, so the encoding and the Tab hint come from the file itself.
        const QString path = samplesFolder(QCoreApplication::applicationDirPath()) + QStringLiteral("CrewRoster.txt");
        const FilePreview preview = previewFile(path, separatedBy(SeparatorChoice::Comma));
        QCOMPARE(preview.encoding, QStringLiteral("UTF-16 LE"));
        QCOMPARE(preview.suggestedSeparatorLabel, QStringLiteral("Tab"));
        QCOMPARE(preview.records.size(), 6);
    }

    // Types of the records shown that the import sends, only when a new table's types are detected.
    void detectedTypesOfTheRecordsShown_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<bool>("detect");
        QTest::addColumn<QStringList>("types");
        // Only the two sent records make types: "1" and "-7" give BIGINT, 2.5 and 1.25 fit three
        // digits with two after the point, and the last line's empty third field does not change
        // DATE.
        QTest::newRow("detected") << true << true << QStringList({"BIGINT", "DECIMAL(3,2)", "DATE"});
        // No types either when detection is off or when appending, where no new table is made.
        QTest::newRow("not detected") << true << false << QStringList();
        QTest::newRow("append mode") << false << true << QStringList();
    }

    void detectedTypesOfTheRecordsShown()
    {
        QFETCH(bool, create);
        QFETCH(bool, detect);
        QFETCH(QStringList, types);
        ImportOptions options = separatedBy(SeparatorChoice::Comma);
        options.createNewTable = create;
        options.detectTypes = detect;
        // The header and the one-field line are not sent, so they make no column text.
        const FilePreview preview = previewFile(write("id,price,day\n1,2.5,2023-01-05\nalone\n-7,1.25,\n"), options);
        QStringList found;
        for (const ColumnType& type : preview.columnTypes)
            found << columnTypeText(type);
        QCOMPARE(found, types);
    }

    // Appending by column names with a table selected: where each field goes, the table's columns the file lacks,
    // and why the file would be skipped; the header is not sent. Without a table, only the names.
    void columnsMatchedByName_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("headerLines");
        QTest::addColumn<bool>("ignoreExtra");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("records");

        // Against table t: "name" matches name, "ID" matches id in another case, "color" has no
        // column, and t's note is absent from the file but has a default.
        const QByteArray file = "name,ID,color\na,1,red\n";
        const QStringList records{"1: name|ID|color [3]", "2: a|1|red [3] sent"};
        QTest::newRow("extra column left out") << file << 1 << true << "t" << QStringList{"name", "ID", "color"}
                                               << QStringList{"\u2192 name", "\u2192 id", "left out"}
                                               << QStringList{"note: missing: default"} << QString() << records;
        // The same file with extra columns not ignored: the mapping is still shown, along with the
        // reason the file would be skipped.
        QTest::newRow("extra column refused")
            << file << 1 << false << "t" << QStringList{"name", "ID", "color"}
            << QStringList{"\u2192 name", "\u2192 id", "left out"} << QStringList{"note: missing: default"}
            << "<file> has columns that the table t does not have: color." << records;
        // The two header lines join per column: "my" over "name" gives "my name", the empty field
        // over "id" gives "id". "my name" fits no column and name, NOT NULL without a default, is
        // left unfilled, so two reasons are given.
        QTest::newRow("two header lines")
            << QByteArray("my,\nname,id\na,1\n") << 2 << false << "t" << QStringList{"my name", "id"}
            << QStringList{"left out", "\u2192 id"} << QStringList{"note: missing: default"}
            << "<file> has columns that the table t does not have: my name.\nThe table t needs column name, which "
               "<file> does not have."
            << QStringList{"1: my|NULL [2]", "2: name|id [2]", "3: a|1 [2] sent"};
        // Without a table there are only the names: no targets, no missing columns and no refusal.
        QTest::newRow("no table selected") << file << 1 << false << "" << QStringList{"name", "ID", "color"}
                                           << QStringList() << QStringList() << QString() << records;
        // A table whose columns cannot be read is reported in the refusal, not as the entry's
        // failure.
        QTest::newRow("a table that is not there")
            << file << 1 << false << "gone" << QStringList{"name", "ID", "color"} << QStringList() << QStringList()
            << "The columns of the table gone could not be read: does it exist?" << records;
    }

    void columnsMatchedByName()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, headerLines);
        QFETCH(bool, ignoreExtra);
        QFETCH(QString, table);
        QFETCH(QStringList, names);
        QFETCH(QStringList, targets);
        QFETCH(QStringList, missing);
        QFETCH(QString, refusal);
        QFETCH(QStringList, records);
        // t has an id key, a name that must be filled and a note with a default: the three cases
        // the rows check.
        test::TestDatabase database;
        database.connection().execute(QStringLiteral(
            "CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(9) NOT NULL, note VARCHAR(9) DEFAULT 'x')"));
        ImportOptions options = separatedBy(SeparatorChoice::Comma);
        options.createNewTable = false;
        options.matchColumnsByName = true;
        options.ignoreExtraColumns = ignoreExtra;
        options.layout.headerLines = headerLines;
        const QString path = write(bytes);
        // Here PreviewTable gets the table and its login but no memo.
        const EntryPreview entry = previewEntry(path, options, PreviewTable{table, database.connectionSettings()});
        // failure stays empty in every row, the unreadable table included.
        QCOMPARE(entry.failure, QString());
        QCOMPARE(entry.preview.columnNames, names);
        QCOMPARE(entry.preview.columnTargets, targets);
        QCOMPARE(entry.preview.missingColumns, missing);
        QCOMPARE(entry.preview.matchRefusal,
                 QString(refusal).replace(QStringLiteral("<file>"), QFileInfo(path).fileName()));
        QCOMPARE(describe(entry.preview.records), records);
    }

    // With the window's memo, the table's columns are read once: an option changed while the preview is open
    // shows the mapping again from them (the table dropped meanwhile is not seen), and another table, another
    // login or an emptied memo reads anew.
    void columnsAreReadOncePerTableAndLogin()
    {
        test::TestDatabase database;
        database.connection().execute(QStringLiteral("CREATE TABLE t (id INT, name VARCHAR(9))"));
        ImportOptions options = separatedBy(SeparatorChoice::Comma);
        options.createNewTable = false;
        options.matchColumnsByName = true;
        const QString path = write("name,id\na,1\n");
        // One memo kept across all the previewEntry calls below, as the window keeps it.
        PreviewColumnsMemo memo;
        // Gives the mapping as one text, or the refusal when the columns could not be used, so one
        // comparison covers both.
        const auto targets = [&](const QString& table, const ConnectionSettings& settings) {
            const EntryPreview entry = previewEntry(path, options, PreviewTable{table, settings, &memo});
            return entry.preview.matchRefusal.isEmpty() ? entry.preview.columnTargets.join(u' ')
                                                        : entry.preview.matchRefusal;
        };
        const QString mapped = QStringLiteral("\u2192 name \u2192 id");
        QCOMPARE(targets("t", database.connectionSettings()), mapped);
        // After the drop only the memo still holds t's columns.
        database.connection().execute(QStringLiteral("DROP TABLE t"));
        options.ignoreExtraColumns = true;
        // A changed option with the same table and login is served from the memo: the mapping
        // comes back though t is gone.
        QCOMPARE(targets("t", database.connectionSettings()), mapped);
        ConnectionSettings otherLogin = database.connectionSettings();
        // Another password makes another login, so its columns are read anew and the read fails.
        otherLogin.password += QStringLiteral("-wrong");
        QVERIFY(targets("t", otherLogin).startsWith(QStringLiteral("The columns of the table t could not be read: ")));
        // The failed read under the other login leaves the first login's columns in the memo.
        QCOMPARE(targets("t", database.connectionSettings()), mapped);
        // Emptying the memo forces a new read, which now finds no table t.
        memo = {};
        QCOMPARE(targets("t", database.connectionSettings()),
                 QStringLiteral("The columns of the table t could not be read: does it exist?"));
    }

    // A name in the temporary folder that write never made.
    void missingFileFails() { QVERIFY_THROWS_EXCEPTION(Failure, previewFile(m_dir.filePath("missing"), {})); }

private:
    // Each call takes the next number, so every test file has its own name; a failed or short
    // write stops the run with qFatal rather than testing a partial file.
    QString write(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("preview%1.txt").arg(++m_count));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the fixture");
        return path;
    }

    // QTemporaryDir removes the folder and its files when the test object is destroyed.
    QTemporaryDir m_dir;
    // The last number write used.
    int m_count = 0;
};

QUARRYMARK_TEST(FilePreviewTest)
#include "tst_filepreview.moc"
