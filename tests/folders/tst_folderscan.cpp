/*
 * Tests the folder walk and the "add all files in folder" action on a temporary tree rebuilt for
 * each test. GetSubDirectories2016 extends a list of slash-ended folder paths in place, level by
 * level, and lets events through the user interface as it goes. AddFolderTreeFiles walks a tree
 * and appends the paths of matching files to a StringFileList. addAllFilesInFolderClicked asks for
 * an extension and then a folder, and stores both in settings. It holds the busy state during the
 * scan and reports failures as errors. treeFolders and treeFiles build the expected lists from the
 * file system's listing order.
 */
#include "FolderFixtures.h"
#include "TestRegistry.h"

#include "actions/MainWindowActions.h"
#include "folders/FileHelpers.h"
#include "folders/FolderScan.h"
#include "platform/ApplicationTitle.h"
#include "platform/SettingsStore.h"

#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace quarrymark;
using namespace quarrymark::test;

namespace {

// The files of the test tree that each kind of answer takes, folder by folder (relative to the tree).
const QMap<QString, QStringList> kTextFiles{
    {"", {"a.txt", "link.txt"}}, {"sub", {"c.txt"}}, {".cache", {"e.txt"}}, {"sub/deeper", {"d.TXT"}}};
// "*.*" adds b.csv and the extensionless NOTES to the text files; "~" files, hidden files, the
// pipe and dir.txt stay out in both maps.
const QMap<QString, QStringList> kAllFiles{{"", {"a.txt", "link.txt", "b.csv", "NOTES"}},
                                           {"sub", {"c.txt"}},
                                           {".cache", {"e.txt"}},
                                           {"sub/deeper", {"d.TXT"}}};

} // namespace

class FolderScanTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_root = m_dir->path();
        // The tree sits one level below the root, so the "empty", "long", "perm" and loop folders
        // can be made beside it without being scanned.
        m_tree = m_root + "/tree";
        // Taken: ordinary files, a link to a file, a hidden folder's files, any letter case.
        // Left out: "~" files, hidden files, a named pipe, a folder named like a file, a link to a folder.
        for (const char* name : {"a.txt", "~a.txt", ".h.txt", "b.csv", "NOTES", "sub/c.txt", "sub/~c.txt",
                                 "sub/deeper/d.TXT", ".cache/e.txt"})
            writeFile(m_tree + u'/' + QString::fromUtf8(name));
        QVERIFY(QDir().mkpath(m_tree + "/dir.txt"));
        QVERIFY(QFile::link(m_tree + "/a.txt", m_tree + "/link.txt"));
        // "loop" links to the tree itself; it is never followed, so the walk ends.
        QVERIFY(QFile::link(m_tree, m_tree + "/loop"));
        QCOMPARE(::mkfifo(QFile::encodeName(m_tree + "/pipe.txt").constData(), 0600), 0);
        QVERIFY(QDir().mkpath(m_root + "/empty/nothing/here"));
        // The settings file lives in the temporary folder, so each test starts with no stored
        // answers.
        m_settings = std::make_unique<SettingsStore>(m_root + "/settings.ini", nullptr);
    }

    void cleanup()
    {
        // The settings store is destroyed before the folder that holds its file.
        m_settings.reset();
        m_dir.reset();
    }

    void treeIsWalkedLevelByLevel()
    {
        ScriptedUserInterface ui;
        QStringList folders{m_tree + u'/'};
        // true asks for the full depth; pumps shows that events were let through during the walk.
        GetSubDirectories2016(folders, true, ui);
        QCOMPARE(folders, treeFolders());
        QCOMPARE(ui.shown, QList<ScriptedUserInterface::Shown>());
        QVERIFY(ui.pumps > 0);
    }

    void withoutRecursionOnlyChildrenAreAdded()
    {
        ScriptedUserInterface ui;
        QStringList folders{m_tree + u'/'};
        GetSubDirectories2016(folders, false, ui);
        // Without recursion only the start folder and its three children remain.
        QCOMPARE(folders, treeFolders().mid(0, 4));
    }

    void startEntriesStayInTheirOrder()
    {
        ScriptedUserInterface ui;
        const QString sub = m_tree + "/sub/";
        const QString missing = m_root + "/missing/";
        // Start entries are kept as given, even a missing folder and a repeat; each "sub" entry
        // adds its child, so "deeper/" appears twice, and the missing one adds nothing.
        QStringList folders{sub, missing, sub};
        GetSubDirectories2016(folders, true, ui);
        QCOMPARE(folders, QStringList({sub, missing, sub, sub + "deeper/", sub + "deeper/"}));
    }

    void unsafeFolderNamesAreSkippedWithTheirTrees()
    {
        const QString base = m_root + "/names/";
        for (const QString& name : {QStringLiteral("why?"), QStringLiteral("tab\tname"), QStringLiteral("c1\u0085name"),
                                    QStringLiteral("plain")})
            writeFile(base + name + "/child/f.txt");
        ScriptedUserInterface ui;
        QStringList folders{base};
        GetSubDirectories2016(folders, true, ui);
        // Only "plain" and its child remain; the "?", tab and U+0085 names are skipped with their
        // children.
        QCOMPARE(folders, QStringList({base, base + "plain/", base + "plain/child/"}));
    }

    void longFolderPathsAreNotWalked()
    {
        // The second level's path reaches the length limit: it is listed, its own sub-folders are not.
        const QString base = m_root + "/long/";
        // first adds 101 characters and second a further 201, and the temporary path's length
        // varies, so the QVERIFY guards that first stays under 260 while second reaches it.
        const QString first = base + QString(100, u'a') + u'/';
        const QString second = first + QString(200, u'b') + u'/';
        QVERIFY(first.size() < 260 && second.size() >= 260);
        writeFile(second + "in-second.txt");
        writeFile(second + "third/in-third.txt");
        ScriptedUserInterface ui;
        QStringList folders{base};
        GetSubDirectories2016(folders, true, ui);
        QCOMPARE(folders, QStringList({base, first, second}));

        StringFileList list;
        AddFolderTreeFiles(m_root + "/long", "*.txt", list, ui);
        // Files in the second folder are still added, but its "third" sub-folder is not walked, so
        // in-third.txt is missing.
        QCOMPARE(list.entries, QStringList({second + "in-second.txt"}));
    }

    void unreachableFolderIsLeftOutSilently()
    {
        const QString base = m_root + "/perm";
        writeFile(base + "/top.txt");
        writeFile(base + "/open/x.txt");
        writeFile(base + "/locked/y.txt");
        writeFile(base + "/locked/inner/z.txt");
        // Read, write and enter for the owner; read and enter for group and others.
        const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(m_root, everyone));
        QVERIFY(QFile::setPermissions(base, everyone));
        QVERIFY(QFile::setPermissions(base + "/open", everyone));
        // "locked" gets no permissions at all, so an unprivileged process can neither list nor
        // enter it.
        QVERIFY(QFile::setPermissions(base + "/locked", QFile::Permissions()));

        ScriptedUserInterface ui;
        QStringList folders{base + u'/'};
        StringFileList list;
        {
            UnprivilegedScope unprivileged;
            // Where permission bits do not bind the process, the outcome could not be checked, so
            // the test is skipped.
            if (!unprivileged.effective())
                QSKIP("file permissions cannot be enforced here");
            GetSubDirectories2016(folders, true, ui);
            AddFolderTreeFiles(base, "*.*", list, ui);
        }
        // Permissions are restored before any QCOMPARE, because a failing one returns at once and
        // would leave a tree the temporary folder cannot delete.
        QVERIFY(QFile::setPermissions(base + "/locked", everyone));
        QCOMPARE(folders, QStringList({base + u'/', base + "/open/"}));
        QCOMPARE(list.entries, QStringList({base + "/top.txt", base + "/open/x.txt"}));
        // The unreadable folder is left out without any error being shown.
        QCOMPARE(ui.shown, QList<ScriptedUserInterface::Shown>());
    }

    void folderThatVanishesIsLeftOut()
    {
        const QString gone = m_root + "/gone/";
        const QString kept = m_root + "/kept/";
        writeFile(gone + "child/f.txt");
        writeFile(kept + "child/f.txt");
        ScriptedUserInterface ui;
        // The folder goes while the scan lets events through, between its test and its listing.
        ui.onPump = [&] {
            // The exists() check makes the removal happen only once, at the first pump.
            if (QDir(gone).exists())
                QVERIFY(QDir(gone).removeRecursively());
        };
        QStringList folders{gone, kept};
        GetSubDirectories2016(folders, true, ui);
        // A start folder that vanishes during the scan is dropped, unlike a folder missing from
        // the outset, which stays (see startEntriesStayInTheirOrder).
        QCOMPARE(folders, QStringList({kept, kept + "child/"}));
        QCOMPARE(ui.shown, QList<ScriptedUserInterface::Shown>());
    }

    void protectedFolder_data()
    {
        QTest::addColumn<int>("attributes");
        QTest::addColumn<bool>("expected");

        // 22, and 22 plus 1024, count as protected; adding 1 or 32 to 22, or dropping bits from
        // it, does not.
        QTest::newRow("directory system hidden") << 22 << true;
        QTest::newRow("with reparse point") << 1046 << true;
        QTest::newRow("also read-only") << 23 << false;
        QTest::newRow("also archive") << 54 << false;
        QTest::newRow("hidden folder") << 18 << false;
        QTest::newRow("plain folder") << 16 << false;
        QTest::newRow("linked folder") << 1040 << false;
    }

    void protectedFolder()
    {
        QFETCH(int, attributes);
        QFETCH(bool, expected);
        QCOMPARE(isProtectedFolder(attributes), expected);
    }

    void rootFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("expected");

        QTest::newRow("root") << "/" << true;
        // A doubled separator still counts as the root; an empty string does not.
        QTest::newRow("root with doubled separator") << "//" << true;
        QTest::newRow("folder below the root") << "/tmp/" << false;
        QTest::newRow("empty") << "" << false;
    }

    void rootFolder()
    {
        QFETCH(QString, folder);
        QFETCH(bool, expected);
        QCOMPARE(isRootFolder(folder), expected);
    }

    void treeFilesAreAddedInScanOrder_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("allFiles");

        QTest::newRow("txt") << "*.txt" << false;
        QTest::newRow("every file") << "*.*" << true;
    }

    void treeFilesAreAddedInScanOrder()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, allFiles);
        ScriptedUserInterface ui;
        StringFileList list;
        AddFolderTreeFiles(m_tree, pattern, list, ui);
        // The expected files follow treeFolders' order, folder by folder.
        QCOMPARE(list.entries, treeFiles(allFiles ? kAllFiles : kTextFiles));
    }

    void sameFolderTwiceAddsEveryFileTwice()
    {
        ScriptedUserInterface ui;
        // Existing entries stay first, and adding the same folder twice appends its files again,
        // with no deduplication.
        StringFileList list({"/earlier.txt"});
        AddFolderTreeFiles(m_tree + "/sub", "*.txt", list, ui);
        AddFolderTreeFiles(m_tree + "/sub", "*.txt", list, ui);
        const QStringList once{m_tree + "/sub/c.txt", m_tree + "/sub/deeper/d.TXT"};
        QCOMPARE(list.entries, QStringList{"/earlier.txt"} + once + once);
    }

    void folderThatCannotBeListedFails()
    {
        ScriptedUserInterface ui;
        StringFileList list;
        try {
            QFile::link(m_root + "/loop2", m_root + "/loop");
            QFile::link(m_root + "/loop", m_root + "/loop2");
            // The path passes through the loop, so listing fails and the Failure propagates out of
            // AddFolderTreeFiles.
            AddFolderTreeFiles(m_root + "/loop", "*.*", list, ui);
            QFAIL("no failure");
        } catch (const Failure& failure) {
            QCOMPARE(
                failure.description(),
                QStringLiteral("Cannot list the folder \"%1/loop/\": Too many levels of symbolic links").arg(m_root));
        }
    }

    void buttonAddsTheMatchingFiles_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("folder"); // in the test's folder
        QTest::addColumn<QString>("taken");  // which files of the tree: none, text or all

        QTest::newRow("txt") << "txt"
                             << "tree"
                             << "text";
        QTest::newRow("star") << "*"
                              << "tree"
                              << "all";
        // The answer "txt" takes the text files and "*" every file, while ".txt" with its leading
        // dot takes none.
        QTest::newRow("leading dot") << ".txt"
                                     << "tree"
                                     << "none";
        // "empty" holds only nested folders, so no files are added.
        QTest::newRow("empty tree") << "*"
                                    << "empty"
                                    << "none";
    }

    void buttonAddsTheMatchingFiles()
    {
        QFETCH(QString, answer);
        QFETCH(QString, folder);
        QFETCH(QString, taken);
        // The row gives only a name; it is made into a path inside the test's folder.
        folder = m_root + u'/' + folder;
        const QStringList expected = taken == u"text"  ? treeFiles(kTextFiles)
                                     : taken == u"all" ? treeFiles(kAllFiles)
                                                       : QStringList();

        PromptRecordingUserInterface ui;
        ui.textAnswers.enqueue(answer);
        ScriptedDesktop desktop;
        desktop.answers.enqueue(folder);
        StringFileList list;
        addAllFilesInFolderClicked(ui, desktop, *m_settings, list);

        QCOMPARE(list.entries, expected);
        // Exactly one prompt is shown, and with nothing stored its default is "txt".
        QCOMPARE(ui.shown, QList({ScriptedUserInterface::promptShown(extensionPrompt())}));
        QCOMPARE(ui.defaults, QStringList({"txt"}));
        // The folder dialog opens with an empty start path when no last folder is stored.
        QCOMPARE(desktop.picks, QList<ScriptedDesktop::PickRequest>({{"Please select folder:", ""}}));
        // Both answers are stored: the extension as typed and the chosen folder.
        QCOMPARE(
            (QStringList{m_settings->readText(SettingKey::Extension), m_settings->readText(SettingKey::LastFolder)}),
            (QStringList{answer, folder}));
        // The busy state is set for the scan and cleared afterwards.
        QCOMPARE(ui.busyChanges, QList<bool>({true, false}));
    }

    void buttonOffersTheLastAnswers()
    {
        // The stored answers become the prompt's default and the folder dialog's start path.
        m_settings->writeText(SettingKey::Extension, "csv");
        m_settings->writeText(SettingKey::LastFolder, m_tree);
        PromptRecordingUserInterface ui;
        ui.textAnswers.enqueue("csv");
        ScriptedDesktop desktop;
        StringFileList list;
        addAllFilesInFolderClicked(ui, desktop, *m_settings, list);
        QCOMPARE(ui.defaults, QStringList({"csv"}));
        QCOMPARE(desktop.picks, QList<ScriptedDesktop::PickRequest>({{"Please select folder:", m_tree}}));
    }

    void cancelAtThePromptChangesNothing()
    {
        ScriptedUserInterface ui; // no answer: Cancel
        ScriptedDesktop desktop;
        StringFileList list({"/kept.txt"});
        addAllFilesInFolderClicked(ui, desktop, *m_settings, list);
        QCOMPARE(ui.shown, QList({ScriptedUserInterface::promptShown(extensionPrompt())}));
        // The prompt's caption is the application title.
        QCOMPARE(ui.shown.at(0).caption, ApplicationTitle());
        // Cancel at the prompt opens no folder dialog, stores nothing and never enters the busy
        // state.
        QCOMPARE(desktop.picks.size(), 0);
        QCOMPARE(
            (QList<bool>{m_settings->contains(SettingKey::Extension), m_settings->contains(SettingKey::LastFolder)}),
            QList<bool>(2, false));
        QCOMPARE(list.entries, QStringList({"/kept.txt"}));
        QCOMPARE(ui.busyChanges, QList<bool>());
    }

    void cancelInTheFolderDialogKeepsTheExtension()
    {
        m_settings->writeText(SettingKey::LastFolder, "/earlier");
        ScriptedUserInterface ui;
        ui.textAnswers.enqueue("log");
        ScriptedDesktop desktop; // no answer: Cancel
        StringFileList list;
        addAllFilesInFolderClicked(ui, desktop, *m_settings, list);
        // The extension is stored as soon as it is answered, before the folder dialog, and the
        // earlier folder survives the cancel.
        QCOMPARE(
            (QStringList{m_settings->readText(SettingKey::Extension), m_settings->readText(SettingKey::LastFolder)}),
            (QStringList{"log", "/earlier"}));
        QCOMPARE(list.entries, QStringList());
        QCOMPARE(ui.busyChanges, QList<bool>());
    }

    void buttonDoesNothingWhileBusy()
    {
        ScriptedUserInterface ui;
        // Already busy: the click returns at once, with no prompt and no pick, and busyChanges
        // holds only this setBusy(true).
        ui.setBusy(true);
        ui.textAnswers.enqueue("txt");
        ScriptedDesktop desktop;
        desktop.answers.enqueue(m_tree);
        StringFileList list;
        addAllFilesInFolderClicked(ui, desktop, *m_settings, list);
        QCOMPARE(ui.shown, QList<ScriptedUserInterface::Shown>());
        QCOMPARE(list.entries, QStringList());
        QCOMPARE(ui.busyChanges, QList<bool>({true}));
    }

    void scanFailureIsReportedAndEndsTheBusyState()
    {
        // A folder reached through a loop of links cannot be listed.
        const QString missing = m_root + "/loop";
        QFile::link(m_root + "/loop2", m_root + "/loop");
        QFile::link(m_root + "/loop", m_root + "/loop2");
        ScriptedUserInterface ui;
        ui.textAnswers.enqueue("txt");
        ScriptedDesktop desktop;
        desktop.answers.enqueue(missing);
        StringFileList list;
        addAllFilesInFolderClicked(ui, desktop, *m_settings, list);
        QCOMPARE(
            ui.shown,
            QList({ScriptedUserInterface::promptShown(extensionPrompt()),
                   ScriptedUserInterface::errorShown(
                       QStringLiteral("Cannot list the folder \"%1/\": Too many levels of symbolic links").arg(missing),
                       ErrorLocation::handler("Form2.PushButton4_Click"), 114)}));
        QCOMPARE(ui.busyChanges, QList<bool>({true, false}));
        QCOMPARE(m_settings->readText(SettingKey::LastFolder), missing);
    }

private:
    // The folders of the test tree in the scan's order: the tree, its children as the file system lists
    // them (never the linked "loop"), then the grandchild.
    QStringList treeFolders() const
    {
        QStringList folders{m_tree + u'/'};
        // dir.txt is a real folder, so it is among the children even though it holds no files;
        // only "sub" has a child of its own.
        for (const QString& child : inListingOrder(m_tree, {"dir.txt", "sub", ".cache"}))
            folders.append(m_tree + u'/' + child + u'/');
        folders.append(m_tree + "/sub/deeper/");
        return folders;
    }

    QStringList treeFiles(const QMap<QString, QStringList>& taken) const
    {
        QStringList files;
        for (const QString& folder : treeFolders()) {
            // Trace: m_tree + "/sub/deeper/" gives "sub/deeper/", chopped to "sub/deeper"; the
            // tree itself gives "", the map's key for the top level.
            QString relative = folder.mid(m_tree.size() + 1);
            if (!relative.isEmpty())
                relative.chop(1);
            // A folder missing from the map gets an empty list from value(), so it adds no files.
            for (const QString& name : inListingOrder(folder, taken.value(relative)))
                files.append(folder + name);
        }
        return files;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    QString m_root;
    QString m_tree;
};

QUARRYMARK_TEST(FolderScanTest)
#include "tst_folderscan.moc"
