/*
 * Records each message, question, prompt and error report in shown, built by the same static
 * helpers that tests use to write their expected lists, so that one comparison checks the whole
 * exchange. Answers come from queues, an empty queue giving false or empty text, and hooks let a
 * test act during a pump or a shown error report.
 */
#include "ScriptedUserInterface.h"

#include "platform/ApplicationTitle.h"

namespace quarrymark::test {

ScriptedUserInterface::Shown ScriptedUserInterface::messageShown(const QString& text)
{
    return {Kind::Message, text, ApplicationTitle()};
}

ScriptedUserInterface::Shown ScriptedUserInterface::questionShown(const QString& text)
{
    return {Kind::Question, text, ApplicationTitle()};
}

ScriptedUserInterface::Shown ScriptedUserInterface::promptShown(const QString& text)
{
    return {Kind::Prompt, text, ApplicationTitle()};
}

ScriptedUserInterface::Shown ScriptedUserInterface::errorShown(const QString& description,
                                                               const ErrorLocation& location, int lineLabel)
{
    // The text is built by buildErrorReportText from the description, location and label, under
    // the fixed error-report caption.
    return {Kind::ErrorReport, buildErrorReportText(description, location, lineLabel),
            QString::fromLatin1(kErrorReportCaption), lineLabel};
}

void ScriptedUserInterface::message(const QString& text, const QString& detail)
{
    shown.append(messageShown(text));
    messageDetails.append(detail);
}

bool ScriptedUserInterface::question(const QString& text)
{
    shown.append(questionShown(text));
    return questionAnswers.isEmpty() ? false : questionAnswers.dequeue();
}

QString ScriptedUserInterface::askText(const QString& prompt, const QString& title, const QString&)
{
    // Unlike promptShown, the caption is the title passed in rather than the application title;
    // the default answer is not recorded here.
    shown.append({Kind::Prompt, prompt, title});
    return textAnswers.isEmpty() ? QString() : textAnswers.dequeue();
}

ErrorReportAnswer ScriptedUserInterface::reportError(const FailureRecord& record)
{
    shown.append(errorShown(record.description, record.location, record.lineLabel));
    records.append(record);
    if (onErrorReport)
        onErrorReport(record);
    // records counts every report, not just refusals: with hideRefusalsFromReport 3, a line
    // refusal shown as the third report or later answers HideFurtherRefusals.
    const bool hide = hideRefusalsFromReport > 0 && record.isLineRefusal() && records.size() >= hideRefusalsFromReport;
    return hide ? ErrorReportAnswer::HideFurtherRefusals : ErrorReportAnswer::Seen;
}

void ScriptedUserInterface::showBusy(bool busy)
{
    busyChanges.append(busy);
}

void ScriptedUserInterface::processPendingEvents()
{
    // The pump is counted before the hook runs.
    ++pumps;
    if (onPump)
        onPump();
}

} // namespace quarrymark::test
