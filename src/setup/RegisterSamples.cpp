#include "folders/SampleFiles.h"
#include "platform/Failure.h"
#include "platform/SettingsStore.h"
#include "platform/SupportFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

// Records the sample files of the program's support folder, so that "Load Sample/Example Files" finds them.
//
//   quarrymark-register-samples            records them in the user's settings: the installation step, and
//                                          scripts/run before every start from a build folder
//   quarrymark-register-samples --system-defaults FILE FOLDER
//                                          writes FILE afresh: system-wide settings that offer the samples as
//                                          they lie in FOLDER/Samples/ once installed (a package ships it as
//                                          /etc/xdg/Veltrane/Veltrane.ini, read where a user recorded none)
//   quarrymark-register-samples --list     prints the sample files the program offers to this user, one a
//                                          line: the user's record, else the system-wide one
//
// Exit status 0 when done, 1 when the settings could not be written, 2 for a wrong command line.
namespace {

using namespace quarrymark;

QString supportFolderOfThisProgram()
{
    return supportFolder(QCoreApplication::applicationDirPath());
}

int recordForUser(QTextStream& out)
{
    // The sample list is no secret: the store needs no secret store here.
    SettingsStore settings(nullptr);
    const QString folder = supportFolderOfThisProgram();
    registerSampleFiles(settings, folder);
    const qsizetype count = sampleFilesIn(samplesFolder(folder)).size();
    out << "Recorded " << count << " sample file(s) in " << settings.filePath() << "\n";
    return 0;
}

int writeSystemDefaults(QTextStream& out, const QString& filePath, const QString& installedFolder)
{
    QStringList installed;
    for (const QString& path : sampleFilesIn(samplesFolder(supportFolderOfThisProgram())))
        installed.append(samplesFolder(QDir::cleanPath(installedFolder)) + QFileInfo(path).fileName());
    // A file of an earlier build keeps nothing stale.
    if (QFile::exists(filePath) && !QFile::remove(filePath))
        throw Failure(QStringLiteral("%1 cannot be replaced.").arg(filePath));
    SettingsStore defaults(filePath, nullptr);
    defaults.writeText(SettingKey::Snapshot, sampleListText(installed));
    if (!QFile::exists(filePath))
        throw Failure(QStringLiteral("%1 cannot be written.").arg(filePath));
    out << "Recorded " << installed.size() << " sample file(s) in " << defaults.filePath() << "\n";
    return 0;
}

int listOffered(QTextStream& out)
{
    SettingsStore settings(nullptr);
    for (const QString& path : sampleListPaths(settings.readText(SettingKey::Snapshot)))
        out << path << "\n";
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.isEmpty())
            return recordForUser(out);
        if (args.size() == 3 && args.at(0) == u"--system-defaults")
            return writeSystemDefaults(out, args.at(1), args.at(2));
        if (args.size() == 1 && args.at(0) == u"--list")
            return listOffered(out);
    } catch (const Failure& failure) {
        // Not a guard: a set-up program without windows says what failed on its error stream and exits non-zero.
        err << "Could not record the sample files: " << failure.description() << "\n";
        return 1;
    }
    err << "usage: quarrymark-register-samples [--list | --system-defaults FILE FOLDER]\n";
    return 2;
}
