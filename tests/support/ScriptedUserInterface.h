#pragma once

#include "platform/UserInterface.h"

#include <QList>
#include <QQueue>
#include <QString>

#include <functional>

namespace quarrymark::test {

// A UserInterface that records what the person would have seen and answers from queues.
class ScriptedUserInterface : public UserInterface
{
public:
    enum class Kind { Message, Question, Prompt, ErrorReport };

    struct Shown
    {
        Kind kind;
        QString text;
        QString caption;
        int lineLabel = 0; // error reports only

        bool operator==(const Shown&) const = default;
    };

    static Shown messageShown(const QString& text);
    static Shown questionShown(const QString& text);
    static Shown promptShown(const QString& text);
    static Shown errorShown(const QString& description, const ErrorLocation& location, int lineLabel);

    void message(const QString& text, const QString& detail = {}) override;
    bool question(const QString& text) override;
    QString askText(const QString& prompt, const QString& title, const QString& defaultAnswer) override;
    ErrorReportAnswer reportError(const FailureRecord& record) override;
    bool stopRequested() const override { return stop; }
    void showProgress(const RunProgress& shownProgress) override { progress.append(shownProgress); }
    void showRunReport(const RunReport& report) override { reports.append(report); }
    bool cancelRequested() const override { return cancel; }

    QList<Shown> shown;
    // Every error report in full, and the detail of every message (empty when it had none).
    QList<FailureRecord> records;
    QStringList messageDetails;
    // How the person answers the error reports of refused lines: from this report on (counted from 1),
    // "show no more"; 0 never.
    int hideRefusalsFromReport = 0;
    QQueue<bool> questionAnswers;
    QQueue<QString> textAnswers; // an empty queue answers like Cancel
    QList<bool> busyChanges;     // every setBusy, in order
    int pumps = 0;
    bool stop = false;   // the program is ending
    bool cancel = false; // the person pressed Cancel
    QList<RunProgress> progress;
    QList<RunReport> reports;

    // Runs during every pump, to act like the person in the middle of an operation (test hook).
    std::function<void()> onPump;
    // Runs while an error report is shown, before the person answers (test hook).
    std::function<void(const FailureRecord&)> onErrorReport;

protected:
    void processPendingEvents() override;
    void showBusy(bool busy) override;
};

} // namespace quarrymark::test
