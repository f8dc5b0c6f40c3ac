// What a big import asks of a person at the real main window and its progress panel; prints name=value lines.
//
//   cancel:    a --lines file (default 1,000,000) is imported --cancels times (default 10) and Cancel is
//              pressed at a different moment of each run. The press is queued to the panel's Cancel button
//              from another thread, as the window system queues a click, and timed from that moment to
//              (a) the panel having painted "stopping" with the button disabled and (b) the run having
//              stopped: the batch in flight settled, the report written and shown. Medians and maxima.
//   refusals:  a --lines file with --refused lines (default 500) that the server refuses, imported twice:
//              once answering every error report with OK, once ticking the first report's check box. Boxes
//              shown, clicks and seconds of each.
//
//   With --jobs K (default 1) the run imports up to K files at once and the cancel runs import --files N
//   copies of the file (default K): the press stops every file in flight.
//
//   window_bench [--lines N] [--cancels N] [--refused N] [--batch-lines N] [--jobs K] [--files N]
//
// The server comes from QUARRYMARK_SANDBOX_HOST, _PORT, _USER, _PASSWORD (scripts/bench --window starts one).
#include "LoginWindow.h"
#include "MainWindow.h"
#include "ProgressPanel.h"
#include "QtUserInterface.h"
#include "filelist/FileListModel.h"
#include "platform/Connection.h"
#include "platform/ConnectionString.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>

using namespace quarrymark;

namespace {

// Rows of eight values, about 70 bytes a line; every refusedEvery-th line carries a value longer than a
// TEXT column holds, which the server refuses.
void writeFile(const QString& path, int lines, int refusedEvery)
{
    static const char* const kCity[] = {"Lisbon", "Tromso", "Osaka", "Quebec", "Nairobi", "Porto Alegre", "Graz"};
    QRandomGenerator random(42);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray text = "OrderId,FirstName,LastName,City,OrderDate,Amount,Quantity,Note\n";
    const QByteArray tooLong(70000, 'x');
    for (int i = 1; i <= lines; ++i) {
        text += QByteArray::number(i) + ",Ada,O'Neill," + kCity[random.bounded(7)] + ",2026-05-" +
                QByteArray::number(random.bounded(10, 29)) + ',' + QByteArray::number(random.bounded(100, 99999)) +
                ',' + QByteArray::number(random.bounded(1, 50)) + ',' +
                (refusedEvery > 0 && i % refusedEvery == 0 ? tooLong : QByteArray("paid on delivery")) + '\n';
        if (text.size() > (1 << 22)) {
            file.write(text);
            text.clear();
        }
    }
    file.write(text);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

double maximum(const QList<double>& values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.cbegin(), values.cend());
}

// Notes when the panel first paints its stopping state and when its report is shown.
class PanelWatch : public QObject
{
public:
    PanelWatch(ProgressPanel& panel, const QElapsedTimer& clock) : m_panel(panel), m_clock(clock)
    {
        panel.cancelButton()->installEventFilter(this);
        panel.closeButton()->installEventFilter(this);
    }

    void reset() { stoppingPainted = reportShown = -1; }

    qint64 stoppingPainted = -1; // nanoseconds on the clock
    qint64 reportShown = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_panel.cancelButton() && event->type() == QEvent::Paint && stoppingPainted < 0 &&
            !m_panel.cancelButton()->isEnabled() && m_panel.cancelRequested())
            stoppingPainted = m_clock.nsecsElapsed();
        if (watched == m_panel.closeButton() && event->type() == QEvent::Show && reportShown < 0)
            reportShown = m_clock.nsecsElapsed();
        return false;
    }

private:
    ProgressPanel& m_panel;
    const QElapsedTimer& m_clock;
};

// Presses a button after a delay, from a thread of its own: the click waits in the queue until the window
// lets events through, as a real one does.
class DelayedPress : public QThread
{
public:
    DelayedPress(QPushButton& button, int delayMs, const QElapsedTimer& clock)
        : m_button(button), m_delayMs(delayMs), m_clock(clock)
    {
        // Built here, in the window's thread; only queued from the other one.
        const QPointF inside = QPointF(button.rect().center());
        const QPointF global = QPointF(button.mapToGlobal(button.rect().center()));
        m_press =
            new QMouseEvent(QEvent::MouseButtonPress, inside, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        m_release =
            new QMouseEvent(QEvent::MouseButtonRelease, inside, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    }
    ~DelayedPress() override
    {
        wait();
        if (!m_posted) {
            delete m_press;
            delete m_release;
        }
    }

    std::atomic<qint64> pressedAt{-1};

protected:
    void run() override
    {
        QThread::msleep(m_delayMs);
        pressedAt = m_clock.nsecsElapsed();
        m_posted = true;
        QCoreApplication::postEvent(&m_button, m_press);
        QCoreApplication::postEvent(&m_button, m_release);
    }

private:
    QPushButton& m_button;
    int m_delayMs;
    const QElapsedTimer& m_clock;
    QMouseEvent* m_press;
    QMouseEvent* m_release;
    std::atomic<bool> m_posted{false};
};

struct Boxes
{
    int shown = 0;
    int clicks = 0;
    int errorReports = 0;
    bool tickFirst = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&](const char* name, qint64 fallback) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toLongLong() : fallback;
    };
    const int lines = int(option("--lines", 1000000));
    const int cancels = int(option("--cancels", 10));
    const int refused = int(option("--refused", 500));
    const int jobs = int(option("--jobs", 1));
    const int files = int(option("--files", jobs));

    ConnectionSettings server{qEnvironmentVariable("QUARRYMARK_SANDBOX_HOST"),
                              qEnvironmentVariable("QUARRYMARK_SANDBOX_USER"),
                              qEnvironmentVariable("QUARRYMARK_SANDBOX_PASSWORD"), QString(),
                              qEnvironmentVariable("QUARRYMARK_SANDBOX_PORT")};
    if (server.server.isEmpty())
        qFatal("No server: run scripts/bench --window, which starts one.");
    const QString database =
        QStringLiteral("bench_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    Connection admin;
    admin.open(BuildConnectionString(server));
    admin.execute(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(database));

    // The run reports and the settings of the bench go to a folder of its own.
    QTemporaryDir folder;
    qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toLocal8Bit());
    SettingsStore store(folder.filePath(QStringLiteral("Veltrane.ini")), nullptr);

    Boxes boxes;
    QtUserInterface::setDialogHookForTesting([&](QDialog& dialog) {
        auto& box = dynamic_cast<QMessageBox&>(dialog);
        ++boxes.shown;
        ++boxes.clicks; // OK
        if (box.checkBox()) {
            ++boxes.errorReports;
            if (boxes.tickFirst && boxes.errorReports == 1) {
                box.checkBox()->setChecked(true);
                ++boxes.clicks;
            }
        }
        return int(QMessageBox::Ok);
    });

    LoginWindow login;
    login.load(store, QCoreApplication::applicationDirPath());
    login.serverBox()->setText(server.server);
    login.portBox()->setText(server.port);
    login.userBox()->setText(server.user);
    login.passwordBox()->setText(server.password);
    login.databaseBox()->setText(database);
    login.nextButton()->click();
    MainWindow* main = login.mainWindow();
    if (!main || !main->isVisible())
        qFatal("the main window did not open");
    main->commaOption()->click();
    main->parallelImportsBox()->setValue(jobs);
    int runNumber = 0;
    const auto startImport = [&](const QString& path, int copies = 1) {
        main->fileListModel().clear();
        for (int copy = 0; copy < copies; ++copy)
            main->fileListModel().append(path);
        main->tableNameBox()->setText(QStringLiteral("run%1_[counter]").arg(++runNumber));
        main->startImportButton()->click();
    };

    // A first small run makes the panel, so that its Cancel button can be pressed from the start.
    const QString smallPath = folder.filePath(QStringLiteral("small.csv"));
    writeFile(smallPath, 3, 0);
    startImport(smallPath);
    ProgressPanel* panel = main->progressPanel();
    if (!panel)
        qFatal("no progress panel");

    QElapsedTimer clock;
    clock.start();
    const QString bigPath = folder.filePath(QStringLiteral("orders.csv"));
    writeFile(bigPath, lines, 0);
    std::printf("platform=%s\nlines=%d\njobs=%d\nfiles=%d\n", qPrintable(QGuiApplication::platformName()), lines, jobs,
                files);

    PanelWatch watch(*panel, clock);
    QList<double> toStopping;
    QList<double> toStopped;
    int consistent = 0;
    for (int i = 0; i < cancels; ++i) {
        watch.reset();
        // Pressed at 0.6 s, 0.85 s, ... into the run: in the middle of different batches.
        DelayedPress press(*panel->cancelButton(), 600 + 250 * i, clock);
        press.start();
        startImport(bigPath, files);
        press.wait();
        const double stopping = double(watch.stoppingPainted - press.pressedAt) / 1e6;
        const double stopped = double(watch.reportShown - press.pressedAt) / 1e6;
        toStopping.append(stopping);
        toStopped.append(stopped);
        // The panel's count and the server's agree for every file; at least one file was cancelled, and every
        // other one was cancelled too or never started.
        const QTableWidget* report = panel->reportTable();
        bool agrees = report->rowCount() == files;
        bool anyCancelled = false;
        qint64 storedInAll = 0;
        for (int row = 0; row < report->rowCount(); ++row) {
            QString stored = report->item(row, ProgressPanel::StoredColumn)->text().remove(u',');
            if (stored.isEmpty())
                stored = QStringLiteral("0");
            const QString table = report->item(row, ProgressPanel::TableColumn)->text();
            const QString outcome = report->item(row, ProgressPanel::OutcomeColumn)->text();
            const QString onServer =
                table.isEmpty()
                    ? QStringLiteral("0")
                    : admin.firstColumn(QStringLiteral("SELECT COUNT(*) FROM `%1`.`%2`").arg(database, table)).value(0);
            const bool cancelled = outcome == ProgressPanel::outcomeText(FileOutcome::Cancelled);
            anyCancelled = anyCancelled || cancelled;
            agrees = agrees && stored == onServer &&
                     (cancelled || outcome == ProgressPanel::outcomeText(FileOutcome::NotStarted));
            storedInAll += stored.toLongLong();
        }
        consistent += agrees && anyCancelled ? 1 : 0;
        const QString stored = QString::number(storedInAll);
        std::printf("cancel_%d_rows_stored=%s\ncancel_%d_to_stopping_shown_ms=%.1f\ncancel_%d_to_stopped_ms=%.1f\n",
                    i + 1, qPrintable(stored), i + 1, stopping, i + 1, stopped);
        std::fflush(stdout);
    }
    std::printf("cancels=%d\ncancels_consistent_with_server=%d\n", cancels, consistent);
    std::printf("cancel_to_stopping_shown_median_ms=%.1f\ncancel_to_stopping_shown_max_ms=%.1f\n", median(toStopping),
                maximum(toStopping));
    std::printf("cancel_to_stopped_median_ms=%.1f\ncancel_to_stopped_max_ms=%.1f\n", median(toStopped),
                maximum(toStopped));
    std::fflush(stdout);

    if (refused > 0) {
        const QString refusedPath = folder.filePath(QStringLiteral("refused.csv"));
        writeFile(refusedPath, lines, lines / refused);
        for (const bool tick : {false, true}) {
            boxes = Boxes{};
            boxes.tickFirst = tick;
            QElapsedTimer run;
            run.start();
            startImport(refusedPath);
            const double seconds = double(run.elapsed()) / 1000;
            const char* name = tick ? "refusals_ticked" : "refusals_every_box";
            const QTableWidget* table = panel->reportTable();
            const auto* link = qobject_cast<const QPushButton*>(table->cellWidget(0, ProgressPanel::RefusedColumn));
            std::printf("%s_lines_refused=%s\n%s_rows_stored=%s\n%s_boxes_shown=%d\n%s_error_reports_shown=%d\n"
                        "%s_clicks=%d\n%s_seconds=%.1f\n",
                        name, link ? qPrintable(link->text()) : "?", name,
                        qPrintable(table->item(0, ProgressPanel::StoredColumn)->text()), name, boxes.shown, name,
                        boxes.errorReports, name, boxes.clicks, name, seconds);
            std::fflush(stdout);
        }
    }

    QtUserInterface::setDialogHookForTesting({});
    admin.execute(QStringLiteral("DROP DATABASE `%1`").arg(database));
    return 0;
}
