#include "Startup.h"

#include "LoginWindow.h"
#include "MainWindow.h"
#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"
#include "platform/SupportFiles.h"

#include <QApplication>

namespace quarrymark {

int runApplication(QApplication& app)
{
    // Closing either window ends the program, even while the other is only hidden.
    app.setQuitOnLastWindowClosed(false);

    KeychainSecretStore secrets;
    SettingsStore store(&secrets);
    LoginWindow login;
    QObject::connect(&login, &LoginWindow::programEnded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // Beside the program in a build folder, under ../share/quarrymark when installed.
    login.load(store, supportFolder(QCoreApplication::applicationDirPath()));
    if (!login.mainWindow() || !login.mainWindow()->isVisible())
        login.show();
    return app.exec();
}

} // namespace quarrymark
