#include "ImportComparison.h"
#include "ImportFixture.h"
#include "ScriptedUserInterface.h"
#include "TestDatabase.h"
#include "TestRegistry.h"

#include "import/ImportRun.h"
#include "platform/Connection.h"
#include "platform/ConnectionString.h"
#include "platform/Failure.h"
#include "platform/RunReport.h"

#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <optional>
#include <thread>

using namespace quarrymark;
using quarrymark::test::done;
using quarrymark::test::Fixture;
using quarrymark::test::GlobalSetting;
using quarrymark::test::lineByLine;
using quarrymark::test::ScriptedUserInterface;
using quarrymark::test::TestServer;
using Shown = ScriptedUserInterface::Shown;
using Rows = QList<QVariantList>;

namespace {

QList<int> labelsOf(const QList<Shown>& shown)
{
    QList<int> labels;
    for (const Shown& one : shown)
        labels.append(one.lineLabel);
    return labels;
}

QString count(Fixture& f, const QString& table)
{
    return f.database.connection().firstColumn(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(table)).value(0);
}

// Kills, from another thread, the first connection of the user that the server shows running an INSERT or a
// bulk load for a second or more (or a statement whose text starts with the given one).
class InsertKiller
{
public:
    explicit InsertKiller(const QString& connectionString, const QString& start = QString())
        : m_thread([this, connectionString, start] { killWhenSeen(connectionString, start); })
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
    void killWhenSeen(const QString& connectionString, const QString& start)
    {
        Connection admin;
        admin.open(connectionString);
        while (!m_stop) {
            const QString running = start.isEmpty()
                                        ? QStringLiteral("(INFO LIKE 'INSERT INTO%' OR INFO LIKE 'LOAD DATA%')")
                                        : QStringLiteral("LEFT(INFO, %1) = '%2'").arg(start.size()).arg(start);
            const QStringList ids = admin.firstColumn(
                QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE %1 AND ID <> CONNECTION_ID() "
                               "AND TIME >= 1")
                    .arg(running));
            if (!ids.isEmpty()) {
                admin.execute(QStringLiteral("KILL CONNECTION %1").arg(ids.first()));
                m_killed = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_killed{false};
    std::thread m_thread;
};

// Appends lines k1 to k8 to held(k PRIMARY KEY, v) while another session holds k5 in an open transaction,
// and kills the import's connection once its statement has waited a second (a statement starting with
// killText, when given). Says whether the connection was killed. With a policy for duplicates, the table
// holds k2 already.
bool appendWhileKeyIsHeld(Fixture& f, const SendTuning& tuning, const QString& killText = QString(),
                          DuplicatePolicy onDuplicate = DuplicatePolicy::Report)
{
    f.database.connection().execute(
        QStringLiteral("CREATE TABLE held(k VARCHAR(10) PRIMARY KEY, v TEXT) ENGINE=InnoDB"));
    if (onDuplicate != DuplicatePolicy::Report)
        f.database.connection().execute(QStringLiteral("INSERT INTO held VALUES('k2', 'before')"));
    f.context.importOptions.onDuplicate = onDuplicate;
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
    InsertKiller killer(f.database.connectionString(), killText);
    f.run(tuning);
    killer.join();
    holder.execute(QStringLiteral("ROLLBACK"));
    return killer.killed();
}

// Lines "1,line 1" to "count,line count", for appending to a table whose first column numbers them.
QByteArray numberedLines(int count)
{
    QByteArray text;
    for (int n = 1; n <= count; ++n)
        text += QByteArray::number(n) + ",line " + QByteArray::number(n) + "\n";
    return text;
}

void appendTo(Fixture& f, const QString& table)
{
    f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
    f.context.importOptions.createNewTable = false;
    f.context.tables = {table};
    f.context.selected = 0;
}

// What a run's report says of each file: its outcome and where the server stopped taking its lines.
QList<QVariantList> endsOfFiles(const RunReport& report)
{
    QList<QVariantList> ends;
    for (const FileReport& file : report.files) {
        const LostConnectionLines lines = file.writesRefused.value_or(LostConnectionLines{-1, std::nullopt, -1});
        ends.append({outcomeName(file.outcome), file.rowsStored, lines.storedThrough, lines.notStoredFrom});
    }
    return ends;
}

} // namespace

class RunFaultsTest : public QObject
{
    Q_OBJECT

private slots:
    // A line whose statement is larger than the server takes is refused on its own; it does not end the file.
    void oversizedLineIsRefusedAndTheRestFollows_data()
    {
        QTest::addColumn<bool>("batched");
        QTest::newRow("batched") << true;
        QTest::newRow("line by line") << false;
    }

    void oversizedLineIsRefusedAndTheRestFollows()
    {
        QFETCH(bool, batched);
        const GlobalSetting packet(QStringLiteral("max_allowed_packet"), QStringLiteral("1048576"));
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        QByteArray text = "n,v\n";
        for (int n = 1; n <= 21; ++n)
            text += QByteArray::number(n) + ',' + (n == 11 ? QByteArray(2 << 20, 'x') : QByteArray("short")) + '\n';
        f.addFile(QStringLiteral("big.txt"), text);
        f.run(batched ? SendTuning{} : lineByLine());

        QCOMPARE(labelsOf(f.ui.shown), QList<int>({262, 0}));
        QCOMPARE(f.ui.shown.last(), done());
        const FailureRecord& record = f.ui.records.at(0);
        QCOMPARE(record.lineNumber, 12);
        QCOMPARE(record.errorCode, 1153u);
        QVERIFY2(record.description.contains(QStringLiteral("line 12")) &&
                     record.description.contains(QStringLiteral("1048576")),
                 qPrintable(record.description));
        QCOMPARE(count(f, QStringLiteral("NewTable1")), QStringLiteral("20"));
    }

    // Statements just below the server's limit arrive in batches exactly as when each is sent alone: the
    // COMMIT never pushes one over.
    void statementsAtTheLimitArriveBatched()
    {
        const GlobalSetting packet(QStringLiteral("max_allowed_packet"), QStringLiteral("65536"));
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.tableNamePattern = QStringLiteral("t");
        // "INSERT INTO `t` VALUES('n','" + value + "');" is 31 bytes plus the number and the value.
        QByteArray text = "n,v\n";
        for (int size = 65490; size <= 65510; ++size)
            text += QByteArray::number(size) + ',' + QByteArray(size, 'v') + '\n';
        f.addFile(QStringLiteral("edge.txt"), text);
        f.run();
        const QStringList batched = f.database.connection().firstColumn(QStringLiteral("SELECT n FROM t"));
        const QList<Shown> batchedShown = f.ui.shown;

        Fixture alone;
        alone.context.importOptions = f.context.importOptions;
        alone.context.files = f.context.files;
        alone.run(lineByLine());
        QCOMPARE(batchedShown, alone.ui.shown);
        QCOMPARE(batched, alone.database.connection().firstColumn(QStringLiteral("SELECT n FROM t")));
        // Both stored some and refused some: the limit lies inside the range.
        QVERIFY(batched.size() > 0 && batched.size() < 21);
        QCOMPARE(labelsOf(batchedShown), QList<int>(21 - batched.size(), 262) << 0);
    }

    // The connection killed while the import waits on a lock another session holds: the one report says
    // which lines are stored, which are in doubt and which are not stored, and the table holds exactly that.
    // With duplicates skipped, a duplicate left out before the connection went counts among the lines dealt with.
    void lostConnectionSaysWhatIsStored_data()
    {
        QTest::addColumn<bool>("batched");
        QTest::addColumn<DuplicatePolicy>("onDuplicate");
        QTest::addColumn<qint64>("storedThrough");
        QTest::addColumn<qint64>("inDoubt");
        QTest::addColumn<qint64>("notStoredFrom");
        QTest::addColumn<qint64>("leftOut");
        QTest::newRow("batched") << true << DuplicatePolicy::Report << qint64(0) << qint64(0) << qint64(1) << qint64(0);
        // Each statement commits itself: the one waiting when the connection went may or may not have run.
        QTest::newRow("line by line") << false << DuplicatePolicy::Report << qint64(4) << qint64(5) << qint64(6)
                                      << qint64(0);
        QTest::newRow("batched, duplicates skipped")
            << true << DuplicatePolicy::Skip << qint64(0) << qint64(0) << qint64(1) << qint64(0);
        QTest::newRow("line by line, duplicates skipped")
            << false << DuplicatePolicy::Skip << qint64(4) << qint64(5) << qint64(6) << qint64(1);
    }

    void lostConnectionSaysWhatIsStored()
    {
        QFETCH(bool, batched);
        QFETCH(DuplicatePolicy, onDuplicate);
        QFETCH(qint64, storedThrough);
        QFETCH(qint64, inDoubt);
        QFETCH(qint64, notStoredFrom);
        QFETCH(qint64, leftOut);
        const GlobalSetting lockWait(QStringLiteral("innodb_lock_wait_timeout"), QStringLiteral("60"));
        Fixture f;
        QVERIFY(appendWhileKeyIsHeld(f, batched ? SendTuning{} : lineByLine(), QString(), onDuplicate));

        QCOMPARE(labelsOf(f.ui.shown), QList<int>({430, 0}));
        const FailureRecord& record = f.ui.records.at(0);
        QVERIFY(record.lostConnection.has_value());
        QCOMPARE(record.lostConnection->storedThrough, storedThrough);
        QCOMPARE(record.lostConnection->inDoubt.has_value(), inDoubt > 0);
        if (inDoubt > 0)
            QCOMPARE(*record.lostConnection->inDoubt, (LineRange{inDoubt, inDoubt}));
        QCOMPARE(record.lostConnection->notStoredFrom, notStoredFrom);
        QVERIFY2(record.detailText().contains(QStringLiteral("Not stored: line %1").arg(notStoredFrom)),
                 qPrintable(record.detailText()));
        // The table holds the lines stored through there (k2 among them, held before or stored).
        QCOMPARE(count(f, QStringLiteral("held")),
                 QString::number(storedThrough + (onDuplicate != DuplicatePolicy::Report && storedThrough < 2)));
        QCOMPARE(f.ui.reports.at(0).files.at(0).leftOutAsDuplicates, leftOut);
    }

    // Where the server takes no local data the rows go bound to one prepared INSERT; the connection killed
    // while it waits on the lock is reported the same way: nothing of the file is stored.
    void lostConnectionWhileRowsAreBound()
    {
        const GlobalSetting localInfile(QStringLiteral("local_infile"), QStringLiteral("OFF"));
        const GlobalSetting lockWait(QStringLiteral("innodb_lock_wait_timeout"), QStringLiteral("60"));
        Fixture f;
        QVERIFY(appendWhileKeyIsHeld(f, {}, QStringLiteral("INSERT INTO `held` VALUES(?,?)")));

        QCOMPARE(labelsOf(f.ui.shown), QList<int>({430, 0}));
        const FailureRecord& record = f.ui.records.at(0);
        QVERIFY(record.lostConnection.has_value());
        QCOMPARE(record.lostConnection->storedThrough, 0);
        QVERIFY(!record.lostConnection->inDoubt.has_value());
        QCOMPARE(record.lostConnection->notStoredFrom, 1);
        QCOMPARE(count(f, QStringLiteral("held")), QStringLiteral("0"));
    }

    void fullTableEndsEachFileWithOneReport_data()
    {
        QTest::addColumn<bool>("batched");
        QTest::newRow("batched") << true;
        QTest::newRow("line by line") << false;
    }

    // A full table refuses every line from some line on: a condition of the server, not of the lines. Each
    // file gets one report, which says what is stored, and the run goes on with the next file.
    void fullTableEndsEachFileWithOneReport()
    {
        QFETCH(bool, batched);
        Fixture f;
        // A MEMORY table holds rows up to the size its session allowed when it was made.
        f.database.connection().execute(QStringLiteral("SET SESSION max_heap_table_size = 16384"));
        f.database.connection().execute(QStringLiteral("CREATE TABLE heap(n INT, v VARCHAR(40)) ENGINE=MEMORY"));
        appendTo(f, QStringLiteral("heap"));
        f.addFile(QStringLiteral("a.txt"), numberedLines(1000));
        f.addFile(QStringLiteral("b.txt"), numberedLines(3));
        f.run(batched ? SendTuning{} : lineByLine());

        const QString full = QStringLiteral("The table 'heap' is full");
        QCOMPARE(f.ui.shown, QList<Shown>({f.error(full, 430), f.error(full, 430), done()}));
        const qint64 stored = count(f, QStringLiteral("heap")).toLongLong();
        QVERIFY2(stored > 0 && stored < 1000, qPrintable(QString::number(stored)));
        QCOMPARE(endsOfFiles(f.ui.reports.at(0)),
                 QList<QVariantList>(
                     {{"server_refused_writes", stored, stored, stored + 1}, {"server_refused_writes", 0, 0, 1}}));
        QCOMPARE(f.ui.records.at(0).writesRefused, f.ui.reports.at(0).files.at(0).writesRefused);
        QVERIFY2(f.ui.records.at(0).detailText().contains(
                     QStringLiteral("Not stored: line %1 to the end of the file").arg(stored + 1)),
                 qPrintable(f.ui.records.at(0).detailText()));
    }

    void readOnlyServerEndsEachFileWithOneReport_data()
    {
        QTest::addColumn<bool>("bulkLoad");
        QTest::newRow("bulk load") << true;
        QTest::newRow("batches") << false;
    }

    // The server turned read-only in the middle of a file, for a user who may then not write: the chunk or
    // batch on its way and every later one is refused. One report per file, as for a full table.
    void readOnlyServerEndsEachFileWithOneReport()
    {
        QFETCH(bool, bulkLoad);
        constexpr int kLines = 20000;
        Fixture f;
        Connection& admin = f.database.connection();
        admin.execute(QStringLiteral("CREATE TABLE kept(n INT PRIMARY KEY, v TEXT) ENGINE=InnoDB"));
        const QString user = QStringLiteral("writer_") + f.database.name().right(8);
        const QString password = QStringLiteral("pw-") + f.database.name();
        const QStringList hosts{QStringLiteral("localhost"), QStringLiteral("127.0.0.1")};
        const auto putBack = qScopeGuard([&] {
            try {
                admin.execute(QStringLiteral("SET GLOBAL read_only = OFF"));
                for (const QString& host : hosts)
                    admin.execute(QStringLiteral("DROP USER IF EXISTS '%1'@'%2'").arg(user, host));
            } catch (const Failure&) {
                // Not a guard: the test has failed already; the server is left as it is.
            }
        });
        for (const QString& host : hosts) {
            admin.execute(QStringLiteral("CREATE USER '%1'@'%2' IDENTIFIED BY '%3'").arg(user, host, password));
            admin.execute(
                QStringLiteral("GRANT SELECT, INSERT ON `%1`.* TO '%2'@'%3'").arg(f.database.name(), user, host));
        }
        appendTo(f, QStringLiteral("kept"));
        f.context.settings.user = user;
        f.context.settings.password = password;
        f.addFile(QStringLiteral("a.txt"), numberedLines(kLines));
        f.addFile(QStringLiteral("b.txt"), numberedLines(3));

        // Once rows of the file are stored, another session makes the server read-only.
        std::atomic<bool> finished{false};
        std::thread switcher([&] {
            Connection watcher;
            watcher.open(f.database.connectionString());
            while (!finished && watcher.firstColumn(QStringLiteral("SELECT COUNT(*) FROM kept")).value(0) == u"0")
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            watcher.execute(QStringLiteral("SET GLOBAL read_only = ON"));
        });
        SendTuning tuning;
        tuning.bulkLoad = bulkLoad;
        tuning.bulkLoadChunkLines = 100;
        tuning.maxLinesPerBatch = 100;
        f.run(tuning);
        finished = true;
        switcher.join();

        const QString readOnly =
            QStringLiteral("The MariaDB server is running with the --read-only option so it cannot execute this "
                           "statement");
        QCOMPARE(f.ui.shown, QList<Shown>({f.error(readOnly, 430), f.error(readOnly, 430), done()}));
        const qint64 stored = count(f, QStringLiteral("kept")).toLongLong();
        QVERIFY2(stored > 0 && stored < kLines, qPrintable(QString::number(stored)));
        QCOMPARE(endsOfFiles(f.ui.reports.at(0)),
                 QList<QVariantList>(
                     {{"server_refused_writes", stored, stored, stored + 1}, {"server_refused_writes", 0, 0, 1}}));
        QCOMPARE(f.rows(QStringLiteral("kept")).last().first().toLongLong(), stored);
    }

    void cancelEndsTheRetriesOfAConflict_data()
    {
        QTest::addColumn<bool>("multiRow");
        QTest::newRow("multi-row statement") << true;
        QTest::newRow("one statement a line") << false;
    }

    // A conflict the import lost (a deadlock here) is tried again after a short wait, during which the
    // window goes on; a Cancel pressed meanwhile ends the tries: nothing more is sent or reported, and the
    // lines of the undone transaction are not stored.
    void cancelEndsTheRetriesOfAConflict()
    {
        QFETCH(bool, multiRow);
        // A try that waits on the other session's lock gives up soon, whatever it then does.
        const GlobalSetting lockWait(QStringLiteral("innodb_lock_wait_timeout"), QStringLiteral("1"));
        Fixture f;
        f.database.connection().execute(
            QStringLiteral("CREATE TABLE held(k VARCHAR(10) PRIMARY KEY, v TEXT) ENGINE=InnoDB"));
        appendTo(f, QStringLiteral("held"));
        QByteArray text;
        for (int n = 1; n <= 8; ++n)
            text += "k" + QByteArray::number(n) + ",line " + QByteArray::number(n) + "\n";
        f.addFile(QStringLiteral("held.txt"), text);

        // Another session holds k5, and more rows than the import writes, so that the server undoes the
        // import's transaction when the two deadlock.
        Connection holder;
        holder.open(f.database.connectionString());
        holder.execute(QStringLiteral("START TRANSACTION"));
        for (int n = 1; n <= 20; ++n)
            holder.execute(QStringLiteral("INSERT INTO held VALUES('h%1', 'held')").arg(n));
        holder.execute(QStringLiteral("INSERT INTO held VALUES('k5', 'held')"));
        Connection watcher;
        watcher.open(f.database.connectionString());
        bool deadlocked = false;
        f.ui.onPump = [&] {
            // Once the import waits for k5 (its INSERT has run for a while), the holder asks for k1, which the
            // import holds; and the person presses Cancel.
            if (!deadlocked &&
                watcher.firstColumn(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                                   "WHERE INFO LIKE 'INSERT INTO `held`%' AND TIME_MS > 100"))
                        .value(0) == u"1") {
                holder.execute(QStringLiteral("INSERT INTO held VALUES('k1', 'held')"));
                deadlocked = true;
                f.ui.cancel = true;
            }
        };
        SendTuning tuning;
        tuning.bulkLoad = false;
        tuning.multiRow = multiRow;
        f.run(tuning);
        holder.execute(QStringLiteral("ROLLBACK"));

        QVERIFY(deadlocked);
        // A cancelled run ends with its report alone.
        QCOMPARE(f.ui.shown, QList<Shown>());
        QCOMPARE(count(f, QStringLiteral("held")), QStringLiteral("0"));
        const FileReport& file = f.ui.reports.at(0).files.at(0);
        QCOMPARE((QVariantList{outcomeName(file.outcome), file.rowsStored, file.linesRefused}),
                 (QVariantList{"cancelled", 0, 0}));
    }

    // The name check needs no server, so a taken name is still said at the end when no connection opens.
    void takenNameIsSaidWithoutAServer()
    {
        Fixture f;
        f.context.settings.password += QStringLiteral("-wrong");
        f.context.tables = {QStringLiteral("NewTable2")};
        f.addFile(QStringLiteral("a.txt"), "a, b\r\n1, 2\r\n");
        f.addFile(QStringLiteral("b.txt"), "a, b\r\n1, 2\r\n");
        f.run();
        QCOMPARE(labelsOf(f.ui.shown), QList<int>({140, 0}));
        QCOMPARE(f.ui.shown.last(), ScriptedUserInterface::messageShown(QStringLiteral("Table(s) already exist.")));
    }

    // When a file's table was not made, none of its lines is sent: not one report per line, and never into
    // a table of the same name that the list did not show.
    void noRowsWithoutTheFilesOwnTable_data()
    {
        QTest::addColumn<QByteArray>("firstLine");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("description");
        QByteArray wide;
        for (int i = 1; i <= 5000; ++i)
            wide += (i > 1 ? "," : "") + QByteArray("c") + QByteArray::number(i);
        QTest::newRow("more columns than a table holds")
            << wide << "T"
            << "Too many columns: the first line has 5000 fields; a table holds at most 4096.";
        QTest::newRow("duplicate column") << QByteArray("a,a") << "T"
                                          << "Duplicate column name 'a'";
        QTest::newRow("name hidden from the list") << QByteArray("a,b") << "sysdata"
                                                   << "Table 'sysdata' already exists";
    }

    void noRowsWithoutTheFilesOwnTable()
    {
        QFETCH(QByteArray, firstLine);
        QFETCH(QString, pattern);
        QFETCH(QString, description);
        Fixture f;
        f.database.connection().execute(QStringLiteral("CREATE TABLE sysdata(x TEXT, y TEXT)"));
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.tableNamePattern = pattern;
        f.addFile(QStringLiteral("a.txt"), firstLine + "\r\n1,2\r\n3,4\r\n");
        f.run();
        QCOMPARE(f.ui.shown, QList<Shown>({f.error(description, 200), done()}));
        QCOMPARE(f.context.tables, QStringList({pattern}));
        QCOMPARE(count(f, QStringLiteral("sysdata")), QStringLiteral("0"));
    }

    // A value holding NUL would be cut short as a C string: it is refused instead of logging in as
    // something else.
    void nulInAConnectionValueIsRefused()
    {
        const TestServer server = TestServer::fromEnvironment();
        ConnectionSettings settings{server.host, server.user, server.password + QChar(0) + QStringLiteral("junk"),
                                    QString(), server.port};
        Connection connection;
        QString message;
        try {
            connection.open(BuildConnectionString(settings));
        } catch (const Failure& failure) {
            message = failure.description();
        }
        QCOMPARE(message, QStringLiteral("The password holds a NUL character, which cannot be sent to the server."));
        QVERIFY(!connection.isOpen());
    }

    // A refused line's report names the file, the line and its first 200 characters beside its usual text.
    void refusedLineRecordNamesTheLine()
    {
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        const QByteArray tooLong(70000, 'x');
        f.addFile(QStringLiteral("a.txt"), "a,b\r\nok,1\r\n" + tooLong + ",2\r\n");
        f.run();
        QCOMPARE(labelsOf(f.ui.shown), QList<int>({262, 0}));
        const FailureRecord& record = f.ui.records.at(0);
        QCOMPARE(record.filePath, f.context.files.at(0));
        QCOMPARE(record.lineNumber, 3);
        QCOMPARE(record.lineStart, QString(200, u'x'));
        QCOMPARE(record.reportText(), f.ui.shown.at(0).text);
        QVERIFY(record.detailText().contains(QStringLiteral("Line: 3")));
    }
};

QUARRYMARK_TEST(RunFaultsTest)
#include "tst_runfaults.moc"
