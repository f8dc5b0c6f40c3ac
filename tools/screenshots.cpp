// Saves a picture of the login window (with its skin, when the skin file lies beside this program), of the
// main window (with the plain colours and a few example entries, a long path among them), of the preview of a
// sample file (comma separated, column types detected, with the layout found for it), of the "Text layout…"
// dialog (two options set) and of the progress panel in the middle of a run and at its end (with example figures)
// into the folder given as argument. Last, under a window manager, the screen
// where the main window was clicked with the panel's report open: the panel stays above it.

#include "LoginWindow.h"
#include "MainWindow.h"
#include "PreviewDialog.h"
#include "ProgressPanel.h"
#include "TextLayoutDialog.h"
#include "db/TableListModel.h"
#include "filelist/FileListModel.h"
#include "folders/SampleFiles.h"
#include "platform/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace quarrymark;

namespace {

// A run of three files as the panel shows it: the second file under way, then the whole run's report.
RunProgress exampleProgress()
{
    RunProgress progress;
    progress.fileNumber = 2;
    progress.fileCount = 3;
    progress.filePath = QStringLiteral("/home/ada/data/orders-2021.txt");
    progress.fileBytes = 71'000'000;
    progress.fileBytesRead = 29'110'000;
    progress.queueBytes = 73'400'000;
    progress.queueBytesRead = 30'010'000;
    progress.rowsStored = 421'960;
    progress.linesRefused = 212;
    progress.rowsPerSecond = 48'215;
    progress.secondsLeft = 12.4;
    return progress;
}

RunReport exampleReport()
{
    RunReport report;
    report.folder = QStringLiteral("/home/ada/.local/share/Veltrane/Quarrymark/runs/20260514-093012");
    report.seconds = 23.6;
    const auto file = [](int number, const char* path, const char* table, FileOutcome outcome, qint64 stored,
                         qint64 refused, qint64 last) {
        FileReport entry;
        entry.number = number;
        entry.path = QString::fromLatin1(path);
        entry.table = QString::fromLatin1(table);
        entry.outcome = outcome;
        entry.rowsStored = stored;
        entry.linesRefused = refused;
        entry.firstStoredLine = stored > 0 ? 2 : 0;
        entry.lastStoredLine = last;
        if (refused > 0)
            entry.refusedLinesFile =
                QStringLiteral("%1-%2.refused.txt").arg(number).arg(QFileInfo(entry.path).fileName());
        return entry;
    };
    report.files = {
        file(1, "/home/ada/data/customers.csv", "NewTable1", FileOutcome::Imported, 12'480, 0, 12'481),
        file(2, "/home/ada/data/orders-2021.txt", "NewTable2", FileOutcome::Imported, 999'500, 500, 1'000'001),
        file(3, "/home/ada/data/archive/very/long/folder/name/shipments-with-a-long-name.txt", "NewTable3",
             FileOutcome::NameTaken, 0, 0, 0)};
    report.files[1].linesSkipped = 3;
    return report;
}

bool saved(bool ok, const QString& path)
{
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

bool save(QWidget& window, const QString& path)
{
    return saved(window.grab().save(path), path);
}

// The part of the screen that the windows cover, frames and all, as the window manager shows them.
bool saveScreen(const QList<const QWidget*>& windows, const QString& path)
{
    QRect area;
    for (const QWidget* window : windows)
        area |= window->frameGeometry();
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    return saved(!screen.isNull() && screen.copy(area).save(path), path);
}

// A real click through the X server and the window manager.
void click(const QPoint& global)
{
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
                       QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());

    // Both windows load as at a first start, from a store of their own that the user's is never mixed with;
    // what they write stays in memory (the password included, which has no secret store here).
    const QTemporaryDir settingsFolder;
    SettingsStore store(settingsFolder.filePath(QStringLiteral("Veltrane.ini")), nullptr, SettingsWrites::InMemory);
    const QString programFolder = QCoreApplication::applicationDirPath();

    LoginWindow login;
    login.load(store, programFolder);
    login.userBox()->setText(QStringLiteral("ada"));
    login.passwordBox()->setText(QStringLiteral("secret"));
    login.databaseBox()->setText(QStringLiteral("sales"));
    login.move(20, 20);
    login.show();

    MainWindow main;
    main.load(store, programFolder);
    for (const char* path : {"/home/ada/data/customers.csv", "/home/ada/data/orders-2021.txt",
                             "/home/ada/data/archive/very/long/folder/name/shipments-with-a-long-name.txt"})
        main.fileListModel().append(QString::fromLatin1(path));
    main.fileListModel().select(2);
    for (const char* table : {"customers", "orders"})
        main.tableListModel().append(QString::fromLatin1(table));
    main.move(600, 20);
    main.show();

    // The panel as a run shows it: over the main window, its figures from the run.
    ProgressPanel panel(&main);
    panel.showProgress(exampleProgress());
    panel.move(600, 520);

    int status = 1;
    // Give the window system time to map and paint the windows first.
    QTimer::singleShot(500, &app, [&] {
        const bool ok = save(login, out.filePath(QStringLiteral("login-window.png"))) &&
                        save(main, out.filePath(QStringLiteral("main-window.png"))) &&
                        save(panel, out.filePath(QStringLiteral("progress-panel.png")));
        if (!ok) {
            app.quit();
            return;
        }
        panel.showReport(exampleReport());
        // Then the preview of a sample, as the person opens it from the list.
        const QString sample = settingsFolder.filePath(QStringLiteral("StoneLoads.csv"));
        QFile::copy(samplesFolder(programFolder) + QStringLiteral("StoneLoads.csv"), sample);
        main.fileListModel().append(sample);
        main.fileListModel().select(main.fileListModel().count());
        main.commaOption()->click();
        main.detectTypesBox()->click();
        main.previewAction()->trigger();
        PreviewDialog* preview = main.previewDialog();
        preview->resize(760, 420);
        preview->move(40, 560);
        QTimer::singleShot(500, &app, [&, preview] {
            if (!save(panel, out.filePath(QStringLiteral("run-report.png"))) ||
                !save(*preview, out.filePath(QStringLiteral("preview-window.png")))) {
                app.quit();
                return;
            }
            preview->close();
            // "Text layout…", with a preamble of two lines and NA sent as NULL.
            main.textLayoutButton()->click();
            TextLayoutDialog* layout = main.textLayoutDialog();
            layout->findChild<QSpinBox*>(QStringLiteral("SkipLines"))->setValue(2);
            layout->findChild<QLineEdit*>(QStringLiteral("NullText"))->setText(QStringLiteral("NA"));
            layout->move(40, 560);
            QTimer::singleShot(500, &app, [&, layout] {
                if (!save(*layout, out.filePath(QStringLiteral("text-layout-dialog.png")))) {
                    app.quit();
                    return;
                }
                // The person clicks the main window's title bar: the panel stays above it.
                layout->close();
                login.hide();
                const QRect frame = main.frameGeometry();
                click(QPoint(frame.center().x(), (frame.top() + main.geometry().top()) / 2));
                QTimer::singleShot(500, &app, [&] {
                    status =
                        saveScreen({&main, &panel}, out.filePath(QStringLiteral("panel-over-main-window.png"))) ? 0 : 1;
                    app.quit();
                });
            });
        });
    });
    app.exec();
    return status;
}
