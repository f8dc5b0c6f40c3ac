#pragma once

#include "ScriptedUserInterface.h"
#include "TestDatabase.h"

#include "import/ImportOptions.h"
#include "import/InsertSender.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <chrono>
#include <functional>

// One file imported one way and another (line by line, in batches, by bulk load), and what tells the two apart:
// the harness of the tests that prove a way of sending rows leaves what sending each line alone leaves.
namespace quarrymark::test {

// Every line sent alone: the yardstick the other ways of sending are held to.
SendTuning lineByLine();

// What one import left.
struct ImportOutcome
{
    // What the person saw, the import's own database named "<database>" and its folder "<folder>".
    QList<ScriptedUserInterface::Shown> shown;
    // What the table holds, in the table's own order or by its first column (ImportCase::rowsByFirstColumn);
    // none when the table was never made.
    QList<QVariantList> rows;
    QStringList columnTypes;
    QStringList columnNames;
    // The column names the run repaired, as its report lists them.
    QList<NameRepair> nameRepairs;
    // Which way the rows went, as the run report counts them.
    qint64 byBulkLoad = 0;
    qint64 byInsert = 0;
    qint64 byBoundInsert = 0;
    // INSERT statements as the server counted them.
    int insertStatements = 0;
    // How the file's columns met the table's, when they were matched by name.
    std::optional<ColumnsByName> columnsByName;
};

// What a person would tell apart between two imports of one file: the messages and reports shown, the rows and
// the column types. Empty when they are the same; else each difference, actual against expected, so that
// QCOMPARE(differences(actual, expected), QString()) prints them.
QString differences(const ImportOutcome& actual, const ImportOutcome& expected);

// One file imported into table `table` of a database of its own: a new table made from its first line, or,
// when appendTable holds the statements that make it (its definition, a trigger), appended to that table with
// the first line skipped.
struct ImportCase
{
    explicit ImportCase(QByteArray fileBytes, QString tableName = QStringLiteral("t"));

    QByteArray bytes;
    QString table;
    QStringList appendTable;
    ImportOptions options; // comma-separated unless a test says otherwise
    bool rowsByFirstColumn = false;
    // Run on the test's own connection just before the import, and just after it.
    std::function<void(TestDatabase&)> beforeRun;
    std::function<void(TestDatabase&)> afterRun;

    ImportOutcome run(const SendTuning& tuning) const;
};

// Waits until no session but the connection's own uses the database on the server's side, and says whether that
// happened within the time allowed. The server adds a session's counters to its totals only once the session has
// ended on its side, which can be a moment after the client closed it.
bool waitForOtherSessions(Connection& connection, const QString& database,
                          std::chrono::milliseconds limit = std::chrono::seconds(5));

} // namespace quarrymark::test
