/*
 * Tests how the import command handles --resume and --assume-in-doubt. The first table-driven test
 * passes argument lists to parseCommandLine. It checks either the exact error text or the report
 * path and the in-doubt answer. The second runs a real import of a numbered 120-line file into an
 * existing table, and a scripted person cancels it partway. It can then rewrite the run report so
 * the ten lines after the last stored line look in doubt. Finally it resumes through CommandUser
 * and checks the exit code, the table's row count and the error output.
 */
#include "CommandLine.h"
#include "CommandUser.h"
#include "ImportFixture.h"
#include "TestDatabase.h"
#include "TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace quarrymark;
using namespace quarrymark::cli;
using quarrymark::test::CommandUser;
using quarrymark::test::Fixture;
using quarrymark::test::passwordLine;
using quarrymark::test::ScriptedUserInterface;

namespace {

// A person who presses Cancel once the run has asked this many times whether to stop.
class CancellingUi : public ScriptedUserInterface
{
public:
    explicit CancellingUi(int at) : m_at(at) {}
    // The method is const, so it counts asks through the mutable m_asks. With at = 60, asks one to
    // 59 return false, and the sixtieth and every later ask return true.
    bool cancelRequested() const override { return ++m_asks >= m_at; }

private:
    int m_at;
    mutable int m_asks = 0;
};

// Builds CSV text with the header "n,v" and then one line per number, such as "3,text of 3".
// Because of the header, the import test sets skipFirstLine to 1.
QByteArray numberedFile(int count)
{
    QByteArray text = "n,v\n";
    for (int n = 1; n <= count; ++n)
        text += QByteArray::number(n) + ",text of " + QByteArray::number(n) + '\n';
    return text;
}

} // namespace

class ResumeCommandTest : public QObject
{
    Q_OBJECT

private slots:
    // --resume takes everything but the login from the report; --assume-in-doubt goes with it.
    void parsesResume_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error"); // empty: no error
        QTest::addColumn<int>("answer");
        // Without --assume-in-doubt, the answer stays Refuse. --user is accepted because the login
        // is the one thing not taken from the report.
        QTest::newRow("resume") << QStringList{"--resume", "r.json", "--user", "u"} << QString()
                                << int(InDoubtAnswer::Refuse);
        QTest::newRow("stored") << QStringList{"--resume", "r.json", "--assume-in-doubt", "stored"} << QString()
                                << int(InDoubtAnswer::Stored);
        // The order of the two options does not matter to the parser.
        QTest::newRow("not stored") << QStringList{"--assume-in-doubt", "not-stored", "--resume", "r.json"} << QString()
                                    << int(InDoubtAnswer::NotStored);
        // Error rows put 0 in the answer column, because parsesResume returns before reading it.
        QTest::newRow("another answer") << QStringList{"--resume", "r.json", "--assume-in-doubt", "maybe"}
                                        << "--assume-in-doubt \"maybe\": give stored or not-stored." << 0;
        QTest::newRow("without --resume")
            << QStringList{"--assume-in-doubt", "stored", "a.csv"} << "--assume-in-doubt goes with --resume." << 0;
        const QString fromReport = QStringLiteral("--resume takes the files, the options, the server, the port and "
                                                  "the database from the run report: give none of them with it.");
        QTest::newRow("with a file") << QStringList{"--resume", "r.json", "a.csv"} << fromReport << 0;
        QTest::newRow("with an option") << QStringList{"--resume", "r.json", "--comma"} << fromReport << 0;
        QTest::newRow("with a server") << QStringList{"--resume", "r.json", "--server", "db"} << fromReport << 0;
        QTest::newRow("empty") << QStringList{"--resume", ""} << "--resume needs the run's report.json." << 0;
    }

    void parsesResume()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QFETCH(int, answer);
        const CommandLine command = parseCommandLine(QStringList{"quarrymark-import"} + arguments);
        QCOMPARE(command.error, error);
        // When an error is expected, the action, report path and answer are left unchecked.
        if (!error.isEmpty())
            return;
        QCOMPARE(command.action, CommandLine::Action::Import);
        QCOMPARE(command.resumeReport, std::optional<QString>(QStringLiteral("r.json")));
        QCOMPARE(int(command.assumeInDoubt), answer);
    }

    // A cancelled run resumed from the command line: the rest goes in; an append table's in-doubt range stops
    // the resume (status 1, nothing sent) unless --assume-in-doubt settles it.
    void resumesFromTheCommandLine_data()
    {
        QTest::addColumn<bool>("inDoubt");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<QByteArray>("settings"); // the settings file, when one is stored
        // A rows value of 120 means every line of the file is in the table after the resume.
        QTest::newRow("cancelled") << false << QStringList() << 0 << qint64(120) << QByteArray();
        // The stored options would be a usage error for a run of its own; a resume takes none of them.
        QTest::newRow("cancelled, stored options of no use")
            << false << QStringList() << 0 << qint64(120) << QByteArray("[Quarrymark]\nOption1=False\nOption2=True\n");
        // A rows value of -1 means the count must stay at what the cancelled run left, and the
        // errors must name the in-doubt range.
        QTest::newRow("in doubt, no answer") << true << QStringList() << 1 << qint64(-1) << QByteArray();
        QTest::newRow("in doubt, not stored")
            << true << QStringList{"--assume-in-doubt", "not-stored"} << 0 << qint64(120) << QByteArray();
        // Answering stored skips the ten in-doubt lines as if they were already in the table, but
        // they were never sent, so the table ends with 120 - 10 = 110 rows. Answering not-stored
        // sends them and reaches 120.
        QTest::newRow("in doubt, stored")
            << true << QStringList{"--assume-in-doubt", "stored"} << 0 << qint64(110) << QByteArray();
    }

    void resumesFromTheCommandLine()
    {
        QFETCH(bool, inDoubt);
        QFETCH(QStringList, extra);
        QFETCH(int, status);
        QFETCH(qint64, rows);
        QFETCH(QByteArray, settings);
        Fixture f;
        f.database.connection().execute(QStringLiteral("CREATE TABLE a(n TEXT, v TEXT)"));
        // The options match numberedFile: comma separated, into the existing table a (no new
        // table), with the header line skipped.
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.createNewTable = false;
        f.context.importOptions.skipFirstLine = 1;
        f.context.tables = {QStringLiteral("a")};
        f.context.selected = 0;
        f.addFile(QStringLiteral("one.csv"), numberedFile(120));
        // Small batches together with a cancel on the sixtieth ask make the run stop partway
        // through the file rather than after all of it.
        CancellingUi person(60);
        SendTuning tuning;
        tuning.maxLinesPerBatch = 10;
        tuning.bulkLoadChunkLines = 10;
        RunImport(f.context, person, tuning);
        const FileReport cut = person.reports.at(0).files.at(0);
        // Confirms that some lines were stored and that the cut lies inside the file, so the
        // resume has lines left to send.
        QVERIFY(cut.lastStoredLine > 20);
        const QString report = person.reports.at(0).reportFile;
        // Reads the row count fresh on each call, so it can be compared before and after the
        // resume.
        const auto count = [&] { return f.database.connection().firstColumn("SELECT COUNT(*) FROM a").value(0); };
        const qint64 before = count().toLongLong();
        if (inDoubt) {
            // As when the connection went while the COMMIT of the next ten lines was on its way.
            QFile file(report);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
            file.close();
            QJsonArray files = object.value("files").toArray();
            QJsonObject first = files.at(0).toObject();
            // Marks the file as lost mid-commit. If lastStoredLine were 60, lines through 60 count
            // as stored, 61 to 70 are in doubt, and 71 onward were not stored.
            first.insert("outcome", "connection_lost");
            first.insert("lost_connection", QJsonObject{{"stored_through", cut.lastStoredLine},
                                                        {"in_doubt_first", cut.lastStoredLine + 1},
                                                        {"in_doubt_last", cut.lastStoredLine + 10},
                                                        {"not_stored_from", cut.lastStoredLine + 11}});
            files.replace(0, first);
            object.insert("files", files);
            // Reopens with Truncate so the rewritten JSON fully replaces the old report, leaving
            // no old bytes after it.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QJsonDocument(object).toJson());
        }

        CommandUser user;
        // Stores a settings file for this user so the resume could read it. The "stored options of
        // no use" row checks that the resume ignores it.
        if (!settings.isEmpty())
            user.storeSettings(settings);
        const CommandUser::Outcome outcome =
            user.run(QStringList{"--resume", report, "--user", f.database.server().user, "--password-stdin"} + extra,
                     passwordLine(f.database));
        QCOMPARE(outcome.exitCode, status);
        QCOMPARE(count().toLongLong(), rows < 0 ? before : rows);
        // On failure, QVERIFY2 prints the captured errors. The expected message names the first
        // and last in-doubt lines and the file's path.
        if (rows < 0)
            QVERIFY2(outcome.errors.contains(
                         QStringLiteral("quarrymark-import: cannot resume: lines %1 to %2 of %3 are in doubt")
                             .arg(cut.lastStoredLine + 1)
                             .arg(cut.lastStoredLine + 10)
                             .arg(f.context.files.at(0))
                             .toUtf8()),
                     outcome.errors.constData());
        else
            QVERIFY2(outcome.errors.endsWith("Done.\n"), outcome.errors.constData());
    }
};

QUARRYMARK_TEST(ResumeCommandTest)
#include "tst_resumecommand.moc"
