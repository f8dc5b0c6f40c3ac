/*
 * Forwards each call of a worker's interface to the window thread's target through the shared
 * CallQueue. Boxes and prompts first run m_beforeShowing on the worker and then wait in call().
 * That wait lets the lambdas capture locals by reference and write the answer back. Progress is
 * posted with copied values and returns at once.
 */
#include "QueuedUserInterface.h"

namespace quarrymark {

QueuedUserInterface::QueuedUserInterface(UserInterface& target, WorkerShared& shared,
                                         std::function<void()> beforeShowing,
                                         std::function<void(const RunProgress&)> progress)
    : m_target(target), m_shared(shared), m_beforeShowing(std::move(beforeShowing)), m_progress(std::move(progress))
{
}

void QueuedUserInterface::message(const QString& text, const QString& detail)
{
    m_beforeShowing();
    m_shared.calls.call([&] { m_target.message(text, detail); });
}

bool QueuedUserInterface::question(const QString& text)
{
    m_beforeShowing();
    bool answer = false;
    m_shared.calls.call([&] { answer = m_target.question(text); });
    return answer;
}

QString QueuedUserInterface::askText(const QString& prompt, const QString& title, const QString& defaultAnswer)
{
    m_beforeShowing();
    QString answer;
    m_shared.calls.call([&] { answer = m_target.askText(prompt, title, defaultAnswer); });
    return answer;
}

ErrorReportAnswer QueuedUserInterface::reportError(const FailureRecord& record)
{
    // Once the person asked to see no more refused lines, another worker's are answered so without a box.
    const bool refusal = record.isLineRefusal();
    // The flag is read again inside the queued call, because another worker's box, answered while
    // this one waited, may have set it. This early check spares the wait entirely.
    if (refusal && m_shared.hideRefusals)
        return ErrorReportAnswer::HideFurtherRefusals;
    m_beforeShowing();
    ErrorReportAnswer answer = ErrorReportAnswer::Seen;
    m_shared.calls.call([&] {
        if (refusal && m_shared.hideRefusals) {
            answer = ErrorReportAnswer::HideFurtherRefusals;
            return;
        }
        answer = m_target.reportError(record);
        // Only a refusal's answer sets the shared flag, so from then on every worker stops showing
        // refused lines.
        if (refusal && answer == ErrorReportAnswer::HideFurtherRefusals)
            m_shared.hideRefusals = true;
    });
    return answer;
}

void QueuedUserInterface::showProgress(const RunProgress& progress)
{
    // post does not wait, so the lambda copies the progress and the callback instead of referring
    // to the worker's values.
    m_shared.calls.post([progress, show = m_progress] { show(progress); });
}

void QueuedUserInterface::showRunReport(const RunReport& report)
{
    m_shared.calls.call([&] { m_target.showRunReport(report); });
}

} // namespace quarrymark
