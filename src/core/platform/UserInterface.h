#pragma once

#include "ErrorReport.h"
#include "RunReport.h"

#include <QElapsedTimer>
#include <QString>

namespace quarrymark {

// What the person answered to an error report.
enum class ErrorReportAnswer {
    Seen,
    // No more reports of refused lines for the rest of this run (they still go to the run report).
    HideFurtherRefusals,
};

// Everything the core says to or asks of the person goes through this port. The windows implement it
// with real message boxes; tests implement it with a script.
class UserInterface
{
public:
    virtual ~UserInterface() = default;

    // A message box with an OK button, no icon, the application title as caption. The detail, when given,
    // is what a person may open beside the text (the reason behind it, in the server's words).
    virtual void message(const QString& text, const QString& detail = {}) = 0;
    // A Yes/No question with the application title as caption; true for Yes.
    virtual bool question(const QString& text) = 0;
    // A modal input box; empty text on Cancel.
    virtual QString askText(const QString& prompt, const QString& title, const QString& defaultAnswer) = 0;
    // The common error report (warning icon, caption "Application Error"): the record's report text, and its
    // detail beside it.
    virtual ErrorReportAnswer reportError(const FailureRecord& record) = 0;
    // The busy state of the window that runs the operation: a flag of the operation itself, shown as the
    // hourglass. Nothing reads it back from the window.
    void setBusy(bool busy)
    {
        m_busy = busy;
        showBusy(busy);
    }
    bool isBusy() const { return m_busy; }
    // The program is ending: a long operation stops at its next pump and shows nothing more.
    virtual bool stopRequested() const { return false; }

    // An import run's progress, at most a few times a second; the first call of a run shows where it is
    // followed, the report at its end closes it.
    virtual void showProgress(const RunProgress&) {}
    virtual void showRunReport(const RunReport&) {}
    // The person asked the running import to stop (the progress panel's Cancel): it stops at its next line.
    virtual bool cancelRequested() const { return false; }

    // Lets pending window events run. Cheap enough to call per value: the real work happens at most
    // once per interval.
    void pumpEvents();

    static constexpr qint64 kPumpIntervalMs = 20;

protected:
    virtual void processPendingEvents() = 0;
    // Shows or hides the hourglass; a side without one shows nothing.
    virtual void showBusy(bool /*busy*/) {}

private:
    QElapsedTimer m_sincePump;
    bool m_busy = false;
};

} // namespace quarrymark
