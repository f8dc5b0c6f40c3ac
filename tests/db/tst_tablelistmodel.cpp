/*
 * Tests the table list: the rule IsSystemTableName applies, TableListModel's entries and
 * selection, and FillTableList against live test databases. On success FillTableList must replace
 * the list with the database's tables in the server's order, leave out names that begin with "sys"
 * in any letter case, and show nothing through the ScriptedUserInterface. When the named database
 * cannot be reached it throws a Failure and leaves the entries, the selection and the model
 * untouched. When the connection opens but the statement is refused, the list must end up empty.
 * Two tests attach QAbstractItemModelTester, so any inconsistent change signal from the model
 * fails them.
 */
#include "ScriptedUserInterface.h"
#include "TestDatabase.h"
#include "TestRegistry.h"

#include "db/TableListModel.h"
#include "platform/Failure.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace quarrymark;
using quarrymark::test::ScriptedUserInterface;
using quarrymark::test::settingsFor;
using quarrymark::test::TestDatabase;

namespace {

// The failure FillTableList throws, or an empty text when it finishes.
QString fillFailure(TableListModel& list, const ConnectionSettings& settings, ScriptedUserInterface& ui)
{
    // Only a Failure becomes text here, and any other exception passes on to the test.
    try {
        FillTableList(list, settings, ui);
    } catch (const Failure& failure) {
        return failure.description();
    }
    return {};
}

} // namespace

class TableCatalogueTest : public QObject
{
    Q_OBJECT

private slots:
    void systemNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("leftOut");

        QTest::newRow("sys") << "sys" << true;
        QTest::newRow("System") << "System" << true;
        QTest::newRow("sysdiagrams") << "sysdiagrams" << true;
        // Upper case, "sys" alone and names that go on past "sys" all count as system names.
        QTest::newRow("SYS_LOG") << "SYS_LOG" << true;
        QTest::newRow("system_users") << "system_users" << true;
        // "sys" found later in the name, or a name shorter than "sys", is kept.
        QTest::newRow("my_sys") << "my_sys" << false;
        QTest::newRow("sy") << "sy" << false;
        QTest::newRow("empty") << "" << false;
    }

    void systemNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, leftOut);
        QCOMPARE(IsSystemTableName(name), leftOut);
    }

    void listModel()
    {
        TableListModel list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // An empty list selects nothing and reads back an empty text.
        QCOMPARE(list.selectedText(), QString());
        list.append(QStringLiteral("Orders"));
        list.append(QStringLiteral("Customers"));
        list.setSelectedIndex(1);
        // Adding at the top pushes every row down one, so the selection on Customers moves from 1
        // to 2.
        list.addAtTop(QStringLiteral("NewTable1"));

        QCOMPARE(list.entries(), QStringList({"NewTable1", "Orders", "Customers"}));
        // The selection stays on its name.
        QCOMPARE(list.selectedIndex(), 2);
        QCOMPARE(list.selectedText(), QStringLiteral("Customers"));
        list.clear();
        // clear drops the selection to -1, and selectedText then gives a null string.
        QCOMPARE(list.selectedIndex(), -1);
        QVERIFY(list.selectedText().isNull());
    }

    void leavesOutTheSysTables()
    {
        TestDatabase database;
        database.createTables({"sysconfig", "Orders", "sys", "System", "SYS_LOG", "my_sys", "sy", "Accounts"});
        TableListModel list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ScriptedUserInterface ui;
        FillTableList(list, settingsFor(database.server(), database.name()), ui);

        // The server's own order, less the names that begin with "sys" in any case.
        QStringList expected = database.connection().firstColumn(QStringLiteral("SHOW TABLES"));
        // The four sys names are taken out of the server's own list, so the comparison also pins
        // down the order.
        for (const char* name : {"sysconfig", "sys", "System", "SYS_LOG"})
            expected.removeOne(QString::fromLatin1(name));
        QCOMPARE(list.entries(), expected);
        QStringList sorted = list.entries();
        sorted.sort();
        // Sorting makes this check independent of the server's order.
        QCOMPARE(sorted, QStringList({"Accounts", "Orders", "my_sys", "sy"}));
        QCOMPARE(ui.shown.size(), 0);
    }

    void onlySysconfigOrdersSys()
    {
        TestDatabase database;
        database.createTables({"sysconfig", "Orders", "sys"});
        TableListModel list;
        ScriptedUserInterface ui;
        FillTableList(list, settingsFor(database.server(), database.name()), ui);
        // With both sys names left out, Orders is the only entry, whatever order the server lists
        // the tables in.
        QCOMPARE(list.entries(), QStringList({"Orders"}));
    }

    void refillHoldsEachTableOnce()
    {
        TestDatabase first;
        first.createTables({"Orders", "Lines"});
        TestDatabase second;
        second.createTables({"Stock"});
        TableListModel list;
        ScriptedUserInterface ui;

        FillTableList(list, settingsFor(first.server(), first.name()), ui);
        list.setSelectedIndex(0);
        // A second fill of the same database replaces the entries instead of adding to them, so
        // each table appears once.
        FillTableList(list, settingsFor(first.server(), first.name()), ui);
        QStringList sorted = list.entries();
        sorted.sort();
        QCOMPARE(sorted, QStringList({"Lines", "Orders"}));
        // The refill also clears the selection made before it.
        QCOMPARE(list.selectedIndex(), -1);

        FillTableList(list, settingsFor(second.server(), second.name()), ui);
        // Filling from another database leaves none of the first one's tables.
        QCOMPARE(list.entries(), QStringList({"Stock"}));
    }

    void emptyDatabaseEmptiesTheList()
    {
        TestDatabase database;
        TableListModel list;
        list.append(QStringLiteral("Old"));
        ScriptedUserInterface ui;
        // An empty database is a success: the old entry goes and nothing is shown.
        FillTableList(list, settingsFor(database.server(), database.name()), ui);
        QCOMPARE(list.entries(), QStringList());
        QCOMPARE(ui.shown.size(), 0);
    }

    void valuesThatDoNotConnectKeepTheList()
    {
        TestDatabase database;
        TableListModel list;
        list.append(QStringLiteral("Keep1"));
        list.append(QStringLiteral("Keep2"));
        list.setSelectedIndex(1);
        // A fill that fails must emit no modelReset signal at all.
        QSignalSpy resets(&list, &TableListModel::modelReset);
        ScriptedUserInterface ui;
        const QString missing = database.name() + QStringLiteral("_missing");

        // The Failure's text names the database that does not exist.
        QCOMPARE(fillFailure(list, settingsFor(database.server(), missing), ui),
                 QStringLiteral("Unknown database '%1'").arg(missing));
        QCOMPARE(list.entries(), QStringList({"Keep1", "Keep2"}));
        QCOMPARE(list.selectedIndex(), 1);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(ui.shown.size(), 0);
    }

    // The connection opens without a database, so the statement itself is refused.
    void refusedStatementLeavesTheListEmpty()
    {
        TestDatabase database;
        TableListModel list;
        list.append(QStringLiteral("Old"));
        ScriptedUserInterface ui;

        QCOMPARE(fillFailure(list, settingsFor(database.server(), QString()), ui),
                 QStringLiteral("No database selected"));
        // Unlike a connection failure, a refused statement leaves no old entries behind.
        QCOMPARE(list.entries(), QStringList());
    }
};

QUARRYMARK_TEST(TableCatalogueTest)
#include "tst_tablelistmodel.moc"
