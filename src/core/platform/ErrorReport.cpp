/*
 * Builds the texts a person reads about a failure: the common error report with its location and
 * line label, the account of a file whose sending stopped partway, and a failure's extra detail.
 * FailureRecord::detailText gathers what the record knows: file, line, refused text and error
 * number. For a lost connection or refused writes, it adds unfinishedLinesText in its Detail form.
 */
#include "ErrorReport.h"

#include <QLocale>
#include <QStringList>

namespace quarrymark {

ErrorLocation ErrorLocation::handler(const QString& place)
{
    // The program prefix is fixed and only the place varies; buildErrorReportText joins the two
    // with a ".".
    return {QStringLiteral("Tabloom2021/08/31"), place};
}

ErrorLocation ErrorLocation::folderScan()
{
    return {QStringLiteral("Fernhollow2021/08/31"), QStringLiteral("AddFolder.GetSubDirectories2016")};
}

QString buildErrorReportText(const QString& description, const ErrorLocation& location, int lineLabel)
{
    // Layout: the description, a line break, "in <program>.<place> at line <label>", two carriage
    // returns, then the request to email a screenshot.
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

// Figures as the program's texts write them: in English, with thousands separators.
QString groupedNumber(qint64 value)
{
    // A fixed locale keeps the separator a comma whatever the system's language: 1234567 gives
    // "1,234,567".
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(value);
}

} // namespace

QString unfinishedLinesText(const LostConnectionLines& lines, UnfinishedBecause why, UnfinishedLinesForm form)
{
    const bool brief = form == UnfinishedLinesForm::Brief;
    // Only Brief groups thousands; Detail and Clauses print plain digits.
    const auto figure = [&](qint64 value) { return brief ? groupedNumber(value) : QString::number(value); };
    if (form == UnfinishedLinesForm::Clauses) {
        QString text;
        if (lines.storedThrough > 0)
            text += QStringLiteral(", every line up to line %1 stored").arg(figure(lines.storedThrough));
        if (lines.inDoubt)
            text += QStringLiteral(", lines %1 to %2 in doubt")
                        .arg(figure(lines.inDoubt->first), figure(lines.inDoubt->last));
        if (lines.notStoredFrom > 0)
            text += QStringLiteral(", not stored from line %1 on").arg(figure(lines.notStoredFrom));
        return text;
    }
    QStringList parts;
    // Detail and Brief always open with a Stored line. Only Detail says why lines were not stored,
    // and only Detail ends with "Not stored: none." when notStoredFrom is 0.
    if (lines.storedThrough > 0)
        parts << QStringLiteral("Stored: every line up to line %1, except the lines reported refused.")
                     .arg(figure(lines.storedThrough));
    else
        parts << (brief ? QStringLiteral("Stored: no line.") : QStringLiteral("Stored: no line of this file."));
    if (lines.inDoubt && brief)
        parts << QStringLiteral("In doubt: lines %1 to %2 (their COMMIT was never answered).")
                     .arg(figure(lines.inDoubt->first), figure(lines.inDoubt->last));
    else if (lines.inDoubt)
        parts << QStringLiteral("In doubt: %1 were sent with their COMMIT, which was never answered; the server may "
                                "or may not have kept them.")
                     .arg(linesText(lines.inDoubt->first, lines.inDoubt->last).toLower());
    if (lines.notStoredFrom > 0 && brief)
        parts << QStringLiteral("Not stored: line %1 to the end of the file.").arg(figure(lines.notStoredFrom));
    else if (lines.notStoredFrom > 0)
        parts << QStringLiteral("Not stored: line %1 to the end of the file (%2).")
                     .arg(figure(lines.notStoredFrom),
                          why == UnfinishedBecause::WritesRefused
                              ? QStringLiteral("the server refused every write from there on")
                              : QStringLiteral("never sent, or sent but not committed before the connection went"));
    else if (!brief)
        parts << QStringLiteral("Not stored: none.");
    return parts.join(u'\n');
}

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
        lines << unfinishedLinesText(*lostConnection, UnfinishedBecause::ConnectionLost, UnfinishedLinesForm::Detail);
    if (writesRefused)
        lines << unfinishedLinesText(*writesRefused, UnfinishedBecause::WritesRefused, UnfinishedLinesForm::Detail);
    // With no file, line, error number or unfinished lines, nothing goes beyond the report, so the
    // description alone is not returned.
    if (lines.isEmpty())
        return {};
    return QStringLiteral("%1\n%2").arg(description, lines.join(u'\n'));
}

} // namespace quarrymark
