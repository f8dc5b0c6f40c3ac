#pragma once

#include "CallQueue.h"
#include "UserInterface.h"

#include <atomic>
#include <functional>

namespace quarrymark {

// What the window's thread shares with the workers' interfaces: the queue of their calls, and what the window's
// thread learnt the last time it looked (a Cancel, the program ending, the answer "show no more refused lines").
struct WorkerShared
{
    CallQueue calls;
    std::atomic<bool> cancel{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> hideRefusals{false};
};

// The UserInterface of a worker thread: every box and prompt is handed to the window's thread through the queue
// and the worker waits there for the person's answer, so boxes come one at a time; progress is posted without
// waiting; Cancel and the program's end are read from flags the window's thread sets. Pumping does nothing here:
// the window's own thread keeps its window alive.
class QueuedUserInterface : public UserInterface
{
public:
    // `beforeShowing` runs on the worker's thread before a box or prompt is queued (it may wait for the worker's
    // turn); `progress` runs on the window's thread with each progress the worker shows.
    QueuedUserInterface(UserInterface& target, WorkerShared& shared, std::function<void()> beforeShowing,
                        std::function<void(const RunProgress&)> progress);

    void message(const QString& text, const QString& detail = {}) override;
    bool question(const QString& text) override;
    QString askText(const QString& prompt, const QString& title, const QString& defaultAnswer) override;
    ErrorReportAnswer reportError(const FailureRecord& record) override;
    bool stopRequested() const override { return m_shared.stop; }
    void showProgress(const RunProgress& progress) override;
    void showRunReport(const RunReport& report) override;
    bool cancelRequested() const override { return m_shared.cancel; }

protected:
    void processPendingEvents() override {}

private:
    UserInterface& m_target;
    WorkerShared& m_shared;
    std::function<void()> m_beforeShowing;
    std::function<void(const RunProgress&)> m_progress;
};

} // namespace quarrymark
