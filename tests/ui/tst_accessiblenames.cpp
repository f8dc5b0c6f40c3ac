/*
 * Checks what a screen reader hears for the controls of the login window, the main window, the
 * progress panel, the preview and the text layout dialog. accessibleName asks Qt's accessibility
 * interface for a widget's name, and isControl decides which widgets count as controls a person
 * works. unnamedOrSharedNames walks a window's children through both and gathers, into one sorted
 * list, each control with an empty name and each name that two or more controls share. The tests
 * compare that list, joined, with an empty string, so a failure message names every offending
 * control at once. exampleReport gives the progress panel a two-file report, so it has report rows
 * to check.
 */
#include "Child.h"
#include "FileFixtures.h"
#include "TestRegistry.h"
#include "WindowFixture.h"

#include "LoginWindow.h"
#include "MainWindow.h"
#include "PreviewDialog.h"
#include "ProgressPanel.h"
#include "TextLayoutDialog.h"
#include "filelist/FileListModel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>

using namespace quarrymark;
using namespace quarrymark::test;

namespace {

// What a screen reader hears a widget called: the name Qt's accessibility interface gives it.
QString accessibleName(QWidget* widget)
{
    // queryAccessibleInterface returns null when Qt has no interface for the widget; the
    // placeholder text then makes the comparison fail with a readable value instead of
    // dereferencing null.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("(no interface)");
}

// The controls a person reaches and works: buttons, boxes, lists and tables, bars. A table's headers and
// its corner button are parts of the table, which a screen reader names through it, as the text box of a
// number box is a part of the number box.
bool isControl(const QWidget* widget)
{
    // Headers and the corner button are left out, so a table is checked once, by its own name, and
    // its inner parts do not show up as separate controls.
    if (qobject_cast<const QHeaderView*>(widget) || widget->inherits("QTableCornerButton"))
        return false;
    // A line edit whose parent is a spin box is that box's text part; counting it would check the
    // spin box a second time through its editor.
    if (qobject_cast<const QLineEdit*>(widget) && qobject_cast<const QAbstractSpinBox*>(widget->parentWidget()))
        return false;
    // Labels, frames and plain containers fall through to false: only these control classes are
    // checked.
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const QProgressBar*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget);
}

// Every control of the window without a name, or with a name another control of the window has too.
QStringList unnamedOrSharedNames(QWidget& window)
{
    // Maps each name to the controls carrying it, so that after the walk any name with more than
    // one entry is a shared name.
    QHash<QString, QStringList> byName;
    QStringList problems;
    // findChildren searches recursively by default, so controls inside frames and group boxes are
    // checked as well.
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!isControl(widget))
            continue;
        const QString name = accessibleName(widget);
        // A control without an object name is identified by its class name, so a problem line such
        // as "QPushButton: no name" still says what kind of control it is.
        const QString control = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                               : widget->objectName();
        // An empty name goes straight to the problems and never into byName, so two unnamed
        // controls are not also reported as sharing the empty name.
        if (name.isEmpty())
            problems << control + QStringLiteral(": no name");
        else
            byName[name] << control;
    }
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        // For example, two buttons both named "?" would give one line of the form "\"?\":
        // PushButton6, PushButton8".
        if (it->size() > 1)
            problems << QStringLiteral("\"%1\": %2").arg(it.key(), it->join(QStringLiteral(", ")));
    }
    // Sorting makes the joined text independent of the findChildren order and of the hash's
    // iteration order, so the same problems always give the same message.
    problems.sort();
    return problems;
}

// Two imported files, each with ten stored rows, one refused line and a refused-lines file name,
// placed in the given folder.
RunReport exampleReport(const QString& folder)
{
    RunReport report;
    report.folder = folder;
    report.seconds = 2;
    for (int number = 1; number <= 2; ++number) {
        FileReport file;
        file.number = number;
        file.path = QStringLiteral("/data/loads%1.csv").arg(number);
        file.table = QStringLiteral("Loads%1").arg(number);
        file.outcome = FileOutcome::Imported;
        file.rowsStored = 10;
        file.linesRefused = 1;
        // Both %1 markers are filled with the number, so file 1 gets "1-loads1.csv.refused.txt".
        file.refusedLinesFile = QStringLiteral("%1-loads%1.csv.refused.txt").arg(number);
        report.files.append(file);
    }
    return report;
}

} // namespace

// Screen readers name each control after its own label or purpose, not after the frame around it.
class AccessibleNamesTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the window (true for the login window, false for the main window), a
    // control's object name, and the name a screen reader should hear.
    void namesOfTheControls_data()
    {
        QTest::addColumn<bool>("login");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("server") << true << "Text1"
                                << "Server";
        QTest::newRow("port") << true << "Text5"
                              << "Port";
        QTest::newRow("user") << true << "Text2"
                              << "User name";
        QTest::newRow("password") << true << "Text3"
                                  << "Password";
        QTest::newRow("database") << true << "Text4"
                                  << "Database";
        // Object names follow each form's own numbering, so Text3 is the password box in the login
        // window but the other separator's box in the main window.
        QTest::newRow("other separator") << false << "Text3"
                                         << "Other separator";
        QTest::newRow("table name") << false << "Text2"
                                    << "Table name";
        QTest::newRow("file list") << false << "ListView1"
                                   << "Text files";
        QTest::newRow("table list") << false << "List1"
                                    << "Tables";
        QTest::newRow("separator help") << false << "PushButton6"
                                        << "Help on separators";
        QTest::newRow("append help") << false << "PushButton8"
                                     << "Help on appending";
        // Buttons with a caption are named by it.
        QTest::newRow("test connection") << true << "PushButton5"
                                         << "Test Connection";
        QTest::newRow("start importing") << false << "PushButton1"
                                         << "Start Importing";
        QTest::newRow("all or nothing") << false << "AllOrNothing"
                                        << "All or nothing per file";
    }

    void namesOfTheControls()
    {
        QFETCH(bool, login);
        QFETCH(QString, control);
        QFETCH(QString, name);
        // Both windows are built for every row and neither is loaded with settings, so the names
        // checked are the ones the windows have from construction.
        LoginWindow loginWindow;
        MainWindow mainWindow;
        // The cast gives both branches of the conditional the same type, QWidget&.
        QWidget& window = login ? static_cast<QWidget&>(loginWindow) : mainWindow;
        auto* widget = child<QWidget>(window, control);
        QCOMPARE(accessibleName(widget), name);
    }

    // No visible text changes for it: the captions and the tooltip stay those of the windows.
    void namesLeaveTheVisibleTextsAlone()
    {
        MainWindow window;
        // The help buttons read "?" while the rows above expect "Help on separators" and "Help on
        // appending", so those names cannot come from the captions.
        QCOMPARE(QStringList({child<QPushButton>(window, "PushButton6")->text(),
                              child<QPushButton>(window, "PushButton8")->text(),
                              child<QTreeView>(window, "ListView1")->toolTip()}),
                 QStringList({"?", "?",
                              "Drag and drop files here. Double-click item to remove it. Move | line to right and out "
                              "of window to reveal full names."}));
    }

    // Each row's word picks a branch below; "preview" is handled by the final else.
    void everyControlHasANameOfItsOwn_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("login window") << "login";
        QTest::newRow("main window") << "main";
        QTest::newRow("progress panel with its report") << "panel";
        QTest::newRow("preview") << "preview";
        QTest::newRow("text layout") << "layout";
    }

    void everyControlHasANameOfItsOwn()
    {
        QFETCH(QString, window);
        // The fixture gives each loaded window its own settings file, program folder and scripted
        // person.
        WindowFixture f;
        if (window == u"login") {
            LoginWindow login;
            QCOMPARE(unnamedOrSharedNames(login).join(QStringLiteral("; ")), QString());
        } else if (window == u"main") {
            MainWindow main;
            main.load(*f.store, f.programFolder(), &f.ui);
            QCOMPARE(unnamedOrSharedNames(main).join(QStringLiteral("; ")), QString());
        } else if (window == u"panel") {
            ProgressPanel panel;
            // The report's folder is the fixture's temporary folder.
            panel.showReport(exampleReport(f.folder.path()));
            QCOMPARE(unnamedOrSharedNames(panel).join(QStringLiteral("; ")), QString());
        } else if (window == u"layout") {
            MainWindow main;
            main.load(*f.store, f.programFolder(), &f.ui);
            // The dialog is reached through its button; QVERIFY ends the row when no dialog was
            // made, before it is dereferenced.
            main.textLayoutButton()->click();
            QVERIFY(main.textLayoutDialog());
            QCOMPARE(unnamedOrSharedNames(*main.textLayoutDialog()).join(QStringLiteral("; ")), QString());
        } else {
            MainWindow main;
            main.load(*f.store, f.programFolder(), &f.ui);
            // The preview needs a file in the list, so one is written, appended and selected
            // before the preview action is triggered.
            main.fileListModel().append(writeFile(f.folder.filePath(QStringLiteral("a.csv")), "a,b\n1,2\n"));
            main.fileListModel().select(1);
            main.previewAction()->trigger();
            QVERIFY(main.previewDialog());
            QCOMPARE(unnamedOrSharedNames(*main.previewDialog()).join(QStringLiteral("; ")), QString());
        }
    }

    // Grey is not all that tells a record the import does not send: its cells say so to a screen reader.
    void previewRecordsNotSentAreDescribed()
    {
        WindowFixture f;
        MainWindow main;
        main.load(*f.store, f.programFolder(), &f.ui);
        // Three lines: the header, a two-field record, and the one-field record "alone".
        const QString path = writeFile(f.folder.filePath(QStringLiteral("ragged.csv")), "id,name\n1,Ada\nalone\n");
        child<QRadioButton>(main, "Option6")->click();
        main.fileListModel().append(path);
        main.fileListModel().select(1);
        main.previewAction()->trigger();
        auto* table = child<QTableWidget>(main.previewDialog(), QStringLiteral("RecordsTable"));
        // tableInterface() gives null when the accessible object is not a table; QVERIFY stops the
        // test before the loop uses it.
        QAccessibleTableInterface* accessible = QAccessible::queryAccessibleInterface(table)->tableInterface();
        QVERIFY(accessible);
        QStringList described;
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList cells;
            // Reading starts at column 1. With three columns, a sent record gives two empty
            // descriptions, joined as "|".
            for (int column = 1; column < table->columnCount(); ++column)
                cells << accessible->cellAt(row, column)->text(QAccessible::Description);
            described << cells.join(u'|');
        }
        // The header line names the columns and "alone" has one field: neither is sent.
        QCOMPARE(described, QStringList({"not sent|not sent", "|", "not sent|not sent"}));
    }
};

// Registers the class, so the shared test executable runs it with the others.
QUARRYMARK_TEST(AccessibleNamesTest)
#include "tst_accessiblenames.moc"
