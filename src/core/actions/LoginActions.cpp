/*
 * Handlers for the login window: loading it from the stored login, saving box edits, handing the
 * password to the secret store, testing the connection, showing help and moving on to the main
 * window. Each handler runs its work as labelled steps of a StepGuard at a "Form1." location, so a
 * failing step is reported there and the steps after it still run. Data flows from the settings
 * store and the password keeper into the window's boxes, from the boxes into connection settings,
 * and from a connection check into filling the main window's table list.
 */
#include "LoginActions.h"

#include "db/ConnectionCheck.h"
#include "db/TableListModel.h"
#include "platform/ApplicationTitle.h"
#include "platform/Connection.h"
#include "platform/ConnectionString.h"
#include "platform/Failure.h"
#include "platform/StepGuard.h"
#include "platform/UserInterface.h"

#include <exception>
#include <memory>

namespace quarrymark {
namespace {

constexpr auto kWorkbenchDownloadPage = "https://dev.mysql.com/downloads/workbench/";

// Prefixes the handler name, so reports read for example "Form1.Form_Load".
ErrorLocation form1(const char* handler)
{
    return ErrorLocation::handler(QStringLiteral("Form1.") + QLatin1String(handler));
}

} // namespace

void loadLoginWindow(LoginView& window, SettingsStore& store, UserInterface& ui, const QString& programFolder)
{
    StepGuard guard(ui, form1("Form_Load"));
    guard.step(100, [&] { window.applySkin(programFolder); });
    guard.step(102, [&] { window.showCaptionAndIcon(QLatin1String(kProductName)); });
    guard.step(104, [&] { ApplicationTitle(); });
    guard.step(106, [&] { window.loadHandPointer(programFolder); });
    const StoredLogin values(store);
    // Each login field gets its own label, 108, 110 and so on, in the order of kLoginFields, so a
    // report names the box that failed.
    int label = 108;
    for (const LoginField field : kLoginFields) {
        guard.step(label, [&] {
            const QString text = values.read(field);
            // What the secret store gave back is kept already: the fill writes nothing there.
            if (field == LoginField::Password)
                window.passwordKeeper().setKept(text);
            window.setBoxText(field, text);
        });
        label += 2;
    }

    // Read back after the fill rather than taken from the stored values, because the boxes' text
    // is what the connection would use.
    const ConnectionSettings entered = window.connectionSettings();
    const bool filled = !entered.server.isEmpty() && !entered.user.isEmpty() && !entered.password.isEmpty() &&
                        !entered.database.isEmpty();
    // The && short-circuits: with any of the four boxes empty, no connection is tried and "Next >"
    // is not run.
    if (filled && guard.condition(118, [&] { return OpenCheckConnection(window.connectionSettings()); }))
        guard.step(120, [&] { nextClicked(window, ui); });
}

void loginBoxChanged(SettingsStore& store, PasswordKeeper& password, LoginField field, const QString& text)
{
    // The password is never written to the settings store; the keeper only notes the new text
    // until keepPassword hands it on.
    if (field == LoginField::Password)
        password.changed(text);
    else
        StoredLogin(store).write(field, text);
}

QString passwordNotKeptText()
{
    return QStringLiteral("The desktop's secret store did not keep the password, so Quarrymark will not remember it "
                          "after it closes. Until then it is used as typed.");
}

void keepPassword(PasswordKeeper& password, UserInterface& ui)
{
    // Only a refusal is shown; any other outcome is silent.
    if (password.keep() == PasswordKeeper::Outcome::Refused)
        ui.message(passwordNotKeptText(), password.refusal());
}

QString connectionSuccessfulText()
{
    return QStringLiteral("Connection successful.");
}

QString couldNotConnectText()
{
    return QStringLiteral("Could not connect. Please check with your administrator. Make sure you are allowed to "
                          "connect to your database remotely and not just through web-based control panels.");
}

void testConnectionClicked(LoginView& window, UserInterface& ui)
{
    keepPassword(window.passwordKeeper(), ui);
    StepGuard guard(ui, form1("PushButton5_Click"));
    // Held by pointer so that a failure in step 100, which the guard reports, leaves it null; the
    // check below then turns that into the could-not-connect message.
    std::unique_ptr<Connection> connection;
    guard.step(100, [&] { connection = std::make_unique<Connection>(); });

    bool failed = false;
    // Why the connection did not open, in the driver's own words: the message's detail.
    FailureRecord reason;
    try {
        ui.setBusy(true);
        ui.pumpEvents();
        if (!connection)
            throw Failure(QStringLiteral("No connection object."));
        // The boxes as they are after the pending events ran.
        connection->open(BuildConnectionString(window.connectionSettings()));
        // The hourglass stays until the person has read the message.
        ui.message(connectionSuccessfulText());
        ui.setBusy(false);
    } catch (const Failure& failure) {
        // Not a guard: a connection that does not open is this button's answer, the could-not-connect
        // message below, and never an error report.
        failed = true;
        reason.description = failure.description();
        reason.errorCode = failure.errorCode();
    } catch (const std::exception& failure) {
        failed = true;
        reason.description = QString::fromLocal8Bit(failure.what());
    }
    if (failed) {
        // A std::exception fills only the description, so when the record yields no detail text,
        // the description itself becomes the detail.
        const QString detail = reason.detailText();
        ui.message(couldNotConnectText(), detail.isEmpty() ? reason.description : detail);
        ui.setBusy(false);
    }
    connection.reset();
}

QString loginHelpText()
{
    // Two carriage returns make the blank line between paragraphs, as in the program's other
    // messages.
    const QString twoBreaks = QStringLiteral("\r\r");
    return QStringLiteral("If you cannot establish connection to your database with this program, please go to: ") +
           twoBreaks + QLatin1String(kWorkbenchDownloadPage) + twoBreaks +
           QStringLiteral("Download and install the MySQL Workbench. Try to connect to the same database (with the "
                          "same login information you are using here). This will determine if the login you are "
                          "using is correct.") +
           twoBreaks +
           QStringLiteral("Finally, make sure your host allows a direct connection to your MySQL database -- not a "
                          "web based connection, for example.");
}

void loginHelpClicked(UserInterface& ui)
{
    StepGuard guard(ui, form1("PushButton4_Click"));
    guard.step(100, [&] { ui.message(loginHelpText()); });
}

void nextClicked(LoginView& window, UserInterface& ui)
{
    keepPassword(window.passwordKeeper(), ui);
    StepGuard guard(ui, form1("PushButton3_Click"));
    // Unless the check returns true, the handler ends here with nothing shown.
    if (!guard.condition(100, [&] { return OpenCheckConnection(window.connectionSettings()); }))
        return;
    // The fill is given the interface and can let events run, which is why the stop request is
    // checked next.
    guard.step(102, [&] { FillTableList(window.mainTableList(), window.connectionSettings(), ui); });
    // Closed while the list filled (events run meanwhile): the program is ending, nothing more is shown.
    if (ui.stopRequested())
        return;
    // The main window is shown before this one is hidden, so one of them is always on screen.
    guard.step(104, [&] { window.showMainWindow(); });
    guard.step(106, [&] { window.hideWindow(); });
}

} // namespace quarrymark
