/*
 * Checks the "Duplicate keys:" box in the main window's append options and what the progress panel
 * shows for duplicate counts. headersSeen and cellText read the panel's end table as a person sees
 * it: they follow the header's visual order, and where a cell holds a button they read its caption
 * instead of the cell's item. fileOf builds a report for one appended, imported file under a given
 * policy word. The window tests load a MainWindow through a WindowFixture, reading its settings
 * file back and reopening the store to stand for the next start. The panel tests drive a
 * ProgressPanel directly with RunProgress and RunReport values.
 */
#include "Child.h"
#include "TestRegistry.h"
#include "WindowFixture.h"

#include "MainWindow.h"
#include "ProgressPanel.h"
#include "import/ImportOptionsModel.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

using namespace quarrymark;
using namespace quarrymark::test;

namespace {

// The end table's column headers in the order the person sees them.
QStringList headersSeen(const QTableWidget* table)
{
    QStringList headers;
    // logicalIndex maps each visual position to the column stored there, so a column moved in the
    // header is listed where it is shown.
    for (int visual = 0; visual < table->columnCount(); ++visual)
        headers << table->horizontalHeaderItem(table->horizontalHeader()->logicalIndex(visual))->text();
    return headers;
}

// A cell as the person reads it: a count that opens its file is a button.
QString cellText(const QTableWidget* table, int row, int column)
{
    // A cell holding a button is read by its caption; otherwise its item's text is used, and an
    // empty string when the cell has no item.
    if (const auto* link = qobject_cast<const QPushButton*>(table->cellWidget(row, column)))
        return link->text();
    return table->item(row, column) ? table->item(row, column)->text() : QString();
}

// Every file made here is an append (createMode false) imported into table "t". The policy word is
// stored as given, and is empty for a run without a policy.
FileReport fileOf(int number, const QString& name, const QString& policy)
{
    FileReport file;
    file.number = number;
    file.path = QStringLiteral("/data/") + name;
    file.table = QStringLiteral("t");
    file.createMode = false;
    file.outcome = FileOutcome::Imported;
    file.onDuplicate = policy;
    return file;
}

} // namespace

// "Duplicate keys:" among the append options, and the counts a policy shows in the progress panel.
class DuplicatePolicyWindowTest : public QObject
{
    Q_OBJECT

private:
    // Each call builds a fresh window from the fixture's current store, so a call after
    // reopenStore sees what the earlier window wrote.
    std::unique_ptr<MainWindow> loadMain(WindowFixture& f)
    {
        auto main = std::make_unique<MainWindow>();
        main->load(*f.store, f.programFolder(), &f.ui);
        return main;
    }

private slots:
    // The label and the box lie in free space of the append options' frame, and go with its enabled state.
    void placedAmongTheAppendOptions()
    {
        WindowFixture f;
        const auto main = loadMain(f);
        auto* box = child<QComboBox>(main, "OnDuplicate");
        auto* label = child<QLabel>(main, "OnDuplicateLabel");
        QCOMPARE(box->parentWidget()->objectName(), QStringLiteral("Frame4"));
        // With the box as the label's buddy, the label's shortcut moves focus to the box.
        QCOMPARE(label->buddy(), box);
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        // The order matters: Replace is index 2, the index that choiceWritesAndLoadRestores sets
        // and expects back.
        QCOMPARE(items, QStringList({"Report", "Skip", "Replace"}));
        QCOMPARE(box->currentIndex(), 0);
        QVERIFY(!box->accessibleName().isEmpty());
        // Click focus keeps the box out of the form's tab order.
        QCOMPARE(box->focusPolicy(), Qt::ClickFocus);
        for (QWidget* added : {static_cast<QWidget*>(box), static_cast<QWidget*>(label)}) {
            QVERIFY(added->parentWidget()->contentsRect().contains(added->geometry()));
            QStringList overlapped;
            for (QWidget* sibling : added->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (sibling != added && sibling->geometry().intersects(added->geometry()))
                    overlapped << sibling->objectName();
            }
            QCOMPARE(overlapped, QStringList());
        }
        // isEnabledTo counts disabled parents up to the window as well as the box's own state; the
        // default mode leaves the box off, and Option2 turns it on.
        QVERIFY(!box->isEnabledTo(main.get()));
        child<QRadioButton>(main, "Option2")->click();
        QVERIFY(box->isEnabledTo(main.get()));
    }

    // A choice writes the key at once; the next start restores it and the run reads it; a stored word that names
    // no policy is reported at load, the box staying at Report.
    void choiceWritesAndLoadRestores()
    {
        WindowFixture f;
        {
            const auto main = loadMain(f);
            main->show();
            // Nothing is written for the default choice until a choice is made.
            QVERIFY(!f.settingsFileText().contains(u"OnDuplicate"));
            auto* box = child<QComboBox>(main, "OnDuplicate");
            // setCurrentIndex alone does not emit activated, which Qt sends only for a person's
            // choice, so the test emits it to make the window write the setting.
            box->setCurrentIndex(2);
            emit box->activated(2);
            // Replace is stored as the lower-case word "replace".
            QVERIFY(f.settingsFileText().contains(u"OnDuplicate=replace"));
        }
        f.reopenStore();
        {
            const auto main = loadMain(f);
            QCOMPARE(child<QComboBox>(main, "OnDuplicate")->currentIndex(), 2);
            QCOMPARE(child<ImportOptionsModel>(main)->options().onDuplicate, DuplicatePolicy::Replace);
            QCOMPARE(f.ui.shown, QList<ScriptedUserInterface::Shown>());
        }
        // A word that names no policy is written straight to the store, without going through the
        // box.
        f.store->writeText(SettingKey::OnDuplicate, QStringLiteral("ignore"));
        const auto main = loadMain(f);
        // The box falls back to index 0, Report, and exactly one error is shown, naming the
        // setting and the value it held.
        QCOMPARE(child<QComboBox>(main, "OnDuplicate")->currentIndex(), 0);
        QCOMPARE(f.ui.shown, QList{ScriptedUserInterface::errorShown(
                                 QStringLiteral("Invalid property value: the setting OnDuplicate holds \"ignore\"."),
                                 ErrorLocation::handler(QStringLiteral("Form2.Form_Load")), 154)});
    }

    // Shown only when a policy counted something, in the run's progress and at its end.
    void panelShowsTheCounts()
    {
        ProgressPanel panel;
        RunProgress progress;
        progress.fileNumber = 1;
        progress.fileCount = 1;
        progress.rowsStored = 5;
        panel.showProgress(progress);
        auto* label = child<QLabel>(panel, "duplicatesLabel");
        // With nothing counted as a duplicate, the label stays hidden.
        QVERIFY(label->isHidden());
        progress.leftOutAsDuplicates = 1234;
        panel.showProgress(progress);
        // 1234 is shown grouped by thousands, as "1,234".
        QCOMPARE(label->text(), QStringLiteral("left out as duplicates: 1,234"));
        QVERIFY(!label->isHidden());

        RunReport report;
        FileReport file;
        file.outcome = FileOutcome::Imported;
        file.rowsStored = 7;
        file.replacedDuplicates = 3;
        report.files = {file};
        panel.showReport(report);
        // At the end the label reads the file's replaced count, 3, in place of the left-out count
        // shown during the run.
        QCOMPARE(label->text(), QStringLiteral("replaced duplicates: 3"));
        QVERIFY(!label->isHidden());
    }

    // A run under a policy shows each file's duplicates after Refused, the lines left out opening like the
    // refused ones; any other run's table stays as it always was.
    void endTableShowsEachFilesDuplicates()
    {
        ProgressPanel panel;
        QStringList opened;
        // The opener is replaced, so a click records the path instead of opening a file.
        panel.setFileOpenerForTesting([&](const QString& path) { opened << path; });
        auto* table = child<QTableWidget>(panel, "reportTable");
        // The nine headers of a run without a policy.
        const QStringList usual{"File",    "Table",   "Outcome",           "Stored",
                                "Refused", "Skipped", "First stored line", "Last stored line",
                                "Hint"};

        RunReport skip;
        skip.folder = QStringLiteral("/runs/20240102-030405");
        FileReport some = fileOf(1, QStringLiteral("some.csv"), QStringLiteral("skip"));
        some.rowsStored = 5;
        some.leftOutAsDuplicates = 3;
        some.duplicatesFile = QStringLiteral("1-some.csv.duplicates.txt");
        // The duplicates of this file could not be written: its count is shown with no button, and
        // the error goes into the tooltip.
        FileReport unwritten = fileOf(2, QStringLiteral("unwritten.csv"), QStringLiteral("skip"));
        unwritten.leftOutAsDuplicates = 2;
        unwritten.duplicatesError = QStringLiteral("No space left on device");
        // A file under the policy that left nothing out shows 0.
        FileReport none = fileOf(3, QStringLiteral("none.csv"), QStringLiteral("skip"));
        // A file not started, with no policy word, shows an empty cell.
        FileReport unreached = fileOf(4, QStringLiteral("unreached.csv"), QString());
        unreached.outcome = FileOutcome::NotStarted;
        skip.files = {some, unwritten, none, unreached};
        panel.showProgress({});
        panel.showReport(skip);
        QStringList withDuplicates = usual;
        // For a skip run, the expected headers are the usual ones with "Duplicates" inserted right
        // after Refused.
        withDuplicates.insert(ProgressPanel::RefusedColumn + 1, QStringLiteral("Duplicates"));
        QCOMPARE(headersSeen(table), withDuplicates);
        QStringList counts;
        for (int row = 0; row < table->rowCount(); ++row)
            counts << cellText(table, row, ProgressPanel::DuplicatesColumn);
        // Only the first file, whose duplicates file was written, gets a button, which the next
        // lines check.
        QCOMPARE(counts, QStringList({"3", "2", "0", ""}));
        QCOMPARE(table->item(1, ProgressPanel::DuplicatesColumn)->toolTip(),
                 QStringLiteral("The lines left out as duplicates could not be written: No space left on device"));
        auto* link = qobject_cast<QPushButton*>(table->cellWidget(0, ProgressPanel::DuplicatesColumn));
        QVERIFY(link);
        QCOMPARE(link->objectName(), QStringLiteral("duplicatesLink"));
        QVERIFY(!table->cellWidget(1, ProgressPanel::DuplicatesColumn));
        QTest::mouseClick(link, Qt::LeftButton);
        // The opened path is the report's folder joined with the file's duplicatesFile name.
        QCOMPARE(opened, QStringList({"/runs/20240102-030405/1-some.csv.duplicates.txt"}));

        RunReport replace;
        FileReport replaced = fileOf(1, QStringLiteral("replaced.csv"), QStringLiteral("replace"));
        replaced.rowsStored = 6;
        replaced.replacedDuplicates = 4;
        replace.files = {replaced};
        panel.showProgress({});
        panel.showReport(replace);
        // Under replace, the cell shows the replaced count, 4, and its tooltip says those rows
        // were replaced.
        QCOMPARE(cellText(table, 0, ProgressPanel::DuplicatesColumn), QStringLiteral("4"));
        QCOMPARE(table->item(0, ProgressPanel::DuplicatesColumn)->toolTip(), QStringLiteral("replaced duplicates: 4"));

        RunReport plain;
        plain.files = {fileOf(1, QStringLiteral("plain.csv"), QString())};
        panel.showProgress({});
        panel.showReport(plain);
        // A run without a policy word goes back to ColumnCount columns and the usual headers, so
        // the column added for the earlier reports does not stay.
        QCOMPARE(table->columnCount(), int(ProgressPanel::ColumnCount));
        QCOMPARE(headersSeen(table), usual);
    }
};

// Registers the class, so the shared test executable runs it with the others.
QUARRYMARK_TEST(DuplicatePolicyWindowTest)
#include "tst_duplicatepolicy.moc"
