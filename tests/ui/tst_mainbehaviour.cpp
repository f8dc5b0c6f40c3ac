/*
 * Checks how MainWindow behaves once it is loaded from a setting store: the starting option state,
 * the enabling rules of the Append and Create mode buttons, reporting of a malformed stored
 * option, saving text at each keystroke, file list operations, help messages, the mouse pointer
 * and importing into a test database. Each test uses a WindowFixture, which provides a store, a
 * program folder and a ScriptedUserInterface. That interface records shown dialogs in shown and
 * busy switches in busyChanges, and setBusy makes the window busy. Most tests end by comparing
 * shown, so any dialog that is not expected fails the test.
 */
#include "Child.h"
#include "FileFixtures.h"
#include "TestRegistry.h"
#include "WidgetChecks.h"
#include "WindowFixture.h"

#include "MainWindow.h"
#include "QtUserInterface.h"
#include "db/TableListModel.h"
#include "filelist/FileListModel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>

#include <optional>

using namespace quarrymark;
using namespace quarrymark::test;

namespace {

using Shown = ScriptedUserInterface::Shown;

// Returns the object name of the checked button in each group, in the order separator, mode,
// column naming. The expected lists in the tests rely on this order.
QStringList checkedOptions(const MainWindow& main)
{
    QStringList names;
    for (const QButtonGroup* group :
         {child<QButtonGroup>(main, "separatorGroup"), child<QButtonGroup>(main, "modeGroup"),
          child<QButtonGroup>(main, "columnNamingGroup")})
        names << group->checkedButton()->objectName();
    return names;
}

// Returns the names from this fixed list that explicitlyEnabled rejects, in list order. The
// expected lists in the tests depend on this order, not on widget creation order.
QStringList explicitlyDisabled(const MainWindow& main)
{
    QStringList names;
    for (const char* name : {"Option3", "Option4", "Frame2", "Frame4", "Check2", "Label2", "List1", "Label5", "Text2",
                             "Frame3", "Frame1", "Option5", "Option6", "Option7", "Text3"}) {
        if (!explicitlyEnabled(child<QWidget>(main, name)))
            names << QLatin1String(name);
    }
    return names;
}

} // namespace

class MainBehaviourTest : public QObject
{
    Q_OBJECT

private:
    // person is passed to load as the window's user interface. The tests declare the fixture
    // before the window, so the window is destroyed first.
    std::unique_ptr<MainWindow> loadMain(WindowFixture& f, UserInterface* person)
    {
        auto main = std::make_unique<MainWindow>();
        main->load(*f.store, f.programFolder(), person);
        return main;
    }

private slots:
    void freshStoreOpensInCreateMode()
    {
        WindowFixture f;
        const auto main = loadMain(f, &f.ui);
        // The defaults are Create mode (Option1) with Option5 and Option3. The four disabled
        // controls are exactly the rows whose afterCreate is false in
        // modeButtonsSetTheEnablingTable_data.
        QCOMPARE(checkedOptions(*main), QStringList({"Option5", "Option1", "Option3"}));
        QCOMPARE(explicitlyDisabled(*main), QStringList({"Frame4", "Check2", "Label2", "List1"}));
        QCOMPARE(QStringList({child<QLineEdit>(main, "Text2")->text(), child<QLineEdit>(main, "Text3")->text()}),
                 QStringList({"NewTable[counter]", ":"}));
        QVERIFY(!child<QCheckBox>(main, "Check2")->isChecked());
        QCOMPARE(main->windowTitle(), QStringLiteral("Quarrymark"));
        QVERIFY(!main->windowIcon().isNull());
        QCOMPARE(f.ui.shown, QList<Shown>());
    }

    // The store is seeded with Append mode: Option1 false and Option2 true. Check2 is stored as
    // the integer 1, yet it must appear checked.
    void savedAppendModeOpensWithItsEnablingState()
    {
        WindowFixture f;
        f.store->writeBool(SettingKey::Option1, false);
        f.store->writeBool(SettingKey::Option2, true);
        f.store->writeBool(SettingKey::Option6, true);
        f.store->writeBool(SettingKey::Option5, false);
        f.store->writeInt(SettingKey::Check2, 1);
        f.store->writeText(SettingKey::Text3, QStringLiteral("{TAB}"));
        const auto main = loadMain(f, &f.ui);
        QCOMPARE(checkedOptions(*main), QStringList({"Option6", "Option2", "Option3"}));
        // These are exactly the rows with afterAppend false in the enabling table below.
        QCOMPARE(explicitlyDisabled(*main), QStringList({"Option3", "Option4", "Label5", "Text2"}));
        QVERIFY(child<QCheckBox>(main, "Check2")->isChecked());
        QCOMPARE(child<QLineEdit>(main, "Text3")->text(), QStringLiteral("{TAB}"));
        QCOMPARE(f.ui.shown, QList<Shown>());
    }

    // Each row names a control and gives whether it is enabled after clicking Append (Option2) and
    // then after clicking Create (Option1).
    void modeButtonsSetTheEnablingTable_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("afterAppend");
        QTest::addColumn<bool>("afterCreate");
        const auto row = [](const char* control, bool afterAppend, bool afterCreate) {
            QTest::newRow(control) << QString::fromLatin1(control) << afterAppend << afterCreate;
        };
        row("Option3", false, true);
        row("Option4", false, true);
        row("Frame2", true, true);
        row("Frame4", true, false);
        row("Check2", true, false);
        row("Label2", true, false);
        row("List1", true, false);
        row("Label5", false, true);
        row("Text2", false, true);
        // Never disabled: its contents are, one by one.
        row("Frame3", true, true);
        // Added beside the rules: types only matter to a new table.
        row("DetectTypes", false, true);
        row("QuotedFields", true, true);
    }

    void modeButtonsSetTheEnablingTable()
    {
        QFETCH(QString, control);
        QFETCH(bool, afterAppend);
        QFETCH(bool, afterCreate);
        WindowFixture f;
        const auto main = loadMain(f, &f.ui);
        main->show();
        auto* widget = child<QWidget>(main, control);
        // Append is clicked first, so the Create click also tests switching back. The stored
        // Option2 must follow each click, true and then false.
        QTest::mouseClick(child<QRadioButton>(main, "Option2"), Qt::LeftButton);
        const QList<bool> append{explicitlyEnabled(widget), f.store->readBool(SettingKey::Option2)};
        QTest::mouseClick(child<QRadioButton>(main, "Option1"), Qt::LeftButton);
        const QList<bool> create{explicitlyEnabled(widget), f.store->readBool(SettingKey::Option2)};
        // Both states go into one nested comparison, so a failure shows the append and create
        // results side by side.
        QCOMPARE(QList<QList<bool>>({append, create}), QList<QList<bool>>({{afterAppend, true}, {afterCreate, false}}));
    }

    void aStoredOptionThatIsNoBooleanIsReportedAtLoad()
    {
        WindowFixture f;
        // A non-boolean text where a boolean is expected must produce exactly one error. It
        // carries the message, the handler location Form2.Form_Load and the number 110. Loading
        // still completes, and the option falls back to its default, Option5.
        f.store->writeText(SettingKey::Option5, QStringLiteral("perhaps"));
        const auto main = loadMain(f, &f.ui);
        QCOMPARE(f.ui.shown, QList<Shown>({ScriptedUserInterface::errorShown(
                                 QStringLiteral("Type mismatch: the setting Option5 holds \"perhaps\"."),
                                 ErrorLocation::handler(QStringLiteral("Form2.Form_Load")), 110)}));
        QCOMPARE(checkedOptions(*main), QStringList({"Option5", "Option1", "Option3"}));
    }

    void typedOptionTextsAreKeptAtEveryKeystroke_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<SettingKey>("key");
        QTest::newRow("table name") << "Text2" << SettingKey::Text2;
        QTest::newRow("other separator") << "Text3" << SettingKey::Text3;
    }

    // Each keystroke must reach the store at once: after T, [ and 9 the store reads "T", "T[" and
    // "T[9". The inner block destroys the first window before the store is reopened, so the second
    // window can only see what was actually written.
    void typedOptionTextsAreKeptAtEveryKeystroke()
    {
        QFETCH(QString, box);
        QFETCH(SettingKey, key);
        WindowFixture f;
        {
            const auto main = loadMain(f, &f.ui);
            auto* edit = child<QLineEdit>(main, box);
            // Clearing first means the stored values come from the typed characters alone and not
            // from the default text.
            edit->clear();
            QStringList stored;
            for (const char c : {'T', '[', '9'}) {
                QTest::keyClick(edit, c);
                stored << f.store->readText(key);
            }
            QCOMPARE(stored, QStringList({"T", "T[", "T[9"}));
        }
        f.reopenStore();
        const auto again = loadMain(f, &f.ui);
        QCOMPARE(child<QLineEdit>(again, box)->text(), QStringLiteral("T[9"));
    }

    // selected and selectedAfter are 1-based positions, and 0 means nothing is selected. Delete
    // with any modifier and double-click remove C at position 3 and leave no selection. Backspace
    // changes nothing. Up and down move C, and the selection follows it from 3 to 2 or from 3 to
    // 4. Moving the first entry up or the last entry down changes nothing.
    void fileListOperations_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("selectedAfter");

        const QStringList all{"A", "B", "C", "D", "E"};
        const QStringList withoutC{"A", "B", "D", "E"};
        QTest::newRow("delete") << "delete" << false << 3 << withoutC << 0;
        QTest::newRow("shift+delete") << "shift+delete" << false << 3 << withoutC << 0;
        QTest::newRow("ctrl+delete") << "ctrl+delete" << false << 3 << withoutC << 0;
        QTest::newRow("backspace") << "backspace" << false << 3 << all << 3;
        QTest::newRow("double-click") << "double-click" << false << 3 << withoutC << 0;
        QTest::newRow("clear list") << "clear" << false << 3 << QStringList() << 0;
        QTest::newRow("move up") << "up" << false << 3 << QStringList{"A", "C", "B", "D", "E"} << 2;
        QTest::newRow("move down") << "down" << false << 3 << QStringList{"A", "B", "D", "C", "E"} << 4;
        QTest::newRow("move up first") << "up" << false << 1 << all << 1;
        QTest::newRow("move down last") << "down" << false << 5 << all << 5;
        // There is one busy row for each operation that acts while idle. Each expects the list and
        // the selection at 3 to stay as they were.
        for (const char* operation : {"delete", "double-click", "clear", "up", "down"})
            QTest::newRow(qPrintable(QStringLiteral("busy %1").arg(QLatin1String(operation))))
                << QString::fromLatin1(operation) << true << 3 << all << 3;
    }

    void fileListOperations()
    {
        QFETCH(QString, operation);
        QFETCH(bool, busy);
        QFETCH(int, selected);
        QFETCH(QStringList, entries);
        QFETCH(int, selectedAfter);
        WindowFixture f;
        const auto main = loadMain(f, &f.ui);
        main->show();
        // The later focus check needs an active window, because QApplication::focusWidget reports
        // focus only within the active window.
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        FileListModel& files = main->fileListModel();
        for (const char* entry : {"A", "B", "C", "D", "E"})
            files.append(QString::fromLatin1(entry));
        QTreeView* view = child<QTreeView>(main, "ListView1");
        // The 1-based position becomes a model row: position 3 is row 2.
        const QPoint onSelected = view->visualRect(files.index(selected - 1)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onSelected);
        QCOMPARE(files.selectedPosition(), selected);
        // Focus moves away from the list, so the check after up or down shows whether the move
        // gives focus back to the list. While busy, focus must stay on Text2.
        child<QLineEdit>(main, "Text2")->setFocus();
        f.ui.setBusy(busy);

        if (operation == QLatin1String("delete"))
            QTest::keyClick(view, Qt::Key_Delete);
        else if (operation == QLatin1String("shift+delete"))
            QTest::keyClick(view, Qt::Key_Delete, Qt::ShiftModifier);
        else if (operation == QLatin1String("ctrl+delete"))
            QTest::keyClick(view, Qt::Key_Delete, Qt::ControlModifier);
        else if (operation == QLatin1String("backspace"))
            QTest::keyClick(view, Qt::Key_Backspace);
        else if (operation == QLatin1String("double-click"))
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, onSelected);
        else if (operation == QLatin1String("clear"))
            child<QPushButton>(main, "PushButton10")->click();
        else if (operation == QLatin1String("up"))
            child<QPushButton>(main, "PushButton2")->click();
        else if (operation == QLatin1String("down"))
            child<QPushButton>(main, "PushButton7")->click();

        // The view's selection is checked against the model's selectedPosition, so model and view
        // must agree. The row is converted back to a 1-based position, or 0 when nothing is
        // selected.
        const QModelIndexList shown = view->selectionModel()->selectedRows();
        QCOMPARE(
            QList<QVariant>({files.entries(), files.selectedPosition(), shown.isEmpty() ? 0 : shown.first().row() + 1}),
            QList<QVariant>({entries, selectedAfter, selectedAfter}));
        // Only the move buttons are expected to move focus, so only they are checked.
        if (operation == QLatin1String("up") || operation == QLatin1String("down"))
            QCOMPARE(QApplication::focusWidget(), busy ? static_cast<QWidget*>(child<QLineEdit>(main, "Text2")) : view);
        QCOMPARE(f.ui.shown, QList<Shown>());
    }

    // Each row maps a help button to its exact message text. The line breaks differ between the
    // two texts and are compared as they are.
    void helpTexts_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("separator")
            << "PushButton6"
            << "Text files should look like this:\r\n\r\nName,State\r\nOscar,NH\r\nJane,MA\r\n\r\n"
               "To import tab-delimited text files, input {TAB} in \"Other\" textbox";
        QTest::newRow("append")
            << "PushButton8"
            << "If you are using the \"Append\" feature, make sure the number of columns in the text file match the "
               "number of columns in the table.\r\rAlso when appending, the data types (such as Text, Varchar, Float, "
               "Date, etc.) of the text file and table must be the same. In other words, you can't import characters "
               "in a text file to a Integer field in MySQL";
    }

    void helpTexts()
    {
        QFETCH(QString, button);
        QFETCH(QString, text);
        WindowFixture f;
        const auto main = loadMain(f, &f.ui);
        child<QRadioButton>(main, "Option2")->click(); // the append help sits in the append frame
        child<QPushButton>(main, button)->click();
        QCOMPARE(f.ui.shown, QList<Shown>({ScriptedUserInterface::messageShown(text)}));
    }

    // This test needs a hand pointer file in the program folder. Entering any button must set a
    // bitmap cursor on the main window. Moving over a reset place must restore the arrow, and
    // moving over the other kinds of widget must leave the cursor unchanged.
    void pointerShowsTheHandOverEveryButtonOnly()
    {
        WindowFixture f;
        f.putHandPointerInProgramFolder();
        // The window's dialogs and hourglass, held by the test so that it can make the window busy.
        std::optional<QtUserInterface> person;
        const auto main = std::make_unique<MainWindow>();
        // The interface is built only once the window exists, because it takes the window as its
        // argument. The optional makes that later construction possible.
        person.emplace(main.get());
        main->load(*f.store, f.programFolder(), &*person);
        child<QRadioButton>(main, "Option2")->click();
        const auto enter = [](QWidget* widget) {
            // The events are sent directly rather than moving the real mouse, so the result does
            // not depend on where the system pointer is.
            QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QCoreApplication::sendEvent(widget, &event);
        };
        const auto move = [](QWidget* widget) {
            QMouseEvent event(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(widget, &event);
        };
        QStringList wrong;
        const QList<QWidget*> resets{main.get(),
                                     child<QGroupBox>(main, "Frame1"),
                                     child<QGroupBox>(main, "Frame2"),
                                     child<QGroupBox>(main, "Frame3"),
                                     child<QGroupBox>(main, "Frame4"),
                                     child<QListView>(main, "List1")->viewport(),
                                     child<QLineEdit>(main, "Text3"),
                                     child<QTreeView>(main, "ListView1")->viewport()};
        // Each button is left for another of the places that reset the pointer, so every one is tried.
        int next = 0;
        for (QPushButton* button : main->findChildren<QPushButton*>()) {
            enter(button);
            // The cursor is read from the main window, not from the button, because the pointer is
            // set there.
            if (main->cursor().shape() != Qt::BitmapCursor)
                wrong << button->objectName();
            // Labels, option buttons, the check box and the table-name box leave the pointer as it is.
            for (QWidget* keeps : QList<QWidget*>{child<QLabel>(main, "Label3"), child<QRadioButton>(main, "Option6"),
                                                  child<QCheckBox>(main, "Check2"), child<QLineEdit>(main, "Text2")}) {
                move(keeps);
                if (main->cursor().shape() != Qt::BitmapCursor)
                    wrong << keeps->objectName();
            }
            // The reset places are used in turn: with 8 places, the ninth button goes back to the
            // main window itself.
            QWidget* reset = resets.at(next++ % resets.size());
            move(reset);
            if (main->cursor().shape() != Qt::ArrowCursor)
                wrong << reset->objectName();
        }
        QCOMPARE(wrong, QStringList());

        // While the window is busy nothing replaces the hourglass.
        person->setBusy(true);
        enter(child<QPushButton>(main, "PushButton1"));
        move(child<QGroupBox>(main, "Frame1"));
        // Entering a button and then moving over a reset place must both leave the wait cursor in
        // place.
        QCOMPARE(main->cursor().shape(), Qt::WaitCursor);
    }

    // This test logs in with stored credentials against a real test database and then imports two
    // files. The first file uses CRLF line ends and the second bare LF.
    void startImportingLoadsTheListedFiles()
    {
        TestDatabase database;
        WindowFixture f;
        f.storeLogin(database.server(), database.name(), database.server().password);
        const auto login = f.startLogin();
        MainWindow* main = login->mainWindow();
        QVERIFY(main);
        child<QRadioButton>(main, "Option6")->click();
        main->fileListModel().append(
            writeFile(f.folder.filePath(QStringLiteral("states.txt")), "Name,State\r\nOscar,NH\r\nJane,MA\r\n"));
        main->fileListModel().append(
            writeFile(f.folder.filePath(QStringLiteral("cities.txt")), "City,Zip\nKeene,03431\n"));

        child<QPushButton>(main, "PushButton1")->click();

        // Exactly one message, Done., must appear for the whole run, not one per file.
        QCOMPARE(f.ui.shown, QList<Shown>({ScriptedUserInterface::messageShown(QStringLiteral("Done."))}));
        // The default table name NewTable[counter] gives NewTable1 and NewTable2 in file order.
        // Zip is compared as the text 03431, so its leading zero must survive the import.
        QCOMPARE(database.connection().rows(QStringLiteral("SELECT Name, State FROM NewTable1")),
                 QList<QVariantList>({{"Oscar", "NH"}, {"Jane", "MA"}}));
        QCOMPARE(database.connection().rows(QStringLiteral("SELECT City, Zip FROM NewTable2")),
                 QList<QVariantList>({{"Keene", "03431"}}));
        // The table list shows the newest table first.
        QCOMPARE(main->tableListModel().entries(), QStringList({"NewTable2", "NewTable1"}));
        // Two busy periods are recorded, and each one is ended.
        QCOMPARE(f.ui.busyChanges, QList<bool>({true, false, true, false}));
    }

    // A click while busy must show nothing and create no table in the database.
    void startImportingDoesNothingWhileBusy()
    {
        TestDatabase database;
        WindowFixture f;
        f.storeLogin(database.server(), database.name(), database.server().password);
        const auto login = f.startLogin();
        MainWindow* main = login->mainWindow();
        QVERIFY(main);
        main->fileListModel().append(writeFile(f.folder.filePath(QStringLiteral("a.txt")), "x,y\n1,2\n"));
        f.ui.setBusy(true);
        child<QPushButton>(main, "PushButton1")->click();
        QCOMPARE(f.ui.shown, QList<Shown>());
        QCOMPARE(database.connection().firstColumn(QStringLiteral("SHOW TABLES")), QStringList());
    }
};

QUARRYMARK_TEST(MainBehaviourTest)
#include "tst_mainbehaviour.moc"
