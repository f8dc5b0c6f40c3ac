#include "ImportFixture.h"
#include "ScriptedUserInterface.h"
#include "TestDatabase.h"
#include "TestRegistry.h"

#include "import/ImportFileReader.h"
#include "import/ImportRun.h"
#include "platform/Failure.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThread>

using namespace quarrymark;
using quarrymark::test::done;
using quarrymark::test::Fixture;
using quarrymark::test::GlobalSetting;
using quarrymark::test::ScriptedUserInterface;
using Shown = ScriptedUserInterface::Shown;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The one run folder of a fixture's runs folder.
QDir runFolder(Fixture& f)
{
    const QDir runs(f.context.runs);
    const QStringList folders = runs.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return folders.size() == 1 ? QDir(runs.filePath(folders.first())) : QDir();
}

QJsonObject reportJson(Fixture& f)
{
    return QJsonDocument::fromJson(readAll(runFolder(f).filePath(QStringLiteral("report.json")))).object();
}

QStringList keys(const QJsonObject& object)
{
    QStringList names = object.keys();
    names.sort();
    return names;
}

// A line the server refuses: its value is longer than a TEXT column holds.
QByteArray refusedLine(const QByteArray& number, const QByteArray& marks)
{
    return number + ',' + marks + QByteArray(70000, 'r');
}

} // namespace

class RunReportTest : public QObject
{
    Q_OBJECT

private slots:
    // Three files: one with refused and skipped lines (in Windows-1252, with a NUL and bytes that are not
    // UTF-8 in the refused ones), one whose name is taken, one that goes in whole.
    void reportAndRefusedLinesOfARun()
    {
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.tableNamePattern = QStringLiteral("T[counter]");
        f.context.tables = {QStringLiteral("T2")};
        const QByteArray nul = refusedLine("3", QByteArray("nul\0here", 8));
        const QByteArray latin = refusedLine("5", "caf\xE9 \x80");
        const QByteArray plain = refusedLine("7", "plain");
        f.addFile(QStringLiteral("mixed.txt"),
                  "n,v\r\n1,caf\xE9\r\n" + nul + "\r\n4,ok\r\n" + latin + "\r\nalone\r\n" + plain + "\r\n8,last\r\n");
        f.addFile(QStringLiteral("taken.txt"), "n,v\r\n1,x\r\n");
        f.addFile(QStringLiteral("fine.txt"), "n,v\n1,a\n2,b\n");
        f.run();

        QList<int> labels;
        for (const Shown& shown : f.ui.shown)
            labels.append(shown.lineLabel);
        QCOMPARE(labels, QList<int>({262, 262, 262, 0}));
        QCOMPARE(f.ui.shown.last(), ScriptedUserInterface::messageShown(QStringLiteral("Table(s) already exist.")));

        const QDir folder = runFolder(f);
        QVERIFY(folder.exists());
        QCOMPARE(QFile::permissions(folder.path()) & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The refused lines exactly as the file holds them, ready to be fixed and appended.
        QCOMPARE(readAll(folder.filePath(QStringLiteral("1-mixed.txt.refused.txt"))),
                 nul + "\r\n" + latin + "\r\n" + plain + "\r\n");
        const QList<QByteArray> log = readAll(folder.filePath(QStringLiteral("1-mixed.txt.refused.log"))).split('\n');
        QCOMPARE(log.size(), 4);
        QCOMPARE(log.at(0), QByteArray("3\tData too long for column 'v' at row 1"));
        QCOMPARE(log.at(1).left(2), QByteArray("5\t"));
        QCOMPARE(log.at(2).left(2), QByteArray("7\t"));
        QCOMPARE(QFile::permissions(folder.filePath(QStringLiteral("1-mixed.txt.refused.txt"))) & 0x7077,
                 QFile::ReadOwner | QFile::WriteOwner);

        const QJsonObject report = reportJson(f);
        QCOMPARE(keys(report),
                 QStringList({"cancelled", "database", "files", "format", "seconds", "server", "started", "totals"}));
        QCOMPARE(report.value("database").toString(), f.database.name());
        QCOMPARE(report.value("cancelled").toBool(), false);
        const QJsonArray files = report.value("files").toArray();
        QCOMPARE(files.size(), 3);
        const QJsonObject mixed = files.at(0).toObject();
        QCOMPARE(keys(mixed), QStringList({"first_stored_line", "last_stored_line", "lines_read", "lines_refused",
                                           "lines_skipped", "lost_connection", "mode", "number", "outcome", "path",
                                           "refused_lines_file", "refused_log_file", "rows_by_bulk_load",
                                           "rows_by_insert", "rows_stored", "seconds", "table", "writes_refused"}));
        const auto field = [](const QJsonObject& object, const char* name) { return object.value(name).toVariant(); };
        QCOMPARE((QVariantList{field(mixed, "outcome"), field(mixed, "table"), field(mixed, "mode"),
                               field(mixed, "lines_read"), field(mixed, "rows_stored"), field(mixed, "lines_refused"),
                               field(mixed, "lines_skipped"), field(mixed, "first_stored_line"),
                               field(mixed, "last_stored_line"), field(mixed, "refused_lines_file")}),
                 (QVariantList{"imported", "T1", "create", 8, 3, 3, 1, 2, 8, "1-mixed.txt.refused.txt"}));
        QCOMPARE(files.at(1).toObject().value("outcome").toString(), QStringLiteral("name_taken"));
        const QJsonObject fine = files.at(2).toObject();
        QCOMPARE((QVariantList{field(fine, "outcome"), field(fine, "rows_stored"), field(fine, "lines_refused")}),
                 (QVariantList{"imported", 2, 0}));
        QVERIFY(fine.value("refused_lines_file").isNull());
        const QJsonObject totals = report.value("totals").toObject();
        QCOMPARE((QVariantList{field(totals, "files"), field(totals, "rows_stored"), field(totals, "lines_refused")}),
                 (QVariantList{3, 5, 3}));

        // The panel gets the same report, once, before the end message.
        QCOMPARE(f.ui.reports.size(), 1);
        QCOMPARE(f.ui.reports.at(0).folder, folder.path());
        QCOMPARE(f.ui.reports.at(0).rowsStored(), 5);
        // Nothing secret goes into a run's folder.
        for (const QString& name : folder.entryList(QDir::Files))
            QVERIFY(!readAll(folder.filePath(name)).contains(f.context.settings.password.toUtf8()));
    }

    // A file's refused lines are written so that the refused-lines file reads as the file did: with its
    // byte-order mark and its own line feeds, ready to be mended and appended.
    void refusedLinesKeepTheFilesEncoding_data()
    {
        QTest::addColumn<QByteArray>("mark");
        QTest::addColumn<QString>("encoding"); // "le", "be" or "utf-8"
        QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE") << "le";
        QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF") << "be";
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") << "utf-8";
        QTest::newRow("UTF-8") << QByteArray() << "utf-8";
    }

    void refusedLinesKeepTheFilesEncoding()
    {
        QFETCH(QByteArray, mark);
        QFETCH(QString, encoding);
        const auto encode = [&](const QString& text) {
            if (encoding == QLatin1String("utf-8"))
                return text.toUtf8();
            QByteArray bytes;
            for (const QChar unit : text) {
                const char high = char(unit.unicode() >> 8);
                const char low = char(unit.unicode() & 0xFF);
                bytes += encoding == QLatin1String("le") ? QByteArray{&low, 1} + QByteArray{&high, 1}
                                                         : QByteArray{&high, 1} + QByteArray{&low, 1};
            }
            return bytes;
        };
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        const QString refused = QStringLiteral("3,caf\u00E9 ") + QString(70000, u'r');
        f.addFile(QStringLiteral("wide.txt"),
                  mark + encode(QStringLiteral("n,v\r\n2,ok\r\n") + refused + QStringLiteral("\r\n4,ok\r\n")));
        f.run();

        QCOMPARE(f.ui.reports.at(0).files.at(0).linesRefused, 1);
        const QString path = runFolder(f).filePath(QStringLiteral("1-wide.txt.refused.txt"));
        QCOMPARE(readAll(path), mark + encode(refused + QStringLiteral("\r\n")));
        // Read back, it gives the refused line's text.
        ImportFileReader reader(path);
        reader.open();
        FileLine line;
        QVERIFY(reader.nextLine(line));
        QCOMPARE(QString::fromUtf8(line.text), refused);
    }

    // Cancel in the middle of a big file: the batch in flight settles, nothing more goes, the report says
    // exactly which lines are stored, and the files after it were not started.
    void cancelStopsAtTheNextLine()
    {
        Fixture f;
        const GlobalSetting log(QStringLiteral("general_log"), QStringLiteral("ON"));
        const GlobalSetting output(QStringLiteral("log_output"), QStringLiteral("TABLE"));
        Connection& admin = f.database.connection();
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.tableNamePattern = QStringLiteral("big[counter]");
        QByteArray text = "n,v\n";
        for (int n = 2; n <= 200001; ++n)
            text += QByteArray::number(n) + ",line\n";
        f.addFile(QStringLiteral("big.txt"), text);
        f.addFile(QStringLiteral("after.txt"), "n,v\n1,x\n");
        f.ui.onPump = [&] {
            if (f.ui.cancel)
                return;
            try {
                f.ui.cancel = admin.firstColumn(QStringLiteral("SELECT COUNT(*) FROM big1")).value(0).toInt() > 0;
            } catch (const Failure&) {
                // not made yet
            }
        };
        f.run();

        // A cancel shows no box: the report says it all.
        QCOMPARE(f.ui.shown, QList<Shown>());
        QCOMPARE(f.ui.reports.size(), 1);
        const RunReport& report = f.ui.reports.at(0);
        QCOMPARE(report.cancelled, true);
        QCOMPARE(report.files.at(0).outcome, FileOutcome::Cancelled);
        QCOMPARE(report.files.at(1).outcome, FileOutcome::NotStarted);
        const qint64 last = report.files.at(0).lastStoredLine;
        QVERIFY2(last > 2 && last < 200001, qPrintable(QString::number(last)));
        QCOMPARE(report.files.at(0).firstStoredLine, 2);
        QCOMPARE(report.files.at(0).rowsStored, last - 1);
        const QList<QVariantList> stored =
            admin.rows(QStringLiteral("SELECT COUNT(*), MIN(CAST(n AS UNSIGNED)), MAX(CAST(n AS UNSIGNED)) FROM big1"));
        QCOMPARE(stored.at(0), (QVariantList{QString::number(last - 1), "2", QString::number(last)}));
        // Nothing reached the server after the run ended.
        const QString statements = QStringLiteral("SELECT COUNT(*) FROM mysql.general_log WHERE argument LIKE "
                                                  "'INSERT INTO `big1`%'");
        const QString before = admin.firstColumn(statements).value(0);
        QThread::msleep(300);
        QCOMPARE(admin.firstColumn(statements).value(0), before);
        QCOMPARE(f.tables(), QStringList({"big1"}));
    }

    // "Don't show further errors of this run": one box, every refusal still in the report.
    void refusalsCanBeHiddenForTheRest()
    {
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        QByteArray text = "n,v\n";
        for (int n = 2; n <= 101; ++n)
            text += (n % 2 == 0 ? refusedLine(QByteArray::number(n), "x") : QByteArray::number(n) + ",ok") + '\n';
        f.addFile(QStringLiteral("half.txt"), text);
        f.ui.hideRefusalsFromReport = 1;
        f.run();
        QCOMPARE(f.ui.shown.size(), 2);
        QCOMPARE(f.ui.shown.at(0).lineLabel, 262);
        QCOMPARE(f.ui.shown.at(1), done());
        QCOMPARE(f.ui.reports.at(0).files.at(0).linesRefused, 50);
        QCOMPARE(f.ui.reports.at(0).files.at(0).rowsStored, 50);
        QCOMPARE(readAll(runFolder(f).filePath(QStringLiteral("1-half.txt.refused.log"))).count('\n'), 50);
    }

    // The panel's figures come from the run's own counters and move as it goes.
    void progressMovesDuringARun()
    {
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        QByteArray text = "n,v\n";
        for (int n = 2; n <= 60001; ++n)
            text += QByteArray::number(n) + ",some text\n";
        f.addFile(QStringLiteral("a.txt"), text);
        f.addFile(QStringLiteral("b.txt"), "n,v\n1,x\n");
        // A slow window: the run takes long enough for several samples.
        f.ui.onPump = [] { QThread::msleep(10); };
        SendTuning tuning;
        tuning.maxLinesPerBatch = 500;
        f.run(tuning);

        const QList<RunProgress>& samples = f.ui.progress;
        QVERIFY2(samples.size() >= 4, qPrintable(QString::number(samples.size())));
        qint64 queueBytes = samples.first().queueBytes;
        QVERIFY(queueBytes > 600000);
        int moves = 0;
        for (qsizetype i = 1; i < samples.size(); ++i) {
            QVERIFY(samples.at(i).queueBytesRead >= samples.at(i - 1).queueBytesRead);
            QVERIFY(samples.at(i).rowsStored >= samples.at(i - 1).rowsStored);
            QCOMPARE(samples.at(i).queueBytes, queueBytes);
            moves += samples.at(i).rowsStored > samples.at(i - 1).rowsStored ? 1 : 0;
        }
        QVERIFY(moves >= 2);
        QCOMPARE(samples.last().fileNumber, 2);
        QCOMPARE(samples.last().fileCount, 2);
        QCOMPARE(samples.last().rowsStored, 60001);
        QCOMPARE(samples.last().queueBytesRead, queueBytes);
    }
};

QUARRYMARK_TEST(RunReportTest)
#include "tst_runreport.moc"
