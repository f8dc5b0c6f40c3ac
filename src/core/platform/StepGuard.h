#pragma once

#include "Failure.h"
#include "UserInterface.h"

#include <utility>

namespace quarrymark {

// Runs the numbered steps of one handler. A step that fails is reported with its line label and the
// handler goes on with the next step; a condition whose evaluation fails counts as met. This is the one
// place that turns a thrown Failure into an error report.
class StepGuard
{
public:
    StepGuard(UserInterface& ui, ErrorLocation location) : m_ui(ui), m_location(std::move(location)) {}

    // Runs fn; true when it finished without a failure.
    template <typename Fn> bool step(int lineLabel, Fn&& fn)
    {
        try {
            std::forward<Fn>(fn)();
            return true;
        } catch (const Failure& failure) {
            report(lineLabel, failure);
        } catch (const std::exception& failure) {
            reportFailure(lineLabel, QString::fromLocal8Bit(failure.what()));
        }
        return false;
    }

    // Evaluates fn; a failure while evaluating it is reported and yields true.
    template <typename Fn> bool condition(int lineLabel, Fn&& fn)
    {
        bool result = true;
        step(lineLabel, [&] { result = std::forward<Fn>(fn)(); });
        return result;
    }

    // Reports a failure that was met without a throw (an outcome read from the server).
    void reportFailure(int lineLabel, const QString& description, unsigned int errorCode = 0)
    {
        FailureRecord record;
        record.description = description;
        record.errorCode = errorCode;
        report(lineLabel, std::move(record));
    }
    void report(int lineLabel, const Failure& failure)
    {
        reportFailure(lineLabel, failure.description(), failure.errorCode());
    }
    // Reports a record that carries more than a description (a file's line); the guard gives it its location
    // and label.
    ErrorReportAnswer report(int lineLabel, FailureRecord record)
    {
        record.location = m_location;
        record.lineLabel = lineLabel;
        return m_ui.reportError(record);
    }

    UserInterface& ui() const { return m_ui; }
    const ErrorLocation& location() const { return m_location; }

private:
    UserInterface& m_ui;
    ErrorLocation m_location;
};

} // namespace quarrymark
