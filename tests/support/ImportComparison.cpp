/*
 * Runs an ImportCase in a fresh Fixture and gathers what it left into an ImportOutcome: what the
 * person saw, the table's rows, column types and names, and the first run report's counts. The
 * server's INSERT counter is read before and after the import, after first waiting for the
 * import's other sessions on the database to end so that their counters reach the totals. The
 * database name and folder path are replaced in shown texts so that two runs, each with a database
 * and folder of its own, can compare equal. differences() then compares two outcomes through
 * listDifferences, one kind of entry at a time.
 */
#include "ImportComparison.h"

#include "ImportFixture.h"

#include "import/SqlText.h"
#include "platform/Failure.h"

#include <QDeadlineTimer>
#include <QTest>

namespace quarrymark::test {
namespace {

// The most differences of one kind that are spelled out; the rest are counted.
constexpr qsizetype kDifferencesShown = 5;

// Takes row 0, column 1 of the status result, the counter's value after its name; an empty result
// yields 0 through default-constructed values.
int serverInsertCount(Connection& connection)
{
    return connection.rows(QStringLiteral("SHOW GLOBAL STATUS LIKE 'Com_insert'")).value(0).value(1).toInt();
}

// Values outside the four enumerators fall through the switch and are shown by number.
QString kindText(ScriptedUserInterface::Kind kind)
{
    switch (kind) {
    case ScriptedUserInterface::Kind::Message:
        return QStringLiteral("message");
    case ScriptedUserInterface::Kind::Question:
        return QStringLiteral("question");
    case ScriptedUserInterface::Kind::Prompt:
        return QStringLiteral("prompt");
    case ScriptedUserInterface::Kind::ErrorReport:
        return QStringLiteral("error report");
    }
    return QStringLiteral("kind %1").arg(int(kind));
}

// For example, a message "Done." with caption C and label 0 reads: message "Done." (caption "C",
// label 0).
QString shownText(const ScriptedUserInterface::Shown& shown)
{
    return QStringLiteral("%1 \"%2\" (caption \"%3\", label %4)")
        .arg(kindText(shown.kind), shown.text, shown.caption)
        .arg(shown.lineLabel);
}

// NULL stays unquoted so that it differs from the text 'NULL', and each value is cut to 60
// characters; a row {1, null, "abc"} reads ('1', NULL, 'abc').
QString rowText(const QVariantList& row)
{
    QStringList values;
    for (const QVariant& value : row)
        values << (value.isNull() ? QStringLiteral("NULL") : u'\'' + value.toString().left(60) + u'\'');
    return u'(' + values.join(QStringLiteral(", ")) + u')';
}

// The places where two lists differ, each as "what[index]: actual / expected", a missing entry as "none".
template <typename Item>
QStringList listDifferences(const char* what, const QList<Item>& actual, const QList<Item>& expected,
                            QString (*text)(const Item&))
{
    QStringList found;
    // Equal lists give no entries, which differences() joins into an empty text.
    if (actual == expected)
        return found;
    // A difference in length is reported once, before the entries.
    if (actual.size() != expected.size())
        found << QStringLiteral("%1: %2 entries, expected %3")
                     .arg(QLatin1String(what))
                     .arg(actual.size())
                     .arg(expected.size());
    qsizetype shown = 0;
    qsizetype more = 0;
    // Runs to the longer list's length; a position that only one list has shows "none" on the
    // other side.
    for (qsizetype i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        const bool both = i < actual.size() && i < expected.size();
        if (both && actual.at(i) == expected.at(i))
            continue;
        if (shown++ == kDifferencesShown) {
            ++more;
            continue;
        }
        found << QStringLiteral("%1[%2]: %3\n    expected %4")
                     .arg(QLatin1String(what))
                     .arg(i)
                     .arg(i < actual.size() ? text(actual.at(i)) : QStringLiteral("none"),
                          i < expected.size() ? text(expected.at(i)) : QStringLiteral("none"));
    }
    if (more > 0)
        found << QStringLiteral("%1: %2 more differences").arg(QLatin1String(what)).arg(more);
    // Lists that are not equal always say so, even where no entry differs to the eye.
    if (found.isEmpty())
        found << QStringLiteral("%1 differ").arg(QLatin1String(what));
    return found;
}

// Passes the type through unchanged, so that QString lists fit listDifferences's text function.
QString typeText(const QString& type)
{
    return type;
}

} // namespace

// A default SendTuning with only lineByLine set.
SendTuning lineByLine()
{
    SendTuning tuning;
    tuning.lineByLine = true;
    return tuning;
}

// Only the shown entries, the rows and the column types are compared; column names, name repairs,
// the row counts by way and insertStatements are left for tests to check themselves.
QString differences(const ImportOutcome& actual, const ImportOutcome& expected)
{
    QStringList found = listDifferences("shown", actual.shown, expected.shown, &shownText);
    found += listDifferences("rows", actual.rows, expected.rows, &rowText);
    found += listDifferences("column types", actual.columnTypes, expected.columnTypes, &typeText);
    return found.join(u'\n');
}

// Every case starts comma-separated; a test changes options after construction.
ImportCase::ImportCase(QByteArray fileBytes, QString tableName)
    : bytes(std::move(fileBytes)), table(std::move(tableName))
{
    options.separatorChoice = SeparatorChoice::Comma;
}

ImportOutcome ImportCase::run(const SendTuning& tuning) const
{
    // A new Fixture per run, so two runs of one case share no database, folder or recorded person.
    Fixture f;
    Connection& connection = f.database.connection();
    // The append statements run before the options are set, so that the table exists when the
    // import starts.
    for (const QString& statement : appendTable)
        connection.execute(statement);
    f.context.importOptions = options;
    // With no appendTable the import makes a new table named by the pattern; otherwise it appends
    // to the existing table, chosen as the only, selected entry, skipping the file's first line.
    if (appendTable.isEmpty()) {
        f.context.importOptions.tableNamePattern = table;
    } else {
        f.context.importOptions.createNewTable = false;
        f.context.importOptions.skipFirstLine = 1;
        f.context.tables = {table};
        f.context.selected = 0;
    }
    f.addFile(QStringLiteral("lines.txt"), bytes);

    // Read before beforeRun, so that any inserts beforeRun makes are counted in insertStatements
    // too.
    const int insertsBefore = serverInsertCount(connection);
    if (beforeRun)
        beforeRun(f.database);
    f.run(tuning);
    if (afterRun)
        afterRun(f.database);
    // The counter is read only after the import's own sessions are gone, since the server adds
    // their counts only then.
    waitForOtherSessions(connection, f.database.name());

    ImportOutcome outcome;
    outcome.insertStatements = serverInsertCount(connection) - insertsBefore;
    outcome.shown = f.ui.shown;
    // Each import has a database and a folder of its own, which some messages name.
    for (ScriptedUserInterface::Shown& shown : outcome.shown) {
        shown.text.replace(f.database.name(), QStringLiteral("<database>"));
        shown.text.replace(f.folder.path(), QStringLiteral("<folder>"));
    }
    // A missing table throws Failure, which leaves rows empty.
    try {
        outcome.rows = connection.rows(
            QStringLiteral("SELECT * FROM %1%2")
                .arg(quoteIdentifier(table), rowsByFirstColumn ? QStringLiteral(" ORDER BY 1") : QString()));
    } catch (const Failure&) {
        // No table: the file's CREATE TABLE was refused.
    }
    // Column types and names come in column order; a missing table gives empty lists.
    outcome.columnTypes = connection.firstColumn(
        QStringLiteral("SELECT DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                       "TABLE_NAME = '%1' ORDER BY ORDINAL_POSITION")
            .arg(table));
    outcome.columnNames = connection.firstColumn(
        QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                       "TABLE_NAME = '%1' ORDER BY ORDINAL_POSITION")
            .arg(table));
    // Counts come from the first report's first file only; with no report they stay 0 and
    // columnsByName stays empty.
    if (!f.ui.reports.isEmpty() && !f.ui.reports.at(0).files.isEmpty()) {
        const FileReport& file = f.ui.reports.at(0).files.at(0);
        outcome.nameRepairs = file.nameRepairs;
        outcome.byBulkLoad = file.rowsByBulkLoad;
        outcome.byInsert = file.rowsByInsert;
        outcome.byBoundInsert = file.rowsByBoundInsert;
        outcome.columnsByName = file.columnsByName;
    }
    return outcome;
}

bool waitForOtherSessions(Connection& connection, const QString& database, std::chrono::milliseconds limit)
{
    const QString query = QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '%1' "
                                         "AND ID <> CONNECTION_ID()")
                              .arg(database);
    const QDeadlineTimer deadline(limit);
    // Polls every 10 ms, QTest::qWait handling events meanwhile; a count of "0" returns true even
    // when the deadline has passed.
    while (connection.firstColumn(query).value(0) != u"0") {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

} // namespace quarrymark::test
