#include "FileFixtures.h"
#include "ImportComparison.h"
#include "ScriptedUserInterface.h"
#include "TestDatabase.h"
#include "TestRegistry.h"
#include "TestRunContext.h"

#include "import/ImportRun.h"
#include "platform/ConnectionString.h"
#include "platform/Failure.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <optional>

using namespace quarrymark;
using namespace std::chrono_literals;
using quarrymark::test::differences;
using quarrymark::test::GlobalSetting;
using quarrymark::test::ImportCase;
using quarrymark::test::ImportOutcome;
using quarrymark::test::lineByLine;
using quarrymark::test::ScriptedUserInterface;
using quarrymark::test::TestDatabase;
using quarrymark::test::TestRunContext;
using quarrymark::test::TestServer;
using quarrymark::test::waitForOtherSessions;
using quarrymark::test::writeFile;
using Shown = ScriptedUserInterface::Shown;

namespace {

// One comma-separated file into a new table "batch" of the database.
TestRunContext newTableImport(const TestDatabase& database, const QString& path)
{
    TestRunContext context;
    context.settings = database.connectionSettings();
    context.files = {path};
    context.importOptions.separatorChoice = SeparatorChoice::Comma;
    context.importOptions.tableNamePattern = QStringLiteral("batch");
    return context;
}

// The file imported into the table "batch" of a database of its own: a new table, or when a definition is given,
// that table appended to. The rows are read by their first column.
ImportCase batchImport(const QByteArray& bytes, const QString& appendTableDefinition)
{
    ImportCase file(bytes, QStringLiteral("batch"));
    if (!appendTableDefinition.isEmpty())
        file.appendTable = {appendTableDefinition};
    file.rowsByFirstColumn = true;
    return file;
}

// 23 lines after the header, batches of five: refused lines open a batch (1, 6), sit inside one (8, 13),
// close one (5, 15) and end the file (23); the lines around them must still arrive.
QByteArray linesWithRefusals(const QList<int>& refused = {1, 5, 6, 8, 13, 15, 23})
{
    QByteArray text = "n,k,v\r\n";
    for (int n = 1; n <= 23; ++n) {
        // Too long for any column of these tables, TEXT included.
        const QByteArray value = refused.contains(n) ? QByteArray(70000, 'y') : "value " + QByteArray::number(n);
        text += QByteArray::number(n) + ",k" + QByteArray::number(n) + ',' + value + "\r\n";
    }
    // A key seen before: refused by a unique key, accepted by a table without one.
    text += "24,k2,again\r\n";
    return text;
}

} // namespace

class BatchingTest : public QObject
{
    Q_OBJECT

private slots:
    void batchedSendingMatchesLineByLine_data()
    {
        QTest::addColumn<QString>("appendTable");
        QTest::addColumn<bool>("multiRow");
        QTest::newRow("new table") << QString() << true;
        QTest::newRow("append, InnoDB with a key")
            << "CREATE TABLE batch(n TEXT, k VARCHAR(10) PRIMARY KEY, v TEXT) ENGINE=InnoDB" << true;
        QTest::newRow("append, MyISAM with a key")
            << "CREATE TABLE batch(n TEXT, k VARCHAR(10) PRIMARY KEY, v TEXT) ENGINE=MyISAM" << false;
        // A statement undone would keep the auto-increment values it took: one statement a line.
        QTest::newRow("append, InnoDB with auto-increment")
            << "CREATE TABLE batch(n INT AUTO_INCREMENT PRIMARY KEY, k VARCHAR(10), v TEXT) ENGINE=InnoDB" << false;
    }

    void batchedSendingMatchesLineByLine()
    {
        QFETCH(QString, appendTable);
        QFETCH(bool, multiRow);
        const ImportCase file = batchImport(linesWithRefusals(), appendTable);
        SendTuning batched;
        batched.maxLinesPerBatch = 5;

        const ImportOutcome expected = file.run(lineByLine());
        const ImportOutcome actual = file.run(batched);
        QCOMPARE(differences(actual, expected), QString());
        // The case is worth something only if lines were refused and others arrived.
        QVERIFY(expected.shown.size() >= 7);
        QVERIFY(expected.rows.size() >= 16);
        // Several lines go as one statement only where the table allows it.
        const ImportOutcome clean = batchImport(linesWithRefusals({}), appendTable).run(batched);
        QCOMPARE(clean.rows.size(), appendTable.contains(QStringLiteral("PRIMARY KEY, v")) ? 23 : 24);
        QCOMPARE(clean.insertStatements < 24, multiRow);
    }

    // Appending to an auto-increment table in batches: refused lines inside batches (a duplicate id, a value
    // too long for its VARCHAR) leave the same rows and reports as sending each line alone, the ids the server
    // makes (for an empty or 0 id) included: a refused line is undone alone, so the counter moves as it does
    // line by line.
    void autoIncrementAppendMatchesLineByLine()
    {
        // line, id, v: ids left empty (NULL) or 0 for the server to make; explicit ids fall from 997, below every
        // id the server makes after the first of them, so no made id can collide with a later explicit one.
        QByteArray text = "line,id,v\r\n";
        for (int n = 1; n <= 60; ++n) {
            QByteArray id;
            if (n == 17 || n == 23)
                id = "997"; // the id of line 3 again
            else if (n % 3 == 0)
                id = QByteArray::number(1000 - n);
            else
                id = n % 3 == 1 ? "" : "0";
            const QByteArray v =
                (n == 4 || n == 9 || n == 13 || n == 28) ? "far too long" : "v" + QByteArray::number(n);
            text += QByteArray::number(n) + ',' + id + ',' + v + "\r\n";
        }
        const ImportCase file = batchImport(
            text, QStringLiteral("CREATE TABLE batch(line INT, id BIGINT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(6)) "
                                 "ENGINE=InnoDB"));
        const GlobalSetting mode(QStringLiteral("sql_mode"), QStringLiteral("STRICT_TRANS_TABLES"));
        SendTuning batched;
        batched.maxLinesPerBatch = 5;
        const ImportOutcome expected = file.run(lineByLine());
        const ImportOutcome actual = file.run(batched);
        QCOMPARE(differences(actual, expected), QString());
        // Four values too long, two duplicate ids.
        QCOMPARE(expected.shown.size(), 7);
        QCOMPARE(actual.rows.size(), 54);
    }

    // Outcomes that depend on how a statement travels must still match sending each line alone.
    void refusalsMatchLineByLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("appendTable");
        QTest::addColumn<QString>("sqlMode");
        QTest::addColumn<bool>("bulkLoad");
        // Without values every line is a statement the server cannot parse; its message quotes the statement,
        // and no other.
        QTest::newRow("empty first line")
            << QByteArray("\r\n1,a,b\r\n2,c,d\r\n3,e,f\r\n") << QString() << QString() << true;
        // Outside strict mode a multi-row statement would take a NULL for a NOT NULL column that a single
        // statement refuses.
        QTest::newRow("not strict, NULL into NOT NULL")
            << QByteArray("n,k,v\r\n1,a,x\r\n2,,y\r\n3,c,z\r\n")
            << "CREATE TABLE batch(n TEXT, k TEXT NOT NULL, v TEXT) ENGINE=InnoDB"
            << "NO_ENGINE_SUBSTITUTION" << true;
        // An undone statement never gives back the auto-increment values it took: a refused line must not undo
        // the lines around it, or the id made for line 1 moves away and line 3's own id no longer collides.
        // (tst_bulkload holds the same files sent by bulk load.)
        QTest::newRow("auto-increment, a refused line between")
            << QByteArray("id,v\r\n0,a\r\nx,bad\r\n1,b\r\n")
            << "CREATE TABLE batch(id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(10)) ENGINE=InnoDB" << QString()
            << false;
        // Nor may the counter pass the column's top before the line that takes the top value.
        QTest::newRow("auto-increment at the top of its type")
            << QByteArray("id,v\r\n0,a\r\nx,bad\r\n127,max\r\n")
            << "CREATE TABLE batch(id TINYINT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(10)) ENGINE=InnoDB" << QString()
            << false;
    }

    void refusalsMatchLineByLine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, appendTable);
        QFETCH(QString, sqlMode);
        QFETCH(bool, bulkLoad);
        std::optional<GlobalSetting> mode;
        if (!sqlMode.isEmpty())
            mode.emplace(QStringLiteral("sql_mode"), sqlMode);
        const ImportCase file = batchImport(bytes, appendTable);
        SendTuning tuning;
        tuning.bulkLoad = bulkLoad;
        const ImportOutcome expected = file.run(lineByLine());
        const ImportOutcome actual = file.run(tuning);
        QCOMPARE(differences(actual, expected), QString());
        QVERIFY(expected.shown.size() >= 2);
    }

    // A lock-wait time-out (like a deadlock) undoes the whole transaction on this server: the lines of the
    // batch that had gone in before must not be lost.
    void wholeTransactionRollbackLosesNoRow()
    {
        const GlobalSetting lockWait(QStringLiteral("innodb_lock_wait_timeout"), QStringLiteral("1"));
        QByteArray text = "k,v\r\n";
        for (int n = 1; n <= 8; ++n)
            text += "k" + QByteArray::number(n) + ",line " + QByteArray::number(n) + "\r\n";
        ImportCase file =
            batchImport(text, QStringLiteral("CREATE TABLE batch(k VARCHAR(10) PRIMARY KEY, v TEXT) ENGINE=InnoDB"));
        // Another session holds k5 while the file is imported.
        Connection holder;
        file.beforeRun = [&](TestDatabase& database) {
            holder.open(database.connectionString());
            holder.execute(QStringLiteral("START TRANSACTION"));
            holder.execute(QStringLiteral("INSERT INTO batch VALUES('k5', 'held')"));
        };
        file.afterRun = [&](TestDatabase&) { holder.close(); };
        const ImportOutcome expected = file.run(lineByLine());
        const ImportOutcome actual = file.run({});
        QCOMPARE(differences(actual, expected), QString());
        QCOMPARE(expected.rows.size(), 7);
    }

    // The server drops a connection left idle too long (here while the person would read a prompt): the
    // loss is reported once, not once per line.
    void idleConnectionDroppedBeforeTheRows()
    {
        // The test's own connection is opened before the change, so that only the import's one is dropped.
        TestDatabase database;
        const GlobalSetting idle(QStringLiteral("wait_timeout"), QStringLiteral("1"));
        QTemporaryDir folder;
        QByteArray text = "n,v\r\n";
        for (int n = 1; n <= 500; ++n)
            text += QByteArray::number(n) + ",x\r\n";
        TestRunContext context =
            newTableImport(database, writeFile(folder.filePath(QStringLiteral("lines.txt")), text));
        ScriptedUserInterface ui;
        bool idled = false;
        bool dropped = false;
        ui.onPump = [&] {
            // Before the first line is sent, the server drops the import's connection for being idle.
            if (!std::exchange(idled, true))
                dropped = waitForOtherSessions(database.connection(), database.name(), 30s);
        };
        RunImport(context, ui);
        QVERIFY2(dropped, "the server did not drop the idle connection within 30 s");
        QList<int> labels;
        for (const Shown& shown : ui.shown)
            labels.append(shown.lineLabel);
        // The CREATE TABLE finds the connection gone; with no table made, no line is sent either.
        QCOMPARE(labels, QList<int>({200, 0}));
        QCOMPARE(ui.shown.last(), ScriptedUserInterface::messageShown(QStringLiteral("Done.")));
    }

    // A server that takes only small statements still gets every line: batches stay below its limit.
    void batchesFitTheServersStatementLimit()
    {
        const GlobalSetting packet(QStringLiteral("max_allowed_packet"), QStringLiteral("65536"));
        TestDatabase database;
        Connection& admin = database.connection();

        QTemporaryDir folder;
        QByteArray text = "n,v\n";
        for (int n = 1; n <= 3000; ++n)
            text += QByteArray::number(n) + ",a line of about sixty characters of ordinary text\n";
        TestRunContext context =
            newTableImport(database, writeFile(folder.filePath(QStringLiteral("lines.txt")), text));
        ScriptedUserInterface ui;
        RunImport(context, ui);
        QCOMPARE(ui.shown, QList<Shown>{ScriptedUserInterface::messageShown(QStringLiteral("Done."))});
        QCOMPARE(admin.firstColumn(QStringLiteral("SELECT COUNT(*) FROM batch")), QStringList{"3000"});
    }

    // The server goes away in the middle of a file: the loss is reported, nothing crashes, and what the
    // server acknowledged before is in the table, a clean run of the file's first lines.
    void serverStoppedInTheMiddleOfAFile()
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
        const auto value = [&](const char* name) { return values.value(QLatin1String(name)); };
        QVERIFY2(!value("QUARRYMARK_SANDBOX_PORT").isEmpty(), "the second server did not start");

        QTemporaryDir folder;
        QByteArray text = "n,v\n";
        for (int n = 1; n <= 200000; ++n)
            text += QByteArray::number(n) + ",some text for line " + QByteArray::number(n) + "\n";
        TestRunContext context;
        context.files = {writeFile(folder.filePath(QStringLiteral("lines.txt")), text)};
        context.importOptions.separatorChoice = SeparatorChoice::Comma;
        context.importOptions.tableNamePattern = QStringLiteral("batch");
        context.settings = {value("QUARRYMARK_SANDBOX_HOST"), value("QUARRYMARK_SANDBOX_USER"),
                            value("QUARRYMARK_SANDBOX_PASSWORD"), value("QUARRYMARK_SANDBOX_DATABASE"),
                            value("QUARRYMARK_SANDBOX_PORT")};
        ScriptedUserInterface ui;
        // The window's events run while the server works too: the server is stopped once it holds rows.
        bool stopped = false;
        Connection watcher;
        watcher.open(BuildConnectionString(context.settings));
        ui.onPump = [&] {
            if (stopped)
                return;
            try {
                if (watcher.firstColumn(QStringLiteral("SELECT COUNT(*) FROM batch")).value(0).toInt() == 0)
                    return;
            } catch (const Failure&) {
                return; // not made yet
            }
            watcher.close();
            sandboxCommand(QStringLiteral("stop"));
            stopped = true;
        };
        SendTuning tuning;
        tuning.maxLinesPerBatch = 100;
        RunImport(context, ui, tuning);

        QVERIFY2(stopped, "the file was imported before the server could be stopped");
        QCOMPARE(ui.shown.size(), 2);
        QCOMPARE(ui.shown.at(0).lineLabel, 262);
        QCOMPARE(ui.shown.at(1), ScriptedUserInterface::messageShown(QStringLiteral("Done.")));

        // The same server started again (on a port of its own) shows what it kept.
        const QString restarted = sandboxCommand(QStringLiteral("start"));
        const auto stopServer = qScopeGuard([&] { sandboxCommand(QStringLiteral("stop")); });
        ConnectionSettings settings = context.settings;
        settings.port = restarted.section(QStringLiteral("QUARRYMARK_SANDBOX_PORT="), 1).section(u'\n', 0, 0);
        Connection connection;
        connection.open(BuildConnectionString(settings));
        const QList<QVariantList> stored =
            connection.rows(QStringLiteral("SELECT COUNT(*), MIN(CAST(n AS UNSIGNED)), MAX(CAST(n AS UNSIGNED)) "
                                           "FROM batch"));
        const int count = stored.at(0).at(0).toInt();
        QVERIFY2(count > 0 && count < 200000, qPrintable(QString::number(count)));
        QCOMPARE(stored.at(0).at(1).toInt(), 1);
        QCOMPARE(stored.at(0).at(2).toInt(), count);
    }
};

QUARRYMARK_TEST(BatchingTest)
#include "tst_batching.moc"
