/*
 * Tests path and folder helpers against a temporary folder rebuilt for each test. The folder holds
 * a plain and a hidden file, a plain and a hidden folder, links to the file and the folder, a
 * dangling link and a named pipe. CleanPath collapses separator runs, and the existence checks and
 * fileAttributes classify each kind of entry. ListHasItem compares exact text, and matchesWildcard
 * handles "*", "?" and dots without regard to letter case. ListFolderFiles lists the matching
 * files of a folder, and NameHasUnsafeChars flags control characters and the question mark.
 * Expected listings are passed through inListingOrder before they are compared.
 */
#include "FolderFixtures.h"
#include "TestRegistry.h"

#include "folders/FileHelpers.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace quarrymark;
using namespace quarrymark::test;

class FileHelpersTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A new QTemporaryDir for each test; destroying it in cleanup removes the folder and
        // everything in it.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_root = m_dir->path();
        writeFile(m_root + "/file.txt");
        writeFile(m_root + "/.hidden.txt");
        QVERIFY(QDir().mkpath(m_root + "/folder"));
        QVERIFY(QDir().mkpath(m_root + "/.hidden-folder"));
        QVERIFY(QFile::link(m_root + "/file.txt", m_root + "/link-to-file"));
        QVERIFY(QFile::link(m_root + "/folder", m_root + "/link-to-folder"));
        // Nothing named "gone" is ever created, so this link dangles.
        QVERIFY(QFile::link(m_root + "/gone", m_root + "/dangling"));
        // mkfifo is POSIX, so these tests need a POSIX system; 0600 gives the owner read and
        // write.
        QCOMPARE(::mkfifo(QFile::encodeName(m_root + "/pipe").constData(), 0600), 0);
    }

    void cleanup() { m_dir.reset(); }

    void cleanPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");

        // In a backslash path, a doubled backslash inside the path becomes one and longer runs
        // become two; at the start, the result is always two.
        QTest::newRow("doubled backslashes") << R"(C:\\data\\x.txt)"
                                             << R"(C:\data\x.txt)";
        QTest::newRow("three leave two") << R"(C:\data\\\x.txt)"
                                         << R"(C:\data\\x.txt)";
        QTest::newRow("four leave two") << R"(C:\data\\\\x.txt)"
                                        << R"(C:\data\\x.txt)";
        QTest::newRow("network path") << R"(\\server\\share\\x.txt)"
                                      << R"(\\server\share\x.txt)";
        QTest::newRow("four leading") << R"(\\\\server\x.txt)"
                                      << R"(\\server\x.txt)";
        // A single leading backslash is widened to two, the same form as a network path.
        QTest::newRow("one leading") << R"(\data\x.txt)"
                                     << R"(\\data\x.txt)";
        QTest::newRow("only backslashes") << R"(\\\)"
                                          << R"(\\)";
        QTest::newRow("empty") << ""
                               << "";
        // In a slash path, every run of slashes collapses to one, so "//" becomes the root "/".
        QTest::newRow("native clean") << "/home/ana/x.txt"
                                      << "/home/ana/x.txt";
        QTest::newRow("native doubled") << "//home//ana/x.txt"
                                        << "/home/ana/x.txt";
        QTest::newRow("native run of three") << "/home///x.txt"
                                             << "/home/x.txt";
        QTest::newRow("native root") << "//"
                                     << "/";
        // A backslash is an ordinary name character in a native path.
        QTest::newRow("native backslashes kept") << R"(/data/a\\b.txt)"
                                                 << R"(/data/a\\b.txt)";
    }

    void cleanPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(CleanPath(path), expected);
    }

    void existenceTests_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<bool>>("expected"); // FileIsPresent, IsFolder, FileCanBeOpened

        QTest::newRow("file") << "file.txt" << QList<bool>{true, false, true};
        QTest::newRow("hidden file") << ".hidden.txt" << QList<bool>{true, false, true};
        QTest::newRow("folder") << "folder" << QList<bool>{true, true, false};
        // A trailing slash still finds the folder.
        QTest::newRow("folder with trailing slash") << "folder/" << QList<bool>{true, true, false};
        QTest::newRow("link to file") << "link-to-file" << QList<bool>{true, false, true};
        // Links are followed: a link counts as what it points to.
        QTest::newRow("link to folder") << "link-to-folder" << QList<bool>{true, true, false};
        // A dangling link counts as absent in all three checks.
        QTest::newRow("dangling link") << "dangling" << QList<bool>{false, false, false};
        // A pipe exists but is neither a folder nor reported as openable.
        QTest::newRow("named pipe") << "pipe" << QList<bool>{true, false, false};
        QTest::newRow("missing") << "missing.txt" << QList<bool>{false, false, false};
        // A path below a file gives false three times rather than throwing.
        QTest::newRow("below a file") << "file.txt/x" << QList<bool>{false, false, false};
    }

    void existenceTests()
    {
        QFETCH(QString, name);
        QFETCH(QList<bool>, expected);
        const QString path = m_root + u'/' + name;
        QCOMPARE((QList<bool>{FileIsPresent(path), IsFolder(path), FileCanBeOpened(path)}), expected);
    }

    void emptyPathIsNothing()
    {
        // An empty path is not taken as any folder: all three checks are false, and fileAttributes
        // has no value.
        QCOMPARE((QList<bool>{FileIsPresent({}), IsFolder({}), FileCanBeOpened({})}), QList<bool>(3, false));
        QCOMPARE(fileAttributes({}), std::nullopt);
    }

    void attributes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("expected"); // -1: cannot be examined

        // The rows differ by 2 for a leading-dot name and by 1024 for a link; for example, a link
        // to a file is 1024 + 32 = 1056, and a dangling link is 1024 alone.
        QTest::newRow("file") << "file.txt" << 32;
        QTest::newRow("hidden file") << ".hidden.txt" << 34;
        QTest::newRow("folder") << "folder" << 16;
        QTest::newRow("hidden folder") << ".hidden-folder" << 18;
        QTest::newRow("link to file") << "link-to-file" << 1056;
        QTest::newRow("link to folder") << "link-to-folder" << 1040;
        QTest::newRow("dangling link") << "dangling" << 1024;
        // A named pipe gets 0, while a missing path gets no value at all.
        QTest::newRow("named pipe") << "pipe" << 0;
        QTest::newRow("missing") << "missing" << -1;
    }

    void attributes()
    {
        QFETCH(QString, name);
        QFETCH(int, expected);
        // value_or(-1) turns "cannot be examined" into a plain int, so all rows fit one column.
        QCOMPARE(fileAttributes(m_root + u'/' + name).value_or(-1), expected);
    }

    void listHasItem_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");

        // The list holds a duplicate; matching is exact text, so letter case and separators must
        // agree, and a prefix does not count.
        const QStringList entries{R"(C:\a.txt)", "/data/b.txt", R"(C:\a.txt)"};
        QTest::newRow("listed") << entries << R"(C:\a.txt)" << true;
        QTest::newRow("last entry") << entries << "/data/b.txt" << true;
        QTest::newRow("other letter case") << entries << R"(c:\a.txt)" << false;
        QTest::newRow("doubled separator") << entries << "/data//b.txt" << false;
        QTest::newRow("part of an entry") << entries << "/data/b" << false;
        QTest::newRow("empty list") << QStringList() << "/data/b.txt" << false;
    }

    void listHasItem()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(ListHasItem(StringFileList(entries), text), expected);
    }

    void wildcard_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("expected");

        QTest::newRow("extension") << "a.txt"
                                   << "*.txt" << true;
        QTest::newRow("other extension") << "a.csv"
                                         << "*.txt" << false;
        QTest::newRow("letter case ignored") << "NOTES.TXT"
                                             << "*.txt" << true;
        // The pattern must cover the whole name, so a trailing ".bak" fails.
        QTest::newRow("longer extension") << "a.txt.bak"
                                          << "*.txt" << false;
        QTest::newRow("name that is the extension") << ".txt"
                                                    << "*.txt" << true;
        // "*.*" matches names with no dot, and a trailing ".*" matches the bare name, as the
        // "data" row shows.
        QTest::newRow("all files, no dot") << "README"
                                           << "*.*" << true;
        QTest::newRow("all files, two dots") << "a.b.c"
                                             << "*.*" << true;
        QTest::newRow("dot star needs no extension") << "data"
                                                     << "data.*" << true;
        QTest::newRow("question mark") << "ab.txt"
                                       << "a?.txt" << true;
        QTest::newRow("question mark needs a character") << "a.txt"
                                                         << "a?.txt" << false;
        // Outside that trailing case a dot is literal, so "*..txt" needs two dots in the name.
        QTest::newRow("two dots in the pattern") << "a.txt"
                                                 << "*..txt" << false;
        QTest::newRow("two dots in the name") << "a..txt"
                                              << "*..txt" << true;
        // "*" must give back characters: matching the first ".txt" leaves text over, and a longer
        // "*" matches the last ".txt".
        QTest::newRow("star backtracks") << "a.txt.txt"
                                         << "*.txt" << true;
        // Letter case is ignored for non-ASCII letters too, such as É against é.
        QTest::newRow("non-ASCII letters") << "ÉTÉ.TXT"
                                           << "été.*" << true;
    }

    void wildcard()
    {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(bool, expected);
        QCOMPARE(matchesWildcard(name, pattern), expected);
    }

    void listFolderFiles_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("expected");

        // A matching folder and a named pipe are never among the names; links to files are.
        QTest::newRow("txt") << "*.txt" << QStringList{"file.txt", ".hidden.txt", "~temp.txt"};
        // "~temp.txt" and ".hidden.txt" are listed, but the folder "folder.txt" and the link to a
        // folder are not.
        QTest::newRow("all") << "*.*" << QStringList{"file.txt", ".hidden.txt", "~temp.txt", "b.csv", "link-to-file"};
        QTest::newRow("none") << "*.doc" << QStringList();
    }

    void listFolderFiles()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, expected);
        writeFile(m_root + "/~temp.txt");
        writeFile(m_root + "/b.csv");
        QVERIFY(QDir().mkpath(m_root + "/folder.txt"));
        // Adding a trailing slash to the folder must give the same names.
        const QStringList names = ListFolderFiles(m_root, pattern);
        QCOMPARE(names, inListingOrder(m_root, expected));
        QCOMPARE(ListFolderFiles(m_root + u'/', pattern), names);
    }

    void listFolderFilesOfFolderWithoutFiles()
    {
        QVERIFY(QDir().mkpath(m_root + "/empty/sub.txt"));
        // A folder holding only a sub-folder yields no names, even when that sub-folder's name
        // matches.
        QCOMPARE(ListFolderFiles(m_root + "/empty", "*.*"), QStringList());
    }

    void listFolderFilesTakesEveryName()
    {
        QStringList expected;
        // 101 files are written, so every name in a large folder must come back.
        for (int i = 1; i <= 101; ++i) {
            expected.append(QStringLiteral("f%1.txt").arg(i));
            writeFile(m_root + "/many/" + expected.last());
        }
        QCOMPARE(ListFolderFiles(m_root + "/many", "*.txt"), inListingOrder(m_root + "/many", expected));
    }

    // A folder that went away (or was never there) has no names, as a listing of it gives none; a folder
    // that cannot be read for another reason fails.
    void listFolderFilesOfAFolderThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("missing") << "missing"
                                 << "";
        QTest::newRow("a file") << "plain.txt"
                                << "";
        // Only the loop row fails, with the system's message for the path; a missing folder or a
        // plain file gives no names and no throw.
        QTest::newRow("link loop") << "loop"
                                   << "Cannot list the folder \"%1/\": Too many levels of symbolic links";
    }

    void listFolderFilesOfAFolderThatCannotBeRead()
    {
        QFETCH(QString, folder);
        QFETCH(QString, outcome);
        writeFile(m_root + "/plain.txt");
        // loop and loop2 point at each other, so resolving either never ends; the return values of
        // these calls are not checked.
        QFile::link(m_root + "/loop2", m_root + "/loop");
        QFile::link(m_root + "/loop", m_root + "/loop2");
        const QString path = m_root + u'/' + folder;
        QString actual;
        try {
            actual = ListFolderFiles(path, "*.*").join(u'|');
        } catch (const Failure& failure) {
            actual = failure.description();
        }
        // Only the error text has a %1 to fill with the path; the empty outcomes are compared as
        // they stand.
        QCOMPARE(actual, outcome.contains(u'%') ? outcome.arg(path) : outcome);
    }

    void unsafeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");

        // Ordinary letters, digits, spaces and accented letters are not unsafe.
        QTest::newRow("plain") << "Reports 2021" << false;
        QTest::newRow("accented") << "Résumés" << false;
        // The rows sample the C0 codes, DEL and the C1 range up to U+009F; U+00A0, just past that
        // range, is not unsafe.
        QTest::newRow("tab") << "a\tb" << true;
        QTest::newRow("unit separator") << QStringLiteral("a\u001fb") << true;
        QTest::newRow("delete") << QStringLiteral("a\u007fb") << true;
        QTest::newRow("C1 control") << QStringLiteral("a\u0092b") << true;
        QTest::newRow("last C1 control") << QStringLiteral("a\u009fb") << true;
        QTest::newRow("no-break space") << QStringLiteral("a\u00a0b") << false;
        // Only the control codes count: the typographic apostrophe is an ordinary character here.
        QTest::newRow("typographic apostrophe") << QStringLiteral("it\u2019s") << false;
        // The question mark is the one printable character here that counts as unsafe.
        QTest::newRow("question mark") << "why?" << true;
        // An empty name has nothing unsafe in it.
        QTest::newRow("empty") << "" << false;
    }

    void unsafeNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, expected);
        QCOMPARE(NameHasUnsafeChars(name), expected);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
};

QUARRYMARK_TEST(FileHelpersTest)
#include "tst_filehelpers.moc"
