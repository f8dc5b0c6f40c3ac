#include "ImportCommand.h"

#include <QCoreApplication>

// quarrymark-import: the import of the windows' "Start Importing", from a command line (see --help and the
// manual page quarrymark-import(1)).
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quarrymark-import"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUARRYMARK_VERSION));
    return quarrymark::cli::runImportCommand(QCoreApplication::arguments());
}
