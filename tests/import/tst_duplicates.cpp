#include "ImportComparison.h"
#include "ImportFixture.h"
#include "ScriptedUserInterface.h"
#include "TestRegistry.h"

#include "import/OnDuplicate.h"
#include "import/SqlText.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace quarrymark;
using quarrymark::test::Fixture;
using quarrymark::test::lineByLine;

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

QJsonObject fileJson(Fixture& f)
{
    return reportJson(f).value(QStringLiteral("files")).toArray().at(0).toObject();
}

// Two rows the table holds before the append, by key (k1) or by key pair (k1, k2).
const QStringList kTables{
    QStringLiteral("CREATE TABLE t (k1 INT PRIMARY KEY, k2 VARCHAR(10), v VARCHAR(5)) ENGINE=InnoDB"),
    QStringLiteral("CREATE TABLE t (k1 INT, k2 VARCHAR(10), v VARCHAR(5), UNIQUE KEY pair (k1, k2)) ENGINE=InnoDB"),
};
constexpr auto kHeld = "INSERT INTO t VALUES (1, 'x', 'old'), (2, 'y', 'old')";

// Line 1 repeats a held row's key and pair, line 2 the key only; line 4 is too long for v (refused whatever the
// policy); line 5 repeats line 3, which this append stored.
const QByteArray kFile = "1,x,new\n2,z,new\n3,w,new\n4,q,toolong\n3,w,again\n";

} // namespace

// What an append does with lines whose key the table already holds, under each policy: the rows it leaves, the
// lines it reports as refused, and the counts and files of the run report.
class DuplicatesTest : public QObject
{
    Q_OBJECT

private slots:
    void policies_data()
    {
        QTest::addColumn<int>("table");
        QTest::addColumn<DuplicatePolicy>("policy");
        QTest::addColumn<bool>("oneByOne");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<qint64>>("refusedLines");
        // rows stored, left out as duplicates, replaced (of the stored)
        QTest::addColumn<QList<qint64>>("counts");
        QTest::addColumn<QByteArray>("duplicates"); // the duplicates file's lines

        const QStringList held{"1,x,old", "2,y,old"};
        for (const bool oneByOne : {false, true}) {
            const char* way = oneByOne ? "line by line" : "in batches";
            QTest::addRow("key, report, %s", way)
                << 0 << DuplicatePolicy::Report << oneByOne << held + QStringList{"3,w,new"}
                << QList<qint64>{1, 2, 4, 5} << QList<qint64>{1, 0, 0} << QByteArray();
            QTest::addRow("key, skip, %s", way)
                << 0 << DuplicatePolicy::Skip << oneByOne << held + QStringList{"3,w,new"} << QList<qint64>{4}
                << QList<qint64>{1, 3, 0} << QByteArray("1,x,new\n2,z,new\n3,w,again\n");
            QTest::addRow("key, replace, %s", way)
                << 0 << DuplicatePolicy::Replace << oneByOne << QStringList{"1,x,new", "2,z,new", "3,w,again"}
                << QList<qint64>{4} << QList<qint64>{4, 0, 3} << QByteArray();
            QTest::addRow("pair, report, %s", way)
                << 1 << DuplicatePolicy::Report << oneByOne << held + QStringList{"2,z,new", "3,w,new"}
                << QList<qint64>{1, 4, 5} << QList<qint64>{2, 0, 0} << QByteArray();
            QTest::addRow("pair, skip, %s", way)
                << 1 << DuplicatePolicy::Skip << oneByOne << held + QStringList{"2,z,new", "3,w,new"}
                << QList<qint64>{4} << QList<qint64>{2, 2, 0} << QByteArray("1,x,new\n3,w,again\n");
            QTest::addRow("pair, replace, %s", way) << 1 << DuplicatePolicy::Replace << oneByOne
                                                    << QStringList{"1,x,new", "2,y,old", "2,z,new", "3,w,again"}
                                                    << QList<qint64>{4} << QList<qint64>{4, 0, 2} << QByteArray();
        }
    }

    void policies()
    {
        QFETCH(int, table);
        QFETCH(DuplicatePolicy, policy);
        QFETCH(bool, oneByOne);
        QFETCH(QStringList, rows);
        QFETCH(QList<qint64>, refusedLines);
        QFETCH(QList<qint64>, counts);
        QFETCH(QByteArray, duplicates);

        Fixture f;
        f.database.connection().execute(kTables.at(table));
        f.database.connection().execute(QLatin1String(kHeld));
        f.context.importOptions.createNewTable = false;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.onDuplicate = policy;
        f.context.tables = {QStringLiteral("t")};
        f.context.selected = 0;
        f.addFile(QStringLiteral("more.csv"), kFile);
        f.run(oneByOne ? lineByLine() : SendTuning{});

        QCOMPARE(f.database.connection().firstColumn(
                     QStringLiteral("SELECT CONCAT_WS(',', k1, k2, v) FROM t ORDER BY k1, k2")),
                 rows);
        // Every refusal is reported as it is without a policy; the line too long for its column among them.
        QList<qint64> reported;
        for (const FailureRecord& record : f.ui.records) {
            reported.append(record.lineNumber);
            if (record.lineNumber == 4)
                QCOMPARE(record.description, QStringLiteral("Data too long for column 'v' at row 1"));
        }
        QCOMPARE(reported, refusedLines);

        QCOMPARE(f.ui.reports.size(), 1);
        const FileReport& file = f.ui.reports.at(0).files.at(0);
        QCOMPARE(QList<qint64>({file.rowsStored, file.leftOutAsDuplicates, file.replacedDuplicates}), counts);
        QCOMPARE(file.linesRefused, qint64(refusedLines.size()));
        // The run report says a policy's counts only where one was in force, for the file and in the totals.
        const QJsonObject json = fileJson(f);
        const QJsonObject totals = reportJson(f).value(QStringLiteral("totals")).toObject();
        if (policy == DuplicatePolicy::Report) {
            QVERIFY(!json.contains(QStringLiteral("on_duplicate")));
            QVERIFY(!json.contains(QStringLiteral("left_out_as_duplicates")));
            QVERIFY(!totals.contains(QStringLiteral("left_out_as_duplicates")));
            QVERIFY(!totals.contains(QStringLiteral("replaced_duplicates")));
        } else {
            QCOMPARE(
                QVariantList({json.value("on_duplicate").toString(), json.value("left_out_as_duplicates").toInteger(),
                              json.value("replaced_duplicates").toInteger()}),
                QVariantList({duplicatePolicyName(policy), counts.at(1), counts.at(2)}));
            QCOMPARE(QVariantList({totals.value("left_out_as_duplicates").toInteger(),
                                   totals.value("replaced_duplicates").toInteger()}),
                     QVariantList({counts.at(1), counts.at(2)}));
        }
        // The duplicates left out, exactly as read and in the file's order, apart from the refused lines.
        const QString duplicatesFile = json.value(QStringLiteral("duplicates_file")).toString();
        QCOMPARE(duplicatesFile.isEmpty() ? QByteArray() : readAll(runFolder(f).filePath(duplicatesFile)), duplicates);
        if (!duplicates.isEmpty())
            QCOMPARE(duplicatesFile, QStringLiteral("1-more.csv.duplicates.txt"));
        // The refused lines, duplicates among them only where they are reported.
        const QList<QByteArray> lines = kFile.split('\n');
        QByteArray refused;
        for (const qint64 number : refusedLines)
            refused += lines.at(number - 1) + '\n';
        QCOMPARE(readAll(runFolder(f).filePath(QStringLiteral("1-more.csv.refused.txt"))), refused);
    }

    // A file that goes all or nothing and is rolled back left nothing out: its duplicates file goes, and neither
    // the file nor the run's totals count its duplicates; the next file's stay as they are.
    void rolledBackFileLeavesNoDuplicates()
    {
        Fixture f;
        f.database.connection().execute(kTables.at(0));
        f.database.connection().execute(QLatin1String(kHeld));
        f.context.importOptions.createNewTable = false;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.onDuplicate = DuplicatePolicy::Skip;
        f.context.importOptions.allOrNothing = true;
        f.context.tables = {QStringLiteral("t")};
        f.context.selected = 0;
        // Line 1 is a duplicate, line 3 too long for v: the first file is rolled back.
        f.addFile(QStringLiteral("undone.csv"), "1,x,new\n3,w,new\n4,q,toolong\n");
        f.addFile(QStringLiteral("kept.csv"), "2,y,again\n5,v,new\n");
        f.run();

        QCOMPARE(f.database.connection().firstColumn(
                     QStringLiteral("SELECT CONCAT_WS(',', k1, k2, v) FROM t ORDER BY k1, k2")),
                 (QStringList{"1,x,old", "2,y,old", "5,v,new"}));
        const RunReport& report = f.ui.reports.at(0);
        const FileReport& undone = report.files.at(0);
        const FileReport& kept = report.files.at(1);
        QCOMPARE((QVariantList{outcomeName(undone.outcome), undone.leftOutAsDuplicates, undone.duplicatesFile}),
                 (QVariantList{"rolled_back", 0, QString()}));
        QCOMPARE((QVariantList{outcomeName(kept.outcome), kept.leftOutAsDuplicates, kept.duplicatesFile}),
                 (QVariantList{"imported", 1, "2-kept.csv.duplicates.txt"}));

        const QDir folder = runFolder(f);
        QCOMPARE(folder.entryList({QStringLiteral("*.duplicates.txt")}, QDir::Files),
                 QStringList{"2-kept.csv.duplicates.txt"});
        QCOMPARE(readAll(folder.filePath(QStringLiteral("2-kept.csv.duplicates.txt"))), QByteArray("2,y,again\n"));
        // The refused line is still in its file.
        QCOMPARE(readAll(folder.filePath(QStringLiteral("1-undone.csv.refused.txt"))), QByteArray("4,q,toolong\n"));
        const QJsonObject json = reportJson(f);
        const QJsonObject first = json.value(QStringLiteral("files")).toArray().at(0).toObject();
        QCOMPARE((QVariantList{first.value("left_out_as_duplicates").toInteger(), first.value("duplicates_file")}),
                 (QVariantList{0, QJsonValue()}));
        QCOMPARE(json.value(QStringLiteral("totals")).toObject().value("left_out_as_duplicates").toInteger(), 1);
    }

    // A batch undone by a lost conflict goes again; its duplicates are counted once, from the try that stayed.
    void undoneBatchCountsOnce()
    {
        Fixture f;
        f.database.connection().execute(kTables.at(0));
        f.database.connection().execute(QLatin1String(kHeld));
        f.context.importOptions.createNewTable = false;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.onDuplicate = DuplicatePolicy::Skip;
        f.context.tables = {QStringLiteral("t")};
        f.context.selected = 0;
        // A deadlock at the third line the first time round: the batch's transaction is undone and sent again.
        // The tries are kept where no rollback reaches them.
        f.database.connection().execute(QStringLiteral("CREATE TABLE tries (n INT) ENGINE=MyISAM"));
        f.database.connection().execute(QStringLiteral(
            "CREATE TRIGGER once BEFORE INSERT ON t FOR EACH ROW BEGIN "
            "IF NEW.k1 = 3 AND (SELECT COUNT(*) FROM tries) = 0 THEN "
            "INSERT INTO tries VALUES (1); "
            "SIGNAL SQLSTATE '40001' SET MESSAGE_TEXT = 'Deadlock found when trying to get lock', MYSQL_ERRNO = 1213; "
            "END IF; END"));
        f.addFile(QStringLiteral("more.csv"), "1,x,new\n2,z,new\n3,w,new\n1,x,again\n");
        f.run();

        QCOMPARE(f.ui.records.size(), 0);
        QCOMPARE(f.database.connection().firstColumn(QStringLiteral("SELECT COUNT(*) FROM tries")), QStringList{"1"});
        const FileReport& file = f.ui.reports.at(0).files.at(0);
        QCOMPARE(QList<qint64>({file.rowsStored, file.leftOutAsDuplicates, file.replacedDuplicates}),
                 QList<qint64>({1, 3, 0}));
        QCOMPARE(readAll(runFolder(f).filePath(QStringLiteral("1-more.csv.duplicates.txt"))),
                 QByteArray("1,x,new\n2,z,new\n1,x,again\n"));
    }
};

// The text that follows a single-row INSERT under a policy, and how the server's version chooses its form.
class DuplicateTextTest : public QObject
{
    Q_OBJECT

private slots:
    void statementEnd_data()
    {
        QTest::addColumn<DuplicatePolicy>("policy");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QByteArray>("end");

        const QStringList columns{"id", "name`x", "v"};
        QTest::newRow("report: nothing") << DuplicatePolicy::Report << columns << "10.11.6-MariaDB"
                                         << "t" << QByteArray();
        QTest::newRow("skip, MariaDB") << DuplicatePolicy::Skip << columns << "10.11.6-MariaDB-log"
                                       << "t" << QByteArray(" ON DUPLICATE KEY UPDATE `id`=`id`");
        QTest::newRow("skip, MySQL 8.4") << DuplicatePolicy::Skip << columns << "8.4.0"
                                         << "t" << QByteArray(" ON DUPLICATE KEY UPDATE `id`=`id`");
        QTest::newRow("replace, MariaDB")
            << DuplicatePolicy::Replace << columns << "11.4.2-MariaDB"
            << "t"
            << QByteArray(" ON DUPLICATE KEY UPDATE `id`=VALUES(`id`),`name``x`=VALUES(`name``x`),`v`=VALUES(`v`)");
        QTest::newRow("replace, MySQL 8.0.18")
            << DuplicatePolicy::Replace << QStringList{"id", "v"} << "8.0.18"
            << "t" << QByteArray(" ON DUPLICATE KEY UPDATE `id`=VALUES(`id`),`v`=VALUES(`v`)");
        QTest::newRow("replace, MySQL 8.0.19")
            << DuplicatePolicy::Replace << QStringList{"id", "v"} << "8.0.19"
            << "t" << QByteArray(" AS `new` ON DUPLICATE KEY UPDATE `id`=`new`.`id`,`v`=`new`.`v`");
        QTest::newRow("replace, MySQL 8.0.36 of a distribution")
            << DuplicatePolicy::Replace << QStringList{"id"} << "8.0.36-0ubuntu0.22.04.1"
            << "t" << QByteArray(" AS `new` ON DUPLICATE KEY UPDATE `id`=`new`.`id`");
        QTest::newRow("replace, MySQL 9, a table named new")
            << DuplicatePolicy::Replace << QStringList{"id"} << "9.1.0"
            << "New" << QByteArray(" AS `new_row` ON DUPLICATE KEY UPDATE `id`=`new_row`.`id`");
        QTest::newRow("replace, MySQL 5.7") << DuplicatePolicy::Replace << QStringList{"id"} << "5.7.44-log"
                                            << "t" << QByteArray(" ON DUPLICATE KEY UPDATE `id`=VALUES(`id`)");
    }

    void statementEnd()
    {
        QFETCH(DuplicatePolicy, policy);
        QFETCH(QStringList, columns);
        QFETCH(QString, version);
        QFETCH(QString, table);
        QFETCH(QByteArray, end);

        QCOMPARE(buildOnDuplicateEnd(policy, columns, duplicateSyntaxOf(version), table), end);
    }

    // The whole statement of a line, made either way the builder makes it, carries the end before its ";".
    void statementOfALine()
    {
        InsertStatementBuilder builder(QStringLiteral("t"), 2, BackslashMode::Escapes, QStringLiteral(","));
        builder.setStatementEnd(" ON DUPLICATE KEY UPDATE `a`=`a`");
        FileLine line;
        line.text = "1,it's";
        const QByteArray expected = "INSERT INTO `t` VALUES('1','it''s') ON DUPLICATE KEY UPDATE `a`=`a`;";
        QCOMPARE(builder.statement(line), expected);
        QCOMPARE(builder.statementSize(line), expected.size());
    }

    void policyWords()
    {
        QList<std::optional<DuplicatePolicy>> read;
        for (const char* word : {"report", "skip", "replace", "Skip", "", "ignore"})
            read.append(readDuplicatePolicy(QLatin1String(word)));
        QCOMPARE(read, (QList<std::optional<DuplicatePolicy>>{DuplicatePolicy::Report, DuplicatePolicy::Skip,
                                                              DuplicatePolicy::Replace, std::nullopt, std::nullopt,
                                                              std::nullopt}));
    }
};

QUARRYMARK_TEST(DuplicatesTest)
QUARRYMARK_TEST(DuplicateTextTest)
#include "tst_duplicates.moc"
