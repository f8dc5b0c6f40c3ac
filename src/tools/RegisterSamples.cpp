#include "folders/SampleFiles.h"
#include "platform/Failure.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QTextStream>

// Records the sample files that lie beside this program in the user's settings, so that "Load
// Sample/Example Files" finds them. Run by the installation and before every start from the build folder.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    try {
        // The sample list is no secret: the store needs no secret store here.
        quarrymark::SettingsStore settings(nullptr);
        const QString programFolder = QCoreApplication::applicationDirPath();
        quarrymark::registerSampleFiles(settings, programFolder);
        const qsizetype count = quarrymark::sampleFilesIn(quarrymark::samplesFolder(programFolder)).size();
        QTextStream(stdout) << "Recorded " << count << " sample file(s) in " << settings.filePath() << "\n";
    } catch (const quarrymark::Failure& failure) {
        err << "Could not record the sample files: " << failure.description() << "\n";
        return 1;
    }
    return 0;
}
