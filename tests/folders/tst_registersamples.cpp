/*
 * Runs the sample-registration program as a separate process whose HOME and XDG_CONFIG_HOME point
 * into a temporary folder, then checks its one line of output and the scrambled sample list it
 * left in that settings file against the sample files found beside the program.
 */
#include "TestRegistry.h"

#include "folders/SampleFiles.h"
#include "platform/SettingsStore.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quarrymark;

// The installation step, run as the installer and scripts/run run it, with the settings of a user of its own.
class RegisterSamplesTest : public QObject
{
    Q_OBJECT

private slots:
    void installStepRecordsTheSamplesBesideIt()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess step;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        // Both variables point into the temporary folder, so the step's settings file is made
        // there and not in the running user's own configuration.
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        step.setProcessEnvironment(environment);
        step.start(QStringLiteral(QUARRYMARK_REGISTER_SAMPLES), {});
        QVERIFY(step.waitForFinished(30000));
        QCOMPARE(step.exitCode(), 0);

        const QString programFolder = QFileInfo(QStringLiteral(QUARRYMARK_REGISTER_SAMPLES)).absolutePath();
        const QStringList samples = sampleFilesIn(samplesFolder(programFolder));
        // At least four sample files must sit beside the program for the count in the output line
        // to be a meaningful check.
        QVERIFY(samples.size() >= 4);
        // This path follows from XDG_CONFIG_HOME set above, and the output line must name exactly
        // this file.
        const QString settingsFile = home.filePath("config/Veltrane/Veltrane.ini");
        QCOMPARE(QString::fromUtf8(step.readAllStandardOutput()).trimmed(),
                 QStringLiteral("Recorded %1 sample file(s) in %2").arg(samples.size()).arg(settingsFile));

        SettingsStore settings(settingsFile, nullptr);
        const QString stored = settings.readText(SettingKey::Snapshot);
        // Stored scrambled: with the fixed key it reads back as the paths joined by "|".
        QVERIFY(!stored.contains(samplesFolder(programFolder)));
        QCOMPARE(DescrambleText(stored, QString::fromLatin1(kSampleListKey)), samples.join(u'|'));
        // sampleListPaths takes the stored, still scrambled text directly and gives back the same
        // list as the files found on disk.
        QCOMPARE(sampleListPaths(stored), samples);
    }
};

QUARRYMARK_TEST(RegisterSamplesTest)
#include "tst_registersamples.moc"
