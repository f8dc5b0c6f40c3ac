#include "Child.h"
#include "TestRegistry.h"
#include "WindowFixture.h"

#include "MainWindow.h"
#include "ProgressPanel.h"
#include "import/ImportOptionsModel.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

using namespace quarrymark;
using namespace quarrymark::test;

// "Duplicate keys:" among the append options, and the counts a policy shows in the progress panel.
class DuplicatePolicyWindowTest : public QObject
{
    Q_OBJECT

private:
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
        QCOMPARE(label->buddy(), box);
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        QCOMPARE(items, QStringList({"Report", "Skip", "Replace"}));
        QCOMPARE(box->currentIndex(), 0);
        QVERIFY(!box->accessibleName().isEmpty());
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
            QVERIFY(!f.settingsFileText().contains(u"OnDuplicate"));
            auto* box = child<QComboBox>(main, "OnDuplicate");
            box->setCurrentIndex(2);
            emit box->activated(2);
            QVERIFY(f.settingsFileText().contains(u"OnDuplicate=replace"));
        }
        f.reopenStore();
        {
            const auto main = loadMain(f);
            QCOMPARE(child<QComboBox>(main, "OnDuplicate")->currentIndex(), 2);
            QCOMPARE(child<ImportOptionsModel>(main)->options().onDuplicate, DuplicatePolicy::Replace);
            QCOMPARE(f.ui.shown, QList<ScriptedUserInterface::Shown>());
        }
        f.store->writeText(SettingKey::OnDuplicate, QStringLiteral("ignore"));
        const auto main = loadMain(f);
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
        QVERIFY(label->isHidden());
        progress.leftOutAsDuplicates = 1234;
        panel.showProgress(progress);
        QCOMPARE(label->text(), QStringLiteral("left out as duplicates: 1,234"));
        QVERIFY(!label->isHidden());

        RunReport report;
        FileReport file;
        file.outcome = FileOutcome::Imported;
        file.rowsStored = 7;
        file.replacedDuplicates = 3;
        report.files = {file};
        panel.showReport(report);
        QCOMPARE(label->text(), QStringLiteral("replaced duplicates: 3"));
        QVERIFY(!label->isHidden());
    }
};

QUARRYMARK_TEST(DuplicatePolicyWindowTest)
#include "tst_duplicatepolicy.moc"
