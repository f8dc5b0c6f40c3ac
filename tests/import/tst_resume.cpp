#include "CommitBlocker.h"
#include "CompressedFixtures.h"
#include "ImportComparison.h"
#include "ImportFixture.h"
#include "ScriptedUserInterface.h"
#include "TestDatabase.h"
#include "TestRegistry.h"

#include "import/ImportRun.h"
#include "import/RunResume.h"
#include "platform/Connection.h"
#include "platform/ConnectionString.h"
#include "platform/Failure.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <thread>

using namespace quarrymark;
using quarrymark::test::Fixture;
using quarrymark::test::GlobalSetting;
using quarrymark::test::lineByLine;
using quarrymark::test::ScriptedUserInterface;
using Rows = QList<QVariantList>;

namespace {

// A header "n,v" and the lines 1 to count as "n,text of n"; the lines numbered in `tooLong` hold a value no
// TEXT column takes, so that the server refuses them.
QByteArray numberedFile(int count, const QList<int>& tooLong = {})
{
    QByteArray text = "n,v\n";
    for (int n = 1; n <= count; ++n)
        text += QByteArray::number(n) + ',' +
                (tooLong.contains(n) ? QByteArray(70000, 'r') : "text of " + QByteArray::number(n)) + '\n';
    return text;
}

// Small batches and chunks, so that a cancel or a kill falls in the middle of a file.
SendTuning smallSteps()
{
    SendTuning tuning;
    tuning.maxLinesPerBatch = 25;
    tuning.bulkLoadChunkLines = 40;
    return tuning;
}

// A person who presses Cancel once the run has asked `at` times whether to stop (it asks before every data
// line); never when 0.
class CancellingUi : public ScriptedUserInterface
{
public:
    explicit CancellingUi(int at = 0) : m_at(at) {}
    bool cancelRequested() const override { return m_at > 0 && ++m_asks >= m_at; }

private:
    int m_at;
    mutable int m_asks = 0;
};

QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void writeJson(const QString& path, const QJsonObject& object)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(object).toJson());
}

// Changes the first file's entry of a report.json.
void editFirstFile(const QString& path, const std::function<void(QJsonObject&)>& edit)
{
    QJsonObject report = readJson(path);
    QJsonArray files = report.value("files").toArray();
    QJsonObject first = files.at(0).toObject();
    edit(first);
    files.replace(0, first);
    report.insert("files", files);
    writeJson(path, report);
}

// The tables of an uninterrupted run of the same files with the same options (in a database of its own).
QList<Rows> uninterrupted(Fixture& f, const QStringList& tables, const QString& appendTableSql = QString())
{
    Fixture whole;
    whole.context.files = f.context.files;
    whole.context.importOptions = f.context.importOptions;
    whole.context.tables = f.context.tables;
    whole.context.selected = f.context.selected;
    if (!appendTableSql.isEmpty())
        whole.database.connection().execute(appendTableSql);
    whole.run();
    QList<Rows> result;
    for (const QString& table : tables)
        result.append(whole.rows(table));
    return result;
}

QList<Rows> tablesOf(Fixture& f, const QStringList& tables)
{
    QList<Rows> result;
    for (const QString& table : tables)
        result.append(f.rows(table));
    return result;
}

// Kills, from another thread, the first connection the server shows running an INSERT for a second or more.
class InsertKiller
{
public:
    explicit InsertKiller(const QString& connectionString)
        : m_thread([this, connectionString] {
              Connection admin;
              admin.open(connectionString);
              while (!m_stop) {
                  const QStringList ids = admin.firstColumn(
                      QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE 'INSERT INTO%' "
                                     "AND ID <> CONNECTION_ID() AND TIME >= 1"));
                  if (!ids.isEmpty()) {
                      admin.execute(QStringLiteral("KILL CONNECTION %1").arg(ids.first()));
                      m_killed = true;
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              }
          })
    {
    }
    ~InsertKiller() { join(); }
    void join()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool killed() const { return m_killed; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_killed{false};
    std::thread m_thread;
};

const QString kHeldTable = QStringLiteral("CREATE TABLE held(k VARCHAR(10) PRIMARY KEY, v TEXT) ENGINE=InnoDB");

// Appends k1 to k8 line by line to `held` while another session holds k5, and kills the import's connection
// once its INSERT of k5 has waited a second: line 5 is in doubt (and not stored), lines 6 to 8 not stored.
void appendWithLineFiveInDoubt(Fixture& f)
{
    const GlobalSetting lockWait(QStringLiteral("innodb_lock_wait_timeout"), QStringLiteral("60"));
    f.database.connection().execute(kHeldTable);
    f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
    f.context.importOptions.createNewTable = false;
    f.context.tables = {QStringLiteral("held")};
    f.context.selected = 0;
    QByteArray text;
    for (int n = 1; n <= 8; ++n)
        text += "k" + QByteArray::number(n) + ",line " + QByteArray::number(n) + "\n";
    f.addFile(QStringLiteral("held.txt"), text);
    Connection holder;
    holder.open(f.database.connectionString());
    holder.execute(QStringLiteral("START TRANSACTION"));
    holder.execute(QStringLiteral("INSERT INTO held VALUES('k5', 'held')"));
    InsertKiller killer(f.database.connectionString());
    f.run(lineByLine());
    killer.join();
    holder.execute(QStringLiteral("ROLLBACK"));
    QVERIFY(killer.killed());
}

// A person who acts once the run has asked 100 times whether to stop (it asks before every data line), and
// presses Cancel as the run's second file starts; the act says whether it is a Cancel.
class StoppingUi : public ScriptedUserInterface
{
public:
    explicit StoppingUi(std::function<bool()> act) : m_act(std::move(act)) {}
    bool cancelRequested() const override
    {
        if (!progress.isEmpty() && progress.last().fileNumber == 2)
            m_cancelled = true;
        else if (++m_asks == 100)
            m_cancelled = m_act();
        return m_cancelled;
    }

private:
    std::function<bool()> m_act;
    mutable int m_asks = 0;
    mutable bool m_cancelled = false;
};

// What stops a file imported all or nothing, in the tests of resuming it.
enum class WholeFileStop {
    Cancel,           // Cancel while its rows are in its transaction: rolled back
    KilledConnection, // its connection killed so: rolled back
    InDoubt,          // its COMMIT never answered (the server undoes it): in doubt
    InDoubtKept,      // the same, and the table then holds the file's rows, as when the server kept them
    RefusedLine,      // a line refused: rolled back
};

// Kills every connection to the test's database but the test's own.
void killImportConnections(Fixture& f)
{
    Connection& admin = f.database.connection();
    const QStringList ids = admin.firstColumn(
        QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '%1' AND ID <> CONNECTION_ID()")
            .arg(f.database.name()));
    for (const QString& id : ids)
        admin.execute(QStringLiteral("KILL CONNECTION %1").arg(id));
}

// Puts the rows into the table, as a server that kept an unanswered COMMIT holds them.
void insertRows(Fixture& f, const QString& table, const Rows& rows)
{
    for (const QVariantList& row : rows) {
        QStringList values;
        for (const QVariant& value : row)
            values.append(value.isNull() ? QStringLiteral("NULL")
                                         : u'\'' + value.toString().replace(u'\'', QStringLiteral("''")) + u'\'');
        f.database.connection().execute(
            QStringLiteral("INSERT INTO `%1` VALUES (%2)").arg(table, values.join(QStringLiteral(", "))));
    }
}

} // namespace

Q_DECLARE_METATYPE(WholeFileStop)

class ResumeTest : public QObject
{
    Q_OBJECT

private slots:
    // What a resume needs is in the report: the file's size and the SHA-256 of its bytes on disk (for a
    // compressed file, the compressed bytes), its options, its table's columns, the server's port; never
    // the login.
    void reportRecordsWhatAResumeNeeds_data()
    {
        QTest::addColumn<bool>("compressed");
        QTest::newRow("plain") << false;
        QTest::newRow("gzip") << true;
    }

    void reportRecordsWhatAResumeNeeds()
    {
        QFETCH(bool, compressed);
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.tableNamePattern = QStringLiteral("T[counter]");
        const QByteArray bytes = compressed ? test::gzipped(numberedFile(30)) : numberedFile(30);
        f.addFile(compressed ? QStringLiteral("a.csv.gz") : QStringLiteral("a.csv"), bytes);
        f.run();

        const QJsonObject report = readJson(f.ui.reports.at(0).reportFile);
        QCOMPARE(report.value("port").toString(), f.context.settings.port);
        QVERIFY(report.value("resumed_report").isNull());
        const QByteArray text = QJsonDocument(report).toJson();
        QVERIFY(!text.contains(f.context.settings.password.toUtf8()));
        QVERIFY(!report.contains("user"));
        const QJsonObject file = report.value("files").toArray().at(0).toObject();
        QCOMPARE(
            (QVariantList{file.value("file_bytes").toInteger(), file.value("sha256").toString(),
                          file.value("table_made_by_run").toBool(), file.value("options")["separator"].toString(),
                          file.value("table_columns").toArray().size(), file.value("rows_stored_earlier").toInt()}),
            (QVariantList{qint64(bytes.size()),
                          QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()),
                          true, ",", 2, 0}));
        // The options read back are those the file was read with.
        QCOMPARE(fileOptionsFromJson(file.value("options").toObject()).separator(), QStringLiteral(","));
        QCOMPARE(fileOptionsFromJson(file.value("options").toObject()).tableNamePattern, QStringLiteral("T[counter]"));
    }

    // Cancel at several points (again while resumed), then resume until done: the tables hold what one
    // uninterrupted run stores, in file order, and a refused line is refused once (never sent again).
    void resumeAfterCancel_data()
    {
        QTest::addColumn<bool>("append");
        QTest::addColumn<QList<int>>("cancelAt"); // for each run, the question to stop that Cancel answers
        QTest::addColumn<bool>("byLine");
        QTest::newRow("new tables, at once") << false << QList<int>{1} << false;
        QTest::newRow("new tables, early") << false << QList<int>{50} << false;
        QTest::newRow("new tables, in the second file") << false << QList<int>{420} << false;
        QTest::newRow("new tables, twice") << false << QList<int>{60, 70} << false;
        QTest::newRow("append, in the middle") << true << QList<int>{150} << false;
        QTest::newRow("append, line by line, three times") << true << QList<int>{100, 100, 100} << true;
    }

    void resumeAfterCancel()
    {
        QFETCH(bool, append);
        QFETCH(QList<int>, cancelAt);
        QFETCH(bool, byLine);
        const QString appendSql = QStringLiteral("CREATE TABLE a(n TEXT, v TEXT)");
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.tableNamePattern = QStringLiteral("T[counter]");
        if (append) {
            f.database.connection().execute(appendSql);
            f.context.importOptions.createNewTable = false;
            f.context.importOptions.skipFirstLine = 1;
            f.context.tables = {QStringLiteral("a")};
            f.context.selected = 0;
        }
        f.addFile(QStringLiteral("one.csv"), numberedFile(300, {7, 120}));
        f.addFile(QStringLiteral("two.csv"), numberedFile(200, {150}));
        const QStringList tables = append ? QStringList{"a"} : QStringList{"T1", "T2"};
        // The Cancel comes at a count of the run's questions whether to stop, which only a run of one file at a
        // time asks once per line.
        f.context.oneFileAtATime = true;
        SendTuning tuning = byLine ? lineByLine() : smallSteps();
        const QList<Rows> expected = uninterrupted(f, tables, append ? appendSql : QString());

        CancellingUi person(cancelAt.value(0));
        RunImport(f.context, person, tuning);
        QVERIFY(person.reports.at(0).cancelled);
        qint64 refused = person.reports.at(0).linesRefused();
        QString report = person.reports.at(0).reportFile;
        for (int round = 1; round <= 10; ++round) {
            CancellingUi ui(cancelAt.value(round));
            const ResumeEnd end = ResumeRun(report, f.context, ui, InDoubtAnswer::Refuse, tuning);
            QVERIFY2(end.status == ResumeEnd::Status::Ran, qPrintable(end.message));
            const RunReport& resumed = ui.reports.at(0);
            QCOMPARE(resumed.resumedReport, report);
            refused += resumed.linesRefused();

            report = resumed.reportFile;
            if (!resumed.cancelled)
                break;
        }
        QCOMPARE(tablesOf(f, tables), expected);
        QCOMPARE(refused, 3);
        // A run already complete has nothing to resume.
        ScriptedUserInterface after;
        QCOMPARE(int(ResumeRun(report, f.context, after, InDoubtAnswer::Refuse).status),
                 int(ResumeEnd::Status::NothingToDo));
    }

    // An in-doubt range in a table the run made is settled by the table's row count, both ways.
    void inDoubtInAMadeTableIsSettledByItsRowCount_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("the range is stored") << true;
        QTest::newRow("the range is not stored") << false;
    }

    void inDoubtInAMadeTableIsSettledByItsRowCount()
    {
        QFETCH(bool, stored);
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.tableNamePattern = QStringLiteral("T[counter]");
        f.addFile(QStringLiteral("one.csv"), numberedFile(400));
        const QList<Rows> expected = uninterrupted(f, {"T1"});
        CancellingUi person(100);
        RunImport(f.context, person, smallSteps());
        const FileReport& cut = person.reports.at(0).files.at(0);
        QVERIFY2(cut.lastStoredLine > 30, qPrintable(QString::number(cut.lastStoredLine)));
        // As when the connection went while the COMMIT of the range was on its way: a range the table holds
        // (the run's last 20 lines), or one after them that it does not.
        const qint64 first = stored ? cut.lastStoredLine - 19 : cut.lastStoredLine + 1;
        const qint64 last = first + 19;
        const QString report = person.reports.at(0).reportFile;
        editFirstFile(report, [&](QJsonObject& file) {
            file.insert("outcome", "connection_lost");
            file.insert("rows_stored", cut.rowsStored - (stored ? 20 : 0));
            file.insert("lost_connection", QJsonObject{{"stored_through", first - 1},
                                                       {"in_doubt_first", first},
                                                       {"in_doubt_last", last},
                                                       {"not_stored_from", last + 1}});
        });

        ScriptedUserInterface ui;
        QCOMPARE(int(ResumeRun(report, f.context, ui, InDoubtAnswer::Refuse).status), int(ResumeEnd::Status::Ran));
        const FileReport& resumed = ui.reports.at(0).files.at(0);
        QVERIFY(resumed.settledDoubt.has_value());
        QCOMPARE((QVariantList{resumed.settledDoubt->stored, resumed.settledDoubt->how, resumed.resumedFromLine}),
                 (QVariantList{stored, "row count", stored ? last + 1 : first}));
        QCOMPARE(tablesOf(f, {"T1"}), expected);
    }

    // A file imported all or nothing that did not end whole goes again whole: rolled back by Cancel or a killed
    // connection, it is imported again from its first line (its new table made again); in doubt, its range is
    // settled first (a new table by its row count, an append table by the answer given), and it is imported
    // again only when the table does not hold it. Rolled back for a refused line, it is left as it was (the line
    // would be refused again), and the resume says why. The run's second file, rolled back by a Cancel at its
    // start (or not started), goes again too; the tables then equal an uninterrupted run's.
    void allOrNothingFileGoesAgainWhole_data()
    {
        QTest::addColumn<WholeFileStop>("stop");
        QTest::addColumn<bool>("append");
        QTest::addColumn<int>("answer");      // InDoubtAnswer, for an append table's in-doubt range
        QTest::addColumn<QString>("cause");   // the first run's outcome and rollback_cause
        QTest::addColumn<QString>("resumed"); // the resumed run's outcome of the file
        const auto refuse = int(InDoubtAnswer::Refuse);
        QTest::newRow("cancel, new table") << WholeFileStop::Cancel << false << refuse << "rolled_back cancelled"
                                           << "imported";
        QTest::newRow("cancel, append") << WholeFileStop::Cancel << true << refuse << "rolled_back cancelled"
                                        << "imported";
        QTest::newRow("killed connection, new table")
            << WholeFileStop::KilledConnection << false << refuse << "rolled_back connection_lost"
            << "imported";
        QTest::newRow("killed connection, append")
            << WholeFileStop::KilledConnection << true << refuse << "rolled_back connection_lost"
            << "imported";
        QTest::newRow("in doubt, new table, counted not stored")
            << WholeFileStop::InDoubt << false << refuse << "in_doubt "
            << "imported";
        QTest::newRow("in doubt, new table, counted stored")
            << WholeFileStop::InDoubtKept << false << refuse << "in_doubt "
            << "settled_earlier";
        QTest::newRow("in doubt, append, told not stored")
            << WholeFileStop::InDoubt << true << int(InDoubtAnswer::NotStored) << "in_doubt "
            << "imported";
        QTest::newRow("in doubt, append, told stored")
            << WholeFileStop::InDoubtKept << true << int(InDoubtAnswer::Stored) << "in_doubt "
            << "settled_earlier";
        QTest::newRow("refused line, new table")
            << WholeFileStop::RefusedLine << false << refuse << "rolled_back line_refused"
            << "settled_earlier";
    }

    void allOrNothingFileGoesAgainWhole()
    {
        QFETCH(WholeFileStop, stop);
        QFETCH(bool, append);
        QFETCH(int, answer);
        QFETCH(QString, cause);
        QFETCH(QString, resumed);
        const QString appendSql = QStringLiteral("CREATE TABLE app(n TEXT, v TEXT) ENGINE=InnoDB");
        Fixture f;
        ImportOptions& options = f.context.importOptions;
        options.separatorChoice = SeparatorChoice::Comma;
        options.allOrNothing = true;
        options.tableNamePattern = QStringLiteral("T[counter]");
        if (append) {
            f.database.connection().execute(appendSql);
            options.createNewTable = false;
            options.skipFirstLine = 1;
            f.context.tables = {QStringLiteral("app")};
            f.context.selected = 0;
        }
        const bool refusedLine = stop == WholeFileStop::RefusedLine;
        f.addFile(QStringLiteral("whole.csv"), numberedFile(3000, refusedLine ? QList<int>{7} : QList<int>{}));
        f.addFile(QStringLiteral("next.csv"), numberedFile(200));
        f.context.oneFileAtATime = true;
        // A file rolled back for a refused line is rolled back in an uninterrupted run too.
        const QStringList tables = append        ? QStringList{"app"}
                                   : refusedLine ? QStringList{"T2"}
                                                 : QStringList{"T1", "T2"};
        const QList<Rows> expected = uninterrupted(f, tables, append ? appendSql : QString());

        // The stop comes in the middle of the first file, once some of its rows are on their way; the second file
        // is cancelled as it starts.
        test::CommitBlocker blocker(f.database.connectionString(), f.database.name());
        bool struck = refusedLine;
        StoppingUi person([&] {
            if (refusedLine)
                return false;
            struck = true;
            if (stop == WholeFileStop::KilledConnection)
                killImportConnections(f);
            else if (stop != WholeFileStop::Cancel)
                struck = blocker.block();
            return stop == WholeFileStop::Cancel;
        });
        RunImport(f.context, person, smallSteps());
        blocker.join();
        QVERIFY(struck);
        const RunReport& cut = person.reports.at(0);
        const QJsonObject entry = readJson(cut.reportFile).value("files").toArray().at(0).toObject();
        QCOMPARE(entry.value("outcome").toString() + u' ' + entry.value("rollback_cause").toString(), cause);
        if (stop == WholeFileStop::InDoubtKept)
            insertRows(f, append ? QStringLiteral("app") : QStringLiteral("T1"), expected.at(0).mid(0, 3000));

        ScriptedUserInterface ui;
        const ResumeEnd end = ResumeRun(cut.reportFile, f.context, ui, InDoubtAnswer(answer), smallSteps());
        QVERIFY2(end.status == ResumeEnd::Status::Ran, qPrintable(end.message));
        const FileReport& whole = ui.reports.at(0).files.at(0);
        QCOMPARE(outcomeName(whole.outcome), resumed);
        QCOMPARE(outcomeName(ui.reports.at(0).files.at(1).outcome), QStringLiteral("imported"));
        const bool inDoubt = stop == WholeFileStop::InDoubt || stop == WholeFileStop::InDoubtKept;
        QCOMPARE(whole.settledDoubt.has_value(), inDoubt);
        if (inDoubt)
            QCOMPARE((QVariantList{whole.settledDoubt->stored, whole.settledDoubt->how}),
                     (QVariantList{stop == WholeFileStop::InDoubtKept, append ? "told" : "row count"}));
        const QString why = QStringLiteral("rolled back: line 8 refused; a resume never sends a refused line again, so "
                                           "the file cannot go in whole: mend the line in the file and import it "
                                           "again");
        QCOMPARE(whole.hint, refusedLine ? why : QString());
        QCOMPARE(tablesOf(f, tables), expected);
        if (!append) {
            QStringList made = f.tables();
            made.sort();
            QCOMPARE(made, tables);
        }

        // Whole now, or left as it was: nothing is left to resume, and a file left rolled back says why.
        ScriptedUserInterface after;
        const QString report = ui.reports.at(0).reportFile;
        QCOMPARE(int(ResumeRun(report, f.context, after, InDoubtAnswer::Refuse).status),
                 int(ResumeEnd::Status::NothingToDo));
        QString nothing = QStringLiteral("Nothing to resume: the run in %1 left no file to go on with.").arg(report);
        if (refusedLine)
            nothing += QStringLiteral("\n\n%1: %2").arg(f.context.files.at(0), why);
        QCOMPARE(after.shown, QList<ScriptedUserInterface::Shown>{ScriptedUserInterface::messageShown(nothing)});
    }

    // A report written before the cause of a rollback was recorded does not say whether the file could go
    // whole: the file is left as it was.
    void rolledBackFileOfAnOlderReportIsLeft()
    {
        Fixture f;
        ImportOptions& options = f.context.importOptions;
        options.separatorChoice = SeparatorChoice::Comma;
        options.allOrNothing = true;
        options.tableNamePattern = QStringLiteral("T[counter]");
        f.addFile(QStringLiteral("one.csv"), numberedFile(300));
        f.addFile(QStringLiteral("two.csv"), numberedFile(100));
        f.context.oneFileAtATime = true;
        CancellingUi person(100);
        RunImport(f.context, person, smallSteps());
        const QString report = person.reports.at(0).reportFile;
        QCOMPARE(outcomeName(person.reports.at(0).files.at(0).outcome), QStringLiteral("rolled_back"));
        editFirstFile(report, [](QJsonObject& file) { file.remove("rollback_cause"); });

        ScriptedUserInterface ui;
        QCOMPARE(int(ResumeRun(report, f.context, ui, InDoubtAnswer::Refuse, smallSteps()).status),
                 int(ResumeEnd::Status::Ran));
        QCOMPARE((QStringList{outcomeName(ui.reports.at(0).files.at(0).outcome),
                              outcomeName(ui.reports.at(0).files.at(1).outcome)}),
                 (QStringList{"settled_earlier", "imported"}));
        QCOMPARE(f.tables(), QStringList{"T2"});
    }

    // A file whose CREATE TABLE went unanswered (its outcome "table refused", no line sent) is tried again: the
    // table made after all, empty, is appended to; one not made is made.
    void refusedCreateIsTriedAgain_data()
    {
        QTest::addColumn<bool>("made");
        QTest::newRow("the table was made") << true;
        QTest::newRow("the table was not made") << false;
    }

    void refusedCreateIsTriedAgain()
    {
        QFETCH(bool, made);
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.tableNamePattern = QStringLiteral("T[counter]");
        f.addFile(QStringLiteral("one.csv"), numberedFile(100));
        const QList<Rows> expected = uninterrupted(f, {"T1"});
        // Stopped at its first data line: the table is made, nothing is sent.
        CancellingUi person(2);
        RunImport(f.context, person, smallSteps());
        QCOMPARE(person.reports.at(0).files.at(0).rowsStored, 0);
        QCOMPARE(f.tables(), QStringList{"T1"});
        if (!made)
            f.database.connection().execute(QStringLiteral("DROP TABLE T1"));
        const QString report = person.reports.at(0).reportFile;
        editFirstFile(report, [&](QJsonObject& file) {
            file.insert("outcome", "table_refused");
            file.insert("table_made_by_run", false);
            file.insert("table_columns", QJsonValue());
        });

        ScriptedUserInterface ui;
        QCOMPARE(int(ResumeRun(report, f.context, ui, InDoubtAnswer::Refuse).status), int(ResumeEnd::Status::Ran));
        QCOMPARE(ui.reports.at(0).files.at(0).outcome, FileOutcome::Imported);
        QCOMPARE(tablesOf(f, {"T1"}), expected);
    }

    // A real in-doubt line in an append table (its connection killed while the statement waited): the
    // window asks, the command line's answer is given or the resume stops with nothing sent.
    void inDoubtInAnAppendTableIsAskedOrGiven_data()
    {
        QTest::addColumn<int>("answer"); // InDoubtAnswer
        QTest::addColumn<bool>("personSays");
        QTest::addColumn<QStringList>("keys"); // what the table then holds
        const QStringList all{"k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8"};
        const QStringList withoutFive{"k1", "k2", "k3", "k4", "k6", "k7", "k8"};
        QTest::newRow("no answer given: nothing sent")
            << int(InDoubtAnswer::Refuse) << false << QStringList{"k1", "k2", "k3", "k4"};
        QTest::newRow("given: not stored") << int(InDoubtAnswer::NotStored) << false << all;
        QTest::newRow("given: stored") << int(InDoubtAnswer::Stored) << false << withoutFive;
        QTest::newRow("asked: no") << int(InDoubtAnswer::Ask) << false << all;
        QTest::newRow("asked: yes") << int(InDoubtAnswer::Ask) << true << withoutFive;
    }

    void inDoubtInAnAppendTableIsAskedOrGiven()
    {
        QFETCH(int, answer);
        QFETCH(bool, personSays);
        QFETCH(QStringList, keys);
        Fixture f;
        appendWithLineFiveInDoubt(f);
        const RunReport& cut = f.ui.reports.at(0);
        QCOMPARE(cut.files.at(0).lostConnection->inDoubt, (LineRange{5, 5}));

        ScriptedUserInterface ui;
        ui.questionAnswers.enqueue(personSays);
        const ResumeEnd end = ResumeRun(cut.reportFile, f.context, ui, InDoubtAnswer(answer));
        if (InDoubtAnswer(answer) == InDoubtAnswer::Refuse) {
            QCOMPARE(int(end.status), int(ResumeEnd::Status::InDoubtAsked));
            QCOMPARE(end.message, QStringLiteral("lines 5 to 5 of %1 are in doubt: their COMMIT was sent and never "
                                                 "answered, and the table held, which others may write to, cannot "
                                                 "tell whether it holds them")
                                      .arg(f.context.files.at(0)));
            QVERIFY(ui.reports.isEmpty());
        } else {
            QCOMPARE(int(end.status), int(ResumeEnd::Status::Ran));
        }
        QCOMPARE(ui.shown.count(ScriptedUserInterface::questionShown(
                     QStringLiteral("Lines 5 to 5 of %1 are in doubt: their COMMIT was sent to the server and never "
                                    "answered, so the table held may or may not hold them.\n\nDoes the table hold "
                                    "these lines?\n\nYes: the resume goes on after them. No: it sends them again.")
                         .arg(f.context.files.at(0)))),
                 InDoubtAnswer(answer) == InDoubtAnswer::Ask ? 1 : 0);
        QCOMPARE(f.database.connection().firstColumn(QStringLiteral("SELECT k FROM held ORDER BY k")), keys);
    }

    // Nothing is sent when a file is not the one the run read, or its table is gone or changed: one message
    // names what differs.
    void refusedWhenFileOrTableChanged_data()
    {
        QTest::addColumn<QString>("change"); // SQL, or "file:" and the bytes written over the file
        QTest::addColumn<QString>("message");
        QTest::newRow("file changed, same size")
            << "file:" + QString::fromLatin1(numberedFile(120).replace("text of 9", "text of X"))
            << "Could not resume: the file {path} is not the one the run read: it had {size} bytes with SHA-256 "
               "{hash}, and now has {size} bytes with SHA-256 {new hash}. Nothing was sent.";
        QTest::newRow("file grew") << "file:" + QString::fromLatin1(numberedFile(121))
                                   << "Could not resume: the file {path} is not the one the run read: it had {size} "
                                      "bytes with SHA-256 {hash}, and now has {new size} bytes. Nothing was sent.";
        QTest::newRow("no fingerprint recorded")
            << "report: no fingerprint"
            << "Could not resume: the run report does not record the size and SHA-256 of {path}, so it cannot be "
               "told the same file. Nothing was sent.";
        QTest::newRow("table dropped") << "DROP TABLE T1"
                                       << "Could not resume: the table T1, where the rows of {path} went, is no longer "
                                          "there. Nothing was sent.";
        QTest::newRow("column added") << "ALTER TABLE T1 ADD COLUMN w INT"
                                      << "Could not resume: the table T1, where the rows of {path} went, no longer has "
                                         "the columns the run saw (n text, v text); it has n text, v text, w int(11). "
                                         "Nothing was sent.";
    }

    void refusedWhenFileOrTableChanged()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.tableNamePattern = QStringLiteral("T[counter]");
        const QByteArray original = numberedFile(120);
        f.addFile(QStringLiteral("one.csv"), original);
        CancellingUi person(40);
        RunImport(f.context, person, smallSteps());
        const RunReport& cut = person.reports.at(0);
        QCOMPARE(cut.files.at(0).outcome, FileOutcome::Cancelled);
        const QString path = f.context.files.at(0);
        QByteArray now = original;
        if (change.startsWith("file:")) {
            now = change.mid(5).toLatin1();
            test::writeFile(path, now);
        } else if (change.startsWith("report:")) {
            editFirstFile(cut.reportFile, [](QJsonObject& file) {
                file.insert("sha256", QJsonValue());
                file.insert("file_bytes", QJsonValue());
            });
        } else {
            f.database.connection().execute(change);
        }
        const QString tableBefore = change.startsWith("DROP") ? QString() : QStringLiteral("T1");
        const Rows before = tableBefore.isEmpty() ? Rows() : f.rows(tableBefore);

        ScriptedUserInterface ui;
        const ResumeEnd end = ResumeRun(cut.reportFile, f.context, ui, InDoubtAnswer::Refuse);
        const auto hex = [](const QByteArray& bytes) {
            return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        };
        QString expected = message;
        expected.replace("{path}", path)
            .replace("{size}", QString::number(original.size()))
            .replace("{hash}", hex(original))
            .replace("{new hash}", hex(now))
            .replace("{new size}", QString::number(now.size()));
        QCOMPARE(int(end.status), int(ResumeEnd::Status::Refused));
        QCOMPARE(ui.shown, QList<ScriptedUserInterface::Shown>{ScriptedUserInterface::messageShown(expected)});
        QVERIFY(ui.reports.isEmpty());
        if (!tableBefore.isEmpty())
            QCOMPARE(f.rows(tableBefore), before);
    }

    // The server killed in the middle of the run (a second server of the sandbox's), started again, and the
    // run resumed: the tables hold what an uninterrupted run stores.
    void resumeAfterTheServerWasKilled()
    {
        const QString sandbox = qEnvironmentVariable("QUARRYMARK_SANDBOX_SCRIPT");
        if (sandbox.isEmpty())
            QSKIP("Needs scripts/mariadb-sandbox: run the tests through scripts/test.");
        QTemporaryDir serverFolder;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUARRYMARK_SANDBOX_DIR"), serverFolder.path());
        const auto sandboxCommand = [&](const QString& command) {
            QProcess process;
            process.setProcessEnvironment(environment);
            process.start(sandbox, {command});
            process.waitForFinished(120000);
            return QString::fromUtf8(process.readAllStandardOutput());
        };
        QHash<QString, QString> values;
        for (const QString& line : sandboxCommand(QStringLiteral("start")).split(u'\n', Qt::SkipEmptyParts))
            values.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
        const auto stopServer = qScopeGuard([&] { sandboxCommand(QStringLiteral("stop")); });
        const auto value = [&](const char* name) { return values.value(QLatin1String(name)); };
        QVERIFY2(!value("QUARRYMARK_SANDBOX_PORT").isEmpty(), "the second server did not start");

        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.tableNamePattern = QStringLiteral("T[counter]");
        f.addFile(QStringLiteral("one.csv"), numberedFile(3000, {77}));
        f.addFile(QStringLiteral("two.csv"), numberedFile(500));
        const QList<Rows> expected = uninterrupted(f, {"T1", "T2"});
        f.context.settings = {value("QUARRYMARK_SANDBOX_HOST"), value("QUARRYMARK_SANDBOX_USER"),
                              value("QUARRYMARK_SANDBOX_PASSWORD"), value("QUARRYMARK_SANDBOX_DATABASE"),
                              value("QUARRYMARK_SANDBOX_PORT")};
        // Killed (not stopped) once the first table holds rows.
        bool killed = false;
        Connection watcher;
        watcher.open(BuildConnectionString(f.context.settings));
        f.ui.onPump = [&] {
            if (killed)
                return;
            try {
                if (watcher.firstColumn(QStringLiteral("SELECT COUNT(*) FROM T1")).value(0).toInt() < 200)
                    return;
            } catch (const Failure&) {
                return; // not made yet
            }
            watcher.close();
            QFile pid(serverFolder.filePath(QStringLiteral("mariadbd.pid")));
            QVERIFY(pid.open(QIODevice::ReadOnly));
            QProcess::execute(QStringLiteral("kill"),
                              {QStringLiteral("-KILL"), QString::fromLatin1(pid.readAll().trimmed())});
            killed = true;
        };
        f.run(smallSteps());
        QVERIFY2(killed, "the file was imported before the server could be killed");
        const RunReport& cut = f.ui.reports.at(0);
        QCOMPARE(cut.files.at(0).outcome, FileOutcome::ConnectionLost);

        // The same server again, on its port, after its recovery.
        QProcess::execute(QStringLiteral("sleep"), {QStringLiteral("1")});
        sandboxCommand(QStringLiteral("start"));
        ScriptedUserInterface ui;
        QCOMPARE(int(ResumeRun(cut.reportFile, f.context, ui, InDoubtAnswer::Refuse, smallSteps()).status),
                 int(ResumeEnd::Status::Ran));
        QCOMPARE(ui.reports.at(0).cancelled, false);
        Connection after;
        after.open(BuildConnectionString(f.context.settings));
        QCOMPARE((QList<Rows>{after.rows(QStringLiteral("SELECT * FROM T1")),
                              after.rows(QStringLiteral("SELECT * FROM T2"))}),
                 expected);
    }
};

QUARRYMARK_TEST(ResumeTest)
#include "tst_resume.moc"
