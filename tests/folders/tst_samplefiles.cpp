/*
 * Tests the sample-file helpers: descrambling by character codes and its inverse, a path list's
 * round trip through the settings file, registering the files beside a program, and loading the
 * recorded samples into a file list through scripted user interface and desktop doubles. init
 * gives each test a fresh temporary folder holding a program folder with two sample files, plus a
 * settings store, and cleanup releases both. Loading reads the record kept under
 * SettingKey::Snapshot, so the tests write it there first with sampleListText.
 */
#include "FolderFixtures.h"
#include "TestRegistry.h"

#include "actions/MainWindowActions.h"
#include "folders/SampleFiles.h"
#include "platform/SettingsStore.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quarrymark;
using namespace quarrymark::test;

namespace {

// A list that refuses every new entry, to show how a failure while loading is reported.
class RefusingFileList : public StringFileList
{
public:
    // Throws on the very first append, and the failure's text is the message the last test expects
    // to see reported.
    void append(const QString&) override { throw Failure(QStringLiteral("The list cannot take more entries.")); }
};

} // namespace

class SampleFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_program = m_dir->path() + "/program";
        // Written in this order, Quarries.csv before Loads.txt, which is also the order loading
        // appends them.
        m_samples = QStringList{m_program + "/Samples/Quarries.csv", m_program + "/Samples/Loads.txt"};
        for (const QString& path : std::as_const(m_samples))
            writeFile(path);
        m_settings = std::make_unique<SettingsStore>(m_dir->path() + "/settings.ini", nullptr);
    }

    void cleanup()
    {
        // The store, whose file lies inside the temporary folder, is dropped before the folder
        // itself is removed.
        m_settings.reset();
        m_dir.reset();
    }

    void descramble_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        // F(70)-m(109), a(97)-a(97), l(108)-r(114), s(115)-i(105), e(101)-g(103), each plus 255 when not above 0.
        QTest::newRow("the word False") << "False"
                                        << "marigold" << QStringLiteral("\u00d8\u00ff\u00f9\n\u00fd");
        // The key has eight characters, so the ninth character of the text is paired with the
        // key's first character again.
        QTest::newRow("key starts again after its end")
            << QStringLiteral("\u00ce\u00c2\u00d3\u00ca\u00c8\u00d0\u00cd\u00c5\u00ce") << "marigold"
            << "aaaaaaaaa";
        // 6 (54) minus m (109) gives -55, which is not above 0, so 255 is added, giving 200, the
        // code 00c8.
        QTest::newRow("wrapped code") << "6"
                                      << "m" << QStringLiteral("\u00c8");
        QTest::newRow("empty") << ""
                               << "marigold"
                               << "";
    }

    void descramble()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(DescrambleText(text, key), expected);
        // The reverse direction is checked for every row except the one holding the word False.
        if (text != u"False")
            QCOMPARE(scrambleText(expected, key), text);
    }

    void descramblingLetsEventsThrough()
    {
        ScriptedUserInterface ui;
        DescrambleText("False", "marigold", &ui);
        QCOMPARE(ui.pumps, 1); // the first call works, the rest fall within the same interval
    }

    void sampleListSurvivesTheSettingsFile()
    {
        // Control characters and every other character up to code 255 (less the separator) in a path, so
        // the stored text holds a wide spread of codes, control codes included.
        QString everyCharacter;
        // Codes run from 1 to 255; the separator is left out because it would split the path.
        for (char16_t c = 1; c < 256; ++c) {
            if (c != u'|')
                everyCharacter.append(QChar(c));
        }
        const QStringList paths{"/opt/quarrymark/Samples/a.csv", QStringLiteral("/home/zoë/Ωmega/b|c.txt"),
                                everyCharacter};
        m_settings->writeText(SettingKey::Snapshot, sampleListText(paths));
        SettingsStore reopened(m_settings->filePath(), nullptr);
        // A path holding the separator comes back as two entries, while the path made of every
        // other code survives whole after the settings file is reopened.
        QCOMPARE(sampleListPaths(reopened.readText(SettingKey::Snapshot)),
                 QStringList({paths[0], "/home/zoë/Ωmega/b", "c.txt", paths[2]}));
    }

    void sampleListPieces_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("nothing") << QStringList() << QStringList();
        QTest::newRow("empty pieces kept") << QStringList{"/a", "", "/b"} << QStringList{"/a", "", "/b"};
        QTest::newRow("one path") << QStringList{"/a"} << QStringList{"/a"};
    }

    void sampleListPieces()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, expected);
        // The round trip keeps empty pieces where they were and turns an empty list into an empty
        // list.
        QCOMPARE(sampleListPaths(sampleListText(paths)), expected);
    }

    void registeredSamplesAreTheFilesBesideTheProgram()
    {
        // A folder inside Samples is not registered; the two files come back in name order,
        // Loads.txt before Quarries.csv, not in the order init wrote them.
        QVERIFY(QDir().mkpath(m_program + "/Samples/not-a-file"));
        registerSampleFiles(*m_settings, m_program);
        QCOMPARE(sampleListPaths(m_settings->readText(SettingKey::Snapshot)),
                 QStringList({m_program + "/Samples/Loads.txt", m_program + "/Samples/Quarries.csv"}));
    }

    void samplesAreAddedOnceAndTheFolderIsOffered()
    {
        m_settings->writeText(SettingKey::Snapshot, sampleListText(m_samples));
        ScriptedUserInterface ui;
        // The answers are used in turn: no on the first load, so no folder opens, and yes on the
        // second.
        ui.questionAnswers << false << true;
        ScriptedDesktop desktop;
        StringFileList list({"/mine.txt"});

        LoadSampleFiles(list, *m_settings, ui, desktop, m_program);
        QCOMPARE(list.entries, QStringList{"/mine.txt"} + m_samples);
        QCOMPARE(desktop.opened, QStringList());

        // The second load adds nothing new, because both samples are already listed, yet it asks
        // the question again, and this time the Samples folder opens with a trailing slash.
        LoadSampleFiles(list, *m_settings, ui, desktop, m_program);
        QCOMPARE(list.entries, QStringList{"/mine.txt"} + m_samples);
        QCOMPARE(desktop.opened, QStringList({m_program + "/Samples/"}));
        QCOMPARE(ui.shown,
                 QList<ScriptedUserInterface::Shown>(2, ScriptedUserInterface::questionShown(sampleFolderQuestion())));
    }

    void onlyPresentAndUnlistedSamplesAreAdded_data()
    {
        QTest::addColumn<QStringList>("listed"); // in the program folder
        QTest::addColumn<QStringList>("stored"); // in the program folder
        QTest::addColumn<QStringList>("expected");

        const QStringList both{"/Samples/Quarries.csv", "/Samples/Loads.txt"};
        // Entries are matched by exact text, so a different letter case or a doubled separator
        // does not count as already listed.
        QTest::newRow("other letter case is another entry")
            << QStringList{"/samples/quarries.csv"} << both << QStringList{"/samples/quarries.csv"} + both;
        QTest::newRow("doubled separator is another entry")
            << QStringList{"/Samples//Loads.txt"} << both << QStringList{"/Samples//Loads.txt"} + both;
        QTest::newRow("listed one is skipped")
            << QStringList{"/Samples/Loads.txt"} << both << QStringList{"/Samples/Loads.txt", "/Samples/Quarries.csv"};
        // Gone.txt was never written by init, so it is missing on disk.
        QTest::newRow("missing one is skipped")
            << QStringList() << QStringList{"/Samples/Gone.txt", "/Samples/Loads.txt", "/Samples/Quarries.csv"}
            << QStringList{"/Samples/Loads.txt", "/Samples/Quarries.csv"};
        QTest::newRow("empty piece is skipped")
            << QStringList() << QStringList{"", "/Samples/Loads.txt"} << QStringList{"/Samples/Loads.txt"};
    }

    void onlyPresentAndUnlistedSamplesAreAdded()
    {
        QFETCH(QStringList, listed);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, expected);
        // Only non-empty pieces get the program folder in front, so an empty stored piece stays
        // empty.
        const auto inProgram = [&](QStringList paths) {
            for (QString& path : paths)
                path = path.isEmpty() ? path : m_program + path;
            return paths;
        };
        m_settings->writeText(SettingKey::Snapshot, sampleListText(inProgram(stored)));
        ScriptedUserInterface ui;
        ScriptedDesktop desktop;
        StringFileList list(inProgram(listed));
        LoadSampleFiles(list, *m_settings, ui, desktop, m_program);
        QCOMPARE(list.entries, inProgram(expected));
    }

    // With nothing recorded, nothing is added, yet the folder question is still shown once.
    void withoutARecordTheQuestionIsStillAsked()
    {
        ScriptedUserInterface ui;
        ScriptedDesktop desktop;
        StringFileList list;
        loadSampleFilesClicked(list, *m_settings, ui, desktop, m_program);
        QCOMPARE(list.entries, QStringList());
        QCOMPARE(ui.shown, QList({ScriptedUserInterface::questionShown(sampleFolderQuestion())}));
    }

    void failureIsReportedAndEndsTheLoading()
    {
        m_settings->writeText(SettingKey::Snapshot, sampleListText(m_samples));
        ScriptedUserInterface ui;
        ScriptedDesktop desktop;
        RefusingFileList list;
        loadSampleFilesClicked(list, *m_settings, ui, desktop, m_program);
        // Only the error is shown and no question follows, so the first refused append ends the
        // loading.
        QCOMPARE(ui.shown,
                 QList({ScriptedUserInterface::errorShown("The list cannot take more entries.",
                                                          ErrorLocation::handler("Form2.PushButton9_Click"), 100)}));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    QString m_program;
    QStringList m_samples;
};

QUARRYMARK_TEST(SampleFilesTest)
#include "tst_samplefiles.moc"
