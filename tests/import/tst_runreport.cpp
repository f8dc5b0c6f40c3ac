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

        QCOMPARE(QFile::permissions(folder.filePath(QStringLiteral("report.json"))) & 0x7077,
                 QFile::ReadOwner | QFile::WriteOwner);
        const QJsonObject report = reportJson(f);
        QCOMPARE(keys(report), QStringList({"cancelled", "database", "files", "format", "port", "resumed_report",
                                            "seconds", "server", "started", "totals"}));
        QCOMPARE(report.value("database").toString(), f.database.name());
        QCOMPARE(report.value("cancelled").toBool(), false);
        const QJsonArray files = report.value("files").toArray();
        QCOMPARE(files.size(), 3);
        const QJsonObject mixed = files.at(0).toObject();
        QCOMPARE(keys(mixed), QStringList({"file_bytes",
                                           "first_stored_line",
                                           "hint",
                                           "last_refused_line",
                                           "last_stored_line",
                                           "lines_read",
                                           "lines_refused",
                                           "lines_skipped",
                                           "lost_connection",
                                           "mode",
                                           "number",
                                           "options",
                                           "outcome",
                                           "path",
                                           "refused_lines_error",
                                           "refused_lines_file",
                                           "refused_lines_written",
                                           "refused_log_file",
                                           "resumed_from_line",
                                           "rows_by_bulk_load",
                                           "rows_by_insert",
                                           "rows_stored",
                                           "rows_stored_earlier",
                                           "seconds",
                                           "sha256",
                                           "table",
                                           "table_columns",
                                           "table_made_by_run",
                                           "writes_refused"}));
        const auto field = [](const QJsonObject& object, const char* name) { return object.value(name).toVariant(); };
        QCOMPARE((QVariantList{field(mixed, "outcome"), field(mixed, "table"), field(mixed, "mode"),
                               field(mixed, "lines_read"), field(mixed, "rows_stored"), field(mixed, "lines_refused"),
                               field(mixed, "lines_skipped"), field(mixed, "first_stored_line"),
                               field(mixed, "last_stored_line"), field(mixed, "refused_lines_file"),
                               field(mixed, "refused_lines_written"), field(mixed, "refused_lines_error")}),
                 (QVariantList{"imported", "T1", "create", 8, 3, 3, 1, 2, 8, "1-mixed.txt.refused.txt", true,
                               QVariant::fromValue(nullptr)}));
        QCOMPARE(files.at(1).toObject().value("outcome").toString(), QStringLiteral("name_taken"));
        const QJsonObject fine = files.at(2).toObject();
        QCOMPARE((QVariantList{field(fine, "outcome"), field(fine, "rows_stored"), field(fine, "lines_refused")}),
                 (QVariantList{"imported", 2, 0}));
        QVERIFY(fine.value("refused_lines_file").isNull());
        QVERIFY(fine.value("refused_lines_written").isNull());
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

    // A file imported with a separator that splits none of its lines gives no row; its report says why, and
    // what the file looks separated by when one of the usual separators fits (the preview's judgement).
    void noRowFileGetsAHint_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("separator"); // a SeparatorChoice
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QVariant>("hint"); // null: none
        QTest::newRow("comma file, comma-space")
            << QByteArray("id,name,score\n1,Ann,5\n2,Bo,6\n") << int(SeparatorChoice::CommaSpace) << QString() << true
            << QVariant("0 rows: no line had two fields with ', '; this file looks separated by ','");
        QTest::newRow("tab file, comma, appended")
            << QByteArray("1\tAnn\n2\tBo\n") << int(SeparatorChoice::Comma) << QString() << false
            << QVariant("0 rows: no line had two fields with ','; this file looks separated by '{TAB}'");
        QTest::newRow("semicolon file, tab")
            << QByteArray("a;b\r\n1;2\r\n") << int(SeparatorChoice::Other) << "{TAB}" << true
            << QVariant("0 rows: no line had two fields with '{TAB}'; this file looks separated by ';'");
        QTest::newRow("no separator fits") << QByteArray("words\nalone\nhere\n") << int(SeparatorChoice::CommaSpace)
                                           << QString() << true << QVariant("0 rows: no line had two fields with ', '");
        QTest::newRow("rows stored: no hint") << QByteArray("id, name\n1, Ann\nalone\n")
                                              << int(SeparatorChoice::CommaSpace) << QString() << true << QVariant();
        QTest::newRow("header only: no hint")
            << QByteArray("id,name,score\n") << int(SeparatorChoice::CommaSpace) << QString() << true << QVariant();
    }

    void noRowFileGetsAHint()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, separator);
        QFETCH(QString, other);
        QFETCH(bool, create);
        QFETCH(QVariant, hint);
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice(separator);
        f.context.importOptions.otherSeparatorText = other;
        f.context.importOptions.createNewTable = create;
        if (!create) {
            f.database.connection().execute(QStringLiteral("CREATE TABLE one(a TEXT)"));
            f.context.tables = {QStringLiteral("one")};
            f.context.selected = 0;
        }
        f.addFile(QStringLiteral("data.csv"), bytes);
        f.run();
        // Still imported: the hint goes beside the outcome, in the report the panel and the command line show.
        QCOMPARE(f.ui.reports.size(), 1);
        const FileReport& file = f.ui.reports.at(0).files.at(0);
        QCOMPARE(file.outcome, FileOutcome::Imported);
        QCOMPARE(file.hint, hint.toString());
        QCOMPARE(reportJson(f).value("files").toArray().at(0).toObject().value("hint").toVariant(),
                 hint.isNull() ? QVariant::fromValue(nullptr) : hint);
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

    // A file name near the file system's limit still gives refused-lines files: their names are shortened in
    // the middle (whole characters only), keep the file's number in front and their endings, and the report
    // names them as they are.
    void refusedLinesOfALongFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("246 ASCII characters") << QString(121, u'a') + QString(121, u'b') + QStringLiteral(".txt");
        QTest::newRow("two-byte characters")
            << QString(60, u'\u00E9') + QString(60, u'\u00F8') + QStringLiteral(".txt");
        // Each a pair of UTF-16 units: a cut between the two would make no character at all.
        QTest::newRow("four-byte characters") << QStringLiteral("\U0001F600").repeated(30) +
                                                     QStringLiteral("\U0001F680").repeated(30) + QStringLiteral(".txt");
    }

    void refusedLinesOfALongFileName()
    {
        QFETCH(QString, name);
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        const QByteArray refused = refusedLine("2", "x");
        f.addFile(name, "n,v\n" + refused + "\n3,ok\n");
        f.run();

        QCOMPARE(f.ui.shown.size(), 2);
        const FileReport& file = f.ui.reports.at(0).files.at(0);
        const QString lines = file.refusedLinesFile;
        const QString log = file.refusedLogFile;
        const QString start = QStringLiteral("1-") + name.left(20);
        const QString end = name.right(20) + QStringLiteral(".refused");
        QVERIFY2(lines.startsWith(start) && lines.endsWith(end + QStringLiteral(".txt")) && lines.contains(u"..."),
                 qPrintable(lines));
        QCOMPARE(log, lines.chopped(4) + QStringLiteral(".log"));
        QVERIFY2(lines.toUtf8().size() <= 255, qPrintable(QString::number(lines.toUtf8().size())));
        const QDir folder = runFolder(f);
        QCOMPARE(readAll(folder.filePath(lines)), refused + "\n");
        QCOMPARE(readAll(folder.filePath(log)), QByteArray("2\tData too long for column 'v' at row 1\n"));
        QCOMPARE(f.ui.reports.at(0).writeError, QString());
        const QJsonObject json = reportJson(f).value("files").toArray().at(0).toObject();
        QCOMPARE(json.value("refused_lines_file").toString(), lines);
        QCOMPARE(json.value("refused_lines_written").toBool(), true);
    }

    // Cancel in the middle of a big file: the batch in flight settles, nothing more goes, the report says
    // exactly which lines are stored, and the files after it were not started.
    void cancelStopsAtTheNextLine()
    {
        Fixture f;
        f.context.oneFileAtATime = true;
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

    // A Cancel that comes while the last statement of the last file is at the server leaves nothing unsent:
    // the run is complete and ends as any other ("Done."). A file still to come keeps it a cancel. The last
    // line's key is held by another session, so the import's last statement waits until the test lets it go.
    void cancelAfterTheLastLineIsNoCancel_data()
    {
        QTest::addColumn<bool>("fileAfter");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("last file") << false << false;
        QTest::newRow("a file still to come") << true << true;
    }

    void cancelAfterTheLastLineIsNoCancel()
    {
        QFETCH(bool, fileAfter);
        QFETCH(bool, cancelled);
        Fixture f;
        Connection& admin = f.database.connection();
        admin.execute(QStringLiteral("CREATE TABLE held(k VARCHAR(10) PRIMARY KEY, v TEXT) ENGINE=InnoDB"));
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.createNewTable = false;
        f.context.tables = {QStringLiteral("held")};
        f.context.selected = 0;
        f.addFile(QStringLiteral("held.txt"), "k1,a\nk2,b\nk3,c\n");
        if (fileAfter)
            f.addFile(QStringLiteral("after.txt"), "k4,d\n");
        Connection holder;
        holder.open(f.database.connectionString());
        holder.execute(QStringLiteral("START TRANSACTION"));
        holder.execute(QStringLiteral("INSERT INTO held VALUES('k3', 'held')"));
        f.ui.onPump = [&] {
            if (f.ui.cancel)
                return;
            const QStringList waiting = admin.firstColumn(
                QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID() AND TIME "
                               ">= 1 AND (INFO LIKE 'INSERT INTO%' OR INFO LIKE 'LOAD DATA%')"));
            if (waiting.isEmpty())
                return;
            f.ui.cancel = true;
            holder.execute(QStringLiteral("ROLLBACK"));
        };
        f.run();

        QVERIFY(f.ui.cancel);
        QCOMPARE(f.ui.shown, cancelled ? QList<Shown>() : QList<Shown>{done()});
        QCOMPARE(f.ui.reports.size(), 1);
        const RunReport& report = f.ui.reports.at(0);
        QCOMPARE(report.cancelled, cancelled);
        QCOMPARE(report.files.at(0).outcome, FileOutcome::Imported);
        QCOMPARE(report.files.at(0).rowsStored, 3);
        if (fileAfter)
            QCOMPARE(report.files.at(1).outcome, FileOutcome::NotStarted);
        QCOMPARE(admin.firstColumn(QStringLiteral("SELECT k FROM held ORDER BY k")), QStringList({"k1", "k2", "k3"}));
        QCOMPARE(reportJson(f).value("cancelled").toBool(), cancelled);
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
