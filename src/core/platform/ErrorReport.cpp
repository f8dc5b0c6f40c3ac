#include "ErrorReport.h"

#include <QStringList>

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

namespace {

QString linesText(qint64 first, qint64 last)
{
    if (first == last)
        return QStringLiteral("Line %1").arg(first);
    return QStringLiteral("Lines %1 to %2").arg(first).arg(last);
}

// notStoredWhy: why the lines from the first not stored on are not.
QString unfinishedLinesText(const LostConnectionLines& lost, const QString& notStoredWhy)
{
    QStringList lines;
    if (lost.storedThrough > 0)
        lines << QStringLiteral("Stored: every line up to line %1, except the lines reported refused.")
                     .arg(lost.storedThrough);
    else
        lines << QStringLiteral("Stored: no line of this file.");
    if (lost.inDoubt)
        lines << QStringLiteral("In doubt: %1 were sent with their COMMIT, which was never answered; the server may "
                                "or may not have kept them.")
                     .arg(linesText(lost.inDoubt->first, lost.inDoubt->last).toLower());
    if (lost.notStoredFrom > 0)
        lines << QStringLiteral("Not stored: line %1 to the end of the file (%2).")
                     .arg(lost.notStoredFrom)
                     .arg(notStoredWhy);
    else
        lines << QStringLiteral("Not stored: none.");
    return lines.join(u'\n');
}

} // namespace

QString FailureRecord::detailText() const
{
    QStringList lines;
    if (!filePath.isEmpty())
        lines << QStringLiteral("File: %1").arg(filePath);
    if (lineNumber > 0)
        lines << QStringLiteral("Line: %1").arg(lineNumber);
    if (isLineRefusal())
        lines << QStringLiteral("Text: %1").arg(lineStart);
    if (errorCode != 0)
        lines << QStringLiteral("Error number: %1").arg(errorCode);
    if (lostConnection)
        lines << unfinishedLinesText(
            *lostConnection, QStringLiteral("never sent, or sent but not committed before the connection went"));
    if (writesRefused)
        lines << unfinishedLinesText(*writesRefused, QStringLiteral("the server refused every write from there on"));
    if (lines.isEmpty())
        return {};
    return QStringLiteral("%1\n%2").arg(description, lines.join(u'\n'));
}

} // namespace quarrymark
