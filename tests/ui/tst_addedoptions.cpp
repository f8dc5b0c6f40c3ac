#include "Child.h"
#include "TestRegistry.h"
#include "WindowFixture.h"

#include "MainWindow.h"
#include "import/ImportOptionsModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace quarrymark;
using namespace quarrymark::test;

// The two check boxes added beside the form's options: "Fields may be enclosed in double quotes" and
// "Detect column types from the whole file".
class AddedOptionsTest : public QObject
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
    // Each box lies in free space of its frame: inside the frame's border, over no other control.
    void placedInFreeSpace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("QuotedFields") << "QuotedFields"
                                      << "Frame1"
                                      << "Fields may be enclosed in double quotes" << QRect(256, 20, 257, 17);
        QTest::newRow("DetectTypes") << "DetectTypes"
                                     << "Frame2"
                                     << "Detect column types from the whole file" << QRect(256, 20, 249, 17);
        QTest::newRow("MatchColumnsByName") << "MatchColumnsByName"
                                            << "Frame4"
                                            << "Match columns by the names in the first line" << QRect(176, 0, 289, 17);
        QTest::newRow("IgnoreExtraColumns") << "IgnoreExtraColumns"
                                            << "Frame4"
                                            << "Ignore extra columns" << QRect(6, 88, 145, 17);
        QTest::newRow("AllOrNothing") << "AllOrNothing"
                                      << "Frame1"
                                      << "All or nothing per file" << QRect(256, 66, 249, 17);
    }

    void placedInFreeSpace()
    {
        QFETCH(QString, name);
        QFETCH(QString, frame);
        QFETCH(QString, caption);
        QFETCH(QRect, geometry);
        MainWindow window;
        auto* box = child<QCheckBox>(window, name);
        QCOMPARE(box->parentWidget()->objectName(), frame);
        QCOMPARE(box->text(), caption);
        QCOMPARE(box->geometry(), geometry);
        QCOMPARE(box->isChecked(), false);
        // The append options' frame has no free row inside its border wide enough for this caption: the box sits in
        // the frame's title row, right of the title, inside the frame.
        if (name == u"MatchColumnsByName") {
            QVERIFY(box->parentWidget()->rect().contains(box->geometry()));
            QVERIFY(box->geometry().left() >
                    box->parentWidget()->fontMetrics().horizontalAdvance(QStringLiteral("Append Options")) + 16);
        } else {
            QVERIFY(box->parentWidget()->contentsRect().contains(box->geometry()));
        }
        QStringList overlapped;
        for (QWidget* sibling : box->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (sibling != box && sibling->geometry().intersects(box->geometry()))
                overlapped << sibling->objectName();
        }
        QCOMPARE(overlapped, QStringList());
        // Reached by a key, not by Tab: the form's own tab order stays as it is.
        QCOMPARE(box->focusPolicy(), Qt::ClickFocus);
    }

    // A click writes the key at once; the next start restores it; the run reads it through the options.
    void clickWritesAndLoadRestores()
    {
        WindowFixture f;
        {
            const auto main = loadMain(f);
            main->show();
            QCOMPARE(QList<bool>({child<QCheckBox>(main, "QuotedFields")->isChecked(),
                                  child<QCheckBox>(main, "DetectTypes")->isChecked()}),
                     QList<bool>({false, false}));
            QVERIFY(!f.settingsFileText().contains(u"QuotedFields"));
            QTest::mouseClick(child<QCheckBox>(main, "QuotedFields"), Qt::LeftButton);
            QVERIFY(f.settingsFileText().contains(u"QuotedFields=True"));
            QTest::mouseClick(child<QCheckBox>(main, "DetectTypes"), Qt::LeftButton);
            QVERIFY(f.settingsFileText().contains(u"DetectTypes=True"));
            QTest::mouseClick(child<QCheckBox>(main, "QuotedFields"), Qt::LeftButton);
            QVERIFY(f.settingsFileText().contains(u"QuotedFields=False"));
        }
        f.reopenStore();
        const auto main = loadMain(f);
        QCOMPARE(QList<bool>({child<QCheckBox>(main, "QuotedFields")->isChecked(),
                              child<QCheckBox>(main, "DetectTypes")->isChecked()}),
                 QList<bool>({false, true}));
        // What the run reads, from the window's one options model.
        const ImportOptions options = child<ImportOptionsModel>(main)->options();
        QCOMPARE(QList<bool>({options.quotedFields, options.detectTypes}), QList<bool>({false, true}));
        QCOMPARE(f.ui.shown, QList<ScriptedUserInterface::Shown>());
    }

    // Matching names, the header is never sent: "Ignore first line" is disabled and says why, and the extra
    // columns' box comes to life. Both keys are written at once and come back at the next start.
    void matchingNamesDisablesTheFirstLineSkip()
    {
        WindowFixture f;
        f.store->writeBool(SettingKey::Option1, false);
        f.store->writeBool(SettingKey::Option2, true);
        {
            const auto main = loadMain(f);
            main->show();
            auto* check2 = child<QCheckBox>(main, "Check2");
            auto* ignore = child<QCheckBox>(main, "IgnoreExtraColumns");
            QCOMPARE(QList<bool>({check2->isEnabled(), ignore->isEnabled()}), QList<bool>({true, false}));
            QCOMPARE(check2->toolTip(), QString());
            QTest::mouseClick(child<QCheckBox>(main, "MatchColumnsByName"), Qt::LeftButton);
            QCOMPARE(QList<bool>({check2->isEnabled(), ignore->isEnabled()}), QList<bool>({false, true}));
            QCOMPARE(check2->toolTip(), QStringLiteral("Does not apply while columns are matched by the names in the "
                                                       "first line: the header is never imported."));
            QTest::mouseClick(ignore, Qt::LeftButton);
            QVERIFY(f.settingsFileText().contains(u"MatchColumnsByName=True"));
            QVERIFY(f.settingsFileText().contains(u"IgnoreExtraColumns=True"));
            // The mode's rules still hold: create mode disables the append options, whatever is ticked.
            QTest::mouseClick(child<QRadioButton>(main, "Option1"), Qt::LeftButton);
            QCOMPARE(QList<bool>({check2->isEnabled(), ignore->isEnabled()}), QList<bool>({false, false}));
            QTest::mouseClick(child<QRadioButton>(main, "Option2"), Qt::LeftButton);
            QCOMPARE(QList<bool>({check2->isEnabled(), ignore->isEnabled()}), QList<bool>({false, true}));
        }
        f.reopenStore();
        const auto main = loadMain(f);
        QCOMPARE(QList<bool>({child<QCheckBox>(main, "MatchColumnsByName")->isChecked(),
                              child<QCheckBox>(main, "IgnoreExtraColumns")->isChecked(),
                              child<QCheckBox>(main, "Check2")->isEnabled()}),
                 QList<bool>({true, true, false}));
        const ImportOptions options = child<ImportOptionsModel>(main)->options();
        QCOMPARE(QList<bool>({options.matchColumnsByName, options.ignoreExtraColumns}), QList<bool>({true, true}));
        QTest::mouseClick(child<QCheckBox>(main, "MatchColumnsByName"), Qt::LeftButton);
        QVERIFY(child<QCheckBox>(main, "Check2")->isEnabled());
        QCOMPARE(f.ui.shown, QList<ScriptedUserInterface::Shown>());
    }

    // "Import files in parallel": a number in free space of its frame, named for a screen reader; a change
    // writes the key at once, the next start restores it, and the run reads it through the options.
    void parallelImportsWritesAndLoadRestores()
    {
        WindowFixture f;
        {
            const auto main = loadMain(f);
            auto* box = child<QSpinBox>(main, "ParallelImports");
            QCOMPARE(box->parentWidget()->objectName(), QStringLiteral("Frame2"));
            QCOMPARE(box->accessibleName(), QStringLiteral("Import files in parallel"));
            QCOMPARE(child<QLabel>(main, "ParallelImportsLabel")->text(), QStringLiteral("Import files in parallel"));
            QCOMPARE(box->focusPolicy(), Qt::ClickFocus);
            for (QWidget* part :
                 {static_cast<QWidget*>(box), static_cast<QWidget*>(child<QLabel>(main, "ParallelImportsLabel"))}) {
                QVERIFY(part->parentWidget()->contentsRect().contains(part->geometry()));
                for (QWidget* sibling : part->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    QVERIFY2(sibling == part || !sibling->geometry().intersects(part->geometry()),
                             qPrintable(sibling->objectName()));
            }
            // 1 unless the tests' own number of files at once was stored before.
            QCOMPARE(box->value(), testParallelImports());
            QCOMPARE(QList<int>({box->minimum(), box->maximum()}), QList<int>({1, 16}));
            box->setValue(3);
            QVERIFY(f.settingsFileText().contains(u"ParallelImports=3"));
        }
        f.reopenStore();
        const auto main = loadMain(f);
        QCOMPARE(child<QSpinBox>(main, "ParallelImports")->value(), 3);
        QCOMPARE(child<ImportOptionsModel>(main)->options().parallelImports, 3);
        QCOMPARE(f.ui.shown, QList<ScriptedUserInterface::Shown>());
    }

    // Appends never use the types or several files at once: a restored append mode disables both, keeping
    // what they say, and create mode gives them back.
    void restoredAppendModeDisablesDetectTypesAndParallelImports()
    {
        WindowFixture f;
        f.store->writeBool(SettingKey::Option1, false);
        f.store->writeBool(SettingKey::Option2, true);
        f.store->writeBool(SettingKey::DetectTypes, true);
        f.store->writeInt(SettingKey::ParallelImports, 2);
        const auto main = loadMain(f);
        const QList<QWidget*> followers = {child<QCheckBox>(main, "DetectTypes"),
                                           child<QSpinBox>(main, "ParallelImports"),
                                           child<QLabel>(main, "ParallelImportsLabel")};
        const auto enabledStates = [&] {
            QList<bool> states;
            for (QWidget* widget : followers)
                states << widget->isEnabled();
            return states;
        };
        QVERIFY(child<QCheckBox>(main, "DetectTypes")->isChecked());
        QCOMPARE(child<QSpinBox>(main, "ParallelImports")->value(), 2);
        QCOMPARE(enabledStates(), QList<bool>({false, false, false}));
        QVERIFY(child<QCheckBox>(main, "QuotedFields")->isEnabled());
        child<QRadioButton>(main, "Option1")->click();
        QCOMPARE(enabledStates(), QList<bool>({true, true, true}));
        QCOMPARE(child<QSpinBox>(main, "ParallelImports")->value(), 2);
    }

    void keysTickTheBoxes()
    {
        WindowFixture f;
        const auto main = loadMain(f);
        main->show();
        QApplication::setActiveWindow(main.get());
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        QTest::keyClick(main.get(), Qt::Key_Q, Qt::AltModifier);
        QTest::keyClick(main.get(), Qt::Key_D, Qt::AltModifier);
        QCOMPARE(QList<bool>({child<QCheckBox>(main, "QuotedFields")->isChecked(),
                              child<QCheckBox>(main, "DetectTypes")->isChecked()}),
                 QList<bool>({true, true}));
        QVERIFY(f.settingsFileText().contains(u"DetectTypes=True"));
        // A disabled box is not ticked by its key either.
        child<QRadioButton>(main, "Option2")->click();
        QTest::keyClick(main.get(), Qt::Key_D, Qt::AltModifier);
        QVERIFY(child<QCheckBox>(main, "DetectTypes")->isChecked());
    }
};

QUARRYMARK_TEST(AddedOptionsTest)
#include "tst_addedoptions.moc"
