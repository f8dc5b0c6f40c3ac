#include "CompressedFixtures.h"
#include "ImportFixture.h"
#include "LayoutCorpus.h"
#include "TestRegistry.h"

#include "import/LayoutDetection.h"
#include "import/LayoutFlags.h"
#include "import/RunLog.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace quarrymark;
using namespace quarrymark::test;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What each explanation line starts with, in order.
const QStringList kExplained{
    QStringLiteral("encoding "),     QStringLiteral("line end "),    QStringLiteral("separator "),
    QStringLiteral("quote "),        QStringLiteral("escape "),      QStringLiteral("skip lines "),
    QStringLiteral("header lines "), QStringLiteral("footer lines"), QStringLiteral("null ")};

QStringList explainedParts(const QStringList& explanation)
{
    QStringList parts;
    for (qsizetype i = 0; i < explanation.size(); ++i) {
        const auto part = std::find_if(kExplained.cbegin(), kExplained.cend(),
                                       [&](const QString& start) { return explanation.at(i).startsWith(start); });
        parts.append(part == kExplained.cend() ? explanation.at(i) : *part);
    }
    return parts;
}

} // namespace

// Finding a file's layout from its start: a pure function of the bytes.
class LayoutDetectionTest : public QObject
{
    Q_OBJECT

private slots:
    // Every file of the corpus: the layout found reads as the options that read it, each part explained; the
    // few that cannot be judged say why.
    void corpus_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QString>("cannotJudge");
        const QList<CorpusFile> files = layoutCorpus();
        QVERIFY2(files.size() >= 40, qPrintable(layoutCorpusFolder()));
        for (const CorpusFile& file : files)
            QTest::newRow(qPrintable(file.name)) << file.path << file.flags << file.cannotJudge;
    }
    void corpus()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, flags);
        QFETCH(QString, cannotJudge);
        const FoundLayout found = findLayout(fileBytes(path), true);
        if (!cannotJudge.isEmpty()) {
            QVERIFY2(!found.judged && found.reason.contains(cannotJudge, Qt::CaseInsensitive),
                     qPrintable(found.reason));
            QCOMPARE(withFoundLayout(optionsFromFlags(flags), found), optionsFromFlags(flags));
            return;
        }
        QVERIFY2(found.judged, qPrintable(found.reason));
        QCOMPARE(layoutFlags(withFoundLayout(ImportOptions(), found)), flags);
        QCOMPARE(explainedParts(found.explanation), kExplained);
    }

    // The explanation says what decided the separator, as the preview shows it.
    void explainsTheSeparator()
    {
        QByteArray text = "Stock report\nid;name;amount\n";
        for (int n = 1; n <= 20; ++n)
            text += QByteArray::number(n) + ";part " + QByteArray::number(n) + ";" + QByteArray::number(n * 3) + "\n";
        const FoundLayout found = findLayout(text, true);
        QCOMPARE(found.explanation.at(2), QStringLiteral("separator ';': 3 fields on 21 of 21 lines"));
        QCOMPARE(found.explanation.at(5),
                 QStringLiteral("skip lines 1: they differ in shape from the 3-field lines below"));
    }

    // From a start cut short: the last line, cut, is not judged, nor is a footer; a character cut in two is no
    // reason to take the file for Windows-1252.
    void fromTheStartOnly()
    {
        QByteArray text = "id\tname\tamount\n";
        for (int n = 1; n <= 50; ++n)
            text +=
                QByteArray::number(n) + "\tZo\xc3\xab " + QByteArray::number(n) + "\t" + QByteArray::number(n) + "\n";
        text += "Total\n";
        const qsizetype cut = text.indexOf("Zo\xc3\xab 50") + 3;
        const FoundLayout found = findLayout(QByteArrayView(text).first(cut), false);
        QVERIFY(found.judged);
        QCOMPARE(layoutFlags(withFoundLayout(ImportOptions(), found)),
                 QStringList({"--separator", "{TAB}", "--repair-names"}));
        QCOMPARE(found.found & FooterLinesPart, 0u);
        QCOMPARE(found.layout.encoding, EncodingChoice::Auto);
    }

    // A compressed file smaller than the part looked at may hold far more text: its start is not the whole
    // file, so no footer is judged from where the part ends (here just after a line's first field).
    void compressedStartIsNotTheWholeFile()
    {
        QByteArray text = "id\tnamed\tamount_x\n"; // 18 bytes: the part ends 7 bytes into a 21-byte line
        for (int n = 0; n < 60000; ++n)
            text += QByteArray::number(n).rightJustified(7, '0') + "\tname\t" +
                    QByteArray::number(n).rightJustified(7, '0') + "\n";
        QVERIFY(text.at(kLayoutSampleBytes) == '\t');
        const QByteArray packed = gzipped(text);
        QVERIFY(packed.size() < kLayoutSampleBytes);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("rows.tsv.gz"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(packed) == packed.size());
        file.close();
        const FoundLayout found = findFileLayout(path);
        QVERIFY(found.judged);
        QCOMPARE(found.layout.footerLines, 0);
    }

    // The parts the person gave win; the rest are found; a file that cannot be judged keeps the options given.
    void givenPartsWin()
    {
        const FoundLayout found = findLayout("Title\nid,name,amount\n1,a,2\n2,b,3\n3,c,4\n", true);
        ImportOptions options;
        options.detectLayout = true;
        options.separatorChoice = SeparatorChoice::Other;
        options.otherSeparatorText = QStringLiteral(";");
        options.layout.skipLines = 3;
        options.givenParts = SeparatorPart | SkipLinesPart;
        QCOMPARE(layoutFlags(withFoundLayout(options, found)),
                 QStringList({"--separator", ";", "--skip-lines", "3", "--repair-names"}));
        options.givenParts = 0;
        QCOMPARE(layoutFlags(withFoundLayout(options, found)),
                 QStringList({"--comma", "--skip-lines", "1", "--repair-names"}));
        const FoundLayout oneColumn = findLayout("a\nb\nc\n", true);
        QCOMPARE(withFoundLayout(options, oneColumn), options);
    }

    // The words that reproduce a layout, ready for a shell: a value a shell would read otherwise is quoted so
    // that it comes back unchanged, whatever it holds.
    void flagsForAShell_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("nullText");
        QTest::addColumn<QString>("words");
        QTest::newRow("plain") << ";"
                               << "NA"
                               << "--separator ';' --null NA";
        QTest::newRow("tab") << "\t"
                             << "\\N"
                             << "--separator '{TAB}' --null '\\N'";
        QTest::newRow("apostrophe") << "'"
                                    << "it's"
                                    << "--separator \"'\" --null \"it's\"";
        QTest::newRow("command") << "$(reboot)"
                                 << "`id`"
                                 << "--separator '$(reboot)' --null '`id`'";
        QTest::newRow("apostrophe and dollar") << "|"
                                               << "'$HOME'"
                                               << "--separator '|' --null ''\\''$HOME'\\'''";
    }
    void flagsForAShell()
    {
        QFETCH(QString, separator);
        QFETCH(QString, nullText);
        QFETCH(QString, words);
        ImportOptions options;
        options.separatorChoice = SeparatorChoice::Other;
        options.otherSeparatorText = separator;
        options.layout.nullText = nullText;
        QCOMPARE(shellWords(layoutFlags(options)), words);
    }

    // One run with detection on: each file read with its own layout; the run report tells, per file, the layout
    // used, which parts were found, and for a file that could not be judged, why the options given were used.
    void oneRunManyLayouts()
    {
        Fixture fixture;
        fixture.addFile(QStringLiteral("orders.csv"), "id;name;amount\n1;Anvil;12.50\n2;Bucket;3\n");
        fixture.addFile(QStringLiteral("ports.tsv"), "city\tlat\n\"Cork\"\t51.90\n\"Bergen\"\t60.39\n");
        fixture.addFile(QStringLiteral("notes.csv"), "id,note\n1,\"a, b\"\n2,\"c\"\n");
        fixture.addFile(QStringLiteral("list.txt"), "Anvil\nBucket\n");
        fixture.context.importOptions.detectLayout = true;
        fixture.context.importOptions.tableNamePattern = QStringLiteral("t[counter]");
        fixture.run();
        const QList<QList<QVariantList>> rows{fixture.rows(QStringLiteral("t1")), fixture.rows(QStringLiteral("t2")),
                                              fixture.rows(QStringLiteral("t3"))};
        QCOMPARE(rows, (QList<QList<QVariantList>>{{{"1", "Anvil", "12.50"}, {"2", "Bucket", "3"}},
                                                   {{"Cork", "51.90"}, {"Bergen", "60.39"}},
                                                   {{"1", "a, b"}, {"2", "c"}}}));
        QCOMPARE(fixture.ui.reports.size(), 1);
        const QList<FileReport>& files = fixture.ui.reports.front().files;
        QCOMPARE(files.size(), 4);
        QStringList flags;
        for (const FileReport& file : files)
            flags.append(file.layout ? file.layout->flags : QStringLiteral("(none)"));
        QCOMPARE(flags, QStringList({"--separator ';' --repair-names", "--separator '{TAB}' --quoted --repair-names",
                                     "--comma --quoted --repair-names", "--comma-space"}));
        const std::optional<FileLayoutReport>& orders = files.at(0).layout;
        QCOMPARE(orders->separator, QStringLiteral(";"));
        QCOMPARE(orders->encoding, QStringLiteral("utf-8"));
        QCOMPARE(orders->given, QStringList());
        QCOMPARE(orders->found, QStringList({"separator", "quote", "escape", "line_end", "encoding", "skip_lines",
                                             "header_lines", "footer_lines", "null"}));
        QCOMPARE(orders->note, QString());
        QCOMPARE(files.at(3).layout->found, QStringList());
        QCOMPARE(files.at(3).layout->note,
                 QStringLiteral("Its layout could not be judged: No separator cuts its lines into two fields or "
                                "more: it reads as one column. The options given were used."));

        // As report.json writes them.
        const QJsonArray json = runReportJson(fixture.ui.reports.front()).value(QStringLiteral("files")).toArray();
        const QJsonObject ports = json.at(1).toObject();
        QCOMPARE(ports.value(QStringLiteral("layout")).toObject(), (QJsonObject{{"separator", "\t"},
                                                                                {"quote", "\""},
                                                                                {"escape", ""},
                                                                                {"line_end", "lf"},
                                                                                {"encoding", "utf-8"},
                                                                                {"skip_lines", 0},
                                                                                {"header_lines", 1},
                                                                                {"footer_lines", 0},
                                                                                {"null", QJsonValue()},
                                                                                {"repair_names", true}}));
        QCOMPARE(ports.value(QStringLiteral("layout_given")).toArray(), QJsonArray());
        QCOMPARE(ports.value(QStringLiteral("layout_found")).toArray().size(), 9);
        QVERIFY(!ports.contains(QStringLiteral("layout_note")));
        QCOMPARE(json.at(3).toObject().value(QStringLiteral("layout_note")).toString(), files.at(3).layout->note);
    }
};

QUARRYMARK_TEST(LayoutDetectionTest)
#include "tst_layoutdetection.moc"
