#pragma once

#include "db/StoredLogin.h"
#include "platform/ConnectionSettings.h"

#include <QString>

namespace quarrymark {

class SettingsStore;
class TableListModel;
class UserInterface;

// The login window as its handlers need it beyond the person's side; the window implements it.
class LoginView
{
public:
    virtual ~LoginView() = default;

    // The five boxes as they are now, and one box given a text (as if typed: its change handler runs).
    virtual ConnectionSettings connectionSettings() const = 0;
    virtual void setBoxText(LoginField field, const QString& text) = 0;

    // The load's own steps on the window: the skin and the hand pointer (both looked for in the program
    // folder), the caption with the application icon.
    virtual void applySkin(const QString& programFolder) = 0;
    virtual void showCaptionAndIcon(const QString& caption) = 0;
    virtual void loadHandPointer(const QString& programFolder) = 0;

    // What the password box's text is kept by, between the moments it is written.
    virtual PasswordKeeper& passwordKeeper() = 0;

    // The main window's table list; the main window is created, and loads, the first time it is asked for.
    virtual TableListModel& mainTableList() = 0;
    virtual void showMainWindow() = 0;
    virtual void hideWindow() = 0;
};

// The handlers of the login window (Form1). Each reports a failing step through the common error report as
// "in Tabloom2021/08/31." + location + " at line " + label, then goes on with the next step.
//
// | Control                          | Handler                | Location                  | Labels            |
// |----------------------------------|------------------------|---------------------------|-------------------|
// | the window's load (once)         | loadLoginWindow        | Form1.Form_Load           | 100-120           |
// | Text1 to Text5, any change       | loginBoxChanged        | (no report)               |                   |
// | Text3 left, the window closed    | keepPassword           | (no report; one message)  |                   |
// | PushButton5 "Test Connection"    | testConnectionClicked  | Form1.PushButton5_Click   | 100               |
// | PushButton4 "Help"               | loginHelpClicked       | Form1.PushButton4_Click   | 100               |
// | PushButton3 "Next >"             | nextClicked            | Form1.PushButton3_Click   | 100-106           |
//
// "Switch MySQL Database", which brings this window back, is a handler of the main window.

// The window's load: skin (100), caption and icon (102), application title (104), hand pointer (106), the
// five boxes from the stored login (108-116), and "Next >" (120) when server, user, password and database
// are filled and a connection opens with them (118).
void loadLoginWindow(LoginView& window, SettingsStore& store, UserInterface& ui, const QString& programFolder);

// Text1 to Text5: every change, typed or set by the program, writes the box's whole text to its key. The
// password is the exception: it lives in the secret store, and its text goes there at keepPassword's moments.
void loginBoxChanged(SettingsStore& store, PasswordKeeper& password, LoginField field, const QString& text);

// The password box's text to the secret store, when it is not kept yet: called when the box loses the focus,
// by "Test Connection" and "Next >" before they connect, and when the window closes. When the store refuses,
// one message says that the password is not remembered (the store's words are its detail) and the program
// goes on with it unkept; nothing more is tried, and the message does not come again.
void keepPassword(PasswordKeeper& password, UserInterface& ui);
QString passwordNotKeptText();

// PushButton5 "Test Connection": opens a connection with the five boxes under the hourglass and says
// whether it worked. A connection that does not open is the could-not-connect message, not an error report;
// the driver's words for why (and their number) are the message's detail.
void testConnectionClicked(LoginView& window, UserInterface& ui);
QString connectionSuccessfulText();
QString couldNotConnectText();

// PushButton4 "Help": where to look when no connection can be made.
void loginHelpClicked(UserInterface& ui);
QString loginHelpText();

// PushButton3 "Next >": when a connection opens with the five boxes, fills the main window's table list,
// shows the main window and hides this one. Values that do not connect do nothing, silently.
void nextClicked(LoginView& window, UserInterface& ui);

} // namespace quarrymark
