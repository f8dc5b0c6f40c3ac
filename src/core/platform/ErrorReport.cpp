#include "ErrorReport.h"

namespace quarrymark {

ErrorLocation ErrorLocation::handler(const QString& place)
{
    return {QStringLiteral("Tabloom2021/08/31"), place};
}

ErrorLocation ErrorLocation::folderScan()
{
    return {QStringLiteral("Fernhollow2021/08/31"), QStringLiteral("AddFolder.GetSubDirectories2016")};
}

QString buildErrorReportText(const QString& description, const ErrorLocation& location, int lineLabel)
{
    return description + QStringLiteral("\r\n") + QStringLiteral("in ") + location.program + u'.' + location.place +
           u' ' + QStringLiteral("at line ") + QString::number(lineLabel) + QStringLiteral("\r\r") +
           QStringLiteral("Please email screenshot of this message to ") + QLatin1String(kSupportAddress);
}

} // namespace quarrymark
