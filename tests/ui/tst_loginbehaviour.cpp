/*
 * Tests LoginWindow through WindowFixture: the boxes' first-run defaults, how each box's text is
 * stored and reloaded, and when the password goes to the secret store. It also covers the move to
 * the main window with stored values, Test Connection's messages and pointer, and how closing
 * either window ends the program, including during an import. Most tests use the fixture's
 * scripted interface, which records messages, details and busy changes; tests passing nullptr to
 * startLogin get the windows' own QMessageBox dialogs, answered through QtUserInterface's static
 * dialog hook. Tests that connect create a fresh TestDatabase each. Boxes are found by object
 * name: Text1 server, Text2 user, Text3 password, Text4 database, Text5 port.
 */
#include "Child.h"
#include "FileFixtures.h"
#include "TestRegistry.h"
#include "WindowFixture.h"

#include "MainWindow.h"
#include "QtUserInterface.h"
#include "actions/LoginActions.h"
#include "db/TableListModel.h"
#include "filelist/FileListModel.h"
#include "platform/ApplicationTitle.h"
#include "platform/Failure.h"

#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace quarrymark;
using namespace quarrymark::test;

namespace {

using Shown = ScriptedUserInterface::Shown;

QStringList boxTexts(const LoginWindow& login)
{
    // The texts come in box order, so a fresh start reads host name, user, password, database,
    // port.
    return {child<QLineEdit>(login, "Text1")->text(), child<QLineEdit>(login, "Text2")->text(),
            child<QLineEdit>(login, "Text3")->text(), child<QLineEdit>(login, "Text4")->text(),
            child<QLineEdit>(login, "Text5")->text()};
}

// Rows stored so far in the table, 0 while it does not exist; and whether they are exactly the file's first
// rows (1 to that count, each once).
QList<qlonglong> storedRows(TestDatabase& database, const QString& table)
{
    try {
        // n is cast to UNSIGNED before summing, and SUM over no rows is NULL, which COALESCE turns
        // into 0; an empty table therefore reads as {0, 1}.
        const QVariantList row =
            database.connection()
                .rows(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(CAST(n AS UNSIGNED)), 0) FROM `%1`").arg(table))
                .value(0);
        const qlonglong count = row.value(0).toLongLong();
        // For example, rows with n 1, 2, 3 give count 3 and sum 6, which equals 3 * 4 / 2, so the
        // second value is 1; rows 1, 2, 4 sum to 7 and give 0.
        return {count, row.value(1).toLongLong() == count * (count + 1) / 2};
    } catch (const Failure&) {
        // A failing query, such as one on a table the import has not created yet, reads as no
        // rows, which the second value counts as an exact prefix.
        return {0, 1};
    }
}

} // namespace

class LoginBehaviourTest : public QObject
{
    Q_OBJECT

private slots:
    void firstStartShowsTheDefaultsAndStaysHere()
    {
        WindowFixture f;
        const auto login = f.startLogin();
        // The server box starts with this machine's name and the port box with 3306; the other
        // boxes start empty.
        QCOMPARE(boxTexts(*login), QStringList({QSysInfo::machineHostName(), "", "", "", "3306"}));
        QVERIFY(!login->mainWindow());
        QCOMPARE(f.ui.shown, QList<Shown>());
        // The fill writes back what it changed: server and port are stored from the first run on.
        QVERIFY(f.store->contains(SettingKey::MyServer));
        QVERIFY(f.store->contains(SettingKey::MyPort));
        QVERIFY(!f.store->contains(SettingKey::MyUser));
        QCOMPARE(login->windowTitle(), QStringLiteral("Quarrymark"));
        QVERIFY(!login->windowIcon().isNull());
    }

    void typingWritesEveryKeystrokeAndSurvivesARestart_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<SettingKey>("key");
        // Text3, the password, is not in this list: it goes to the secret store instead, as the
        // tests below show.
        QTest::newRow("server") << "Text1" << SettingKey::MyServer;
        QTest::newRow("user") << "Text2" << SettingKey::MyUser;
        QTest::newRow("database") << "Text4" << SettingKey::MyDatabase;
        QTest::newRow("port") << "Text5" << SettingKey::MyPort;
    }

    void typingWritesEveryKeystrokeAndSurvivesARestart()
    {
        QFETCH(QString, box);
        QFETCH(SettingKey, key);
        WindowFixture f;
        {
            const auto login = f.startLogin();
            auto* edit = child<QLineEdit>(login, box);
            edit->clear();
            QStringList stored;
            // Each key is typed on its own and the setting read after it, so the three reads show
            // the store updated per keystroke, including the semicolon.
            for (const QChar c : QStringLiteral("q;7")) {
                QTest::keyClick(edit, c.toLatin1());
                stored << f.store->readText(key);
            }
            QCOMPARE(stored, QStringList({"q", "q;", "q;7"}));
        }
        QVERIFY(f.settingsFileText().contains(QStringLiteral("q;7")));
        // Typing in these boxes never reaches the secret store's password entry.
        QVERIFY(!f.secrets.secrets.contains(QStringLiteral("MyPassword")));

        // After the store is reopened, the text a new start shows must come from what was written
        // before.
        f.reopenStore();
        const auto again = f.startLogin();
        QCOMPARE(child<QLineEdit>(again, box)->text(), QStringLiteral("q;7"));
    }

    // The password lives in the secret store only, and goes there at a few moments, not per keystroke: a
    // keyring that must first be made asks for it at each write, in a prompt that takes the keyboard. The
    // fill at the start writes nothing; each moment writes a changed text once, and nothing unchanged.
    void passwordIsKeptWhenTheBoxIsLeft_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::newRow("focus leaves the box") << "focus";
        QTest::newRow("Test Connection") << "test";
        QTest::newRow("Next >") << "next";
        QTest::newRow("the window closes") << "close";
    }

    void passwordIsKeptWhenTheBoxIsLeft()
    {
        QFETCH(QString, moment);
        WindowFixture f;
        // An older password is stored, so the start fills the box and "q;7" is a real change.
        f.secrets.secrets.insert(QStringLiteral("MyPassword"), QStringLiteral("old"));
        {
            const auto login = f.startLogin();
            // Nothing listens there: the connection attempts end at once.
            child<QLineEdit>(login, "Text1")->setText(QStringLiteral("127.0.0.1"));
            child<QLineEdit>(login, "Text5")->setText(QStringLiteral("1"));
            // The window is shown and active so that the setFocus calls below actually move focus
            // out of the box.
            login->show();
            QVERIFY(QTest::qWaitForWindowActive(login.get()));
            // Write counts after the start, after typing, after the moment and after repeating it:
            // 0, 0, 1, 1.
            QList<int> writes{f.secrets.writes};
            child<QLineEdit>(login, "Text3")->setFocus();
            child<QLineEdit>(login, "Text3")->selectAll();
            QTest::keyClicks(child<QLineEdit>(login, "Text3"), QStringLiteral("q;7"));
            writes << f.secrets.writes;
            const auto atTheMoment = [&] {
                if (moment == u"focus")
                    child<QLineEdit>(login, "Text4")->setFocus();
                else if (moment == u"test")
                    child<QPushButton>(login, "PushButton5")->click();
                else if (moment == u"next")
                    child<QPushButton>(login, "PushButton3")->click();
                else
                    login->close();
            };
            atTheMoment();
            writes << f.secrets.writes;
            // Again, with the text unchanged.
            child<QLineEdit>(login, "Text3")->setFocus();
            atTheMoment();
            writes << f.secrets.writes;
            QCOMPARE(writes, QList<int>({0, 0, 1, 1}));
            QCOMPARE(f.secrets.secrets.value(QStringLiteral("MyPassword")), QStringLiteral("q;7"));
        }
        // The password never reaches the settings file, yet a restart fills the box from the
        // secret store.
        QVERIFY(!f.settingsFileText().contains(QStringLiteral("q;7")));
        f.reopenStore();
        QCOMPARE(child<QLineEdit>(f.startLogin(), "Text3")->text(), QStringLiteral("q;7"));
    }

    // A store that refuses is said so once; the password is used as typed and nothing more is tried.
    void aRefusedPasswordIsSaidOnce()
    {
        WindowFixture f;
        // With a refusal set, the fixture's store keeps nothing, and its refusal text becomes the
        // detail of the one message.
        f.secrets.refusal = QStringLiteral("The name org.freedesktop.secrets was not provided by any .service files");
        const auto login = f.startLogin();
        login->show();
        QVERIFY(QTest::qWaitForWindowActive(login.get()));
        for (const QString& typed : {QStringLiteral("first"), QStringLiteral("second")}) {
            child<QLineEdit>(login, "Text3")->setFocus();
            child<QLineEdit>(login, "Text3")->setText(typed);
            // Each pass changes the password and then moves focus out of the box, the moment at
            // which a write happens.
            child<QLineEdit>(login, "Text4")->setFocus();
        }
        login->close();
        QCOMPARE(f.ui.shown, QList<Shown>({ScriptedUserInterface::messageShown(passwordNotKeptText())}));
        QCOMPARE(f.ui.messageDetails, QStringList({f.secrets.refusal}));
        // There is one write attempt for two changes, and the connection settings still carry the
        // last text typed.
        QCOMPARE(QList<QVariant>({f.secrets.writes, login->connectionSettings().password}),
                 QList<QVariant>({1, QStringLiteral("second")}));
        QVERIFY(f.secrets.secrets.isEmpty());
    }

    // While the store waits for the person (its prompt takes the focus, and window events run), leaving the
    // box again starts no second write.
    void noWriteStartsWhileOneIsUnderWay()
    {
        WindowFixture f;
        const auto login = f.startLogin();
        login->show();
        QVERIFY(QTest::qWaitForWindowActive(login.get()));
        // The fixture runs this inside the write: focus leaves the password box and events are
        // processed, the situation from which a second write could start.
        f.secrets.duringWrite = [&] {
            for (QLineEdit* box : {child<QLineEdit>(login, "Text3"), child<QLineEdit>(login, "Text2"),
                                   child<QLineEdit>(login, "Text3"), child<QLineEdit>(login, "Text4")})
                box->setFocus();
            QCoreApplication::processEvents();
        };
        child<QLineEdit>(login, "Text3")->setFocus();
        child<QLineEdit>(login, "Text3")->setText(QStringLiteral("s3cret"));
        child<QLineEdit>(login, "Text4")->setFocus();
        // Focus left the box several times during the write, yet only one write happened, and it
        // kept the text.
        QCOMPARE(f.secrets.writes, 1);
        QCOMPARE(f.secrets.secrets.value(QStringLiteral("MyPassword")), QStringLiteral("s3cret"));
        QCOMPARE(f.ui.shown, QList<Shown>());
    }

    void enteringABoxSelectsItsWholeText()
    {
        WindowFixture f;
        const auto login = f.startLogin();
        login->show();
        QVERIFY(QTest::qWaitForWindowActive(login.get()));
        QStringList selected;
        for (QLineEdit* box :
             {child<QLineEdit>(login, "Text1"), child<QLineEdit>(login, "Text5"), child<QLineEdit>(login, "Text2"),
              child<QLineEdit>(login, "Text3"), child<QLineEdit>(login, "Text4")}) {
            box->setText(box->objectName() + QStringLiteral(" text"));
            // Moving the cursor and then the focus away first ensures that any selection after
            // setFocus is new.
            box->setCursorPosition(2);
            child<QPushButton>(login, "PushButton3")->setFocus();
            // QLineEdit selects all by itself only for keyboard focus reasons such as Tab; with
            // OtherFocusReason, the whole-text selection comes from the window.
            box->setFocus(Qt::OtherFocusReason);
            selected << box->selectedText();
        }
        QCOMPARE(selected, QStringList({"Text1 text", "Text5 text", "Text2 text", "Text3 text", "Text4 text"}));
    }

    void storedWorkingValuesPassStraightToTheMainWindow()
    {
        TestDatabase database;
        // Of the three tables only Orders is listed, so the table list leaves out sysconfig and
        // sys.
        database.createTables({"sysconfig", "Orders", "sys"});
        WindowFixture f;
        f.storeLogin(database.server(), database.name(), database.server().password);
        const auto login = f.startLogin();
        // With stored values that connect, startLogin already ends on the main window: it is
        // shown, the login is hidden, and nothing is said.
        QVERIFY(login->mainWindow());
        QVERIFY(login->mainWindow()->isVisible());
        QVERIFY(login->isHidden());
        QCOMPARE(login->mainWindow()->tableListModel().entries(), QStringList({"Orders"}));
        QCOMPARE(f.ui.shown, QList<Shown>());
    }

    void storedValuesThatDoNotWorkStayHereSilently_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("database");
        // In the password column, "*" means the server's real password; an empty database means
        // the test database's own name, as the test body reads them.
        QTest::newRow("wrong password") << "not-the-password"
                                        << "";
        QTest::newRow("empty password") << ""
                                        << "";
        QTest::newRow("unknown database") << "*"
                                          << "no_such_database_here";
    }

    void storedValuesThatDoNotWorkStayHereSilently()
    {
        QFETCH(QString, password);
        QFETCH(QString, database);
        TestDatabase existing;
        WindowFixture f;
        f.storeLogin(existing.server(), database.isEmpty() ? existing.name() : database,
                     password == QLatin1String("*") ? existing.server().password : password);
        const auto login = f.startLogin();
        // Stored values that fail keep the login window open, and the failure is not reported.
        QVERIFY(!login->mainWindow());
        QCOMPARE(f.ui.shown, QList<Shown>());
    }

    // The could-not-connect text stays as it is; the driver's own words, and their number, go into the box's
    // detail, where a person learns whether it was the password, the host or the port.
    void testConnection_data()
    {
        QTest::addColumn<bool>("rightPassword");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("port"); // empty for the server's own
        QTest::addColumn<QString>("detail");
        QTest::newRow("right") << true << "Connection successful." << QString() << QString();
        // The test body fills in {user} and {host} with the server's values.
        QTest::newRow("wrong") << false << couldNotConnectText() << QString()
                               << "Access denied for user '{user}'@'{host}' (using password: YES)\nError number: 1045";
        // Nothing listens on port 1. The system's error number in brackets varies with how the socket waited.
        QTest::newRow("closed port") << true << couldNotConnectText() << "1"
                                     << "Can't connect to server on '{host}' (n)\nError number: 2002";
    }

    void testConnection()
    {
        QFETCH(bool, rightPassword);
        QFETCH(QString, said);
        QFETCH(QString, port);
        QFETCH(QString, detail);
        TestDatabase database;
        WindowFixture f;
        const auto login = f.startLogin();
        const TestServer& server = database.server();
        child<QLineEdit>(login, "Text1")->setText(server.host);
        child<QLineEdit>(login, "Text5")->setText(port.isEmpty() ? server.port : port);
        child<QLineEdit>(login, "Text2")->setText(server.user);
        child<QLineEdit>(login, "Text3")->setText(rightPassword ? server.password : QStringLiteral("wrong"));
        child<QLineEdit>(login, "Text4")->setText(database.name());

        child<QPushButton>(login, "PushButton5")->click();
        QCOMPARE(f.ui.shown, QList<Shown>({ScriptedUserInterface::messageShown(said)}));
        // Busy is set once and cleared once around the attempt.
        QCOMPARE(f.ui.busyChanges, QList<bool>({true, false}));
        QVERIFY(!login->mainWindow());
        detail.replace(QStringLiteral("{user}"), server.user).replace(QStringLiteral("{host}"), server.host);
        QStringList details = f.ui.messageDetails;
        // Any bracketed run of digits becomes (n), so the row's text matches whatever number the
        // system gave.
        details.replaceInStrings(QRegularExpression(QStringLiteral("\\(\\d+\\)")), QStringLiteral("(n)"));
        QCOMPARE(details, QStringList({detail}));
    }

    void testConnectionKeepsTheHourglassUntilTheMessageIsRead()
    {
        TestDatabase database;
        WindowFixture f;
        const auto login = f.startLogin(nullptr); // the window's own message boxes and pointer
        const TestServer& server = database.server();
        child<QLineEdit>(login, "Text1")->setText(server.host);
        child<QLineEdit>(login, "Text5")->setText(server.port);
        child<QLineEdit>(login, "Text2")->setText(server.user);
        child<QLineEdit>(login, "Text3")->setText(server.password);
        child<QLineEdit>(login, "Text4")->setText(database.name());

        QStringList seen;
        // The hook runs while the message box is open, so the pointer shape it records is the one
        // shown during the message.
        QtUserInterface::setDialogHookForTesting([&](QDialog& dialog) {
            auto& box = dynamic_cast<QMessageBox&>(dialog);
            seen << box.windowTitle() << box.text() << QString::number(box.icon())
                 << QString::number(login->cursor().shape());
            return int(QMessageBox::Ok);
        });
        child<QPushButton>(login, "PushButton5")->click();
        // The hook is cleared at once, because it is static and captures this test's locals.
        QtUserInterface::setDialogHookForTesting({});
        // The success message carries the application title and no icon, and the hourglass stays
        // until the box is answered; afterwards the pointer is the arrow again.
        QCOMPARE(seen, QStringList({ApplicationTitle(), "Connection successful.", QString::number(QMessageBox::NoIcon),
                                    QString::number(Qt::WaitCursor)}));
        QCOMPARE(login->cursor().shape(), Qt::ArrowCursor);
    }

    void helpSaysWhereToLook()
    {
        WindowFixture f;
        const auto login = f.startLogin();
        child<QPushButton>(login, "PushButton4")->click();
        const QString expected = QStringLiteral(
            "If you cannot establish connection to your database with this program, please go to: \r\r"
            "https://dev.mysql.com/downloads/workbench/\r\r"
            "Download and install the MySQL Workbench. Try to connect to the same database (with the same login "
            "information you are using here). This will determine if the login you are using is correct.\r\r"
            "Finally, make sure your host allows a direct connection to your MySQL database -- not a web based "
            "connection, for example.");
        QCOMPARE(f.ui.shown, QList<Shown>({ScriptedUserInterface::messageShown(expected)}));
    }

    void switchingDatabaseKeepsTheFilesAndRefreshesTheTables()
    {
        TestDatabase first;
        TestDatabase second;
        first.createTables({"alpha"});
        second.createTables({"beta", "gamma"});
        WindowFixture f;
        f.storeLogin(first.server(), first.name(), first.server().password);
        const auto login = f.startLogin();
        MainWindow* main = login->mainWindow();
        QVERIFY(main);
        main->fileListModel().append(QStringLiteral("/data/a.txt"));
        main->fileListModel().append(QStringLiteral("/data/b.txt"));

        // PushButton5 on the main window switches back to the login window and hides the main one.
        child<QPushButton>(main, "PushButton5")->click();
        QVERIFY(login->isVisible());
        QVERIFY(main->isHidden());
        child<QLineEdit>(login, "Text4")->setText(second.name());
        // Next with another database name reuses the same main window: its file list is kept, and
        // its table list is read from the second database.
        child<QPushButton>(login, "PushButton3")->click();

        QCOMPARE(login->mainWindow(), main);
        QVERIFY(main->isVisible());
        QVERIFY(login->isHidden());
        QCOMPARE(main->fileListModel().entries(), QStringList({"/data/a.txt", "/data/b.txt"}));
        QCOMPARE(main->tableListModel().entries(), QStringList({"beta", "gamma"}));
        QCOMPARE(f.ui.shown, QList<Shown>());
    }

    void closingEitherWindowEndsTheProgram_data()
    {
        QTest::addColumn<bool>("moveOn");
        QTest::addColumn<bool>("switchBack");
        QTest::addColumn<QString>("closed");
        QTest::newRow("login at start") << false << false << "Form1";
        QTest::newRow("main window") << true << false << "Form2";
        QTest::newRow("login after switching back") << true << true << "Form1";
    }

    void closingEitherWindowEndsTheProgram()
    {
        QFETCH(bool, moveOn);
        QFETCH(bool, switchBack);
        QFETCH(QString, closed);
        TestDatabase database;
        WindowFixture f;
        // Stored working values take the test straight to the main window; otherwise the login
        // stays and is shown by hand.
        if (moveOn)
            f.storeLogin(database.server(), database.name(), database.server().password);
        const auto login = f.startLogin();
        if (!moveOn)
            login->show();
        // Going back through the main window's PushButton5 shows the login again, and that is the
        // window then closed.
        if (switchBack)
            child<QPushButton>(login->mainWindow(), "PushButton5")->click();
        QSignalSpy ended(login.get(), &LoginWindow::programEnded);

        QWidget* window = closed == QLatin1String("Form1") ? static_cast<QWidget*>(login.get()) : login->mainWindow();
        // close() must be accepted, programEnded must fire once, and neither window may stay
        // shown.
        QVERIFY(window->close());
        QCOMPARE(ended.count(), 1);
        QVERIFY(login->isHidden());
        QVERIFY(!login->mainWindow() || login->mainWindow()->isHidden());
    }

    // Closing either window while "Start Importing" runs asks first, with the windows' own boxes. Yes stops
    // the run at its next line, keeps what is stored and ends the program; No leaves the window open and the
    // run going to its end.
    void closingDuringAnImportAsksFirst_data()
    {
        QTest::addColumn<bool>("fromLogin"); // the login window, reached through "Switch MySQL Database"
        QTest::addColumn<bool>("yes");
        QTest::newRow("main window, yes") << false << true;
        QTest::newRow("main window, no") << false << false;
        QTest::newRow("login window, yes") << true << true;
        QTest::newRow("login window, no") << true << false;
    }

    void closingDuringAnImportAsksFirst()
    {
        QFETCH(bool, fromLogin);
        QFETCH(bool, yes);
        // The file is long enough that the run is still going when the timer below first sees
        // stored rows.
        constexpr qlonglong kLines = 100000;
        TestDatabase database;
        WindowFixture f;
        f.storeLogin(database.server(), database.name(), database.server().password);
        QStringList shown;
        // Every message box during the run, the question and any "Done." box, is recorded as
        // title, text and buttons, and answered Yes or No from the row.
        QtUserInterface::setDialogHookForTesting([&](QDialog& dialog) {
            const auto& box = dynamic_cast<const QMessageBox&>(dialog);
            shown << box.windowTitle() + " | " + box.text() + " | " + QString::number(box.standardButtons());
            return int(yes ? QMessageBox::Yes : QMessageBox::No);
        });
        const auto login = f.startLogin(nullptr);
        MainWindow* main = login->mainWindow();
        QVERIFY(main);
        // A header line "n,v" is followed by one line per number, so the stored n values run from
        // 1 upward and storedRows can check the prefix.
        QByteArray lines = "n,v\n";
        for (qlonglong n = 1; n <= kLines; ++n)
            lines += QByteArray::number(n) + ",x\n";
        child<QRadioButton>(main, "Option6")->click();
        main->fileListModel().append(writeFile(f.folder.filePath(QStringLiteral("many.txt")), lines));
        QSignalSpy ended(login.get(), &LoginWindow::programEnded);

        // Once the first rows are stored the person closes the window; the run lets events through.
        bool closed = true;
        // closes counts how often the person acted; closed keeps what close() returned.
        int closes = 0;
        QTimer person;
        // Interval 0 fires whenever events are processed, which the import lets happen while it
        // works.
        person.setInterval(0);
        connect(&person, &QTimer::timeout, this, [&] {
            // Nothing happens until the first rows are stored, so the close comes in the middle of
            // the run.
            if (storedRows(database, QStringLiteral("NewTable1")).value(0) == 0)
                return;
            person.stop();
            ++closes;
            // From the login side, the main window's switch button is used first, so the login is
            // the shown window when close is called.
            if (fromLogin)
                child<QPushButton>(main, "PushButton5")->click();
            closed = fromLogin ? login->close() : main->close();
        });
        person.start();
        // The click returns only when the import ends, whether stopped or finished.
        child<QPushButton>(main, "PushButton1")->click();
        person.stop();
        QtUserInterface::setDialogHookForTesting({});

        const QString question = ApplicationTitle() + " | An import is running. Stop it and quit? | " +
                                 QString::number(QMessageBox::Yes | QMessageBox::No);
        const QString done = ApplicationTitle() + " | Done. | " + QString::number(QMessageBox::Ok);
        // Yes ends everything after the question; No lets the run finish and show "Done.".
        QCOMPARE(shown, yes ? QStringList({question}) : QStringList({question, done}));
        const QList<qlonglong> stored = storedRows(database, QStringLiteral("NewTable1"));
        // Each row expects one close, close() accepted and programEnded emitted only for yes, and
        // stored rows that form an exact prefix.
        QCOMPARE(QList<qlonglong>({closes, closed, ended.count(), stored.value(1)}),
                 QList<qlonglong>({1, yes, yes, 1}));
        // Yes stops partway, so some but not all rows are stored; No stores all 100000.
        if (yes)
            QVERIFY2(stored.value(0) > 0 && stored.value(0) < kLines, qPrintable(QString::number(stored.value(0))));
        else
            QCOMPARE(stored.value(0), kLines);
        // Only yes leaves the closed window hidden.
        QCOMPARE(fromLogin ? login->isVisible() : main->isVisible(), !yes);
    }

    void pointerOverButtonsAndElsewhere_data()
    {
        QTest::addColumn<bool>("handFile");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QList<int>>("shapes"); // over a button, then over the frame
        // BitmapCursor is the hand read from the pointer file; without the file, buttons show the
        // arrow, and while busy the hourglass shows everywhere.
        QTest::newRow("hand") << true << false << QList<int>{Qt::BitmapCursor, Qt::ArrowCursor};
        QTest::newRow("no pointer file") << false << false << QList<int>{Qt::ArrowCursor, Qt::ArrowCursor};
        QTest::newRow("busy") << true << true << QList<int>{Qt::WaitCursor, Qt::WaitCursor};
    }

    void pointerOverButtonsAndElsewhere()
    {
        QFETCH(bool, handFile);
        QFETCH(bool, busy);
        QFETCH(QList<int>, shapes);
        WindowFixture f;
        if (handFile)
            f.putHandPointerInProgramFolder();
        // The window's dialogs and hourglass, held by the test so that it can make the window busy.
        std::optional<QtUserInterface> person;
        const auto login = std::make_unique<LoginWindow>();
        // The interface is built for the window, so it can only be made once the window exists;
        // load then gives the window its store, program folder and this interface.
        person.emplace(login.get());
        login->load(*f.store, f.programFolder(), &*person);
        person->setBusy(busy);
        const auto shape = [&] { return int(login->cursor().shape()); };

        QList<int> seen;
        // An enter event on the button, then a move over the frame, each followed by reading the
        // window's pointer shape.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(child<QPushButton>(login, "PushButton5"), &enter);
        seen << shape();
        QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(child<QGroupBox>(login, "Frame1"), &move);
        seen << shape();
        QCOMPARE(seen, shapes);
        // The hand is loaded even while the hourglass shows: it appears once the window is no longer busy.
        person->setBusy(false);
        QCoreApplication::sendEvent(child<QPushButton>(login, "PushButton5"), &enter);
        QCOMPARE(shape() == Qt::BitmapCursor, handFile);
    }
};

QUARRYMARK_TEST(LoginBehaviourTest)
#include "tst_loginbehaviour.moc"
