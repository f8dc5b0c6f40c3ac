#include "ImportFixture.h"
#include "ScriptedUserInterface.h"
#include "TestDatabase.h"
#include "TestRegistry.h"

#include "import/ImportRun.h"
#include "platform/Connection.h"
#include "platform/Failure.h"
#include "platform/RunReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace quarrymark;
using quarrymark::test::Fixture;
using quarrymark::test::ScriptedUserInterface;
using Shown = ScriptedUserInterface::Shown;
using Rows = QList<QVariantList>;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QDir runFolder(Fixture& f)
{
    const QDir runs(f.context.runs);
    const QStringList folders = runs.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return folders.size() == 1 ? QDir(runs.filePath(folders.first())) : QDir();
}

// A line the server refuses: its value is longer than a TEXT column holds.
QByteArray refusedLine(const QByteArray& number)
{
    return number + ',' + QByteArray(70000, 'r');
}

// The data lines of the file whose connection is lost: more than its first bulk-load chunk.
constexpr int kLostFileRows = 6000;

// Kills the oldest connection of the test's database but the fixture's own: the one the import opened first
// among those still open.
void killOldestImportConnection(Fixture& f)
{
    Connection& own = f.database.connection();
    const QString ownId = own.firstColumn(QStringLiteral("SELECT CONNECTION_ID()")).value(0);
    const QStringList ids = own.firstColumn(QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE "
                                                           "DB = '%1' AND ID <> %2 ORDER BY ID")
                                                .arg(f.database.name(), ownId));
    if (!ids.isEmpty())
        own.execute(QStringLiteral("KILL CONNECTION %1").arg(ids.first()));
}

// What a run of new tables leaves behind, to be compared between a run of one file at a time and one side by
// side: the tables' rows, the reports the person saw, each file's entry in report.json (its time aside) and
// the run folder's files.
struct RunResult
{
    QList<Rows> tables;
    QList<Shown> shown;
    QStringList tableList;
    QJsonArray files;
    QMap<QString, QByteArray> folderFiles;
};

RunResult importFourFiles(int jobs)
{
    Fixture f;
    f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
    f.context.importOptions.tableNamePattern = QStringLiteral("T[counter]");
    f.context.importOptions.parallelImports = jobs;
    f.addFile(QStringLiteral("first.txt"), "n,v\n1,a\n2,b\n");
    f.addFile(QStringLiteral("refused.txt"), "n,v\n1,x\n" + refusedLine("2") + "\n3,y\n" + refusedLine("4") + "\n");
    // Its connection goes while its refused line's report is shown: the lines sent after it are not stored.
    QByteArray lost = "n,v\n1,kept\n" + refusedLine("2") + "\n";
    for (int n = 3; n <= kLostFileRows; ++n)
        lost += QByteArray::number(n) + ",gone\n";
    f.addFile(QStringLiteral("lost.txt"), lost);
    f.addFile(QStringLiteral("last.txt"), "n,v\n1,z\n");
    bool killed = false;
    f.ui.onErrorReport = [&](const FailureRecord& record) {
        if (!killed && record.isLineRefusal() && record.filePath.endsWith(QStringLiteral("lost.txt"))) {
            killed = true;
            killOldestImportConnection(f);
        }
    };
    f.run();

    RunResult result;
    for (const char* table : {"T1", "T2", "T3", "T4"})
        result.tables.append(f.rows(QString::fromLatin1(table)));
    result.shown = f.ui.shown;
    result.tableList = f.context.tables;
    const QDir folder = runFolder(f);
    for (QJsonValueRef file : QJsonDocument::fromJson(readAll(folder.filePath(QStringLiteral("report.json"))))
                                  .object()
                                  .value(QStringLiteral("files"))
                                  .toArray()) {
        QJsonObject entry = file.toObject();
        // Each run has a folder of its own: the file's name is what both have alike.
        entry.remove(QStringLiteral("seconds"));
        entry.insert(QStringLiteral("path"), QFileInfo(entry.value(QStringLiteral("path")).toString()).fileName());
        result.files.append(entry);
    }
    for (const QString& name : folder.entryList(QDir::Files)) {
        if (name != QStringLiteral("report.json"))
            result.folderFiles.insert(name, readAll(folder.filePath(name)));
    }
    return result;
}

} // namespace

class SideBySideTest : public QObject
{
    Q_OBJECT

private slots:
    // Four files, two at a time: one with refused lines, one whose connection is lost mid-file. Every table,
    // every report the person sees (in list order), the refused lines, the run report and the table list are
    // those of a run of one file at a time.
    void fourFilesTwoAtATime()
    {
        const RunResult alone = importFourFiles(1);
        const RunResult beside = importFourFiles(2);

        QCOMPARE(alone.tables.at(0), (Rows{{"1", "a"}, {"2", "b"}}));
        QCOMPARE(alone.tables.at(1), (Rows{{"1", "x"}, {"3", "y"}}));
        // The lines that went with the refused one are stored; those sent after the report are not.
        QCOMPARE(alone.tables.at(2).value(0), (QVariantList{"1", "kept"}));
        QVERIFY(alone.tables.at(2).size() < kLostFileRows - 1);
        QCOMPARE(alone.tables.at(3), (Rows{{"1", "z"}}));
        QCOMPARE(beside.tables, alone.tables);

        QCOMPARE(beside.shown, alone.shown);
        QCOMPARE(alone.files.size(), 4);
        QCOMPARE(alone.files.at(2).toObject().value(QStringLiteral("outcome")).toString(),
                 QStringLiteral("connection_lost"));
        QCOMPARE(alone.files.at(1).toObject().value(QStringLiteral("lines_refused")).toInt(), 2);
        for (qsizetype n = 0; n < alone.files.size(); ++n)
            QCOMPARE(QJsonDocument(beside.files.at(n).toObject()).toJson(QJsonDocument::Compact),
                     QJsonDocument(alone.files.at(n).toObject()).toJson(QJsonDocument::Compact));

        QCOMPARE(alone.folderFiles.keys(), QStringList({"2-refused.txt.refused.log", "2-refused.txt.refused.txt",
                                                        "3-lost.txt.refused.log", "3-lost.txt.refused.txt"}));
        QCOMPARE(alone.folderFiles.value(QStringLiteral("2-refused.txt.refused.txt")),
                 refusedLine("2") + '\n' + refusedLine("4") + '\n');
        QCOMPARE(beside.folderFiles, alone.folderFiles);

        QCOMPARE(alone.tableList, QStringList({"T4", "T3", "T2", "T1"}));
        QCOMPARE(beside.tableList, alone.tableList);
    }

    // A file that ends before the one before it waits for it: names are listed in list order, each once its
    // file has ended; a name taken by an earlier file of the run is skipped as in a run of one file at a time.
    void tableListKeepsListOrder()
    {
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.tableNamePattern = QStringLiteral("L[counter]");
        f.context.importOptions.parallelImports = 3;
        QByteArray big = "n,v\n";
        for (int n = 1; n <= 20000; ++n)
            big += QByteArray::number(n) + ",value\n";
        f.addFile(QStringLiteral("big.txt"), big);
        f.addFile(QStringLiteral("small.txt"), "n,v\n1,s\n");
        f.addFile(QStringLiteral("tiny.txt"), "n,v\n1,t\n");
        // At every moment the list holds the names of a first run of files: never a later file's alone.
        QStringList seen;
        f.ui.onPump = [&] {
            const QStringList now = f.context.tables;
            const QStringList inOrder = QStringList({"L3", "L2", "L1"}).mid(3 - now.size());
            if (now != inOrder)
                seen = now;
        };
        f.run();
        QCOMPARE(seen, QStringList());

        QCOMPARE(f.context.tables, QStringList({"L3", "L2", "L1"}));
        QCOMPARE(f.rows(QStringLiteral("L1")).size(), 20000);
        QCOMPARE(f.rows(QStringLiteral("L3")), (Rows{{"1", "t"}}));
        QCOMPARE(f.ui.shown, QList<Shown>{test::done()});
        // The panel was told of the files in flight, each in its row.
        bool sawTwoRows = false;
        for (const RunProgress& progress : std::as_const(f.ui.progress))
            sawTwoRows = sawTwoRows || progress.filesInFlight.size() >= 2;
        QVERIFY(sawTwoRows);
    }

    // With a pattern without [counter], the second file's name is the first's: it is skipped as taken, as when
    // the files go one at a time, though the first has not ended when the second starts.
    void nameTakenByAnEarlierFile()
    {
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.tableNamePattern = QStringLiteral("Same");
        f.context.importOptions.parallelImports = 2;
        f.addFile(QStringLiteral("one.txt"), "n,v\n1,a\n");
        f.addFile(QStringLiteral("two.txt"), "n,v\n1,b\n");
        f.run();
        QCOMPARE(f.context.tables, QStringList({"Same"}));
        QCOMPARE(f.rows(QStringLiteral("Same")), (Rows{{"1", "a"}}));
        QCOMPARE(f.ui.reports.at(0).files.at(1).outcome, FileOutcome::NameTaken);
        QCOMPARE(f.ui.shown.last(), ScriptedUserInterface::messageShown(QStringLiteral("Table(s) already exist.")));
    }

    // A failure on the window's own thread in the middle of the run (here the event pump's) ends the run with
    // that failure once the files in flight have stopped: no worker is left running, the program goes on.
    void windowFailureStopsTheWorkersFirst()
    {
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.tableNamePattern = QStringLiteral("W[counter]");
        f.context.importOptions.parallelImports = 2;
        QByteArray big = "n,v\n";
        for (int n = 1; n <= 20000; ++n)
            big += QByteArray::number(n) + ",value\n";
        f.addFile(QStringLiteral("one.txt"), big);
        f.addFile(QStringLiteral("two.txt"), big);
        bool thrown = false;
        f.ui.onPump = [&] {
            if (thrown || f.ui.progress.isEmpty() || f.ui.progress.last().filesInFlight.size() < 2)
                return;
            thrown = true;
            throw Failure(QStringLiteral("the window failed"));
        };
        QVERIFY_THROWS_EXCEPTION(Failure, f.run());
        QVERIFY(thrown);
    }
};

QUARRYMARK_TEST(SideBySideTest)
#include "tst_sidebyside.moc"
