// Saves a picture of the login window (with its skin, when the skin file lies beside this program), of the
// main window (with the plain colours and a few example entries) and of the preview of a sample file (comma
// separated, column types detected) into the folder given as argument.

#include "LoginWindow.h"
#include "MainWindow.h"
#include "PreviewDialog.h"
#include "db/TableListModel.h"
#include "filelist/FileListModel.h"
#include "folders/SampleFiles.h"
#include "platform/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace quarrymark;

namespace {

bool save(QWidget& window, const QString& path)
{
    const bool saved = window.grab().save(path);
    std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());

    // Both windows load as at a first start, from a store of their own that the user's is never mixed with.
    const QTemporaryDir settingsFolder;
    SettingsStore store(settingsFolder.filePath(QStringLiteral("Veltrane.ini")), nullptr);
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

    int status = 1;
    // Give the window system time to map and paint both windows first.
    QTimer::singleShot(500, &app, [&] {
        const bool ok = save(login, out.filePath(QStringLiteral("login-window.png"))) &&
                        save(main, out.filePath(QStringLiteral("main-window.png")));
        if (!ok) {
            app.quit();
            return;
        }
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
            status = save(*preview, out.filePath(QStringLiteral("preview-window.png"))) ? 0 : 1;
            app.quit();
        });
    });
    app.exec();
    return status;
}
