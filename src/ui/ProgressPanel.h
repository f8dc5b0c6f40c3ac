#pragma once

#include "platform/RunReport.h"

#include <QWidget>

#include <functional>

class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace quarrymark {

// The window that follows "Start Importing": where the run is (file n of N, a bar for the file and one for
// the whole queue, with files imported side by side a row and a bar for each file in flight, rows stored, lines
// refused, rows per second, time left) with Cancel, and at the end the
// run's report, one row per file. Modeless, owned by the window that runs the import, and a dialog of that
// window for the window manager, which therefore keeps it above that window. It stays inside the free area
// of its screen: a long report scrolls. It shows only what the run tells it; it never looks at the files
// itself.
class ProgressPanel : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressPanel(QWidget* owner = nullptr);
    ~ProgressPanel() override;

    // The run's figures. The first call of a run clears what an earlier run left and shows the panel.
    void showProgress(const RunProgress& progress);
    // The end of a run: the figures become the report's totals and the table shows every file.
    void showReport(const RunReport& report);

    // Cancel or Esc was pressed during this run; false again once its report is shown.
    bool cancelRequested() const { return m_state == State::Stopping; }
    // True from a run's first figures to its report.
    bool runShown() const { return m_state == State::Running || m_state == State::Stopping; }

    // What Cancel and Esc do during a run: the panel says at once that it is stopping and the button goes
    // grey; the run stops at its next line.
    void cancel();

    // The parts the benchmark drives and reads; tests find every part by its object name (statusLabel,
    // fileLabel, fileBar, queueBar, rowsStoredLabel, linesRefusedLabel, rowsPerSecondLabel, timeLeftLabel,
    // reportTable and its refusedLink and duplicatesLink, reportFolderLabel, cancelButton, closeButton,
    // resumeButton).
    QTableWidget* reportTable() const; // hidden until the report
    QPushButton* cancelButton() const;
    QPushButton* closeButton() const;

signals:
    // "Resume" at a run's end (shown when some file of the run can go on): the run's report.json.
    void resumeRequested(const QString& reportFile);

public:
    // The table's columns.
    enum Column {
        FileColumn,
        TableColumn,
        OutcomeColumn,
        StoredColumn,
        RefusedColumn,
        SkippedColumn,
        FirstLineColumn,
        LastLineColumn,
        HintColumn, // what the counts alone would not tell (FileReport::hint)
        ColumnCount,
        // Only in a run under a policy for duplicates: each file's duplicates left out or replaced, shown after
        // Refused. Every other run's table has ColumnCount columns.
        DuplicatesColumn = ColumnCount
    };

    // An outcome in the words the table shows.
    static QString outcomeText(FileOutcome outcome);
    // Seconds as "m:ss" or "h:mm:ss"; "estimating" when not known yet.
    static QString timeText(double seconds);

    // Test-only hook: what opens a refused-lines file or the report's folder (the desktop's default
    // program otherwise), so that tests open nothing.
    using FileOpener = std::function<void(const QString& path)>;
    void setFileOpenerForTesting(FileOpener opener);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class State { Idle, Running, Stopping, Finished };

    void startRun();
    // Moves the panel, frame included, into the free area of its screen, the report's table giving up rows
    // (and width) first when the whole panel would not fit.
    void keepOnScreen();
    // The rows of the files in flight; none hides them.
    void showFilesInFlight(const QList<RunProgress::FileInFlight>& files);
    void showFigures(qint64 rowsStored, qint64 linesRefused, double rowsPerSecond, double secondsLeft);
    void showDuplicates(qint64 leftOut, qint64 replaced);
    void fillTable(const RunReport& report);
    void showReportFolder(const RunReport& report);
    void open(const QString& path);
    // A count in the table that opens a file of the run's folder when clicked.
    QPushButton* fileLink(const QString& text, const QString& objectName, const QString& path, const QString& toolTip,
                          const QString& accessibleName);
    // The duplicates column of a run under a policy for duplicates, after Refused; gone for any other run.
    void showDuplicatesColumn(bool shown);
    void fillDuplicatesCell(int row, const FileReport& file, const QString& folder);

    State m_state = State::Idle;
    QLabel* m_status = nullptr;
    QLabel* m_file = nullptr;
    QProgressBar* m_fileBar = nullptr;
    QProgressBar* m_queueBar = nullptr;
    QWidget* m_inFlight = nullptr;
    QGridLayout* m_inFlightRows = nullptr;
    QList<QProgressBar*> m_inFlightBars;
    QList<int> m_inFlightNumbers;
    QLabel* m_rowsStored = nullptr;
    QLabel* m_linesRefused = nullptr;
    QLabel* m_rowsPerSecond = nullptr;
    QLabel* m_timeLeft = nullptr;
    // The duplicates a policy counted ("left out as duplicates: 1,234"); hidden while there are none.
    QLabel* m_duplicates = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_folder = nullptr;
    QSize m_tableWanted; // the report table's size with every row up to a few shown, before the screen's say
    QPushButton* m_cancel = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_resume = nullptr;
    QString m_reportFile; // the report shown, which "Resume" resumes
    FileOpener m_opener;
};

} // namespace quarrymark
