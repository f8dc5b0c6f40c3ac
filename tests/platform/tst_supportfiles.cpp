#include "FileFixtures.h"
#include "TestRegistry.h"

#include "platform/SupportFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace quarrymark;
using quarrymark::test::writeFile;

// Where the program looks for its samples, pointers and skin: beside itself in a build folder, under
// share/quarrymark when installed (from bin/, or from libexec/quarrymark/ for a set-up program).
class SupportFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void supportFolder_data()
    {
        QTest::addColumn<QStringList>("layout"); // folders end with "/"; paths below a temporary root
        QTest::addColumn<QString>("expected");

        QTest::newRow("build folder, samples beside") << QStringList{"app/Samples/", "share/quarrymark/"} << "app";
        QTest::newRow("build folder, pointer beside") << QStringList{"app/HAND-M.CUR"} << "app";
        QTest::newRow("installed") << QStringList{"app/", "share/quarrymark/Samples/"} << "share/quarrymark";
        // A file named like the samples folder, or a folder named like the pointer, is not one.
        QTest::newRow("installed, look-alikes beside")
            << QStringList{"app/Samples", "app/HAND-M.CUR/", "share/quarrymark/"} << "share/quarrymark";
        // A set-up program installed out of the way of commands, in libexec/quarrymark/.
        QTest::newRow("installed under libexec")
            << QStringList{"libexec/quarrymark/", "share/quarrymark/Samples/"} << "share/quarrymark";
        QTest::newRow("nowhere") << QStringList{"app/"} << "app";
        QTest::newRow("a file where the installed folder would be") << QStringList{"app/", "share/quarrymark"} << "app";
    }

    void supportFolder()
    {
        QFETCH(QStringList, layout);
        QFETCH(QString, expected);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        for (const QString& entry : layout) {
            const QString path = root.filePath(entry);
            if (entry.endsWith(u'/')) {
                QVERIFY(QDir().mkpath(path));
            } else {
                writeFile(path, {});
            }
        }
        const QString program =
            layout.first().startsWith(u"libexec/") ? QStringLiteral("libexec/quarrymark") : QStringLiteral("app");
        QCOMPARE(quarrymark::supportFolder(root.filePath(program)), root.filePath(expected));
    }
};

QUARRYMARK_TEST(SupportFilesTest)
#include "tst_supportfiles.moc"
