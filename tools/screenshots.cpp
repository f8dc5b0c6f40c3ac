// Saves a picture of the login window (with its skin, when the skin file lies beside this program) and of
// the main window (with the plain colours and a few example entries) into the folder given as argument.

#include "LoginWindow.h"
#include "MainWindow.h"
#include "WindowLook.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTimer>
#include <QTreeWidget>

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

    LoginWindow login;
    ApplySkin(login);
    login.setWindowIcon(applicationIcon());
    login.move(20, 20);
    login.show();

    MainWindow main;
    ApplyPlainColours(&main);
    main.setWindowIcon(applicationIcon());
    for (const char* path : {"/home/ada/data/customers.csv", "/home/ada/data/orders-2021.txt",
                             "/home/ada/data/archive/very/long/folder/name/shipments-with-a-long-name.txt"})
        main.fileList()->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromLatin1(path)}));
    main.fileList()->setCurrentItem(main.fileList()->topLevelItem(1));
    main.tableList()->addItems({QStringLiteral("customers"), QStringLiteral("orders")});
    main.move(600, 20);
    main.show();

    int status = 1;
    // Give the window system time to map and paint both windows first.
    QTimer::singleShot(500, &app, [&] {
        const bool ok = save(login, out.filePath(QStringLiteral("login-window.png"))) &&
                        save(main, out.filePath(QStringLiteral("main-window.png")));
        status = ok ? 0 : 1;
        app.quit();
    });
    app.exec();
    return status;
}
