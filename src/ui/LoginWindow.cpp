/*
 * Runs the login window: five connection boxes, three buttons and the main window's lifetime. The
 * constructor only builds the form and a pointer helper. load runs once: it connects each box's
 * textChanged to loginBoxChanged with its LoginField, connects the buttons to the login handlers,
 * registers pointer targets and ends with loadLoginWindow. As a LoginView, the window serves those
 * handlers and creates the MainWindow on first need, passing it the same store, folder and shared
 * user interface. Closing either window leads to endProgram, which keeps the password, hides both
 * windows, stops running work and quits the event loop.
 */
#include "LoginWindow.h"

#include "MainWindow.h"
#include "PointerImage.h"
#include "QtUserInterface.h"
#include "WindowLook.h"
#include "WindowPointer.h"
#include "db/StoredLogin.h"
#include "db/TableListModel.h"
#include "ui_LoginWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFocusEvent>

namespace quarrymark {

LoginWindow::LoginWindow(QWidget* parent)
    : QWidget(parent), m_form(std::make_unique<Ui::Form1>()), m_ownUi(std::make_unique<QtUserInterface>(this)),
      m_ui(m_ownUi.get())
{
    ensureResources();
    m_form->setupUi(this);
    applyPushButtonFont(*this);
    // The lambda reads m_ui at each call, so a user interface given later to load also drives the
    // busy check.
    m_pointer = new WindowPointer(*this, [this] { return m_ui->isBusy(); });
}

LoginWindow::~LoginWindow()
{
    // The main window's handlers read this window's boxes; it goes first.
    m_mainWindow.reset();
}

QLineEdit* LoginWindow::serverBox() const
{
    return m_form->Text1;
}

QLineEdit* LoginWindow::userBox() const
{
    return m_form->Text2;
}

QLineEdit* LoginWindow::passwordBox() const
{
    return m_form->Text3;
}

QLineEdit* LoginWindow::databaseBox() const
{
    return m_form->Text4;
}

QLineEdit* LoginWindow::portBox() const
{
    return m_form->Text5;
}

QPushButton* LoginWindow::nextButton() const
{
    return m_form->PushButton3;
}

MainWindow* LoginWindow::mainWindow() const
{
    return m_mainWindow.get();
}

QList<QLineEdit*> LoginWindow::boxes() const
{
    return {m_form->Text1, m_form->Text2, m_form->Text3, m_form->Text4, m_form->Text5};
}

ConnectionSettings LoginWindow::connectionSettings() const
{
    ConnectionSettings settings;
    const QList<QLineEdit*> all = boxes();
    // Relies on boxes() and kLoginFields being in the same order: box i fills the field
    // kLoginFields[i].
    for (qsizetype i = 0; i < all.size(); ++i)
        fieldOf(settings, kLoginFields[i]) = all[i]->text();
    return settings;
}

void LoginWindow::load(SettingsStore& store, const QString& programFolder, UserInterface* ui)
{
    // A second call returns at once, so no signal is ever connected twice.
    if (m_loaded)
        return;
    m_loaded = true;
    m_store = &store;
    // The keeper exists only from here on; endProgram and eventFilter check for null because they
    // can run before load.
    m_password = std::make_unique<PasswordKeeper>(store);
    m_programFolder = programFolder;
    // A null ui keeps the window's own QtUserInterface.
    if (ui)
        m_ui = ui;

    // Every change of a box, typed or set by the program, writes its key (the password waits until the box is
    // left); entering a box selects its text.
    const QList<QLineEdit*> all = boxes();
    for (qsizetype i = 0; i < all.size(); ++i) {
        const LoginField field = kLoginFields[i];
        connect(all[i], &QLineEdit::textChanged, this,
                [this, field](const QString& text) { loginBoxChanged(*m_store, *m_password, field, text); });
        all[i]->installEventFilter(this);
    }
    connect(m_form->PushButton5, &QPushButton::clicked, this, [this] { testConnectionClicked(*this, *m_ui); });
    connect(m_form->PushButton4, &QPushButton::clicked, this, [this] { loginHelpClicked(*m_ui); });
    connect(m_form->PushButton3, &QPushButton::clicked, this, [this] { nextClicked(*this, *m_ui); });

    for (QPushButton* button : {m_form->PushButton3, m_form->PushButton4, m_form->PushButton5})
        m_pointer->addHandTarget(button);
    for (QWidget* widget :
         QList<QWidget*>{this, m_form->Frame1, m_form->Text1, m_form->Text2, m_form->Text3, m_form->Text4})
        m_pointer->addResetTarget(widget);
    for (QWidget* widget :
         QList<QWidget*>{m_form->Label1, m_form->Label2, m_form->Label3, m_form->Label4, m_form->Label9, m_form->Text5})
        WindowPointer::keepPointerOver(widget);

    loadLoginWindow(*this, store, *m_ui, m_programFolder);
}

void LoginWindow::setBoxText(LoginField field, const QString& text)
{
    const QList<QLineEdit*> all = boxes();
    for (qsizetype i = 0; i < all.size(); ++i) {
        // Sets every box whose field matches; with distinct fields that is exactly one box.
        if (kLoginFields[i] == field)
            all[i]->setText(text);
    }
}

void LoginWindow::applySkin(const QString& programFolder)
{
    ApplySkin(*this, programFolder);
}

void LoginWindow::showCaptionAndIcon(const QString& caption)
{
    setWindowTitle(caption);
    setWindowIcon(applicationIcon());
}

void LoginWindow::loadHandPointer(const QString& programFolder)
{
    m_pointer->loadHand(QDir(programFolder).filePath(QLatin1String(kHandPointerFile)));
}

PasswordKeeper& LoginWindow::passwordKeeper()
{
    return *m_password;
}

TableListModel& LoginWindow::mainTableList()
{
    return openMainWindow().tableListModel();
}

void LoginWindow::showMainWindow()
{
    openMainWindow().show();
}

void LoginWindow::hideWindow()
{
    hide();
}

MainWindow& LoginWindow::openMainWindow()
{
    // Created once, on first need; it dereferences m_store, so it needs load to have run.
    if (!m_mainWindow) {
        m_mainWindow = std::make_unique<MainWindow>();
        m_mainWindow->setLoginWindow(this);
        connect(m_mainWindow.get(), &MainWindow::closed, this, &LoginWindow::endProgram);
        // Passes null when this window uses its own QtUserInterface, so the main window then keeps
        // its own dialogs and hourglass; a ui given to load is passed on and shared.
        m_mainWindow->load(*m_store, m_programFolder, m_ui == m_ownUi.get() ? nullptr : m_ui);
    }
    return *m_mainWindow;
}

void LoginWindow::endProgram()
{
    // A call made while another is still running returns at once; the flag is cleared at the end,
    // so a later call runs in full again.
    if (m_ending)
        return;
    m_ending = true;
    // The password typed last is kept before the program goes, as when its box is left.
    if (m_password)
        keepPassword(*m_password, *m_ui);
    if (m_mainWindow)
        m_mainWindow->hide();
    hide();
    // An import or a folder scan in progress stops at its next pump instead of going on unseen.
    m_ownUi->requestStop();
    if (m_mainWindow)
        m_mainWindow->stopOperations();
    emit programEnded();
    QCoreApplication::quit();
    m_ending = false;
}

void LoginWindow::closeEvent(QCloseEvent* event)
{
    // Reached through "Switch MySQL Database", this window can be closed while the main window imports.
    if (!mayEndProgram(*m_ui, m_mainWindow && m_mainWindow->importRunning())) {
        event->ignore();
        return;
    }
    event->accept();
    endProgram();
}

bool LoginWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // A box that gains the focus has its whole text selected.
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            box->setSelection(0, static_cast<int>(box->text().size()));
    }
    // Leaving the password box keeps its text; its own context menu only lends the focus for a moment.
    if (event->type() == QEvent::FocusOut && watched == m_form->Text3 && m_password &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        keepPassword(*m_password, *m_ui);
    return QWidget::eventFilter(watched, event);
}

} // namespace quarrymark
