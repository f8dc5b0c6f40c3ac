/*
 * Tests the three list-filling buttons as connectFileListAdders wires them to a FileListModel, a
 * SettingsStore and a ScriptedUserInterface. In init, each test gets fresh buttons, model, store
 * and scripted interface. It then installs a static dialog hook on QtFilePicker or
 * QtDesktopFolders to answer or inspect the real QFileDialog, wires the buttons and clicks one.
 * Results are read back from the model's entries, from the messages, prompts and busy changes the
 * scripted interface recorded, and from the stored settings. cleanup removes the hooks first, so
 * no lambda holding references to a finished test's locals stays installed.
 */
#include "FolderFixtures.h"
#include "TestRegistry.h"

#include "FileListAdders.h"
#include "QtDesktopFolders.h"
#include "QtFilePicker.h"
#include "actions/MainWindowActions.h"
#include "filelist/FileListModel.h"
#include "folders/SampleFiles.h"
#include "platform/SettingsStore.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace quarrymark;
using namespace quarrymark::test;
using Shown = ScriptedUserInterface::Shown;

// The three buttons wired to a list model, with Qt's own dialogs answered by their test hooks.
class FileAddersTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The buttons are children of this widget, so resetting m_owner in cleanup deletes them,
        // and the raw button pointers are stale until the next init.
        m_owner = std::make_unique<QWidget>();
        m_addFiles = new QPushButton("Add Text File(s)", m_owner.get());
        m_addFolder = new QPushButton("Add All File(s) In Folder", m_owner.get());
        m_samples = new QPushButton("Load Sample/Example Files", m_owner.get());
        m_model = std::make_unique<FileListModel>();
        // The settings file lives in m_dir, which belongs to the test object rather than to one
        // test, so every test function reopens the same file.
        m_settings = std::make_unique<SettingsStore>(m_dir.filePath("settings.ini"), nullptr);
        m_ui = std::make_unique<ScriptedUserInterface>();
    }

    void cleanup()
    {
        // The hooks are static, and their lambdas capture the finished test's locals by reference;
        // clearing them keeps a later dialog from calling into destroyed variables.
        QtFilePicker::setDialogHookForTesting({});
        QtDesktopFolders::setDialogHookForTesting({});
        // Destroying the owner first removes the buttons before the model, store and interface
        // that connectFileListAdders was given.
        m_owner.reset();
        m_model.reset();
        m_settings.reset();
        m_ui.reset();
    }

    void addTextFiles_data()
    {
        QTest::addColumn<QStringList>("picked");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QList<Shown>>("shown");

        // The interface must show this text when the picked answer is too long, and then no file
        // is added.
        const QString tooMany =
            "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.";
        // The model already holds /data/a.txt when each row starts, so an empty answer (a cancel)
        // leaves just that entry.
        QTest::newRow("cancel") << QStringList() << QStringList{"/data/a.txt"} << QList<Shown>();
        QTest::newRow("one file") << QStringList{"/data/b.txt"} << QStringList{"/data/a.txt", "/data/b.txt"}
                                  << QList<Shown>();
        // Picked files are appended after what is there, in the order given, and /data/a.txt may
        // appear twice.
        QTest::newRow("three files in a folder")
            << QStringList{"/data/a.txt", "/data/b.csv", "/data/c.txt"}
            << QStringList{"/data/a.txt", "/data/a.txt", "/data/b.csv", "/data/c.txt"} << QList<Shown>();
        QTest::newRow("two files in the root")
            << QStringList{"/a.txt", "/b.txt"} << QStringList{"/data/a.txt", "/a.txt", "/b.txt"} << QList<Shown>();
        // Typed as "a.txt" "sub/b.csv" in the dialog: each path as picked, never the folder of the first.
        QTest::newRow("files from two folders")
            << QStringList{"/data/a.txt", "/data/sub/b.csv"}
            << QStringList{"/data/a.txt", "/data/a.txt", "/data/sub/b.csv"} << QList<Shown>();
        // Each name is 20 characters; for example, i = 7 gives "/data/loads-0007.txt". So 3000 of
        // them make 60000 characters before any separator, over the 30000 the row is named for.
        QStringList many;
        for (int i = 0; i < 3000; ++i)
            many.append(QStringLiteral("/data/loads-%1.txt").arg(i, 4, 10, QChar(u'0')));
        QTest::newRow("answer over 30000 characters")
            << many << QStringList{"/data/a.txt"} << QList({ScriptedUserInterface::messageShown(tooMany)});
    }

    void addTextFiles()
    {
        QFETCH(QStringList, picked);
        QFETCH(QStringList, expected);
        QFETCH(QList<Shown>, shown);
        m_model->append("/data/a.txt");
        QStringList dialogs;
        // The hook records the dialog's title, file mode and accept mode, followed by its name
        // filters, in one flat list, and returns the row's paths as though the person had picked
        // them.
        QtFilePicker::setDialogHookForTesting([&](QFileDialog& dialog) {
            dialogs.append(QStringList{dialog.windowTitle(), QString::number(dialog.fileMode()),
                                       QString::number(dialog.acceptMode())} +
                           dialog.nameFilters());
            return picked;
        });
        connectAdders(nullptr);

        m_addFiles->click();

        QCOMPARE(m_model->entries(), expected);
        QCOMPARE(m_ui->shown, shown);
        // Every row expects the same single dialog, including the cancel and the too-long answer,
        // so each click opens the picker exactly once.
        QCOMPARE(dialogs,
                 QStringList({"Add File(s) - Hold Ctrl to select multiple files",
                              QString::number(QFileDialog::ExistingFiles), QString::number(QFileDialog::AcceptOpen),
                              "Text Files (*.txt)", "CSV Files (*.csv)", "All Files (*.*)"}));
    }

    // Qt's dialog reads "*.*" in a filter's caption as names with a dot; the folder scan's "*.*" takes every
    // file. Choosing "All Files (*.*)" in the dialog shows every file too, the caption as it is; the other
    // filters keep to their extension.
    void allFilesFilterShowsFilesWithoutADot()
    {
        const QString folder = m_dir.filePath("pick");
        for (const char* name : {"README", "a.txt", "b.csv"})
            writeFile(folder + u'/' + QString::fromLatin1(name));
        const QList<QStringList> expected{{"a.txt"}, {"b.csv"}, {"README", "a.txt", "b.csv"}};
        QList<QStringList> shown;
        QStringList captions;
        // The hook shows the real dialog in the folder, steps through its filter combo box and
        // records what the dialog's own file model lists for each choice; it returns an empty
        // list, so the click adds nothing.
        QtFilePicker::setDialogHookForTesting([&](QFileDialog& dialog) {
            dialog.setDirectory(folder);
            dialog.show();
            auto* model = dialog.findChild<QFileSystemModel*>();
            auto* filters = dialog.findChild<QComboBox*>("fileTypeCombo");
            // Both children are looked up by the type and object name used in Qt's widget-based
            // dialog; if either is absent, the hook cancels and the comparisons below fail.
            if (!model || !filters)
                return QStringList();
            // The names are sorted so the comparison does not depend on the order in which the
            // model loads its rows.
            const auto names = [&] {
                QStringList listed;
                const QModelIndex root = model->index(folder);
                for (int row = 0; row < model->rowCount(root); ++row)
                    listed << model->index(row, 0, root).data().toString();
                listed.sort();
                return listed;
            };
            for (int choice = 0; choice < expected.size(); ++choice) {
                // Chosen as a person does, from the keyboard, which also tells the dialog of the choice.
                if (choice > 0)
                    QTest::keyClick(filters, Qt::Key_Down);
                // The folder is read in the background: what it shows once settled (or after two seconds).
                const bool settled = QTest::qWaitFor([&] { return names() == expected.at(choice); }, 2000);
                // A timeout is not reported here: the names recorded next show what the dialog did
                // list, and the final QCOMPARE reports the difference.
                Q_UNUSED(settled);
                shown << names();
                captions << filters->currentText();
            }
            dialog.hide();
            return QStringList();
        });
        connectAdders(nullptr);

        m_addFiles->click();

        QCOMPARE(shown, expected);
        QCOMPARE(captions, QStringList({"Text Files (*.txt)", "CSV Files (*.csv)", "All Files (*.*)"}));
    }

    void addFolderFiles()
    {
        const QString tree = m_dir.filePath("tree");
        for (const char* name : {"a.txt", "b.csv", "sub/c.txt"})
            writeFile(tree + u'/' + QString::fromLatin1(name));
        // The stored last folder is where the folder dialog must open, as the first check below
        // shows.
        m_settings->writeText(SettingKey::LastFolder, m_dir.path());
        QStringList dialogs;
        QtDesktopFolders::setDialogHookForTesting([&](QFileDialog& dialog) {
            dialogs << dialog.windowTitle() << dialog.directory().absolutePath() << QString::number(dialog.fileMode());
            // The answer carries a trailing slash, while the last folder stored afterwards is
            // expected without one.
            return tree + u'/';
        });
        // Answering "txt" to the extension prompt keeps a.txt and sub/c.txt (from the subfolder
        // too) and drops b.csv.
        m_ui->textAnswers.enqueue("txt");
        connectAdders(nullptr);

        m_addFolder->click();

        QCOMPARE(dialogs,
                 QStringList({"Please select folder:", m_dir.path(), QString::number(QFileDialog::Directory)}));
        QCOMPARE(m_model->entries(), QStringList({tree + "/a.txt", tree + "/sub/c.txt"}));
        QCOMPARE(m_ui->shown, QList({ScriptedUserInterface::promptShown(extensionPrompt())}));
        QCOMPARE(m_settings->readText(SettingKey::LastFolder), tree);
        // The interface is made busy once for the scan and released once, in that order.
        QCOMPARE(m_ui->busyChanges, QList<bool>({true, false}));
    }

    void loadSamples()
    {
        const QString program = m_dir.filePath("program");
        for (const char* name : {"Samples/One.csv", "Samples/Two.txt", "Samples/Three.txt"})
            writeFile(program + u'/' + QString::fromLatin1(name));
        // All three files are registered while they exist; Three.txt is deleted afterwards, and
        // the expected list holds only the two still on disk.
        registerSampleFiles(*m_settings, program);
        QVERIFY(QFile::remove(program + "/Samples/Three.txt"));
        ScriptedDesktop desktop;
        // The sample-folder question is answered no on the first click and yes on the second.
        m_ui->questionAnswers << false << true;
        connectAdders(&desktop, program);

        m_samples->click();
        m_samples->click();

        // After both clicks, the two surviving files are listed once, the question has appeared on
        // each click, and only the yes opened the Samples folder, with its trailing slash.
        QCOMPARE(m_model->entries(), QStringList({program + "/Samples/One.csv", program + "/Samples/Two.txt"}));
        QCOMPARE(m_ui->shown, QList<Shown>(2, ScriptedUserInterface::questionShown(sampleFolderQuestion())));
        QCOMPARE(desktop.opened, QStringList({program + "/Samples/"}));
    }

private:
    void connectAdders(DesktopFolders* desktop, const QString& program = {})
    {
        connectFileListAdders({m_addFiles, m_addFolder, m_samples}, *m_model, *m_settings, *m_ui, m_owner.get(),
                              program, nullptr, desktop);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QWidget> m_owner;
    QPushButton* m_addFiles = nullptr;
    QPushButton* m_addFolder = nullptr;
    QPushButton* m_samples = nullptr;
    std::unique_ptr<FileListModel> m_model;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<ScriptedUserInterface> m_ui;
};

QUARRYMARK_TEST(FileAddersTest)
#include "tst_fileadders.moc"
