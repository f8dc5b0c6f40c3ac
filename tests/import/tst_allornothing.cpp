#include "CommitBlocker.h"
#include "ImportComparison.h"
#include "ImportFixture.h"
#include "ScriptedUserInterface.h"
#include "TestDatabase.h"
#include "TestRegistry.h"

#include "import/ImportRun.h"
#include "platform/Connection.h"
#include "platform/RunReport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace quarrymark;
using quarrymark::test::Fixture;
using quarrymark::test::ScriptedUserInterface;
using Shown = ScriptedUserInterface::Shown;

namespace {

// What stops the file that goes all or nothing.
enum class Fault { RefusedLine, LostConnection, Cancel };

// The number of the refused line in the file (its header is line 1).
constexpr int kRefusedLine = 17;
constexpr int kLines = 200000;

// A header and kLines data lines "n,line n"; with a refused line, line kRefusedLine holds a value longer than
// any column of the tests takes.
QByteArray wholeFileText(bool withRefusedLine)
{
    QByteArray text = "n,v\n";
    for (int n = 2; n <= kLines + 1; ++n) {
        if (withRefusedLine && n == kRefusedLine)
            text += QByteArray::number(n) + ',' + QByteArray(70000, 'r') + '\n';
        else
            text += QByteArray::number(n) + ",line " + QByteArray::number(n) + '\n';
    }
    return text;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QDir runFolder(Fixture& f)
{
    const QDir runs(f.context.runs);
    const QStringList folders = runs.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return folders.size() == 1 ? QDir(runs.filePath(folders.first())) : QDir();
}

// Kills every connection to the test's database but the test's own: the import's connection.
void killImportConnection(Fixture& f)
{
    Connection& admin = f.database.connection();
    const QStringList ids = admin.firstColumn(
        QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '%1' AND ID <> CONNECTION_ID()")
            .arg(f.database.name()));
    for (const QString& id : ids)
        admin.execute(QStringLiteral("KILL CONNECTION %1").arg(id));
}

QString count(Fixture& f, const QString& table)
{
    return f.database.connection().firstColumn(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(table)).value(0);
}

QList<int> labelsOf(const QList<Shown>& shown)
{
    QList<int> labels;
    for (const Shown& one : shown)
        labels.append(one.lineLabel);
    return labels;
}

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(quarrymark::SendTuning)

class AllOrNothingTest : public QObject
{
    Q_OBJECT

private slots:
    // A refused line, a lost connection or a cancel in the middle of a file rolls the whole file back: a new
    // table is dropped again and not listed, an append table is as it was; the report says why, the refused line
    // is reported and written to its file, and the run goes on with the next file (a cancel stops the run).
    void faultRollsTheFileBack_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("append");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QList<int>>("labels");
        for (const bool append : {false, true}) {
            const char* mode = append ? "append" : "new table";
            const int label = append ? 430 : 262;
            QTest::addRow("refused line, %s", mode)
                << Fault::RefusedLine << append << QStringLiteral("rolled back: line 17 refused")
                << QList<int>({label, 0});
            QTest::addRow("lost connection, %s", mode)
                << Fault::LostConnection << append << QStringLiteral("rolled back: the connection was lost")
                << QList<int>({label, 0});
            QTest::addRow("cancel, %s", mode)
                << Fault::Cancel << append << QStringLiteral("rolled back: cancelled") << QList<int>();
        }
    }

    void faultRollsTheFileBack()
    {
        QFETCH(Fault, fault);
        QFETCH(bool, append);
        QFETCH(QString, reason);
        QFETCH(QList<int>, labels);
        Fixture f;
        ImportOptions& options = f.context.importOptions;
        options.separatorChoice = SeparatorChoice::Comma;
        options.allOrNothing = true;
        if (append) {
            f.database.connection().execute(
                QStringLiteral("CREATE TABLE app(n VARCHAR(10), v VARCHAR(20)) ENGINE=InnoDB"));
            f.database.connection().execute(QStringLiteral("INSERT INTO app VALUES ('0', 'before')"));
            options.createNewTable = false;
            options.skipFirstLine = 1;
            f.context.tables = {QStringLiteral("app")};
            f.context.selected = 0;
        } else {
            options.tableNamePattern = QStringLiteral("T[counter]");
        }
        f.addFile(QStringLiteral("whole.txt"), wholeFileText(fault == Fault::RefusedLine));
        f.addFile(QStringLiteral("next.txt"), "n,v\n1,a\n2,b\n");
        // A cancel stops the files not started, and the kill below takes every import connection: with two at
        // once the next file would already be on its way, on a connection of its own.
        f.context.oneFileAtATime = fault != Fault::RefusedLine;
        // Once the first rows of the file are in its transaction (the progress counts them), the fault. (A
        // session that reads what is not committed would wait on the new table's bulk insert.)
        bool struck = false;
        if (fault != Fault::RefusedLine)
            f.ui.onPump = [&] {
                if (struck || f.ui.progress.isEmpty() || f.ui.progress.last().rowsStored == 0)
                    return;
                struck = true;
                if (fault == Fault::Cancel)
                    f.ui.cancel = true;
                else
                    killImportConnection(f);
            };
        // Small chunks keep the import going for a good while after its first rows are kept, so that the fault
        // comes in the middle of the file, never after its last line.
        SendTuning tuning;
        tuning.bulkLoadChunkLines = 200;
        f.run(tuning);

        QCOMPARE(struck, fault != Fault::RefusedLine);
        QCOMPARE(labelsOf(f.ui.shown), labels);
        QCOMPARE(f.ui.reports.size(), 1);
        const RunReport& report = f.ui.reports.at(0);
        const FileReport& whole = report.files.at(0);
        QCOMPARE((QVariantList{outcomeName(whole.outcome), whole.reason, whole.rowsStored, whole.tableDropped}),
                 (QVariantList{"rolled_back", reason, 0, !append}));
        const bool goesOn = fault != Fault::Cancel;
        QCOMPARE(outcomeName(report.files.at(1).outcome), goesOn ? QStringLiteral("imported") : "not_started");
        QCOMPARE(report.rowsStored(), goesOn ? 2 : 0);
        if (append) {
            QCOMPARE(count(f, QStringLiteral("app")), goesOn ? QStringLiteral("3") : QStringLiteral("1"));
            QCOMPARE(f.context.tables, QStringList({"app"}));
        } else {
            QCOMPARE(f.tables(), goesOn ? QStringList({"T2"}) : QStringList());
            QCOMPARE(f.context.tables, goesOn ? QStringList({"T2"}) : QStringList());
        }

        const QDir folder = runFolder(f);
        const QJsonObject file = QJsonDocument::fromJson(readAll(folder.filePath(QStringLiteral("report.json"))))
                                     .object()["files"][0]
                                     .toObject();
        QCOMPARE((QVariantList{file["outcome"].toString(), file["reason"].toString(), file["all_or_nothing"].toBool(),
                               file["table_dropped"].toBool(), file["rows_stored"].toInt()}),
                 (QVariantList{"rolled_back", reason, true, !append, 0}));
        if (fault == Fault::RefusedLine) {
            QCOMPARE(f.ui.records.at(0).lineNumber, kRefusedLine);
            QCOMPARE(f.ui.records.at(0).description, QStringLiteral("Data too long for column 'v' at row 1"));
            QCOMPARE(readAll(folder.filePath(QStringLiteral("1-whole.txt.refused.txt"))),
                     QByteArray::number(kRefusedLine) + ',' + QByteArray(70000, 'r') + '\n');
        }
        if (fault == Fault::LostConnection) {
            // Nothing of the file is stored, whatever its batches had kept before the connection went.
            const FailureRecord& lost = f.ui.records.at(0);
            QVERIFY(lost.lostConnection.has_value());
            QCOMPARE((QList<qint64>{lost.lostConnection->storedThrough, lost.lostConnection->notStoredFrom}),
                     (QList<qint64>{0, 2}));
            QVERIFY(!lost.lostConnection->inDoubt.has_value());
        }
    }

    // A file that meets no fault is stored whole, whichever way its rows travel.
    void wholeFileIsStored_data()
    {
        QTest::addColumn<bool>("append");
        QTest::addColumn<SendTuning>("tuning");
        SendTuning checksOff;
        checksOff.wholeFileChecksOff = true;
        SendTuning inserts;
        inserts.bulkLoad = false;
        SendTuning small;
        small.bulkLoadChunkLines = 700;
        small.maxLinesPerBatch = 300;
        for (const bool append : {false, true}) {
            const char* mode = append ? "append" : "new table";
            QTest::addRow("usual, %s", mode) << append << SendTuning{};
            QTest::addRow("key checks off, %s", mode) << append << checksOff;
            QTest::addRow("inserts, %s", mode) << append << inserts;
            QTest::addRow("small chunks, %s", mode) << append << small;
            QTest::addRow("line by line, %s", mode) << append << quarrymark::test::lineByLine();
        }
    }

    void wholeFileIsStored()
    {
        QFETCH(bool, append);
        QFETCH(SendTuning, tuning);
        Fixture f;
        ImportOptions& options = f.context.importOptions;
        options.separatorChoice = SeparatorChoice::Comma;
        options.allOrNothing = true;
        QString table = QStringLiteral("T1");
        if (append) {
            table = QStringLiteral("app");
            f.database.connection().execute(QStringLiteral("CREATE TABLE app(n TEXT, v TEXT) ENGINE=InnoDB"));
            options.createNewTable = false;
            options.skipFirstLine = 1;
            f.context.tables = {table};
            f.context.selected = 0;
        } else {
            options.tableNamePattern = QStringLiteral("T[counter]");
        }
        QByteArray text = "n,v\n";
        for (int n = 2; n <= 3001; ++n)
            text += QByteArray::number(n) + ",line " + QByteArray::number(n) + '\n';
        f.addFile(QStringLiteral("whole.txt"), text);
        f.run(tuning);

        QCOMPARE(f.ui.shown, QList<Shown>({quarrymark::test::done()}));
        const FileReport& file = f.ui.reports.at(0).files.at(0);
        QCOMPARE((QVariantList{outcomeName(file.outcome), file.rowsStored, file.firstStoredLine, file.lastStoredLine,
                               file.allOrNothing, file.reason}),
                 (QVariantList{"imported", 3000, 2, 3001, true, QString()}));
        const QList<QVariantList> stored = f.database.connection().rows(
            QStringLiteral("SELECT COUNT(*), MIN(CAST(n AS UNSIGNED)), MAX(CAST(n AS UNSIGNED)) FROM `%1`").arg(table));
        QCOMPARE(stored.at(0), (QVariantList{"3000", "2", "3001"}));
    }

    // A COMMIT that is never answered (the import's connection killed while its COMMIT waits on the server)
    // leaves the file in doubt: the table is kept, as the server left it, and listed; the report says which
    // lines are in doubt and that none is known stored; the run goes on with the next file.
    void unansweredCommitLeavesTheFileInDoubt_data()
    {
        QTest::addColumn<bool>("append");
        QTest::newRow("new table") << false;
        QTest::newRow("append") << true;
    }

    void unansweredCommitLeavesTheFileInDoubt()
    {
        QFETCH(bool, append);
        Fixture f;
        ImportOptions& options = f.context.importOptions;
        options.separatorChoice = SeparatorChoice::Comma;
        options.allOrNothing = true;
        QString table = QStringLiteral("T1");
        if (append) {
            table = QStringLiteral("app");
            f.database.connection().execute(
                QStringLiteral("CREATE TABLE app(n VARCHAR(10), v VARCHAR(20)) ENGINE=InnoDB"));
            f.database.connection().execute(QStringLiteral("INSERT INTO app VALUES ('0', 'before')"));
            options.createNewTable = false;
            options.skipFirstLine = 1;
            f.context.tables = {table};
            f.context.selected = 0;
        } else {
            options.tableNamePattern = QStringLiteral("T[counter]");
        }
        f.addFile(QStringLiteral("whole.txt"), wholeFileText(false));
        f.addFile(QStringLiteral("next.txt"), "n,v\n1,a\n2,b\n");
        // The commits are held once the file's table is made and its first rows are in its transaction; a file
        // beside it would wait with its CREATE TABLE.
        f.context.oneFileAtATime = true;
        test::CommitBlocker blocker(f.database.connectionString(), f.database.name());
        bool blocked = false;
        f.ui.onPump = [&] {
            if (blocked || f.ui.progress.isEmpty() || f.ui.progress.last().rowsStored == 0)
                return;
            blocked = blocker.block();
        };
        SendTuning tuning;
        tuning.bulkLoadChunkLines = 200;
        f.run(tuning);
        blocker.join();

        QVERIFY(blocked);
        QVERIFY(blocker.killed());
        const int label = append ? 430 : 262;
        QCOMPARE(labelsOf(f.ui.shown), (QList<int>{label, 0}));
        const FailureRecord& lost = f.ui.records.at(0);
        QVERIFY(lost.lostConnection.has_value());
        QCOMPARE((QList<qint64>{lost.lostConnection->storedThrough, lost.lostConnection->notStoredFrom}),
                 (QList<qint64>{0, 0}));
        QCOMPARE(lost.lostConnection->inDoubt, (LineRange{2, kLines + 1}));

        const QString reason = QStringLiteral("in doubt: the COMMIT was sent and never answered; the table is kept");
        const RunReport& report = f.ui.reports.at(0);
        const FileReport& whole = report.files.at(0);
        QCOMPARE((QVariantList{outcomeName(whole.outcome), whole.reason, whole.rowsStored, whole.firstStoredLine,
                               whole.lastStoredLine, whole.tableDropped}),
                 (QVariantList{"in_doubt", reason, 0, 0, 0, false}));
        QCOMPARE(whole.lostConnection, lost.lostConnection);
        QCOMPARE(outcomeName(report.files.at(1).outcome), QStringLiteral("imported"));
        QCOMPARE(report.rowsStored(), 2);
        // Killed while it waited, the COMMIT never took effect: the server undid the file's rows.
        if (append) {
            QCOMPARE(count(f, table), QStringLiteral("3"));
            QCOMPARE(f.context.tables, QStringList({"app"}));
        } else {
            QCOMPARE((QStringList{count(f, QStringLiteral("T1")), count(f, QStringLiteral("T2"))}),
                     (QStringList{"0", "2"}));
            QCOMPARE(f.context.tables, QStringList({"T2", "T1"}));
        }

        const QJsonObject file = QJsonDocument::fromJson(readAll(runFolder(f).filePath(QStringLiteral("report.json"))))
                                     .object()["files"][0]
                                     .toObject();
        const QJsonObject cut = file["lost_connection"].toObject();
        QCOMPARE((QVariantList{file["outcome"].toString(), file["reason"].toString(), file["all_or_nothing"].toBool(),
                               file["table_dropped"].toBool(), file["rows_stored"].toInt(),
                               file["last_stored_line"].isNull(), cut["stored_through"].isNull(),
                               cut["in_doubt_first"].toInt(), cut["in_doubt_last"].toInt(),
                               cut["not_stored_from"].isNull()}),
                 (QVariantList{"in_doubt", reason, true, false, 0, true, true, 2, kLines + 1, true}));
    }

    // A table without transactions cannot hold a file all or nothing: nothing is sent, and the report says why.
    void tableWithoutTransactionsIsNotSent()
    {
        Fixture f;
        f.database.connection().execute(QStringLiteral("CREATE TABLE flat(n TEXT, v TEXT) ENGINE=MyISAM"));
        ImportOptions& options = f.context.importOptions;
        options.separatorChoice = SeparatorChoice::Comma;
        options.allOrNothing = true;
        options.createNewTable = false;
        f.context.tables = {QStringLiteral("flat")};
        f.context.selected = 0;
        f.addFile(QStringLiteral("flat.txt"), "1,a\n2,b\n");
        f.run();

        QCOMPARE(
            f.ui.shown,
            QList<Shown>({f.error(QStringLiteral("The file %1 cannot be imported all or nothing: the table flat has "
                                                 "no transactions (its engine stores every row at once). Nothing "
                                                 "was sent for it.")
                                      .arg(f.context.files.at(0)),
                                  430),
                          quarrymark::test::done()}));
        const FileReport& file = f.ui.reports.at(0).files.at(0);
        QCOMPARE((QVariantList{outcomeName(file.outcome), file.reason}),
                 (QVariantList{"not_whole", "not sent: the table has no transactions"}));
        QCOMPARE(count(f, QStringLiteral("flat")), QStringLiteral("0"));
    }
};

QUARRYMARK_TEST(AllOrNothingTest)
#include "tst_allornothing.moc"
