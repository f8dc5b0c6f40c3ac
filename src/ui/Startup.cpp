#include "Startup.h"

#include "LoginWindow.h"
#include "MainWindow.h"
#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"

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
    login.load(store, QCoreApplication::applicationDirPath());
    if (!login.mainWindow() || !login.mainWindow()->isVisible())
        login.show();
    return app.exec();
}

} // namespace quarrymark
