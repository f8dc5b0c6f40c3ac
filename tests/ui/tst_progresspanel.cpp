#include "Child.h"
#include "FileFixtures.h"
#include "TestRegistry.h"
#include "WindowFixture.h"

#include "MainWindow.h"
#include "ProgressPanel.h"
#include "QtUserInterface.h"
#include "filelist/FileListModel.h"
#include "platform/ApplicationTitle.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>

using namespace quarrymark;
using namespace quarrymark::test;

namespace {

qint64 figure(const QLabel* label)
{
    return label->text().remove(u',').toLongLong();
}

// A table cell as the person reads it: a refused count that opens its file is a button.
QString cellText(const QTableWidget* table, int row, int column)
{
    if (const auto* link = qobject_cast<const QPushButton*>(table->cellWidget(row, column)))
        return link->text();
    return table->item(row, column) ? table->item(row, column)->text() : QString();
}

QStringList rowText(const QTableWidget* table, int row)
{
    QStringList cells;
    for (int column = 0; column < table->columnCount(); ++column)
        cells << cellText(table, row, column);
    return cells;
}

QPushButton* refusedLink(const ProgressPanel& panel, int row)
{
    return qobject_cast<QPushButton*>(
        child<QTableWidget>(panel, "reportTable")->cellWidget(row, ProgressPanel::RefusedColumn));
}

// "n,v" and the numbered lines from..to, one value each.
QByteArray numberedLines(int from, int to)
{
    QByteArray text = "n,v\n";
    for (int n = from; n <= to; ++n)
        text += QByteArray::number(n) + ",line\n";
    return text;
}

// The run reports of a test go to its own folder, never the user's.
class DataHome
{
public:
    explicit DataHome(const QString& path) : m_before(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", path.toLocal8Bit());
    }
    ~DataHome() { qputenv("XDG_DATA_HOME", m_before); }
    DataHome(const DataHome&) = delete;
    DataHome& operator=(const DataHome&) = delete;

private:
    QByteArray m_before;
};

// The main window as the program shows it, with its own dialogs and panel; message boxes are answered by
// the test's hook.
struct MainWindowRun
{
    TestDatabase database;
    WindowFixture f;
    DataHome dataHome{f.folder.filePath(QStringLiteral("data"))};
    std::unique_ptr<LoginWindow> login;
    MainWindow* main = nullptr;
    QStringList boxes; // every message box: caption | text

    MainWindowRun()
    {
        f.storeLogin(database.server(), database.name(), database.server().password);
        answerBoxes({});
        login = f.startLogin(nullptr);
        main = login->mainWindow();
        if (main)
            child<QRadioButton>(main, "Option6")->click();
    }
    ~MainWindowRun() { QtUserInterface::setDialogHookForTesting({}); }

    // Every box is seen and answered with OK after tick (when given) had its say.
    void answerBoxes(std::function<void(QMessageBox&)> tick)
    {
        QtUserInterface::setDialogHookForTesting([this, tick](QDialog& dialog) {
            auto& box = dynamic_cast<QMessageBox&>(dialog);
            boxes << box.windowTitle() + " | " + box.text();
            if (tick)
                tick(box);
            return int(QMessageBox::Ok);
        });
    }

    void addFile(const QString& name, const QByteArray& bytes)
    {
        main->fileListModel().append(writeFile(f.folder.filePath(name), bytes));
    }

    qint64 count(const QString& query) { return database.connection().firstColumn(query).value(0).toLongLong(); }
};

RunReport exampleReport(const QString& folder)
{
    RunReport report;
    report.folder = folder;
    report.seconds = 2;
    FileReport mixed;
    mixed.number = 1;
    mixed.path = QStringLiteral("/data/mixed.txt");
    mixed.table = QStringLiteral("NewTable1");
    mixed.outcome = FileOutcome::Imported;
    mixed.linesRead = 9;
    mixed.rowsStored = 5;
    mixed.linesRefused = 2;
    mixed.linesSkipped = 1;
    mixed.firstStoredLine = 2;
    mixed.lastStoredLine = 9;
    mixed.refusedLinesFile = QStringLiteral("1-mixed.txt.refused.txt");
    FileReport taken;
    taken.number = 2;
    taken.path = QStringLiteral("/data/taken.txt");
    taken.table = QStringLiteral("NewTable2");
    taken.outcome = FileOutcome::NameTaken;
    FileReport lost;
    lost.number = 3;
    lost.path = QStringLiteral("/data/lost.txt");
    lost.table = QStringLiteral("NewTable3");
    lost.outcome = FileOutcome::ConnectionLost;
    lost.rowsStored = 3999;
    lost.firstStoredLine = 2;
    lost.lastStoredLine = 4000;
    lost.lostConnection = LostConnectionLines{4000, LineRange{4001, 6000}, 6001};
    report.files = {mixed, taken, lost};
    return report;
}

} // namespace

class ProgressPanelTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QtUserInterface::setDialogHookForTesting({}); }

    // Files side by side: a row for each file in flight, its number and name and its own bar, in list order;
    // other files make the rows again; the report hides them.
    void rowsOfTheFilesInFlight()
    {
        ProgressPanel panel;
        RunProgress progress;
        progress.fileNumber = 2;
        progress.fileCount = 4;
        progress.filePath = QStringLiteral("/data/b.txt");
        const auto inFlight = [](int number, const char* name, qint64 read) {
            return RunProgress::FileInFlight{number, QStringLiteral("/data/") + QLatin1String(name), read, 1000,
                                             RunProgress::Phase::Importing};
        };
        const auto rows = [&] {
            QStringList shown;
            const QWidget* part = child<QWidget>(panel, "filesInFlight");
            if (!part->isVisibleTo(&panel))
                return shown;
            const QList<QLabel*> names = part->findChildren<QLabel*>();
            const QList<QProgressBar*> bars = part->findChildren<QProgressBar*>();
            for (qsizetype n = 0; n < bars.size(); ++n)
                shown << QStringLiteral("%1 %2 %3")
                             .arg(names.at(n)->text(), bars.at(n)->accessibleName())
                             .arg(bars.at(n)->value());
            return shown;
        };
        panel.showProgress(progress);
        QCOMPARE(rows(), QStringList());
        progress.filesInFlight = {inFlight(2, "b.txt", 500), inFlight(3, "c.txt", 100)};
        panel.showProgress(progress);
        QCOMPARE(rows(), QStringList({"2. b.txt File 2 500", "3. c.txt File 3 100"}));
        progress.filesInFlight = {inFlight(3, "c.txt", 400), inFlight(4, "d.txt", 0)};
        panel.showProgress(progress);
        QCOMPARE(rows(), QStringList({"3. c.txt File 3 400", "4. d.txt File 4 0"}));
        panel.showReport(exampleReport(QStringLiteral("/runs/1")));
        QCOMPARE(rows(), QStringList());
    }

    // The figures as the run gives them; a run's first figures clear what the last run left.
    void figuresOfARun()
    {
        ProgressPanel panel;
        panel.showReport(exampleReport(QStringLiteral("/runs/1")));
        RunProgress progress;
        progress.fileNumber = 2;
        progress.fileCount = 3;
        progress.filePath = QStringLiteral("/data/orders 2021.txt");
        progress.fileBytesRead = 250;
        progress.fileBytes = 1000;
        progress.queueBytesRead = 3'000'000'000;
        progress.queueBytes = 4'000'000'000;
        progress.rowsStored = 1234567;
        progress.linesRefused = 12;
        progress.rowsPerSecond = 45678.6;
        progress.secondsLeft = 3725;
        panel.showProgress(progress);

        QVERIFY(panel.isVisible());
        QCOMPARE(
            (QStringList{child<QLabel>(panel, "statusLabel")->text(), child<QLabel>(panel, "fileLabel")->text(),
                         child<QLabel>(panel, "fileLabel")->toolTip(), child<QLabel>(panel, "rowsStoredLabel")->text(),
                         child<QLabel>(panel, "linesRefusedLabel")->text(),
                         child<QLabel>(panel, "rowsPerSecondLabel")->text(),
                         child<QLabel>(panel, "timeLeftLabel")->text()}),
            (QStringList{"Importing file 2 of 3", "orders 2021.txt", "/data/orders 2021.txt", "1,234,567", "12",
                         "45,679", "1:02:05"}));
        QCOMPARE(
            (QList<int>{child<QProgressBar>(panel, "fileBar")->value(), child<QProgressBar>(panel, "queueBar")->value(),
                        child<QProgressBar>(panel, "fileBar")->maximum()}),
            (QList<int>{250, 750, 1000}));
        QVERIFY(child<QTableWidget>(panel, "reportTable")->isHidden());
        QVERIFY(child<QLabel>(panel, "reportFolderLabel")->isHidden());
        QVERIFY(child<QPushButton>(panel, "cancelButton")->isVisible() &&
                child<QPushButton>(panel, "cancelButton")->isEnabled());
        QVERIFY(child<QPushButton>(panel, "closeButton")->isHidden());
        QVERIFY(!panel.cancelRequested());

        progress.secondsLeft = -1;
        progress.fileBytes = 0;
        panel.showProgress(progress);
        QCOMPARE((QStringList{child<QLabel>(panel, "timeLeftLabel")->text(),
                              QString::number(child<QProgressBar>(panel, "fileBar")->value())}),
                 (QStringList{"estimating", "0"}));
    }

    // The panel belongs to the window that runs the import: a dialog window kept above it (its transient
    // parent), so that a click on that window or the end message's closing never hides it. A report of many
    // files grows the panel no further than the screen's free area: its table scrolls and Close stays in view.
    void panelStaysOverItsWindowAndOnTheScreen()
    {
        MainWindow main;
        main.move(0, 0);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QtUserInterface ui(&main);
        RunProgress progress;
        progress.fileNumber = 1;
        progress.fileCount = 40;
        ui.showProgress(progress);
        ProgressPanel* panel = ui.progressPanel();
        QVERIFY(panel && QTest::qWaitForWindowExposed(panel));
        RunReport report;
        for (int number = 1; number <= 40; ++number) {
            FileReport file;
            file.number = number;
            file.path = QStringLiteral("/data/file%1.csv").arg(number);
            file.outcome = FileOutcome::Imported;
            report.files.append(file);
        }
        ui.showRunReport(report);

        const QRect available = panel->screen()->availableGeometry();
        const QPushButton* close = child<QPushButton>(panel, "closeButton");
        QCOMPARE(QList<QVariant>({panel->windowHandle()->type(),
                                  QVariant::fromValue(panel->windowHandle()->transientParent() == main.windowHandle()),
                                  available.contains(panel->frameGeometry()),
                                  available.contains(QRect(close->mapToGlobal(QPoint(0, 0)), close->size())),
                                  child<QTableWidget>(panel, "reportTable")->verticalScrollBar()->maximum() > 0}),
                 QList<QVariant>({Qt::Dialog, true, true, true, true}));
    }

    // Cancel, Esc and closing the window during a run all ask the run to stop, show it at once, and leave the
    // panel open for the run's end; afterwards Esc and Close close it.
    void stoppingAndClosing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel button") << "button";
        QTest::newRow("esc") << "esc";
        QTest::newRow("window closed") << "close";
    }

    void stoppingAndClosing()
    {
        QFETCH(QString, how);
        ProgressPanel panel;
        panel.showProgress({});
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        if (how == QLatin1String("button"))
            QTest::mouseClick(child<QPushButton>(panel, "cancelButton"), Qt::LeftButton);
        else if (how == QLatin1String("esc"))
            QTest::keyClick(&panel, Qt::Key_Escape);
        else
            QVERIFY(!panel.close());
        QCOMPARE((QList<bool>{panel.cancelRequested(), child<QPushButton>(panel, "cancelButton")->isEnabled(),
                              panel.isVisible()}),
                 (QList<bool>{true, false, true}));
        QVERIFY(child<QLabel>(panel, "statusLabel")->text().startsWith(QStringLiteral("Stopping")));

        RunReport report = exampleReport(QString());
        report.cancelled = true;
        panel.showReport(report);
        QVERIFY(!panel.cancelRequested());
        QVERIFY(child<QPushButton>(panel, "cancelButton")->isHidden());
        QVERIFY(child<QPushButton>(panel, "closeButton")->isVisible());
        if (how == QLatin1String("esc"))
            QTest::keyClick(&panel, Qt::Key_Escape);
        else
            QTest::mouseClick(child<QPushButton>(panel, "closeButton"), Qt::LeftButton);
        QVERIFY(panel.isHidden());
    }

    // One row per file; the refused count opens that file's refused lines; the folder is named.
    void theEndTable()
    {
        ProgressPanel panel;
        QStringList opened;
        panel.setFileOpenerForTesting([&](const QString& path) { opened << path; });
        panel.showProgress({});
        panel.showReport(exampleReport(QStringLiteral("/runs/20240102-030405")));

        QTableWidget* table = child<QTableWidget>(panel, "reportTable");
        QVERIFY(table->isVisible());
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(rowText(table, 0), QStringList({"mixed.txt", "NewTable1", "Imported", "5", "2", "1", "2", "9", ""}));
        QCOMPARE(rowText(table, 1),
                 QStringList({"taken.txt", "NewTable2", "Skipped: table name taken", "0", "0", "0", "", "", ""}));
        QCOMPARE(rowText(table, 2),
                 QStringList({"lost.txt", "NewTable3", "Connection lost", "3,999", "0", "0", "2", "4,000", ""}));
        QCOMPARE(table->item(2, ProgressPanel::OutcomeColumn)->toolTip(),
                 QStringLiteral("Stored: every line up to line 4,000, except the lines reported refused.\n"
                                "In doubt: lines 4,001 to 6,000 (their COMMIT was never answered).\n"
                                "Not stored: line 6,001 to the end of the file."));
        QVERIFY(!refusedLink(panel, 1) && !refusedLink(panel, 2));
        QCOMPARE(
            (QStringList{child<QLabel>(panel, "statusLabel")->text(), child<QLabel>(panel, "rowsStoredLabel")->text(),
                         child<QLabel>(panel, "linesRefusedLabel")->text(),
                         child<QLabel>(panel, "rowsPerSecondLabel")->text()}),
            (QStringList{"Finished in 0:02.", "4,004", "2", "2,002"}));

        QTest::mouseClick(refusedLink(panel, 0), Qt::LeftButton);
        QCOMPARE(opened, QStringList({"/runs/20240102-030405/1-mixed.txt.refused.txt"}));
        QVERIFY(
            child<QLabel>(panel, "reportFolderLabel")->text().contains(QStringLiteral(">/runs/20240102-030405</a>")));
        emit child<QLabel>(panel, "reportFolderLabel")->linkActivated(QStringLiteral("file:///runs/20240102-030405"));
        QCOMPARE(opened.last(), QStringLiteral("/runs/20240102-030405"));
    }

    // A file that gave no row for want of a second field says why in the Hint column; a file that is no text
    // file says so as its outcome.
    void hintsAndFilesThatAreNoText()
    {
        ProgressPanel panel;
        RunReport report;
        FileReport noRow;
        noRow.number = 1;
        noRow.path = QStringLiteral("/data/scores.csv");
        noRow.table = QStringLiteral("NewTable1");
        noRow.outcome = FileOutcome::Imported;
        noRow.linesSkipped = 2;
        noRow.hint = QStringLiteral("0 rows: no line had two fields with ', '; this file looks separated by ','");
        FileReport packed;
        packed.number = 2;
        packed.path = QStringLiteral("/data/orders.csv.gz");
        packed.table = QStringLiteral("NewTable2");
        packed.outcome = FileOutcome::NotText;
        report.files = {noRow, packed};
        panel.showReport(report);
        QCOMPARE((QList<QStringList>{rowText(child<QTableWidget>(panel, "reportTable"), 0),
                                     rowText(child<QTableWidget>(panel, "reportTable"), 1)}),
                 (QList<QStringList>{
                     {"scores.csv", "NewTable1", "Imported", "0", "0", "2", "", "", noRow.hint},
                     {"orders.csv.gz", "NewTable2", "Not a text file, nothing sent", "0", "0", "0", "", "", ""}}));
        QCOMPARE(child<QTableWidget>(panel, "reportTable")->horizontalHeaderItem(ProgressPanel::HintColumn)->text(),
                 QStringLiteral("Hint"));
    }

    void aReportThatCouldNotBeWrittenSaysWhy()
    {
        ProgressPanel panel;
        RunReport report = exampleReport(QString());
        report.writeError = QStringLiteral("Could not make the folder /runs.");
        panel.showReport(report);
        QCOMPARE(child<QLabel>(panel, "reportFolderLabel")->text(),
                 QStringLiteral("Not everything could be written: Could not make the folder /runs."));
        // Without a folder there is no refused-lines file to open.
        QVERIFY(!refusedLink(panel, 0));
        QCOMPARE(cellText(child<QTableWidget>(panel, "reportTable"), 0, ProgressPanel::RefusedColumn),
                 QStringLiteral("2"));
    }

    // A file's refused lines that could not be written are not offered to be opened: the count says why, and
    // the line below the table names what failed. An empty file says so in the table.
    void unwrittenRefusedLinesAndAnEmptyFile()
    {
        ProgressPanel panel;
        QStringList opened;
        panel.setFileOpenerForTesting([&](const QString& path) { opened << path; });
        RunReport report = exampleReport(QStringLiteral("/runs/20240102-030405"));
        report.files[0].refusedLinesError = QStringLiteral("No space left on device");
        report.writeError =
            QStringLiteral("Could not write /runs/20240102-030405/1-mixed.txt.refused.txt: No space left on device");
        FileReport empty;
        empty.number = 4;
        empty.path = QStringLiteral("/data/empty.txt");
        empty.table = QStringLiteral("NewTable4");
        empty.outcome = FileOutcome::EmptyFile;
        report.files.append(empty);
        panel.showReport(report);

        QVERIFY(!refusedLink(panel, 0));
        QCOMPARE(cellText(child<QTableWidget>(panel, "reportTable"), 0, ProgressPanel::RefusedColumn),
                 QStringLiteral("2"));
        QCOMPARE(child<QTableWidget>(panel, "reportTable")->item(0, ProgressPanel::RefusedColumn)->toolTip(),
                 QStringLiteral("The refused lines could not be written: No space left on device"));
        QCOMPARE(rowText(child<QTableWidget>(panel, "reportTable"), 3),
                 QStringList({"empty.txt", "NewTable4", "Empty file, nothing sent", "0", "0", "0", "", "", ""}));
        QCOMPARE(child<QLabel>(panel, "reportFolderLabel")->text(),
                 QStringLiteral("Report and refused lines: <a href=\"file:///runs/20240102-030405\">"
                                "/runs/20240102-030405</a><br>Not everything could be written: Could not write "
                                "/runs/20240102-030405/1-mixed.txt.refused.txt: No space left on device"));
        QCOMPARE(opened, QStringList());
    }

    // The panel follows a run of the real window: its figures move while the rows go in.
    void progressMovesDuringARunOfTheWindow()
    {
        MainWindowRun run;
        QVERIFY(run.main);
        run.addFile(QStringLiteral("a.txt"), numberedLines(2, 120001));
        run.addFile(QStringLiteral("b.txt"), numberedLines(2, 30001));
        // One file at a time, whatever the tests' number: the slow window below paces the run only when the run
        // works on the window's thread.
        child<QSpinBox>(run.main, "ParallelImports")->setValue(1);

        struct Sample
        {
            qint64 rows;
            int fileBar;
            int queueBar;
            QString status;
        };
        QList<Sample> samples;
        QSet<qint64> rowsSeen;
        QTimer sampler;
        sampler.setInterval(0);
        connect(&sampler, &QTimer::timeout, this, [&] {
            const ProgressPanel* panel = run.main->progressPanel();
            if (!panel || !panel->runShown())
                return;
            samples.append(
                {figure(child<QLabel>(panel, "rowsStoredLabel")), child<QProgressBar>(panel, "fileBar")->value(),
                 child<QProgressBar>(panel, "queueBar")->value(), child<QLabel>(panel, "statusLabel")->text()});
            rowsSeen.insert(samples.last().rows);
            // A slow window until a few row counts have been seen: each look takes longer than the panel waits
            // between two updates, so the next look finds the figures of the rows stored since, however quickly
            // this machine stores them. After that the window is quick again.
            if (rowsSeen.size() < 5)
                QThread::msleep(260);
        });
        sampler.start();
        child<QPushButton>(run.main, "PushButton1")->click();
        sampler.stop();

        QCOMPARE(run.boxes, QStringList({ApplicationTitle() + " | Done."}));
        QVERIFY2(samples.size() >= 4, qPrintable(QString::number(samples.size())));
        QSet<qint64> rowsShown;
        QSet<int> queueShown;
        for (qsizetype i = 1; i < samples.size(); ++i) {
            QVERIFY(samples.at(i).rows >= samples.at(i - 1).rows);
            QVERIFY(samples.at(i).queueBar >= samples.at(i - 1).queueBar);
            rowsShown.insert(samples.at(i).rows);
            queueShown.insert(samples.at(i).queueBar);
        }
        QVERIFY2(rowsShown.size() >= 3, qPrintable(QString::number(rowsShown.size())));
        QVERIFY(queueShown.size() >= 3);
        QVERIFY(std::any_of(samples.cbegin(), samples.cend(),
                            [](const Sample& s) { return s.fileBar > 0 && s.fileBar < 1000; }));
        QCOMPARE(samples.first().status, QStringLiteral("Importing file 1 of 2"));
        QCOMPARE(samples.last().status, QStringLiteral("Importing file 2 of 2"));

        const ProgressPanel* panel = run.main->progressPanel();
        QCOMPARE((QList<qint64>{figure(child<QLabel>(panel, "rowsStoredLabel")),
                                child<QProgressBar>(panel, "queueBar")->value(),
                                child<QTableWidget>(panel, "reportTable")->rowCount()}),
                 (QList<qint64>{150000, 1000, 2}));
        QCOMPARE(rowText(child<QTableWidget>(panel, "reportTable"), 0),
                 QStringList({"a.txt", "NewTable1", "Imported", "120,000", "0", "0", "2", "120,001", ""}));
    }

    // Cancel in the middle of a big file, by the button or by Esc: the panel says at once that it is stopping,
    // the batch on its way settles, and the panel's table says exactly which lines are stored; the file after
    // it was not started. No box is shown for a cancel.
    void cancelInTheMiddleOfABigFile_data()
    {
        QTest::addColumn<bool>("byEsc");
        QTest::newRow("cancel button") << false;
        QTest::newRow("esc") << true;
    }

    void cancelInTheMiddleOfABigFile()
    {
        QFETCH(bool, byEsc);
        MainWindowRun run;
        QVERIFY(run.main);
        run.addFile(QStringLiteral("big.txt"), numberedLines(2, 200001));
        run.addFile(QStringLiteral("after.txt"), numberedLines(2, 3));
        // One file at a time, whatever the tests' number: the file after the cancelled one is not started.
        child<QSpinBox>(run.main, "ParallelImports")->setValue(1);

        QList<bool> atPress; // stopping shown, button enabled, asked to stop
        QTimer person;
        person.setInterval(0);
        connect(&person, &QTimer::timeout, this, [&] {
            ProgressPanel* panel = run.main->progressPanel();
            if (!panel)
                return;
            if (figure(child<QLabel>(panel, "rowsStoredLabel")) == 0) {
                // A slow window until the first rows are shown: each look takes longer than the panel waits
                // between two updates, so the press comes a look after the first rows are stored, well before
                // the end of the file however quickly this machine stores them.
                QThread::msleep(260);
                return;
            }
            person.stop();
            if (byEsc)
                QTest::keyClick(panel, Qt::Key_Escape);
            else
                QTest::mouseClick(child<QPushButton>(panel, "cancelButton"), Qt::LeftButton);
            atPress = {child<QLabel>(panel, "statusLabel")->text().startsWith(QStringLiteral("Stopping")),
                       child<QPushButton>(panel, "cancelButton")->isEnabled(), panel->cancelRequested()};
        });
        person.start();
        child<QPushButton>(run.main, "PushButton1")->click();
        person.stop();

        QCOMPARE(atPress, QList<bool>({true, false, true}));
        QCOMPARE(run.boxes, QStringList());
        const ProgressPanel* panel = run.main->progressPanel();
        const QTableWidget* table = child<QTableWidget>(panel, "reportTable");
        QCOMPARE(table->rowCount(), 2);
        const qint64 last = cellText(table, 0, ProgressPanel::LastLineColumn).remove(u',').toLongLong();
        QVERIFY2(last > 2 && last < 200001, qPrintable(QString::number(last)));
        const QString lastText = cellText(table, 0, ProgressPanel::LastLineColumn);
        QCOMPARE(rowText(table, 0),
                 QStringList({"big.txt", "NewTable1", "Cancelled", QLocale(QLocale::English).toString(last - 1), "0",
                              "0", "2", lastText, ""}));
        QCOMPARE(rowText(table, 1), QStringList({"after.txt", "", "Not started", "0", "0", "0", "", "", ""}));
        QCOMPARE(figure(child<QLabel>(panel, "rowsStoredLabel")), last - 1);
        // Exactly lines 2 to the last one the panel names are stored, each once.
        QCOMPARE((QList<qint64>{run.count(QStringLiteral("SELECT COUNT(*) FROM NewTable1")),
                                run.count(QStringLiteral("SELECT COUNT(DISTINCT n) FROM NewTable1")),
                                run.count(QStringLiteral("SELECT MIN(CAST(n AS UNSIGNED)) FROM NewTable1")),
                                run.count(QStringLiteral("SELECT MAX(CAST(n AS UNSIGNED)) FROM NewTable1"))}),
                 (QList<qint64>{last - 1, last - 1, 2, last}));
        QCOMPARE(run.database.connection().firstColumn(QStringLiteral("SHOW TABLES")), QStringList({"NewTable1"}));
        QVERIFY(child<QLabel>(panel, "statusLabel")->text().startsWith(QStringLiteral("Cancelled")));
        QVERIFY(!panel->cancelRequested());
        QVERIFY(!run.main->importRunning());
    }

    // 50 refused lines: the first error report's check box is ticked, no further report is shown, and the
    // panel's table counts all 50; its refused count opens the file that holds them.
    void hidingFurtherRefusalsThroughTheWindow()
    {
        MainWindowRun run;
        QVERIFY(run.main);
        QByteArray text = "n,v\n";
        QByteArray refused;
        for (int n = 2; n <= 101; ++n) {
            const QByteArray line =
                n % 2 == 0 ? QByteArray::number(n) + ',' + QByteArray(70000, 'r') : QByteArray::number(n) + ",ok";
            text += line + '\n';
            if (n % 2 == 0)
                refused += line + '\n';
        }
        run.addFile(QStringLiteral("half.txt"), text);
        int offered = 0;
        run.answerBoxes([&](QMessageBox& box) {
            if (!box.checkBox())
                return;
            ++offered;
            box.checkBox()->setChecked(true);
        });
        child<QPushButton>(run.main, "PushButton1")->click();

        QCOMPARE(run.boxes.size(), 2);
        QVERIFY(run.boxes.at(0).startsWith(QStringLiteral("Application Error | Data too long for column 'v'")));
        QCOMPARE(run.boxes.at(1), ApplicationTitle() + " | Done.");
        QCOMPARE(offered, 1);
        ProgressPanel* panel = run.main->progressPanel();
        QCOMPARE(rowText(child<QTableWidget>(panel, "reportTable"), 0),
                 QStringList({"half.txt", "NewTable1", "Imported", "50", "50", "0", "3", "101", ""}));
        QCOMPARE(figure(child<QLabel>(panel, "linesRefusedLabel")), 50);
        QCOMPARE(run.count(QStringLiteral("SELECT COUNT(*) FROM NewTable1")), 50);

        QStringList opened;
        panel->setFileOpenerForTesting([&](const QString& path) { opened << path; });
        refusedLink(*panel, 0)->click();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(QFileInfo(opened.first()).fileName(), QStringLiteral("1-half.txt.refused.txt"));
        QVERIFY(opened.first().startsWith(run.f.folder.filePath(QStringLiteral("data/Veltrane/Quarrymark/runs/"))));
        QFile file(opened.first());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), refused);
    }
};

QUARRYMARK_TEST(ProgressPanelTest)
#include "tst_progresspanel.moc"
