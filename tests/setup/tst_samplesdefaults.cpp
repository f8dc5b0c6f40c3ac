/*
 * Runs the samples set-up program as a child process for a throwaway user and checks three things.
 * With --system-defaults it writes a system-wide settings file under the user's $XDG_CONFIG_DIRS
 * folder and leaves the user's own file alone. --list then reports the shipped samples moved under
 * the prefix it was given. A user's own record outranks those defaults. Every test builds its own
 * SetupUser, so no state is shared between them. The samples beside the tool in the build folder
 * give both the expected names and their expected order.
 */
#include "SetupProgram.h"
#include "TestRegistry.h"

#include "folders/SampleFiles.h"

#include <QFileInfo>
#include <QTest>

using namespace quarrymark;
using quarrymark::test::SetupUser;

namespace {

QString registerProgram()
{
    // The build passes the tool's path in this macro; the folder holding the tool is also where
    // the shipped samples are looked up.
    return QStringLiteral(QUARRYMARK_REGISTER_SAMPLES);
}

// The sample files beside the tool in the build folder, as a package ships them.
QStringList shippedSamples()
{
    // The order of this list is the order that --list output is compared against.
    return sampleFilesIn(samplesFolder(QFileInfo(registerProgram()).absolutePath()));
}

QStringList lines(const QString& text)
{
    // SkipEmptyParts drops the empty piece after the final newline, so "a\nb\n" gives two entries,
    // not three.
    return text.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// A package cannot record the samples for its users; it ships system-wide defaults instead, which every user
// who recorded none reads.
class SamplesDefaultsTest : public QObject
{
    Q_OBJECT

private slots:
    // Every later check compares against this list, so too few samples in the build folder fails
    // here instead of comparing lists that are nearly empty.
    void initTestCase() { QVERIFY(shippedSamples().size() >= 4); }

    void aUserWhoRecordedNoneIsOfferedTheInstalledSamples()
    {
        SetupUser user;
        QVERIFY(user.isValid());
        // The defaults file sits under the system folder in the same Veltrane/Veltrane.ini layout
        // as the user's own settings file.
        const QString defaults = user.systemFolder() + QStringLiteral("/Veltrane/Veltrane.ini");
        // The third argument is a prefix that need not exist on disk; the expected paths below are
        // built from it as plain strings.
        const SetupUser::Outcome written = user.run(registerProgram(), {QStringLiteral("--system-defaults"), defaults,
                                                                        QStringLiteral("/opt/qm/share/quarrymark/")});
        QCOMPARE(written.exitCode, 0);
        QVERIFY(!QFileInfo::exists(user.settingsFile()));

        QStringList installed;
        // Each shipped sample keeps its file name under the given prefix: a build-folder sample
        // "x" is expected as "/opt/qm/share/quarrymark/Samples/x".
        for (const QString& path : shippedSamples())
            installed.append(QStringLiteral("/opt/qm/share/quarrymark/Samples/") + QFileInfo(path).fileName());
        const SetupUser::Outcome offered = user.run(registerProgram(), {QStringLiteral("--list")});
        QCOMPARE(offered.exitCode, 0);
        QCOMPARE(lines(offered.output), installed);
        // Reading the defaults writes nothing for the user.
        QVERIFY(!QFileInfo::exists(user.settingsFile()));

        // The user's own record comes first.
        QCOMPARE(user.run(registerProgram(), {}).exitCode, 0);
        // A run with no arguments records the samples for the user, and --list then gives the
        // build-folder paths instead of the defaults.
        QCOMPARE(lines(user.run(registerProgram(), {QStringLiteral("--list")}).output), shippedSamples());
    }

    void defaultsOfAnEarlierBuildAreReplaced()
    {
        SetupUser user;
        QVERIFY(user.isValid());
        const QString defaults = user.systemFolder() + QStringLiteral("/Veltrane/Veltrane.ini");
        // The same defaults file is written twice, first with "/old"; the second write must
        // replace the first, not add to it.
        QCOMPARE(user.run(registerProgram(), {QStringLiteral("--system-defaults"), defaults, QStringLiteral("/old")})
                     .exitCode,
                 0);
        QCOMPARE(user.run(registerProgram(),
                          {QStringLiteral("--system-defaults"), defaults, QStringLiteral("/usr/share/quarrymark")})
                     .exitCode,
                 0);
        const QStringList offered = lines(user.run(registerProgram(), {QStringLiteral("--list")}).output);
        // Equal counts show that no "/old" entry is left beside the new ones.
        QCOMPARE(offered.size(), shippedSamples().size());
        for (const QString& path : offered)
            QVERIFY2(path.startsWith(QStringLiteral("/usr/share/quarrymark/Samples/")), qPrintable(path));
    }

    void wrongCommandLine()
    {
        SetupUser user;
        // With only one argument after --system-defaults, the program must end with 2 and write no
        // user settings.
        QCOMPARE(
            user.run(registerProgram(), {QStringLiteral("--system-defaults"), QStringLiteral("only-a-file")}).exitCode,
            2);
        QVERIFY(!QFileInfo::exists(user.settingsFile()));
    }
};

QUARRYMARK_TEST(SamplesDefaultsTest)
#include "tst_samplesdefaults.moc"
