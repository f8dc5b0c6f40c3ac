/*
 * Shows an import run in a dialog-style window kept above the window that owns it, first as live
 * progress and then as the run's report. startRun clears whatever an earlier run left and puts the
 * panel over its owner; showProgress then turns each RunProgress update into the two bars, one row
 * per file in flight, and the figures. cancel moves m_state from Running to Stopping, and
 * showReport moves it to Finished, fills the report table and the folder line, and swaps Cancel
 * for Close and, where canResume allows, Resume. Esc and closing the window both become cancel
 * while runShown() holds. Every file link goes through open, which uses the opener set for tests
 * when there is one.
 */
#include "ProgressPanel.h"

#include "WindowLook.h"
#include "import/RunResume.h"
#include "platform/ApplicationTitle.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace quarrymark {
namespace {

// The bars count in thousandths: byte counts do not fit an int, and a finer step would not show.
constexpr int kBarSteps = 1000;
// The most of the report table that a panel squeezed by a small screen still shows.
constexpr int kFewestRowsShown = 2;
// The narrowest width in pixels that keepOnScreen squeezes the report table to, unless the table
// itself wants less.
constexpr int kNarrowestTable = 240;

// The frame a window manager draws around a window: left, top, right, bottom.
QMargins frameMargins(const QWidget& window)
{
    // frameGeometry includes the window manager's frame and geometry does not, so their
    // differences are the frame's thickness on each side: an outer left of 100 and an inner left
    // of 108 give a left margin of 8. Before the window is framed the two rectangles match and
    // every margin is 0, which keepOnScreen checks for.
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// Figures are written the way the program's texts are: in English, with thousands separators.
QString number(qint64 value)
{
    // A fixed locale instead of the system's, so 1234567 reads "1,234,567" on every machine.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(value);
}

// Maps done out of total onto 0..kBarSteps: 250 of 1000 bytes gives 0.25 and then 250. done is
// clamped into 0..total first, so a count past the end gives 1000 and a negative one gives 0. A
// total of zero or less gives 0 and is never divided by.
int barValue(qint64 done, qint64 total)
{
    if (total <= 0)
        return 0;
    const double part = double(std::clamp(done, qint64(0), total)) / double(total);
    return int(std::lround(part * kBarSteps));
}

// A line number of 0 or less gives an empty cell instead of a figure.
QString lineText(qint64 line)
{
    return line > 0 ? number(line) : QString();
}

// The flags leave out ItemIsEditable, so cells can be selected but not edited. The caller hands
// the item to the table through setItem.
QTableWidgetItem* cell(const QString& text, bool numeric = false)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (numeric)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

QLabel* caption(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}

// A selectable figure label with a minimum width, so its grid column does not narrow below 90
// pixels when the figure gets shorter.
QLabel* figure(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(90);
    return label;
}

} // namespace

// A dialog of its owner, not a window of its own: the window manager is told it belongs to the owner
// (WM_TRANSIENT_FOR on X11) and keeps it above the owner whichever of them is clicked or raised, the end
// message's closing included.
ProgressPanel::ProgressPanel(QWidget* owner) : QWidget(owner, Qt::Dialog)
{
    // Object names let each widget be found by name, for example with findChild.
    setObjectName(QStringLiteral("ProgressPanel"));
    ensureResources();
    setWindowTitle(ApplicationTitle() + QStringLiteral(" - Import"));
    setWindowIcon(applicationIcon());
    // The house font of the windows: Arial (Liberation Sans where Arial is missing), bold, 9 points.
    QFont windowFont(QStringLiteral("Arial"));
    windowFont.setPointSize(9);
    windowFont.setBold(true);
    setFont(windowFont);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_file = new QLabel(this);
    m_file->setObjectName(QStringLiteral("fileLabel"));
    // Plain text, so a file name that contains markup characters is shown as written and not read
    // as rich text.
    m_file->setTextFormat(Qt::PlainText);
    m_file->setMinimumWidth(360);
    m_fileBar = new QProgressBar(this);
    m_fileBar->setObjectName(QStringLiteral("fileBar"));
    m_queueBar = new QProgressBar(this);
    m_queueBar->setObjectName(QStringLiteral("queueBar"));
    // Both bars span 0..kBarSteps, the range that barValue returns.
    for (QProgressBar* bar : {m_fileBar, m_queueBar})
        bar->setRange(0, kBarSteps);
    // What a screen reader calls them: the captions beside them, which are no buddies of theirs.
    m_fileBar->setAccessibleName(QStringLiteral("This file"));
    m_queueBar->setAccessibleName(QStringLiteral("All files"));

    m_rowsStored = figure("rowsStoredLabel", this);
    m_linesRefused = figure("linesRefusedLabel", this);
    m_rowsPerSecond = figure("rowsPerSecondLabel", this);
    m_timeLeft = figure("timeLeftLabel", this);
    // The duplicates line stays hidden until showDuplicates gives it text.
    m_duplicates = new QLabel(this);
    m_duplicates->setObjectName(QStringLiteral("duplicatesLabel"));
    m_duplicates->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_duplicates->hide();

    auto* bars = new QGridLayout;
    bars->addWidget(caption(QStringLiteral("This file:"), this), 0, 0);
    bars->addWidget(m_fileBar, 0, 1);
    bars->addWidget(caption(QStringLiteral("All files:"), this), 1, 0);
    bars->addWidget(m_queueBar, 1, 1);
    bars->setColumnStretch(1, 1);

    auto* figures = new QGridLayout;
    figures->addWidget(caption(QStringLiteral("Rows stored:"), this), 0, 0);
    figures->addWidget(m_rowsStored, 0, 1);
    figures->addWidget(caption(QStringLiteral("Lines refused:"), this), 0, 2);
    figures->addWidget(m_linesRefused, 0, 3);
    figures->addWidget(caption(QStringLiteral("Rows per second:"), this), 1, 0);
    figures->addWidget(m_rowsPerSecond, 1, 1);
    figures->addWidget(caption(QStringLiteral("Time left:"), this), 1, 2);
    figures->addWidget(m_timeLeft, 1, 3);
    figures->setColumnStretch(1, 1);
    figures->setColumnStretch(3, 1);

    // The table starts with ColumnCount columns; showDuplicatesColumn adds the Duplicates column
    // only for reports that used a duplicate policy.
    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("reportTable"));
    m_table->setAccessibleName(QStringLiteral("Run report"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("File"), QStringLiteral("Table"), QStringLiteral("Outcome"),
                                        QStringLiteral("Stored"), QStringLiteral("Refused"), QStringLiteral("Skipped"),
                                        QStringLiteral("First stored line"), QStringLiteral("Last stored line"),
                                        QStringLiteral("Hint")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(false);
    // The table and the folder line stay hidden until showReport fills them; startRun hides them
    // again.
    m_table->hide();
    m_folder = new QLabel(this);
    m_folder->setObjectName(QStringLiteral("reportFolderLabel"));
    // Rich text because showReportFolder writes an anchor. With TextBrowserInteraction and no
    // openExternalLinks, a click emits linkActivated and the label opens nothing itself.
    m_folder->setTextFormat(Qt::RichText);
    m_folder->setWordWrap(true);
    m_folder->setTextInteractionFlags(Qt::TextBrowserInteraction);
    m_folder->hide();
    // The link is the file URL that showReportFolder built; toLocalFile turns it back into a path,
    // and open sends that path to the test opener when one is set.
    connect(m_folder, &QLabel::linkActivated, this, [this](const QString& link) { open(QUrl(link).toLocalFile()); });

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->hide();
    m_resume = new QPushButton(QStringLiteral("Resume"), this);
    m_resume->setObjectName(QStringLiteral("resumeButton"));
    m_resume->hide();
    connect(m_resume, &QPushButton::clicked, this, [this] {
        // The panel shows the resumed run from its first figures.
        const QString report = m_reportFile;
        // The button is hidden before the signal goes out, so a receiver that starts the resumed
        // run at once already finds it gone.
        m_resume->hide();
        emit resumeRequested(report);
    });
    // cancel acts only in the Running state, so Cancel does nothing after the first stop request.
    connect(m_cancel, &QPushButton::clicked, this, &ProgressPanel::cancel);
    // close passes through closeEvent, which turns it into cancel while a run is shown.
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_resume);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_file);
    layout->addLayout(bars);
    // Files imported side by side: a row for each file in flight, its name and its bar.
    m_inFlight = new QWidget(this);
    m_inFlight->setObjectName(QStringLiteral("filesInFlight"));
    m_inFlight->setAccessibleName(QStringLiteral("Files in flight"));
    // The rows' grid belongs to m_inFlight; stretching column 1 gives the bars whatever width the
    // names leave.
    m_inFlightRows = new QGridLayout(m_inFlight);
    m_inFlightRows->setContentsMargins(0, 0, 0, 0);
    m_inFlightRows->setColumnStretch(1, 1);
    m_inFlight->hide();
    layout->addWidget(m_inFlight);
    layout->addLayout(figures);
    layout->addWidget(m_duplicates);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_folder);
    layout->addLayout(buttons);

    applyPushButtonFont(*this);
    ApplyPlainColours(this);
}

ProgressPanel::~ProgressPanel() = default;

// Gives the report table's text for each FileOutcome. NotStarted breaks out to the last return,
// which also catches any value outside the listed cases.
QString ProgressPanel::outcomeText(FileOutcome outcome)
{
    switch (outcome) {
    case FileOutcome::Imported:
        return QStringLiteral("Imported");
    case FileOutcome::NameTaken:
        return QStringLiteral("Skipped: table name taken");
    case FileOutcome::NoTableName:
        return QStringLiteral("Skipped: no table name");
    case FileOutcome::CouldNotConnect:
        return QStringLiteral("Skipped: could not connect");
    case FileOutcome::FileUnreadable:
        return QStringLiteral("File unreadable");
    case FileOutcome::NotText:
        return QStringLiteral("Not a text file, nothing sent");
    case FileOutcome::FileDamaged:
        return QStringLiteral("Damaged compressed file");
    case FileOutcome::NeedsTooMuchMemory:
        return QStringLiteral("Needs too much memory, nothing sent");
    case FileOutcome::SeveralFiles:
        return QStringLiteral("Archive of several files, nothing sent");
    case FileOutcome::EmptyFile:
        return QStringLiteral("Empty file, nothing sent");
    case FileOutcome::NamesCancelled:
        return QStringLiteral("Skipped: column names cancelled");
    case FileOutcome::TableRefused:
        return QStringLiteral("Table refused, no line sent");
    case FileOutcome::ColumnCountDiffers:
        return QStringLiteral("Column count differs, no line sent");
    case FileOutcome::ColumnNamesDiffer:
        return QStringLiteral("Column names differ, no line sent");
    case FileOutcome::ConnectionLost:
        return QStringLiteral("Connection lost");
    case FileOutcome::ServerRefusedWrites:
        return QStringLiteral("Server refused writes");
    case FileOutcome::Cancelled:
        return QStringLiteral("Cancelled");
    case FileOutcome::RolledBack:
        return QStringLiteral("Rolled back, nothing stored");
    case FileOutcome::InDoubt:
        return QStringLiteral("In doubt: COMMIT unanswered");
    case FileOutcome::NotWhole:
        return QStringLiteral("Cannot go in one transaction, nothing sent");
    case FileOutcome::SettledEarlier:
        return QStringLiteral("Settled in an earlier run");
    case FileOutcome::NotStarted:
        break;
    }
    return QStringLiteral("Not started");
}

// A negative number of seconds means no estimate: startRun passes -1, and so does showReport for a
// cancelled run. Anything else goes to durationText.
QString ProgressPanel::timeText(double seconds)
{
    if (seconds < 0)
        return QStringLiteral("estimating");
    return durationText(seconds);
}

// Puts a callable in place of the desktop for every link the panel opens.
void ProgressPanel::setFileOpenerForTesting(FileOpener opener)
{
    m_opener = std::move(opener);
}

// With an opener set, the path goes to it; otherwise the path is made a file URL and handed to the
// desktop's default application.
void ProgressPanel::open(const QString& path)
{
    if (m_opener)
        m_opener(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Resets everything an earlier run left (bars, table, folder line, duplicates, files in flight,
// buttons, figures) so one panel serves every run. It sizes and places the panel only when the
// panel is hidden, so an open panel stays where the person moved it; it is raised and activated on
// every call.
void ProgressPanel::startRun()
{
    m_state = State::Running;
    m_fileBar->setValue(0);
    m_queueBar->setValue(0);
    m_table->clearContents();
    m_table->setRowCount(0);
    m_table->hide();
    m_folder->clear();
    m_folder->hide();
    showDuplicates(0, 0);
    showFilesInFlight({});
    m_close->hide();
    m_resume->hide();
    m_cancel->setEnabled(true);
    m_cancel->show();
    m_cancel->setFocus();
    // -1 seconds left shows "estimating" through timeText.
    showFigures(0, 0, 0, -1);
    if (!isVisible()) {
        // The size is settled before centring, so rect() is the panel's new size; owner's centre
        // minus own centre then puts the two centres together.
        adjustSize();
        // Over the window that runs the import, where the person is looking.
        if (QWidget* owner = parentWidget(); owner && owner->isVisible())
            move(owner->frameGeometry().center() - rect().center());
        // Centring over an owner near a screen edge can push the panel past it; keepOnScreen pulls
        // it back.
        keepOnScreen();
        show();
    }
    raise();
    activateWindow();
}

void ProgressPanel::showFigures(qint64 rowsStored, qint64 linesRefused, double rowsPerSecond, double secondsLeft)
{
    m_rowsStored->setText(number(rowsStored));
    m_linesRefused->setText(number(linesRefused));
    m_rowsPerSecond->setText(number(std::llround(rowsPerSecond)));
    m_timeLeft->setText(timeText(secondsLeft));
}

void ProgressPanel::showDuplicates(qint64 leftOut, qint64 replaced)
{
    const QString text = duplicatesText(leftOut, replaced);
    m_duplicates->setText(text);
    m_duplicates->setHidden(text.isEmpty());
}

// A progress update can arrive when runShown() is false; the panel is then reset first. A Stopping
// phase goes through cancel, so the panel shows the same stop message as after a click. The status
// line changes only while Running, so that message is kept afterwards. File 3 of 12 while types
// are read gives "Reading the column types of file 3 of 12".
void ProgressPanel::showProgress(const RunProgress& progress)
{
    if (!runShown())
        startRun();
    if (progress.phase == RunProgress::Phase::Stopping)
        cancel();
    if (m_state == State::Running) {
        const QString of = QStringLiteral("file %1 of %2").arg(progress.fileNumber).arg(progress.fileCount);
        m_status->setText(progress.phase == RunProgress::Phase::ReadingTypes
                              ? QStringLiteral("Reading the column types of %1").arg(of)
                              : QStringLiteral("Importing %1").arg(of));
    }
    // Only the file name fits the label; the full native path is in its tooltip.
    m_file->setText(QFileInfo(progress.filePath).fileName());
    m_file->setToolTip(QDir::toNativeSeparators(progress.filePath));
    m_fileBar->setValue(barValue(progress.fileBytesRead, progress.fileBytes));
    m_queueBar->setValue(barValue(progress.queueBytesRead, progress.queueBytes));
    showFilesInFlight(progress.filesInFlight);
    showFigures(progress.rowsStored, progress.linesRefused, progress.rowsPerSecond, progress.secondsLeft);
    showDuplicates(progress.leftOutAsDuplicates, progress.replacedDuplicates);
}

// Rows are rebuilt only when the list of file numbers changes in members or order; otherwise the
// existing bars just get new values. In flight [3, 5] then [3, 5] only moves the bars, while [5,
// 6] after that removes both rows and makes "5. name" and "6. name". An empty list hides the whole
// block.
void ProgressPanel::showFilesInFlight(const QList<RunProgress::FileInFlight>& files)
{
    QList<int> numbers;
    for (const RunProgress::FileInFlight& file : files)
        numbers.append(file.fileNumber);
    if (numbers != m_inFlightNumbers) {
        // Other files than before: the rows are made again, in list order.
        while (QLayoutItem* item = m_inFlightRows->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        m_inFlightBars.clear();
        for (const RunProgress::FileInFlight& file : files) {
            auto* name = new QLabel(
                QStringLiteral("%1. %2").arg(file.fileNumber).arg(QFileInfo(file.filePath).fileName()), m_inFlight);
            name->setTextFormat(Qt::PlainText);
            name->setToolTip(QDir::toNativeSeparators(file.filePath));
            auto* bar = new QProgressBar(m_inFlight);
            bar->setRange(0, kBarSteps);
            bar->setAccessibleName(QStringLiteral("File %1").arg(file.fileNumber));
            // The bar count before the append gives rows 0, 1, 2 in the order of files, which
            // keeps m_inFlightBars in step with files by index.
            const int row = int(m_inFlightBars.size());
            m_inFlightRows->addWidget(name, row, 0);
            m_inFlightRows->addWidget(bar, row, 1);
            m_inFlightBars.append(bar);
        }
        m_inFlightNumbers = numbers;
        m_inFlight->setVisible(!files.isEmpty());
    }
    // Every index is in range: the bar list was rebuilt for this same list of numbers, whether on
    // this call or an earlier one, so it has one bar for each entry of files.
    for (qsizetype n = 0; n < files.size(); ++n)
        m_inFlightBars.at(n)->setValue(barValue(files.at(n).fileBytesRead, files.at(n).fileBytes));
}

// Changes only the panel, and only from Running: the state turns Stopping and Cancel is disabled.
// Any later call returns at once.
void ProgressPanel::cancel()
{
    if (m_state != State::Running)
        return;
    m_state = State::Stopping;
    m_status->setText(QStringLiteral("Stopping: the rows on their way are settled, nothing more is sent."));
    m_cancel->setEnabled(false);
    // Shown now, not at the run's next look at the window's events.
    repaint();
}

// Ends the run's display in Finished. The bars are set full only for a run that was not cancelled,
// so a cancelled one keeps where it stopped. Rows per second are stored rows over seconds: 50,000
// rows in 20 seconds gives 2,500, and 0 seconds gives 0 with no division. A finished run shows 0
// seconds left; a cancelled one passes -1 and its figure is then replaced with "-".
void ProgressPanel::showReport(const RunReport& report)
{
    if (!runShown())
        startRun();
    m_state = State::Finished;
    const qint64 stored = report.rowsStored();
    m_status->setText(report.cancelled ? QStringLiteral("Cancelled. The table says which lines are stored.")
                                       : QStringLiteral("Finished in %1.").arg(timeText(report.seconds)));
    if (!report.cancelled) {
        m_fileBar->setValue(kBarSteps);
        m_queueBar->setValue(kBarSteps);
    }
    showFigures(stored, report.linesRefused(), report.seconds > 0 ? double(stored) / report.seconds : 0,
                report.cancelled ? -1 : 0);
    showDuplicates(report.leftOutAsDuplicates(), report.replacedDuplicates());
    if (report.cancelled)
        m_timeLeft->setText(QStringLiteral("-"));
    // A cancelled run keeps the file it stopped in; a finished one names how many files it had.
    if (!report.cancelled)
        m_file->setText(report.files.size() == 1 ? QStringLiteral("1 file")
                                                 : QStringLiteral("%1 files").arg(report.files.size()));
    // An empty list takes away the rows of files in flight and hides their block.
    showFilesInFlight({});
    fillTable(report);
    showReportFolder(report);
    // Close takes the focus before Cancel goes, so that it does not fall on a cell of the table.
    m_close->show();
    m_close->setFocus();
    m_cancel->hide();
    // A run that left a file to go on with can be resumed from here.
    m_reportFile = report.reportFile;
    m_resume->setVisible(canResume(report));
    // No current cell and no selection, so the report does not open with a row highlighted.
    m_table->setCurrentItem(nullptr);
    m_table->clearSelection();
    adjustSize();
    // The report makes the panel taller, downwards from where it was: it may have to move up.
    keepOnScreen();
    show();
    raise();
}

// Fits the panel onto the screen under its centre, or onto its own screen when that lies off every
// screen. room is that screen's free area less the frame, so the panel's frame fits as well.
void ProgressPanel::keepOnScreen()
{
    QScreen* screen = QGuiApplication::screenAt(frameGeometry().center());
    if (!screen)
        screen = this->screen();
    const QRect available = screen->availableGeometry();
    // Before the panel is first shown the window manager has not framed it yet; its owner's frame is the
    // closest guess.
    QMargins frame = frameMargins(*this);
    if (frame.isNull() && !isVisible() && parentWidget() && parentWidget()->isVisible())
        frame = frameMargins(*parentWidget());
    const QSize room = available.size().shrunkBy(frame);

    // The table starts from its wanted size each time and gives up only the amount by which the
    // panel overflows room. A wanted height of 300, a needed 900 and a room of 800 leave 200.
    // Neither height nor width goes below the floors of a few rows and kNarrowestTable, or the
    // wanted size when that is smaller.
    if (!m_table->isHidden() && m_tableWanted.isValid()) {
        m_table->setMinimumSize(m_tableWanted);
        const QSize needed = minimumSizeHint();
        const int fewestRows = m_table->horizontalHeader()->height() +
                               kFewestRowsShown * m_table->verticalHeader()->defaultSectionSize() +
                               2 * m_table->frameWidth();
        const int height = m_tableWanted.height() - std::max(0, needed.height() - room.height());
        const int width = m_tableWanted.width() - std::max(0, needed.width() - room.width());
        m_table->setMinimumSize(std::max(std::min(kNarrowestTable, m_tableWanted.width()), width),
                                std::max(std::min(fewestRows, m_tableWanted.height()), height));
        adjustSize();
    }
    // The panel is capped at room but never made smaller than its own minimum size.
    resize(size().boundedTo(room).expandedTo(minimumSize()));

    const QSize outer = size().grownBy(frame);
    const QPoint at = frameGeometry().topLeft();
    // QRect right() is left + width - 1, hence the + 1: with the free area ending at 1919 and an
    // outer width of 600, a panel at x 1500 moves to 1320, and one left of the screen moves to its
    // left edge.
    const int x = std::max(available.left(), std::min(at.x(), available.right() + 1 - outer.width()));
    const int y = std::max(available.top(), std::min(at.y(), available.bottom() + 1 - outer.height()));
    move(x, y);
}

// Builds one row for each file of the report. The Duplicates column is settled before the rows are
// filled, because fillDuplicatesCell writes into it.
void ProgressPanel::fillTable(const RunReport& report)
{
    m_table->clearContents();
    const bool duplicates = report.usedDuplicatePolicy();
    showDuplicatesColumn(duplicates);
    m_table->setRowCount(int(report.files.size()));
    for (int row = 0; row < report.files.size(); ++row) {
        const FileReport& file = report.files.at(row);
        QTableWidgetItem* name = cell(QFileInfo(file.path).fileName());
        name->setToolTip(QDir::toNativeSeparators(file.path));
        m_table->setItem(row, FileColumn, name);
        m_table->setItem(row, TableColumn, cell(file.table));
        QTableWidgetItem* outcome = cell(outcomeText(file.outcome));
        if (file.lostConnection)
            outcome->setToolTip(unfinishedLinesText(*file.lostConnection, UnfinishedBecause::ConnectionLost,
                                                    UnfinishedLinesForm::Brief));
        else if (file.writesRefused)
            outcome->setToolTip(
                unfinishedLinesText(*file.writesRefused, UnfinishedBecause::WritesRefused, UnfinishedLinesForm::Brief));
        m_table->setItem(row, OutcomeColumn, outcome);
        m_table->setItem(row, StoredColumn, cell(number(file.rowsStored), true));
        m_table->setItem(row, SkippedColumn, cell(number(file.linesSkipped), true));
        m_table->setItem(row, FirstLineColumn, cell(lineText(file.firstStoredLine), true));
        m_table->setItem(row, LastLineColumn, cell(lineText(file.lastStoredLine), true));
        // A file that went all or nothing and was not kept says why there.
        const QString hintText = file.hint.isEmpty() ? file.reason : file.hint;
        QTableWidgetItem* hint = cell(hintText);
        hint->setToolTip(hintText);
        m_table->setItem(row, HintColumn, hint);
        // The refused count opens the refused lines themselves, ready to be mended and appended.
        if (file.linesRefused > 0 && !file.refusedLinesFile.isEmpty() && file.refusedLinesError.isEmpty() &&
            !report.folder.isEmpty()) {
            const QString path = QDir(report.folder).filePath(file.refusedLinesFile);
            m_table->setItem(row, RefusedColumn, cell(QString(), true));
            m_table->setCellWidget(
                row, RefusedColumn,
                fileLink(number(file.linesRefused), QStringLiteral("refusedLink"), path,
                         QStringLiteral("Open the refused lines: %1").arg(QDir::toNativeSeparators(path)),
                         QStringLiteral("Refused lines of %1").arg(QFileInfo(file.path).fileName())));
        } else {
            QTableWidgetItem* refused = cell(number(file.linesRefused), true);
            if (!file.refusedLinesError.isEmpty())
                refused->setToolTip(
                    QStringLiteral("The refused lines could not be written: %1").arg(file.refusedLinesError));
            m_table->setItem(row, RefusedColumn, refused);
        }
        if (duplicates)
            fillDuplicatesCell(row, file, report.folder);
    }
    m_table->resizeColumnsToContents();
    // Tall enough for a few files without a scroll bar; longer runs scroll, and so does a report that a small
    // screen leaves less room (keepOnScreen).
    const int rowsShown = int(std::min<qsizetype>(std::max<qsizetype>(report.files.size(), 1), 8));
    int width = 2 * m_table->frameWidth();
    for (int column = 0; column < m_table->columnCount(); ++column)
        width += m_table->columnWidth(column);
    // The width is every column's width plus both frames, capped at 900 pixels; the height is the
    // header, rowsShown rows and both frames.
    m_tableWanted = QSize(std::min(width, 900), m_table->horizontalHeader()->height() +
                                                    rowsShown * m_table->verticalHeader()->defaultSectionSize() +
                                                    2 * m_table->frameWidth());
    m_table->setMinimumSize(m_tableWanted);
    m_table->show();
}

// A flat, underlined button drawn in the palette's link colour looks like a link in a
// right-aligned table cell. It is made without a parent; setCellWidget gives the table ownership
// of it. A click sends the path, captured by value, through open.
QPushButton* ProgressPanel::fileLink(const QString& text, const QString& objectName, const QString& path,
                                     const QString& toolTip, const QString& accessibleName)
{
    auto* link = new QPushButton(text);
    link->setObjectName(objectName);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setToolTip(toolTip);
    link->setAccessibleName(accessibleName);
    QFont underlined = font();
    underlined.setUnderline(true);
    link->setFont(underlined);
    link->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); text-align: right; "
                                       "border: none; padding: 0 4px; }"));
    connect(link, &QPushButton::clicked, this, [this, path] { open(path); });
    return link;
}

// More columns than ColumnCount means the Duplicates column is there already, so nothing changes
// when it already matches what is wanted. Only the visual order is moved, so the column enums
// still address the right logical columns. To add the column, it is shown right after Refused; to
// remove it, it goes back to its own visual place before it is dropped.
void ProgressPanel::showDuplicatesColumn(bool shown)
{
    if (shown == (m_table->columnCount() > ColumnCount))
        return;
    QHeaderView* header = m_table->horizontalHeader();
    if (!shown) {
        // Back to the table every other run shows.
        header->moveSection(header->visualIndex(DuplicatesColumn), DuplicatesColumn);
        m_table->setColumnCount(ColumnCount);
        return;
    }
    m_table->setColumnCount(ColumnCount + 1);
    m_table->setHorizontalHeaderItem(DuplicatesColumn, new QTableWidgetItem(QStringLiteral("Duplicates")));
    header->moveSection(header->visualIndex(DuplicatesColumn), header->visualIndex(RefusedColumn) + 1);
}

// Fills the Duplicates cell of one row. The count is the sum of the file's two figures: 12 left
// out and 0 replaced give "12". Only lines left out have a file of their own, so only they can
// become a link, and only under the same checks as refused lines; otherwise the cell is a plain
// count whose tooltip holds the write error or else the wording from duplicatesText.
void ProgressPanel::fillDuplicatesCell(int row, const FileReport& file, const QString& folder)
{
    // A file without a policy in force (one the run never reached) has nothing to say here.
    if (file.onDuplicate.isEmpty()) {
        m_table->setItem(row, DuplicatesColumn, cell(QString()));
        return;
    }
    // Under one policy a file's duplicates are all left out or all replaced: the count is theirs.
    const QString count = number(file.leftOutAsDuplicates + file.replacedDuplicates);
    const QString counted = duplicatesText(file.leftOutAsDuplicates, file.replacedDuplicates);
    // The lines left out open like the refused ones, so that they can be looked at beside them.
    if (file.leftOutAsDuplicates > 0 && !file.duplicatesFile.isEmpty() && file.duplicatesError.isEmpty() &&
        !folder.isEmpty()) {
        const QString path = QDir(folder).filePath(file.duplicatesFile);
        m_table->setItem(row, DuplicatesColumn, cell(QString(), true));
        m_table->setCellWidget(
            row, DuplicatesColumn,
            fileLink(count, QStringLiteral("duplicatesLink"), path,
                     QStringLiteral("Open the lines left out as duplicates: %1").arg(QDir::toNativeSeparators(path)),
                     QStringLiteral("Lines left out as duplicates of %1").arg(QFileInfo(file.path).fileName())));
        return;
    }
    QTableWidgetItem* item = cell(count, true);
    if (!file.duplicatesError.isEmpty())
        item->setToolTip(
            QStringLiteral("The lines left out as duplicates could not be written: %1").arg(file.duplicatesError));
    else
        item->setToolTip(counted);
    m_table->setItem(row, DuplicatesColumn, item);
}

// The label takes rich text, so the URL in the href and the shown native path are both
// HTML-escaped, and newlines in the write error become <br>. With no folder and no error the text
// is empty and the line is hidden.
void ProgressPanel::showReportFolder(const RunReport& report)
{
    QString text;
    if (!report.folder.isEmpty())
        text = QStringLiteral("Report and refused lines: <a href=\"%1\">%2</a>")
                   .arg(QUrl::fromLocalFile(report.folder).toString(QUrl::FullyEncoded).toHtmlEscaped(),
                        QDir::toNativeSeparators(report.folder).toHtmlEscaped());
    if (!report.writeError.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("<br>");
        text += QStringLiteral("Not everything could be written: %1")
                    .arg(report.writeError.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")));
    }
    m_folder->setText(text);
    m_folder->setVisible(!text.isEmpty());
}

// Only a bare Esc is taken here; every other key, Esc with a modifier included, goes on to
// QWidget.
void ProgressPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // During a run Esc is Cancel; afterwards it closes the panel.
        if (runShown())
            cancel();
        else
            close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Ignoring the event keeps the panel open after cancel, so it can still show the run's report.
void ProgressPanel::closeEvent(QCloseEvent* event)
{
    // Closing the panel in the middle of a run is taken as Cancel: the run's end still shows here.
    if (runShown()) {
        cancel();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// These accessors hand out widgets that the panel owns and goes on owning.
QTableWidget* ProgressPanel::reportTable() const
{
    return m_table;
}

QPushButton* ProgressPanel::cancelButton() const
{
    return m_cancel;
}

QPushButton* ProgressPanel::closeButton() const
{
    return m_close;
}

} // namespace quarrymark
