#include "LoginWindow.h"

#include "MainWindow.h"
#include "PointerImage.h"
#include "QtUserInterface.h"
#include "WindowLook.h"
#include "WindowPointer.h"
#include "db/ConnectionCheck.h"
#include "db/StoredLogin.h"
#include "db/TableListModel.h"
#include "platform/ApplicationTitle.h"
#include "platform/Connection.h"
#include "platform/ConnectionString.h"
#include "platform/Failure.h"
#include "platform/StepGuard.h"
#include "ui_LoginWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>

namespace quarrymark {
namespace {

constexpr auto kWorkbenchDownloadPage = "https://dev.mysql.com/downloads/workbench/";

ErrorLocation location(const char* handler)
{
    return ErrorLocation::handler(QStringLiteral("Form1.") + QLatin1String(handler));
}

} // namespace

LoginWindow::LoginWindow(QWidget* parent)
    : QWidget(parent), m_form(std::make_unique<Ui::Form1>()), m_ownUi(std::make_unique<QtUserInterface>(this)),
      m_ui(m_ownUi.get())
{
    ensureResources();
    m_form->setupUi(this);
    applyPushButtonFont(*this);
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

QPushButton* LoginWindow::helpButton() const
{
    return m_form->PushButton4;
}

QPushButton* LoginWindow::testConnectionButton() const
{
    return m_form->PushButton5;
}

QGroupBox* LoginWindow::loginFrame() const
{
    return m_form->Frame1;
}

MainWindow* LoginWindow::mainWindow() const
{
    return m_mainWindow.get();
}

UserInterface& LoginWindow::userInterface() const
{
    return *m_ui;
}

WindowPointer& LoginWindow::pointer() const
{
    return *m_pointer;
}

QList<QLineEdit*> LoginWindow::boxes() const
{
    return {m_form->Text1, m_form->Text2, m_form->Text3, m_form->Text4, m_form->Text5};
}

ConnectionSettings LoginWindow::connectionSettings() const
{
    ConnectionSettings settings;
    const QList<QLineEdit*> all = boxes();
    for (qsizetype i = 0; i < all.size(); ++i)
        fieldOf(settings, kLoginFields[i]) = all[i]->text();
    return settings;
}

void LoginWindow::load(SettingsStore& store, const QString& programFolder, UserInterface* ui)
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_store = &store;
    m_programFolder = programFolder;
    if (ui)
        m_ui = ui;

    // Every change of a box, typed or set by the program, writes its key; entering a box selects its text.
    const QList<QLineEdit*> all = boxes();
    for (qsizetype i = 0; i < all.size(); ++i) {
        const LoginField field = kLoginFields[i];
        connect(all[i], &QLineEdit::textChanged, this,
                [this, field](const QString& text) { StoredLogin(*m_store).write(field, text); });
        all[i]->installEventFilter(this);
    }
    connect(m_form->PushButton5, &QPushButton::clicked, this, &LoginWindow::testConnection);
    connect(m_form->PushButton4, &QPushButton::clicked, this, &LoginWindow::showHelp);
    connect(m_form->PushButton3, &QPushButton::clicked, this, &LoginWindow::next);

    for (QPushButton* button : {m_form->PushButton3, m_form->PushButton4, m_form->PushButton5})
        m_pointer->addHandTarget(button);
    for (QWidget* widget :
         QList<QWidget*>{this, m_form->Frame1, m_form->Text1, m_form->Text2, m_form->Text3, m_form->Text4})
        m_pointer->addResetTarget(widget);
    for (QWidget* widget :
         QList<QWidget*>{m_form->Label1, m_form->Label2, m_form->Label3, m_form->Label4, m_form->Label9, m_form->Text5})
        WindowPointer::keepPointerOver(widget);

    StepGuard guard(*m_ui, location("Form_Load"));
    guard.step(100, [&] { ApplySkin(*this, m_programFolder); });
    guard.step(102, [&] {
        setWindowTitle(QLatin1String(kProductName));
        setWindowIcon(applicationIcon());
    });
    guard.step(104, [&] { ApplicationTitle(); });
    guard.step(106, [&] { m_pointer->loadHand(QDir(m_programFolder).filePath(QLatin1String(kHandPointerFile))); });
    const StoredLogin values(store);
    int label = 108;
    for (qsizetype i = 0; i < all.size(); ++i, label += 2)
        guard.step(label, [&] { all[i]->setText(values.read(kLoginFields[i])); });

    const ConnectionSettings stored = connectionSettings();
    const bool filled =
        !stored.server.isEmpty() && !stored.user.isEmpty() && !stored.password.isEmpty() && !stored.database.isEmpty();
    if (filled && guard.condition(118, [&] { return OpenCheckConnection(connectionSettings()); }))
        guard.step(120, [&] { next(); });
}

void LoginWindow::testConnection()
{
    StepGuard guard(*m_ui, location("PushButton5_Click"));
    std::unique_ptr<Connection> connection;
    guard.step(100, [&] { connection = std::make_unique<Connection>(); });

    bool failed = false;
    try {
        m_ui->setBusy(true);
        m_ui->pumpEvents();
        if (!connection)
            throw Failure(QStringLiteral("No connection object."));
        connection->open(BuildConnectionString(connectionSettings()));
        // The hourglass stays until the person has read the message.
        m_ui->message(QStringLiteral("Connection successful."));
        m_ui->setBusy(false);
    } catch (const Failure&) {
        failed = true;
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed) {
        m_ui->message(couldNotConnectText());
        m_ui->setBusy(false);
    }
    connection.reset();
}

QString LoginWindow::couldNotConnectText()
{
    return QStringLiteral("Could not connect. Please check with your administrator. Make sure you are allowed to "
                          "connect to your database remotely and not just through web-based control panels.");
}

QString LoginWindow::helpText()
{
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

void LoginWindow::showHelp()
{
    StepGuard guard(*m_ui, location("PushButton4_Click"));
    guard.step(100, [&] { m_ui->message(helpText()); });
}

MainWindow& LoginWindow::openMainWindow()
{
    if (!m_mainWindow) {
        m_mainWindow = std::make_unique<MainWindow>();
        m_mainWindow->setLoginWindow(this);
        connect(m_mainWindow.get(), &MainWindow::closed, this, &LoginWindow::endProgram);
        m_mainWindow->load(*m_store, m_programFolder, m_ui == m_ownUi.get() ? nullptr : m_ui);
    }
    return *m_mainWindow;
}

void LoginWindow::next()
{
    if (!m_store)
        return;
    StepGuard guard(*m_ui, location("PushButton3_Click"));
    if (!guard.condition(100, [&] { return OpenCheckConnection(connectionSettings()); }))
        return;
    // The main window is created, and loads, the first time it is used: here, by its table list.
    guard.step(102, [&] {
        MainWindow& main = openMainWindow();
        FillTableList(main.tableListModel(), connectionSettings(), *m_ui);
    });
    // Closed while the list filled (events run meanwhile): the program is ending, nothing more is shown.
    if (m_ui->stopRequested())
        return;
    guard.step(104, [&] { openMainWindow().show(); });
    guard.step(106, [&] { hide(); });
}

void LoginWindow::endProgram()
{
    if (m_ending)
        return;
    m_ending = true;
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
    event->accept();
    endProgram();
}

bool LoginWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            box->setSelection(0, static_cast<int>(box->text().size()));
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quarrymark
