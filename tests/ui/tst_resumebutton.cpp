/*
 * Checks the progress panel's "Resume" button. It stays hidden while the run is in progress. After
 * showReport, it appears only when the report file path is set and the run's second file ended as
 * cancelled, not started or connection lost. A press emits resumeRequested with that path and
 * hides the button again.
 */
#include "Child.h"
#include "TestRegistry.h"

#include "ProgressPanel.h"
#include "platform/RunReport.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace quarrymark;
using namespace quarrymark::test;

class ResumeButtonTest : public QObject
{
    Q_OBJECT

private slots:
    // "Resume" shows at a run's end when some file of it can go on and its report was written; a press asks
    // for that report to be resumed.
    void resumeAtTheEnd_data()
    {
        QTest::addColumn<int>("outcome"); // FileOutcome of the run's second file
        QTest::addColumn<QString>("reportFile");
        QTest::addColumn<bool>("shown");
        QTest::newRow("cancelled") << int(FileOutcome::Cancelled) << "/runs/1/report.json" << true;
        QTest::newRow("not started") << int(FileOutcome::NotStarted) << "/runs/1/report.json" << true;
        QTest::newRow("connection lost") << int(FileOutcome::ConnectionLost) << "/runs/1/report.json" << true;
        // The outcome is cancelled and so could continue, but an empty reportFile keeps the button
        // hidden.
        QTest::newRow("report not written") << int(FileOutcome::Cancelled) << QString() << false;
        QTest::newRow("all imported") << int(FileOutcome::Imported) << "/runs/1/report.json" << false;
        QTest::newRow("a file that is no text") << int(FileOutcome::NotText) << "/runs/1/report.json" << false;
    }

    void resumeAtTheEnd()
    {
        QFETCH(int, outcome);
        QFETCH(QString, reportFile);
        QFETCH(bool, shown);
        ProgressPanel panel;
        panel.showProgress({});
        // The test waits for the panel to be exposed so that isVisible reflects real on-screen
        // state.
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(child<QPushButton>(panel, "resumeButton")->isHidden());
        RunReport report;
        report.reportFile = reportFile;
        // The first file is always Imported, so the second file's outcome alone decides the case;
        // their numbers come from the list size, 1 and 2.
        for (const FileOutcome each : {FileOutcome::Imported, FileOutcome(outcome)}) {
            FileReport file;
            file.number = int(report.files.size()) + 1;
            file.outcome = each;
            report.files.append(file);
        }
        panel.showReport(report);
        QPushButton* resume = child<QPushButton>(panel, "resumeButton");
        QCOMPARE(resume->isVisible(), shown);
        if (!shown)
            return;
        QCOMPARE(resume->text(), QStringLiteral("Resume"));
        QSignalSpy asked(&panel, &ProgressPanel::resumeRequested);
        QTest::mouseClick(resume, Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        // The first argument of the single emission must be the same report path that was given to
        // showReport.
        QCOMPARE(asked.at(0).at(0).toString(), reportFile);
        QVERIFY(resume->isHidden());
    }
};

QUARRYMARK_TEST(ResumeButtonTest)
#include "tst_resumebutton.moc"
