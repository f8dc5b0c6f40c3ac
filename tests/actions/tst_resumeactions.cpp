#include "ImportFixture.h"
#include "ScriptedUserInterface.h"
#include "TestRegistry.h"

#include "actions/MainWindowActions.h"
#include "filelist/FilePicker.h"

#include <QTest>

using namespace quarrymark;
using quarrymark::test::Fixture;
using quarrymark::test::ScriptedUserInterface;

namespace {

// Answers with a fixed answer and records what it was asked to show.
class ScriptedPicker : public FilePicker
{
public:
    FilePickAnswer pickFiles(const FilePickRequest& request) override
    {
        requests.append(request);
        return answer;
    }

    FilePickAnswer answer;
    QList<FilePickRequest> requests;
};

// A person who presses Cancel once the run has asked this many times whether to stop.
class CancellingUi : public ScriptedUserInterface
{
public:
    explicit CancellingUi(int at) : m_at(at) {}
    bool cancelRequested() const override { return ++m_asks >= m_at; }

private:
    int m_at;
    mutable int m_asks = 0;
};

} // namespace

class ResumeActionsTest : public QObject
{
    Q_OBJECT

private slots:
    // "Resume last run…" asks for a report.json in the runs folder and resumes the run picked; a picker left
    // without a pick does nothing.
    void resumeLastRun_data()
    {
        QTest::addColumn<bool>("picked");
        QTest::newRow("picked") << true;
        QTest::newRow("nothing picked") << false;
    }

    void resumeLastRun()
    {
        QFETCH(bool, picked);
        Fixture f;
        f.context.importOptions.separatorChoice = SeparatorChoice::Comma;
        f.context.importOptions.tableNamePattern = QStringLiteral("T[counter]");
        QByteArray text = "n,v\n";
        for (int n = 1; n <= 200; ++n)
            text += QByteArray::number(n) + ",v" + QByteArray::number(n) + '\n';
        f.addFile(QStringLiteral("one.csv"), text);
        CancellingUi person(50);
        SendTuning tuning;
        tuning.maxLinesPerBatch = 10;
        tuning.bulkLoadChunkLines = 10;
        RunImport(f.context, person, tuning);
        const qint64 before = person.reports.at(0).rowsStored();
        QVERIFY(before < 200);

        ScriptedPicker picker;
        if (picked)
            picker.answer.fileName = person.reports.at(0).reportFile;
        bool running = false;
        resumeLastRunClicked(picker, f.context, f.ui, running);
        QCOMPARE(picker.requests, QList<FilePickRequest>{resumeRunRequest(f.context.runs)});
        QCOMPARE(picker.requests.at(0).folder, f.context.runs);
        QCOMPARE(f.database.connection().firstColumn("SELECT COUNT(*) FROM T1").value(0).toLongLong(),
                 picked ? 200 : before);
        QCOMPARE(f.ui.reports.size(), picked ? 1 : 0);
        QVERIFY(!running);
    }
};

QUARRYMARK_TEST(ResumeActionsTest)
#include "tst_resumeactions.moc"
