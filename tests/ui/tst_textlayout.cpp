#include "Child.h"
#include "FileFixtures.h"
#include "TestRegistry.h"
#include "WindowFixture.h"

#include "MainWindow.h"
#include "PreviewDialog.h"
#include "TextLayoutDialog.h"
#include "filelist/FileListModel.h"
#include "import/ImportOptionsModel.h"
#include "import/LayoutDetection.h"
#include "import/LayoutSettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace quarrymark;
using namespace quarrymark::test;

namespace {

std::unique_ptr<MainWindow> loadMain(WindowFixture& f)
{
    auto main = std::make_unique<MainWindow>();
    main->load(*f.store, f.programFolder(), &f.ui);
    return main;
}

TextLayoutDialog* openDialog(MainWindow& main)
{
    QTest::mouseClick(child<QPushButton>(main, "TextLayout"), Qt::LeftButton);
    return child<TextLayoutDialog>(main, "TextLayoutDialog");
}

// What the dialog's controls show, one "Name=value" per control.
QStringList shown(const TextLayoutDialog& dialog)
{
    QStringList values;
    for (const char* name : {"SkipLines", "HeaderLines", "FooterLines"})
        values << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(child<QSpinBox>(dialog, name)->value());
    for (const char* name : {"QuoteChar", "LineEnd", "Encoding"})
        values << QLatin1String(name) + u'=' + child<QComboBox>(dialog, name)->currentText();
    for (const char* name : {"EscapeChar", "NullText"})
        values << QLatin1String(name) + u'=' + child<QLineEdit>(dialog, name)->text();
    values << QStringLiteral("RepairNames=%1").arg(child<QCheckBox>(dialog, "RepairNames")->isChecked());
    return values;
}

// Every layout option away from its default.
TextLayout everyOption()
{
    TextLayout layout;
    layout.skipLines = 3;
    layout.headerLines = 2;
    layout.footerLines = 1;
    layout.quote = u'\'';
    layout.escape = u'\\';
    layout.lineEnd = LineEndChoice::Cr;
    layout.encoding = EncodingChoice::Windows1252;
    layout.nullText = QStringLiteral("NA");
    layout.repairNames = true;
    return layout;
}

} // namespace

// "Text layout…", its dialog, "Find each file's layout", and the preview's layout found with its "Use these
// settings".
class TextLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    // The button and the check box lie in free space of the separation options: inside the frame, over no
    // other control, reached by keys and not by Tab, so the form's own controls and tab order stay as they are.
    void placedInFreeSpace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("DetectLayout") << "DetectLayout"
                                      << "Find each file's layout" << QRect(256, 43, 249, 17);
        QTest::newRow("TextLayout") << "TextLayout"
                                    << "Text layout\u2026" << QRect(304, 88, 121, 23);
    }

    void placedInFreeSpace()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, geometry);
        MainWindow window;
        auto* control = child<QAbstractButton>(window, name);
        QCOMPARE(control->parentWidget()->objectName(), QStringLiteral("Frame1"));
        QCOMPARE(control->text(), caption);
        QCOMPARE(control->geometry(), geometry);
        QVERIFY(control->parentWidget()->contentsRect().contains(control->geometry()));
        QStringList overlapped;
        for (QWidget* sibling : control->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (sibling != control && sibling->geometry().intersects(control->geometry()))
                overlapped << sibling->objectName();
        }
        QCOMPARE(overlapped, QStringList());
        QCOMPARE(control->focusPolicy(), Qt::ClickFocus);
    }

    // Each control of the dialog writes its key at once; the next start restores every one into the dialog
    // and into the options the run reads, with the parts changed as given.
    void dialogStoresAndRestoresEveryOption()
    {
        WindowFixture f;
        {
            const auto main = loadMain(f);
            main->show();
            TextLayoutDialog* dialog = openDialog(*main);
            QVERIFY(dialog->isVisible());
            QCOMPARE(shown(*dialog),
                     QStringList({"SkipLines=0", "HeaderLines=1", "FooterLines=0",
                                  "QuoteChar=None (the check box's double quote, if ticked)",
                                  "LineEnd=LF (a CR before it dropped)", "Encoding=Auto (judged from the file)",
                                  "EscapeChar=", "NullText=", "RepairNames=0"}));
            QVERIFY(!f.settingsFileText().contains(u"SkipLines"));

            child<QSpinBox>(dialog, "SkipLines")->setValue(3);
            child<QSpinBox>(dialog, "HeaderLines")->setValue(2);
            child<QSpinBox>(dialog, "FooterLines")->setValue(1);
            child<QComboBox>(dialog, "QuoteChar")->setCurrentIndex(2);
            child<QComboBox>(dialog, "LineEnd")->setCurrentIndex(1);
            child<QComboBox>(dialog, "Encoding")->setCurrentIndex(2);
            QTest::keyClicks(child<QLineEdit>(dialog, "EscapeChar"), QStringLiteral("\\x"));
            QTest::keyClicks(child<QLineEdit>(dialog, "NullText"), QStringLiteral("NA"));
            QTest::mouseClick(child<QCheckBox>(dialog, "RepairNames"), Qt::LeftButton);
            QVERIFY(child<ImportOptionsModel>(main)->layout() == everyOption());
            // The escape box takes one character; every keystroke of the NULL text was written.
            QCOMPARE(child<QLineEdit>(dialog, "EscapeChar")->text(), QStringLiteral("\\"));
            QVERIFY(f.settingsFileText().contains(u"NullText=NA"));
        }
        f.reopenStore();
        const auto main = loadMain(f);
        QCOMPARE(f.ui.shown, QList<ScriptedUserInterface::Shown>());
        TextLayoutDialog* dialog = openDialog(*main);
        QCOMPARE(shown(*dialog),
                 QStringList({"SkipLines=3", "HeaderLines=2", "FooterLines=1", "QuoteChar=' (apostrophe)",
                              "LineEnd=CR alone (old Mac files)", "Encoding=Windows-1252", "EscapeChar=\\",
                              "NullText=NA", "RepairNames=1"}));
        const ImportOptions options = child<ImportOptionsModel>(main)->options();
        QVERIFY(options.layout == everyOption());

        // Restore Defaults: the plain reading, written.
        QTest::mouseClick(child<QDialogButtonBox>(dialog, "Buttons")->button(QDialogButtonBox::RestoreDefaults),
                          Qt::LeftButton);
        QVERIFY(child<ImportOptionsModel>(main)->layout() == TextLayout{});
        QVERIFY(f.settingsFileText().contains(u"SkipLines=0"));
        QCOMPARE(shown(*dialog).join(u' '),
                 QStringLiteral("SkipLines=0 HeaderLines=1 FooterLines=0 QuoteChar=None (the check box's double "
                                "quote, if ticked) LineEnd=LF (a CR before it dropped) Encoding=Auto (judged from "
                                "the file) EscapeChar= NullText= RepairNames=0"));
    }

    // A text box keeps what is typed while it reads as the option already in force: typing "none" into the NULL
    // box leaves no NULL text, and the box keeps its four letters.
    void typedNoneIsNoNullText()
    {
        WindowFixture f;
        const auto main = loadMain(f);
        TextLayoutDialog* dialog = openDialog(*main);
        QTest::keyClicks(child<QLineEdit>(dialog, "NullText"), QStringLiteral("none"));
        QCOMPARE(child<ImportOptionsModel>(main)->layout().nullText, std::nullopt);
        QCOMPARE(child<QLineEdit>(dialog, "NullText")->text(), QStringLiteral("none"));
    }

    // "Find each file's layout" writes its key, comes back at the next start, and reaches the options the run
    // reads, with names repaired.
    void findEachFilesLayout()
    {
        WindowFixture f;
        {
            const auto main = loadMain(f);
            main->show();
            QTest::mouseClick(child<QCheckBox>(main, "DetectLayout"), Qt::LeftButton);
            QVERIFY(f.settingsFileText().contains(u"DetectLayout=True"));
            child<QRadioButton>(main, "Option6")->click();
        }
        f.reopenStore();
        const auto main = loadMain(f);
        QVERIFY(child<QCheckBox>(main, "DetectLayout")->isChecked());
        QApplication::setActiveWindow(main.get());
        main->show();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        // Its key unticks it; the key of "Text layout…" opens the dialog.
        QTest::keyClick(main.get(), Qt::Key_F, Qt::AltModifier);
        QVERIFY(!child<QCheckBox>(main, "DetectLayout")->isChecked());
        QTest::keyClick(main.get(), Qt::Key_L, Qt::AltModifier);
        QVERIFY(main->textLayoutDialog() && main->textLayoutDialog()->isVisible());
        child<QCheckBox>(main, "DetectLayout")->click();
        const ImportOptions options = child<ImportOptionsModel>(main)->options();
        QCOMPARE(QList<bool>({options.detectLayout, options.layout.repairNames}), QList<bool>({true, true}));
        QCOMPARE(options.separatorChoice, SeparatorChoice::Comma);
    }

    // The preview shows the layout found for its file and why; "Use these settings" makes it the window's
    // options and stops finding layouts. Detection is another part's: the layout here is built by the test.
    void previewUsesTheFoundLayout()
    {
        WindowFixture f;
        const auto main = loadMain(f);
        main->show();
        child<QCheckBox>(main, "DetectLayout")->click();
        child<QCheckBox>(main, "QuotedFields")->click();
        // One column: no detection can judge its layout.
        main->fileListModel().append(writeFile(f.folder.filePath(QStringLiteral("a.csv")), "alone\n"));
        main->fileListModel().select(1);
        main->previewAction()->trigger();
        PreviewDialog* preview = main->previewDialog();
        QVERIFY(preview);
        QVERIFY(child<QGroupBox>(preview, "FoundLayoutGroup")->isVisibleTo(preview));

        EntryPreview entry;
        entry.path = preview->path();
        entry.found.judged = true;
        entry.found.separatorChoice = SeparatorChoice::Other;
        entry.found.otherSeparatorText = QStringLiteral(";");
        entry.found.layout = everyOption();
        entry.found.layout.repairNames = false;
        entry.found.found = SeparatorPart | SkipLinesPart;
        entry.found.explanation = QStringList{"separator ';': 2 fields on 2 of 2 lines", "skip 3 lines: a title"};
        preview->showPreview(entry);
        QCOMPARE(child<QLabel>(preview, "FoundLayoutLabel")->text(),
                 QStringLiteral("separator ';': 2 fields on 2 of 2 lines\nskip 3 lines: a title"));
        auto* use = child<QPushButton>(preview, "UseLayoutButton");
        QVERIFY(use->isEnabled());
        QTest::mouseClick(use, Qt::LeftButton);

        ImportOptions expected;
        expected.separatorChoice = SeparatorChoice::Other;
        expected.otherSeparatorText = QStringLiteral(";");
        expected.layout = everyOption();
        expected.parallelImports = testParallelImports();
        QVERIFY(child<ImportOptionsModel>(main)->options() == expected);
        QCOMPARE(QList<bool>({child<QRadioButton>(main, "Option7")->isChecked(),
                              child<QCheckBox>(main, "QuotedFields")->isChecked(),
                              child<QCheckBox>(main, "DetectLayout")->isChecked()}),
                 QList<bool>({true, false, false}));
        QCOMPARE(child<QLineEdit>(main, "Text3")->text(), QStringLiteral(";"));
        // Written, for the next start.
        const SettingsStore reread(f.settingsPath(), &f.secrets);
        QStringList stored;
        for (const SettingKey key :
             {SettingKey::Option7, SettingKey::Text3, SettingKey::QuotedFields, SettingKey::SkipLines,
              SettingKey::QuoteChar, SettingKey::NullText, SettingKey::RepairNames, SettingKey::DetectLayout})
            stored << settingName(key) + u'=' + reread.readText(key);
        QCOMPARE(stored, QStringList({"Option7=True", "Text3=;", "QuotedFields=False", "SkipLines=3", "QuoteChar='",
                                      "NullText=NA", "RepairNames=True", "DetectLayout=False"}));

        // The preview was shown again with the new options, and with what detection says of this file, which
        // cannot be judged: the button is off and the reason is given.
        QCOMPARE(child<QLabel>(preview, "FoundLayoutLabel")->text(),
                 "Cannot judge this file's layout: " + findFileLayout(preview->path()).reason);
        QVERIFY(!use->isEnabled());
    }
};

QUARRYMARK_TEST(TextLayoutTest)
#include "tst_textlayout.moc"
