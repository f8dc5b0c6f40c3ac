#pragma once

#include "actions/LoginActions.h"
#include "platform/ConnectionSettings.h"

#include <QWidget>

#include <memory>

class QLineEdit;
class QPushButton;

namespace Ui {
class Form1;
}

namespace quarrymark {

class MainWindow;
class QtUserInterface;
class SettingsStore;
class UserInterface;
class WindowPointer;

// The login window (Form1): the five connection values, "Test Connection", "Help" and "Next >".
// The controls keep the system's names (Text1, PushButton5, ...), by which tests find them; the ones that the
// benchmark and the screenshots drive have readable accessors.
// It owns the program's lifetime: it creates the main window on first use, and closing it ends the program
// (while an import runs, once the person agrees).
class LoginWindow : public QWidget, private LoginView
{
    Q_OBJECT

public:
    // The window as designed; nothing is read or written before load().
    explicit LoginWindow(QWidget* parent = nullptr);
    ~LoginWindow() override;

    QLineEdit* serverBox() const;   // Text1
    QLineEdit* userBox() const;     // Text2
    QLineEdit* passwordBox() const; // Text3
    QLineEdit* databaseBox() const; // Text4
    QLineEdit* portBox() const;     // Text5

    QPushButton* nextButton() const; // PushButton3 "Next >"

    // The start-up: skin, caption, icon, application title, hand pointer, the five values from the store,
    // and "Next >" at once when server, user, password and database are filled and a connection opens.
    // Runs once. The skin and the hand pointer are looked for in programFolder. ui is what both windows
    // show and ask through; without one each window uses its own dialogs and its own hourglass.
    void load(SettingsStore& store, const QString& programFolder, UserInterface* ui = nullptr);

    // The five boxes as they are now: what every connection of both windows opens with.
    ConnectionSettings connectionSettings() const override;

    // The main window once "Next >" has created it, else null.
    MainWindow* mainWindow() const;

    // Closes every window and stops the event loop.
    void endProgram();

signals:
    void programEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QLineEdit*> boxes() const; // in the order of LoginField
    MainWindow& openMainWindow();

    // What the handlers ask of the window.
    void setBoxText(LoginField field, const QString& text) override;
    void applySkin(const QString& programFolder) override;
    void showCaptionAndIcon(const QString& caption) override;
    void loadHandPointer(const QString& programFolder) override;
    PasswordKeeper& passwordKeeper() override;
    TableListModel& mainTableList() override;
    void showMainWindow() override;
    void hideWindow() override;

    std::unique_ptr<Ui::Form1> m_form;
    std::unique_ptr<QtUserInterface> m_ownUi;
    UserInterface* m_ui = nullptr;
    SettingsStore* m_store = nullptr;
    std::unique_ptr<PasswordKeeper> m_password;
    QString m_programFolder;
    WindowPointer* m_pointer = nullptr;
    std::unique_ptr<MainWindow> m_mainWindow;
    bool m_loaded = false;
    bool m_ending = false;
};

} // namespace quarrymark
