#include "Cluster.h"
#include "CommandUser.h"
#include "CommitBlocker.h"
#include "FileFixtures.h"
#include "ScriptedUserInterface.h"
#include "TestRegistry.h"
#include "TestRunContext.h"

#include "import/ImportRun.h"
#include "import/RunResume.h"
#include "platform/Connection.h"
#include "platform/ConnectionString.h"
#include "platform/ErrorReport.h"
#include "platform/Failure.h"
#include "platform/RunReport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <latch>
#include <optional>
#include <thread>

using namespace quarrymark;
using quarrymark::test::Cluster;
using quarrymark::test::ClusterDatabase;
using quarrymark::test::ScriptedUserInterface;
using quarrymark::test::TestRunContext;
using Shown = ScriptedUserInterface::Shown;
using Rows = QList<QVariantList>;

namespace {

constexpr int kAppendLabel = 430;

const Shown kDone = ScriptedUserInterface::messageShown(QStringLiteral("Done."));

QString writeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes)
{
    return test::writeFile(folder.filePath(name), bytes);
}

// One comma-separated file into a new table of the database, through one node.
TestRunContext newTableImport(const ConnectionSettings& settings, const QString& path, const QString& table)
{
    TestRunContext context;
    context.settings = settings;
    context.files = {path};
    context.importOptions.separatorChoice = SeparatorChoice::Comma;
    context.importOptions.tableNamePattern = table;
    return context;
}

// The same, appended to an existing table; the file's first line is a header.
TestRunContext appendImport(const ConnectionSettings& settings, const QString& path, const QString& table)
{
    TestRunContext context = newTableImport(settings, path, table);
    context.importOptions.createNewTable = false;
    context.importOptions.skipFirstLine = 1;
    context.tables = {table};
    context.selected = 0;
    return context;
}

QString description(const Shown& shown)
{
    return shown.text.section(QStringLiteral("\r\n"), 0, 0);
}

// What the person saw, one entry a line, so that a comparison prints it whole.
QString seen(const QList<Shown>& shown)
{
    QStringList lines;
    for (const Shown& entry : shown)
        lines.append(entry.kind == ScriptedUserInterface::Kind::ErrorReport
                         ? QStringLiteral("%1 (line %2)").arg(description(entry)).arg(entry.lineLabel)
                         : entry.text);
    return lines.join(u'\n');
}

QString duplicateKeyMessage(const QString& key)
{
    return QStringLiteral("Duplicate entry '%1' for key 'PRIMARY'").arg(key);
}

// A file of key,value lines after a header.
struct KeyedFile
{
    QString tag; // names the import in what a failing test prints
    QList<QPair<QString, QString>> lines;

    QByteArray bytes() const
    {
        QByteArray text = "k,v\n";
        for (const auto& [key, value] : lines)
            text += key.toUtf8() + ',' + value.toUtf8() + '\n';
        return text;
    }
};

// One of two imports running side by side. With shared keys both carry k00001.. in the same order, so that
// their batches hold the same keys at the same moment; otherwise their keys are their own. Every fifth line
// also has a key of its own.
KeyedFile clashingFile(const QString& tag, int keys, bool sharedKeys)
{
    KeyedFile file{tag, {}};
    const QString prefix = sharedKeys ? QStringLiteral("k") : tag + u'k';
    for (int i = 1; i <= keys; ++i) {
        file.lines.append(
            {prefix + QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("%1 %2").arg(tag).arg(i)});
        if (i % 5 == 0)
            file.lines.append({QStringLiteral("%1%2").arg(tag).arg(i, 5, 10, QLatin1Char('0')), tag});
    }
    return file;
}

// How two imports sent line by line to one server would have ended, held against how they did end: every
// key stored once, by one of them; the other's line refused with the server's duplicate-key message, in line
// order; nothing else reported but "Done.". Returns what differs, one entry per fault.
QStringList differencesFromLineByLine(const QHash<QString, QString>& stored,
                                      const QList<QPair<const KeyedFile*, QList<Shown>>>& imports)
{
    QStringList faults;
    for (const auto& [file, shown] : imports) {
        QList<Shown> expected;
        for (const auto& [key, value] : file->lines) {
            if (!stored.contains(key))
                faults.append(QStringLiteral("%1: line of %2 lost").arg(file->tag, key));
            else if (stored.value(key) != value)
                expected.append(ScriptedUserInterface::errorShown(
                    duplicateKeyMessage(key), ErrorLocation::handler(QStringLiteral("Form2.PushButton1_Click")),
                    kAppendLabel));
        }
        expected.append(kDone);
        // Reports in line order: walk both lists and name each report too many or missing.
        qsizetype e = 0;
        for (const Shown& report : shown) {
            const qsizetype match = expected.indexOf(report, e);
            if (match < 0) {
                faults.append(QStringLiteral("%1: reported \"%2\"").arg(file->tag, description(report)));
                continue;
            }
            for (; e < match; ++e)
                faults.append(QStringLiteral("%1: not reported \"%2\"").arg(file->tag, description(expected.at(e))));
            ++e;
        }
        for (; e < expected.size(); ++e)
            faults.append(QStringLiteral("%1: not reported \"%2\"").arg(file->tag, description(expected.at(e))));
    }
    return faults;
}

// How many faults of each kind and the first of each, for one comparison that prints them.
QString summary(const QStringList& faults)
{
    QStringList parts;
    for (const QString& kind :
         {QStringLiteral(" lost"), QStringLiteral(": reported "), QStringLiteral(": not reported ")}) {
        const QStringList ofKind = faults.filter(kind);
        if (!ofKind.isEmpty())
            parts.append(
                QStringLiteral("%1 x \"%2\", first: %3").arg(ofKind.size()).arg(kind.trimmed(), ofKind.first()));
    }
    return parts.join(QStringLiteral("; "));
}

QHash<QString, QString> keyValues(Connection& connection, const QString& table)
{
    QHash<QString, QString> values;
    for (const QVariantList& row : connection.rows(QStringLiteral("SELECT k, v FROM `%1`").arg(table)))
        values.insert(row.value(0).toString(), row.value(1).toString());
    return values;
}

// Rows, distinct line numbers, smallest and largest number of a table whose column n numbers the lines.
QVariantList lineNumberFacts(Connection& connection, const QString& table)
{
    return connection
        .rows(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT n), MIN(CAST(n AS UNSIGNED)), "
                             "MAX(CAST(n AS UNSIGNED)) FROM `%1`")
                  .arg(table))
        .value(0);
}

// What lineNumberFacts gives for a table holding the lines of a file up to line `last`, line k holding the
// number k - 1 (the first line is the header).
QVariantList linesThrough(qint64 last)
{
    if (last < 2)
        return {QStringLiteral("0"), QStringLiteral("0"), QVariant(), QVariant()};
    const QString rows = QString::number(last - 1);
    return {rows, rows, QStringLiteral("1"), rows};
}

// Rows of a table, 0 while it does not exist yet.
int storedRows(Connection& connection, const QString& table)
{
    try {
        return connection.firstColumn(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(table)).value(0).toInt();
    } catch (const Failure&) {
        return 0;
    }
}

// The report.json a run wrote into its folder.
QJsonObject reportJson(const RunReport& report)
{
    QFile file(QDir(report.folder).filePath(QStringLiteral("report.json")));
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("no report.json in %1").arg(report.folder));
    return QJsonDocument::fromJson(file.readAll()).object();
}

int clusterSize(Connection& connection)
{
    return connection.rows(QStringLiteral("SHOW GLOBAL STATUS LIKE 'wsrep_cluster_size'")).value(0).value(1).toInt();
}

// A person who, on seeing an error report, has something done (test hook).
class ReportWatchingUserInterface : public ScriptedUserInterface
{
public:
    ErrorReportAnswer reportError(const FailureRecord& record) override
    {
        const ErrorReportAnswer answer = ScriptedUserInterface::reportError(record);
        if (onReport)
            onReport();
        return answer;
    }

    std::function<void()> onReport;
};

} // namespace

class ClusterTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!m_cluster.isConfigured())
            QSKIP("Needs the local Galera cluster: run the tests through scripts/test, which starts one.");
    }

    // A test that failed half-way may have left a node stopped.
    void init() { m_cluster.startAll(); }
    // Nor does the last test leave one stopped for whatever runs next on the cluster.
    void cleanupTestCase()
    {
        if (m_cluster.isConfigured())
            m_cluster.startAll();
    }

    void rowsReadBackOnAnotherNode_data()
    {
        QTest::addColumn<QString>("appendTable");
        QTest::newRow("new table") << QString();
        QTest::newRow("append") << "CREATE TABLE stone(n INT PRIMARY KEY, name TEXT, note TEXT) ENGINE=InnoDB";
    }

    // Written through node 1 in batches, read on node 3: the same rows, nothing reported.
    void rowsReadBackOnAnotherNode()
    {
        QFETCH(QString, appendTable);
        ClusterDatabase database(m_cluster);
        const QStringList names{QStringLiteral("O'Brien's quarry"), QStringLiteral("back\\slash"),
                                QString::fromUtf8("Grüße 日本"), QStringLiteral("plain")};
        QByteArray text = "n,name,note\n";
        Rows expected;
        for (int n = 1; n <= 600; ++n) {
            const QString name = names.at(n % names.size());
            const QString note = n % 7 == 0 ? QString() : QStringLiteral("note %1").arg(n);
            text += QByteArray::number(n) + ',' + name.toUtf8() + ',' + note.toUtf8() + '\n';
            expected.append({QString::number(n), name, note.isEmpty() ? QVariant() : QVariant(note)});
        }
        QTemporaryDir folder;
        const QString path = writeFile(folder, QStringLiteral("stone.txt"), text);
        TestRunContext context = newTableImport(database.settings(1), path, QStringLiteral("stone"));
        if (!appendTable.isEmpty()) {
            database.on(1).execute(appendTable);
            context = appendImport(database.settings(1), path, QStringLiteral("stone"));
        }
        ScriptedUserInterface ui;
        SendTuning tuning;
        tuning.maxLinesPerBatch = 100;
        RunImport(context, ui, tuning);

        QCOMPARE(seen(ui.shown), QStringLiteral("Done."));
        const QString query = QStringLiteral("SELECT * FROM stone ORDER BY CAST(n AS UNSIGNED)");
        QCOMPARE(database.on(3).rows(query), expected);
    }

    // A node we do not write to leaves in the middle of a long import: the import goes on as if nothing
    // happened, and the node, back again, catches up.
    void otherNodeStoppedMidImport()
    {
        constexpr int kLines = 200000;
        ClusterDatabase database(m_cluster);
        QByteArray text = "n,v\n";
        for (int n = 1; n <= kLines; ++n)
            text += QByteArray::number(n) + ",some text for line " + QByteArray::number(n) + '\n';
        QTemporaryDir folder;
        const QString table = QStringLiteral("quarry");
        TestRunContext context =
            newTableImport(database.settings(1), writeFile(folder, QStringLiteral("lines.txt"), text), table);

        // Once the first rows are in, node 2 is told to stop while the import goes on; the import is
        // watched until node 1 sees the cluster shrink.
        ScriptedUserInterface ui;
        std::unique_ptr<QProcess> stopping;
        int storedAtStop = -1;
        int storedWhenGone = -1;
        const auto stored = [&] {
            try {
                return database.on(1).firstColumn(QStringLiteral("SELECT COUNT(*) FROM quarry")).value(0).toInt();
            } catch (const Failure&) {
                return 0; // no table yet
            }
        };
        ui.onPump = [&] {
            if (!stopping) {
                storedAtStop = stored();
                if (storedAtStop > 0)
                    stopping = m_cluster.beginStopNode(2);
            } else if (storedWhenGone < 0 && clusterSize(database.on(1)) == 2) {
                storedWhenGone = stored();
            }
        };
        QElapsedTimer clock;
        clock.start();
        RunImport(context, ui);
        const qint64 importMs = clock.elapsed();
        QVERIFY(stopping);
        Cluster::finish(*stopping);

        const QVariantList everyLineOnce{QString::number(kLines), QString::number(kLines), QStringLiteral("1"),
                                         QString::number(kLines)};
        const QVariantList storedOnNode1 = lineNumberFacts(database.on(1), table);
        const QString outcome = seen(ui.shown);
        qInfo("node 2 was told to stop at %d of %d lines stored and was gone at %d; the import took %lld ms; "
              "node 1 holds (rows, distinct, min, max) %s; shown: %s",
              storedAtStop, kLines, storedWhenGone, importMs,
              qPrintable(QVariant(storedOnNode1).toStringList().join(u',')), qPrintable(outcome));
        QVERIFY(storedWhenGone > 0);
        QVERIFY(storedWhenGone < kLines);
        // While the cluster changes its members, the node we write to may refuse a COMMIT for a moment; the
        // batch goes again.
        QCOMPARE(outcome, QStringLiteral("Done."));
        QCOMPARE(storedOnNode1, everyLineOnce);

        // Node 2, back again, catches up; node 3 has the same.
        database.dropConnection(2);
        m_cluster.startNode(2);
        QCOMPARE(lineNumberFacts(database.on(2), table), storedOnNode1);
        QCOMPARE(lineNumberFacts(database.on(3), table), storedOnNode1);
    }

    void writerNodeStoppedMidImport_data()
    {
        QTest::addColumn<bool>("append");
        QTest::addColumn<QString>("how");
        // Batched INSERTs into an existing table; the node shuts down as it is told to, the import waiting
        // until it is gone.
        QTest::newRow("append, node shut down") << true << "stop";
        // The same while the import goes on sending: the node refuses every write (and may outlast the tries)
        // and drops it on its way out.
        QTest::newRow("append, node shut down while sending") << true << "stop while sending";
        // A new table, its rows in bulk-load chunks; the node's process ends at once, as in a crash.
        QTest::newRow("new table, node killed") << false << "kill";
    }

    // The node we write to leaves in the middle of a long import, once some batches are committed: one
    // report says which lines are stored, which are in doubt and which are not; the run ends; the surviving
    // nodes hold exactly the stored lines, and the lines in doubt all or none. The node then comes back.
    void writerNodeStoppedMidImport()
    {
        QFETCH(bool, append);
        QFETCH(QString, how);
        constexpr int kWriter = 2;
        constexpr int kSurvivor = 3;
        constexpr int kLines = 200000;
        ClusterDatabase database(m_cluster);
        // Line k of the file holds n = k - 1: its first line is the header.
        QByteArray text = "n,v\n";
        for (int n = 1; n <= kLines; ++n)
            text += QByteArray::number(n) + ",some text for line " + QByteArray::number(n + 1) + '\n';
        QTemporaryDir folder;
        const QString table = QStringLiteral("quarry");
        const QString path = writeFile(folder, QStringLiteral("lines.txt"), text);
        TestRunContext context = newTableImport(database.settings(kWriter), path, table);
        if (append) {
            database.on(kSurvivor).execute(QStringLiteral("CREATE TABLE quarry(n BIGINT, v TEXT) ENGINE=InnoDB"));
            context = appendImport(database.settings(kWriter), path, table);
        }
        QTemporaryDir runs;
        context.runs = runs.path();

        // The node goes as soon as another node holds rows of the import.
        ScriptedUserInterface ui;
        int storedAtStop = -1;
        std::unique_ptr<QProcess> stopping;
        ui.onPump = [&] {
            if (storedAtStop >= 0)
                return;
            const int stored = storedRows(database.on(kSurvivor), table);
            if (stored == 0)
                return;
            storedAtStop = stored;
            if (how == u"kill")
                m_cluster.killNode(kWriter);
            else if (how == u"stop")
                m_cluster.stopNode(kWriter);
            else
                stopping = m_cluster.beginStopNode(kWriter);
        };
        RunImport(context, ui);
        if (stopping)
            Cluster::finish(*stopping);

        QVERIFY(storedAtStop > 0);
        QVERIFY(storedAtStop < kLines);
        // One report, then the run's end.
        QVERIFY2(ui.records.size() == 1 && ui.shown.size() == 2, qPrintable(seen(ui.shown)));
        QCOMPARE(ui.shown.at(1), kDone);
        const FailureRecord& record = ui.records.at(0);
        // The connection goes, or first the node refuses every write on its way out (1047, not ready) for
        // longer than the tries last: then the file ends as refused by the server, with the same ranges.
        const bool connectionLost = record.lostConnection.has_value();
        QVERIFY2(connectionLost != record.writesRefused.has_value(), qPrintable(seen(ui.shown)));
        const LostConnectionLines lost = connectionLost ? *record.lostConnection : *record.writesRefused;
        const QVariantList survivor = lineNumberFacts(database.on(kSurvivor), table);
        qInfo("node %d told to %s at %d of %d lines stored; reported: %s; node %d holds (rows, distinct, min, "
              "max) %s; shown: %s",
              kWriter, qPrintable(how), storedAtStop, kLines, qPrintable(record.detailText()), kSurvivor,
              qPrintable(QVariant(survivor).toStringList().join(u',')), qPrintable(seen(ui.shown)));

        // The three ranges follow each other: stored, in doubt, not stored to the end of the file.
        QVERIFY(lost.notStoredFrom > 1);
        QCOMPARE(lost.inDoubt ? lost.inDoubt->first : lost.notStoredFrom, lost.storedThrough + 1);
        if (lost.inDoubt)
            QCOMPARE(lost.inDoubt->last + 1, lost.notStoredFrom);
        // Every line up to the stored ones' end is there once; none from the unstored ones on; the lines in
        // doubt all or none.
        const QVariantList storedOnly = linesThrough(lost.storedThrough);
        const QVariantList withDoubtful = linesThrough(lost.notStoredFrom - 1);
        QVERIFY2(survivor == storedOnly || survivor == withDoubtful,
                 qPrintable(QVariant(survivor).toStringList().join(u',')));

        // The run report says the same.
        QCOMPARE(ui.reports.size(), 1);
        const FileReport& file = ui.reports.at(0).files.at(0);
        QCOMPARE(file.outcome, connectionLost ? FileOutcome::ConnectionLost : FileOutcome::ServerRefusedWrites);
        QCOMPARE(file.lostConnection, record.lostConnection);
        QCOMPARE(file.writesRefused, record.writesRefused);
        QCOMPARE(file.rowsStored, std::max<qint64>(lost.storedThrough - 1, 0));
        const QJsonObject written = reportJson(ui.reports.at(0)).value("files").toArray().at(0).toObject();
        QCOMPARE(written.value("outcome").toString(), outcomeName(file.outcome));
        QCOMPARE(written.value(connectionLost ? "lost_connection" : "writes_refused")
                     .toObject()
                     .value("not_stored_from")
                     .toInteger(),
                 lost.notStoredFrom);

        // Back again, the node holds what the others hold.
        m_cluster.startNode(kWriter);
        QCOMPARE(lineNumberFacts(database.on(kWriter), table), survivor);
    }

    // The node written to stops taking clients' statements while rows bound to a prepared INSERT are on their
    // way (the server takes no local data). It answers with the number a server without that way of sending
    // gives too, in words of its own: the file ends with one report of what is stored, and the run's next
    // file, once the node is ready again, still goes that way.
    void nodeNotReadyEndsTheFileNotTheWayOfSending()
    {
        constexpr int kWriter = 1;
        constexpr int kSurvivor = 3;
        constexpr int kLines = 20000;
        ClusterDatabase database(m_cluster);
        Connection& admin = database.on(kWriter);
        const QString localInfile =
            admin.firstColumn(QStringLiteral("SELECT @@GLOBAL.local_infile")).value(0) == u"1" ? "ON" : "OFF";
        admin.execute(QStringLiteral("SET GLOBAL local_infile = OFF"));
        const auto restore = qScopeGuard([&] {
            admin.execute(QStringLiteral("SET GLOBAL wsrep_reject_queries = NONE"));
            admin.execute(QStringLiteral("SET GLOBAL local_infile = %1").arg(localInfile));
        });
        const QString table = QStringLiteral("quarry");
        admin.execute(QStringLiteral("CREATE TABLE quarry(n BIGINT PRIMARY KEY, v TEXT) ENGINE=InnoDB"));
        // Line k of a file holds n = k - 1 (its first line is the header); the second file follows the first.
        const auto lines = [](int from, int to) {
            QByteArray text = "n,v\n";
            for (int n = from; n <= to; ++n)
                text += QByteArray::number(n) + ",text of " + QByteArray::number(n) + '\n';
            return text;
        };
        QTemporaryDir folder;
        TestRunContext context = appendImport(database.settings(kWriter),
                                              writeFile(folder, QStringLiteral("a.txt"), lines(1, kLines)), table);
        context.files.append(writeFile(folder, QStringLiteral("b.txt"), lines(kLines + 1, kLines + 100)));

        // Once another node holds rows of the first file, the node written to rejects clients' statements,
        // until the file's report is seen.
        ReportWatchingUserInterface ui;
        bool rejecting = false;
        ui.onPump = [&] {
            if (!rejecting && ui.records.isEmpty() && storedRows(database.on(kSurvivor), table) > 0) {
                admin.execute(QStringLiteral("SET GLOBAL wsrep_reject_queries = ALL"));
                rejecting = true;
            }
        };
        ui.onReport = [&] {
            if (std::exchange(rejecting, false))
                admin.execute(QStringLiteral("SET GLOBAL wsrep_reject_queries = NONE"));
        };
        SendTuning tuning;
        tuning.bulkLoadChunkLines = 100;
        RunImport(context, ui, tuning);

        QCOMPARE(seen(ui.shown),
                 QStringLiteral("WSREP has not yet prepared node for application use (line 430)\nDone."));
        const FileReport& first = ui.reports.at(0).files.at(0);
        const FileReport& second = ui.reports.at(0).files.at(1);
        QVERIFY(first.writesRefused.has_value());
        const qint64 storedThrough = first.writesRefused->storedThrough;
        QVERIFY2(storedThrough > 1 && storedThrough <= kLines, qPrintable(QString::number(storedThrough)));
        QCOMPARE((QVariantList{outcomeName(first.outcome), first.writesRefused->notStoredFrom, first.rowsStored,
                               outcomeName(second.outcome), second.rowsByBoundInsert}),
                 (QVariantList{"server_refused_writes", storedThrough + 1, storedThrough - 1, "imported", 100}));
        const QString firstFileRows = QStringLiteral("SELECT COUNT(*), MAX(n) FROM quarry WHERE n <= %1").arg(kLines);
        QCOMPARE(database.on(kSurvivor).rows(firstFileRows).value(0),
                 (QVariantList{QString::number(storedThrough - 1), QString::number(storedThrough - 1)}));
    }

    // All or nothing: a file over what the cluster takes in one transaction is refused before anything is sent
    // for it (its new table dropped again); one within the limits goes in whole.
    void allOrNothingWithinTheWriteSetLimits_data()
    {
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("rows") << "wsrep_max_ws_rows"
                              << "10"
                              << "The file %1 has 22 lines, more than the cluster takes in one transaction "
                                 "(wsrep_max_ws_rows is 10): it cannot be imported all or nothing. Nothing was sent "
                                 "for it.";
        QTest::newRow("bytes") << "wsrep_max_ws_size"
                               << "1024"
                               << "The file %1 has 1046 bytes, more than the cluster takes in one transaction "
                                  "(wsrep_max_ws_size is 1024): it cannot be imported all or nothing. Nothing was "
                                  "sent for it.";
        QTest::newRow("within") << "wsrep_max_ws_rows"
                                << "100" << QString();
    }

    void allOrNothingWithinTheWriteSetLimits()
    {
        QFETCH(QString, limit);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        ClusterDatabase database(m_cluster);
        Connection& admin = database.on(1);
        const QString before = admin.firstColumn(QStringLiteral("SELECT @@GLOBAL.%1").arg(limit)).value(0);
        admin.execute(QStringLiteral("SET GLOBAL %1 = %2").arg(limit, value));
        const auto restore =
            qScopeGuard([&] { admin.execute(QStringLiteral("SET GLOBAL %1 = %2").arg(limit, before)); });
        QByteArray text = "n,v\n";
        for (int n = 1; n <= 20; ++n)
            text +=
                QByteArray::number(n) + ",a value of line " + QByteArray::number(n) + " " + QByteArray(30, 'x') + '\n';
        QTemporaryDir folder;
        const QString path = writeFile(folder, QStringLiteral("whole.txt"), text);
        TestRunContext context = newTableImport(database.settings(1), path, QStringLiteral("whole"));
        context.importOptions.allOrNothing = true;
        ScriptedUserInterface ui;
        RunImport(context, ui);

        // A SELECT, not SHOW TABLES: the session's wsrep_sync_wait = 1 makes a SELECT wait until the node has
        // applied what the cluster committed before it (the DROP of the refused file's table), not a SHOW.
        const QString tables =
            QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()");
        if (refusal.isEmpty()) {
            QCOMPARE(seen(ui.shown), QStringLiteral("Done."));
            QCOMPARE(database.on(3).firstColumn(QStringLiteral("SELECT COUNT(*) FROM whole")).value(0), "20");
        } else {
            QCOMPARE(seen(ui.shown), QStringLiteral("%1 (line 262)\nDone.").arg(refusal.arg(path)));
            QCOMPARE(outcomeName(ui.reports.at(0).files.at(0).outcome), QStringLiteral("not_whole"));
            QCOMPARE(database.on(3).firstColumn(tables), QStringList());
        }
    }

    void resumeSettlesARealInDoubtRange_data()
    {
        QTest::addColumn<int>("resumeNode");
        QTest::newRow("through the node written to") << 1;
        QTest::newRow("through another node") << 3;
    }

    // The connection of an import into a new table is killed while a batch's COMMIT waits on node 1 (held by a
    // backup stage there, which also stops the node replicating until it ends): the report has an in-doubt
    // range. The resume, through that node or another one (the report's port changed), counts the table's rows
    // after the cluster has applied what it committed, settles the range by that count, and goes on: the table
    // then holds what an uninterrupted run stores.
    void resumeSettlesARealInDoubtRange()
    {
        QFETCH(int, resumeNode);
        ClusterDatabase database(m_cluster);
        QByteArray text = "n,v\n";
        for (int n = 1; n <= 50000; ++n)
            text += QByteArray::number(n) + ",text of " + QByteArray::number(n) + '\n';
        QTemporaryDir folder;
        const QString path = writeFile(folder, QStringLiteral("lines.txt"), text);
        SendTuning tuning;
        tuning.maxLinesPerBatch = 25;
        tuning.bulkLoadChunkLines = 40;
        TestRunContext whole = newTableImport(database.settings(1), path, QStringLiteral("whole"));
        whole.runs = folder.filePath(QStringLiteral("runs"));
        ScriptedUserInterface wholeUi;
        RunImport(whole, wholeUi);
        QCOMPARE(seen(wholeUi.shown), QStringLiteral("Done."));

        TestRunContext context = newTableImport(database.settings(1), path, QStringLiteral("quarry"));
        context.runs = whole.runs;
        ScriptedUserInterface ui;
        test::CommitBlocker blocker(BuildConnectionString(database.settings(1)), database.name());
        bool blocked = false;
        ui.onPump = [&] {
            if (!blocked && !ui.progress.isEmpty() && ui.progress.last().rowsStored > 0)
                blocked = blocker.block();
        };
        RunImport(context, ui, tuning);
        blocker.join();
        QVERIFY(blocked);
        QVERIFY(blocker.killed());
        const FileReport& cut = ui.reports.at(0).files.at(0);
        QCOMPARE(outcomeName(cut.outcome), QStringLiteral("connection_lost"));
        QVERIFY2(cut.lostConnection && cut.lostConnection->inDoubt, qPrintable(seen(ui.shown)));
        const LineRange doubt = *cut.lostConnection->inDoubt;

        QString report = ui.reports.at(0).reportFile;
        if (resumeNode != 1) {
            QFile file(report);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
            object.insert("port", m_cluster.node(resumeNode).port);
            file.resize(0);
            file.write(QJsonDocument(object).toJson());
        }
        ScriptedUserInterface resumeUi;
        QCOMPARE(int(ResumeRun(report, context, resumeUi, InDoubtAnswer::Refuse, tuning).status),
                 int(ResumeEnd::Status::Ran));
        QCOMPARE(seen(resumeUi.shown), QStringLiteral("Done."));
        const FileReport& resumed = resumeUi.reports.at(0).files.at(0);
        QVERIFY(resumed.settledDoubt.has_value());
        // Whether the range is stored is the cluster's (a node commits a COMMIT held at certification once the
        // stage ends): the count tells, and the resume goes on from there.
        QCOMPARE((QVariantList{resumed.settledDoubt->lines.first, resumed.settledDoubt->lines.last,
                               resumed.settledDoubt->how, resumed.resumedFromLine}),
                 (QVariantList{doubt.first, doubt.last, "row count",
                               resumed.settledDoubt->stored ? doubt.last + 1 : doubt.first}));
        QCOMPARE(database.on(3).rows(QStringLiteral("SELECT * FROM quarry")),
                 database.on(3).rows(QStringLiteral("SELECT * FROM whole")));
    }

    void commandLineThroughANode_data()
    {
        QTest::addColumn<QString>("appendTable");
        QTest::newRow("create") << QString();
        QTest::newRow("append") << "CREATE TABLE loads(Site VARCHAR(40) PRIMARY KEY, Tons INT) ENGINE=InnoDB";
    }

    // quarrymark-import against node 3: the rows read back on node 1, the one refused line reported, and the
    // run report's counts.
    void commandLineThroughANode()
    {
        QFETCH(QString, appendTable);
        constexpr int kNode = 3;
        constexpr int kLines = 3000;
        constexpr int kBadLine = 1501; // its number in the file: the header is line 1
        ClusterDatabase database(m_cluster);
        QByteArray text = "Site,Tons\n";
        Rows expected;
        for (int n = 1; n <= kLines; ++n) {
            if (n + 1 == kBadLine) {
                // Too long for the column, TEXT or VARCHAR(40): the server refuses it.
                text += QByteArray(70000, 'x') + ",1\n";
                continue;
            }
            const QString site = QStringLiteral("Site %1").arg(n);
            text += site.toUtf8() + ',' + QByteArray::number(n) + '\n';
            expected.append({site, QString::number(n)});
        }
        quarrymark::test::CommandUser user;
        user.file(QStringLiteral("loads.csv"), text);
        const quarrymark::test::TestServer server = m_cluster.node(kNode);
        QStringList arguments{"--server",   server.host,     "--port",           server.port, "--user",   server.user,
                              "--database", database.name(), "--password-stdin", "--comma",   "--report", "-"};
        if (appendTable.isEmpty()) {
            arguments += QStringList{"--create", "loads"};
        } else {
            database.on(1).execute(appendTable);
            arguments += QStringList{"--append", "loads", "--skip-first-line"};
        }
        const auto outcome = user.run(arguments << "loads.csv", server.password.toUtf8() + '\n');

        QVERIFY2(outcome.errors.contains(
                     QStringLiteral("loads.csv:%1: Data too long for column 'Site' at row 1").arg(kBadLine).toUtf8()),
                 outcome.errors.constData());
        QCOMPARE(outcome.exitCode, 1);
        const QJsonObject report = QJsonDocument::fromJson(outcome.output).object();
        QCOMPARE(report.value("database").toString(), database.name());
        const QJsonObject file = report.value("files").toArray().at(0).toObject();
        QCOMPARE(file.value("outcome").toString(), QStringLiteral("imported"));
        QCOMPARE(file.value("mode").toString(), appendTable.isEmpty() ? QStringLiteral("create") : "append");
        const QJsonObject totals = report.value("totals").toObject();
        QCOMPARE(totals.value("rows_stored").toInteger(), kLines - 1);
        QCOMPARE(totals.value("lines_refused").toInteger(), 1);
        QCOMPARE(database.on(1).rows(QStringLiteral("SELECT Site, Tons FROM loads ORDER BY Tons + 0")), expected);
    }

    void certificationConflictsLoseNoLine_data()
    {
        QTest::addColumn<bool>("sharedKeys");
        QTest::addColumn<QStringList>("setUp");
        QTest::newRow("same keys at once")
            << true << QStringList{"CREATE TABLE clash(k VARCHAR(16) PRIMARY KEY, v TEXT) ENGINE=InnoDB"};
        // Every transaction of either import changes the one row: any two at once collide.
        QTest::newRow("trigger on one shared row")
            << false
            << QStringList{"CREATE TABLE clash(k VARCHAR(16) PRIMARY KEY, v TEXT) ENGINE=InnoDB",
                           "CREATE TABLE tally(id INT PRIMARY KEY, total INT NOT NULL) ENGINE=InnoDB",
                           "INSERT INTO tally VALUES (1, 0)",
                           "CREATE TRIGGER counted AFTER INSERT ON clash FOR EACH ROW "
                           "UPDATE tally SET total = total + 1 WHERE id = 1"};
    }

    // Two imports through two nodes append to one table at the same moment, so that their transactions
    // collide at certification. The outcome must be the one two line-by-line imports into one server give:
    // every line stored once or refused with the server's duplicate-key message.
    void certificationConflictsLoseNoLine()
    {
        QFETCH(bool, sharedKeys);
        QFETCH(QStringList, setUp);
        const QString table = QStringLiteral("clash");
        const KeyedFile fileA = clashingFile(QStringLiteral("a"), 3000, sharedKeys);
        const KeyedFile fileB = clashingFile(QStringLiteral("b"), 3000, sharedKeys);
        QTemporaryDir folder;
        const QString pathA = writeFile(folder, QStringLiteral("a.txt"), fileA.bytes());
        const QString pathB = writeFile(folder, QStringLiteral("b.txt"), fileB.bytes());
        // Small batches: many transactions, each with rows the other import is writing too.
        SendTuning tuning;
        tuning.maxLinesPerBatch = 50;

        // Whether the two collide depends on how the machine schedules them: a few tries, each on a fresh
        // database, until they do.
        std::optional<ClusterDatabase> database;
        ScriptedUserInterface uiA;
        ScriptedUserInterface uiB;
        qint64 conflicts = 0;
        int tries = 0;
        while (conflicts == 0 && tries < 10) {
            ++tries;
            database.reset();
            database.emplace(m_cluster);
            for (const QString& statement : setUp)
                database->on(1).execute(statement);
            if (!sharedKeys)
                openTableInstancesAhead(*database, table);
            TestRunContext contextA = appendImport(database->settings(1), pathA, table);
            TestRunContext contextB = appendImport(database->settings(2), pathB, table);
            uiA = {};
            uiB = {};
            // Both send their first line together.
            std::latch firstLine(2);
            uiA.onPump = [&, waited = false]() mutable {
                if (!std::exchange(waited, true))
                    firstLine.arrive_and_wait();
            };
            uiB.onPump = uiA.onPump;
            const qint64 conflictsBefore = m_cluster.conflictCount();
            std::thread importB([&] { RunImport(contextB, uiB, tuning); });
            RunImport(contextA, uiA, tuning);
            importB.join();
            conflicts = m_cluster.conflictCount() - conflictsBefore;
        }

        QVERIFY2(conflicts > 0, "the two imports did not collide");
        const QHash<QString, QString> stored = keyValues(database->on(3), table);
        const QStringList faults = differencesFromLineByLine(stored, {{&fileA, uiA.shown}, {&fileB, uiB.shown}});
        qInfo("try %d: %lld certification failures and aborts by replicated transactions; %s", tries, conflicts,
              qPrintable(faults.isEmpty() ? QStringLiteral("no fault") : summary(faults)));
        // A conflict is never reported: its batch, or line, goes again.
        QCOMPARE(summary(faults), QString());
        if (!sharedKeys) {
            const QString expectedTally = QString::number(stored.size());
            QCOMPARE(database->on(3).firstColumn(QStringLiteral("SELECT total FROM tally")),
                     QStringList{expectedTally});
        }
    }

private:
    // A node keeps the table objects it opened for the next statements, each with the table's triggers read
    // when it was made. A replicated transaction that aborts a statement while a new one reads a trigger leaves
    // that object with an "unparseable" trigger that the node keeps refusing with 1711 until it is dropped
    // from its cache (a server defect; the import retries 1711 as a conflict, which cannot outlast it). Here
    // the objects both imports and the appliers need are made before the race, on the nodes written to.
    static void openTableInstancesAhead(ClusterDatabase& database, const QString& table)
    {
        constexpr int kInstances = 4;
        for (int node : {1, 2}) {
            std::vector<Connection> holders(kInstances);
            for (Connection& holder : holders) {
                holder.open(BuildConnectionString(database.settings(node)));
                holder.execute(QStringLiteral("LOCK TABLES `%1` READ").arg(table));
            }
            for (Connection& holder : holders)
                holder.execute(QStringLiteral("UNLOCK TABLES"));
        }
    }

    const Cluster m_cluster = Cluster::fromEnvironment();
};

QUARRYMARK_TEST(ClusterTest)
#include "tst_cluster.moc"
