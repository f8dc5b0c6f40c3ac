#pragma once

#include "Failure.h"
#include "UserInterface.h"

#include <utility>

namespace quarrymark {

// Runs the numbered steps of one handler. A step that fails is reported with its line label and the
// handler goes on with the next step; a condition whose evaluation fails counts as met.
class StepGuard
{
public:
    StepGuard(UserInterface& ui, ErrorLocation location) : m_ui(ui), m_location(std::move(location)) {}

    // Runs fn; true when it finished without a failure.
    template <typename Fn>
    bool step(int lineLabel, Fn&& fn)
    {
        try {
            std::forward<Fn>(fn)();
            return true;
        } catch (const Failure& failure) {
            report(failure.description(), lineLabel);
        } catch (const std::exception& failure) {
            report(QString::fromLocal8Bit(failure.what()), lineLabel);
        }
        return false;
    }

    // Evaluates fn; a failure while evaluating it is reported and yields true.
    template <typename Fn>
    bool condition(int lineLabel, Fn&& fn)
    {
        bool result = true;
        step(lineLabel, [&] { result = std::forward<Fn>(fn)(); });
        return result;
    }

    // Reports a failure that was met without a throw (an outcome read from the server).
    void reportFailure(int lineLabel, const QString& description) { report(description, lineLabel); }

    UserInterface& ui() const { return m_ui; }
    const ErrorLocation& location() const { return m_location; }

private:
    void report(const QString& description, int lineLabel) { m_ui.reportError(description, m_location, lineLabel); }

    UserInterface& m_ui;
    ErrorLocation m_location;
};

} // namespace quarrymark
