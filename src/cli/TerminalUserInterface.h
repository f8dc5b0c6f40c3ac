#pragma once

#include "platform/UserInterface.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace quarrymark::cli {

// The core's way to the person, on a terminal: every report and message one line on standard error, a
// progress line redrawn in place when standard error is a terminal, a summary line per file at the end. It
// never asks: column names come from the command line, questions are answered No.
class TerminalUserInterface : public UserInterface
{
public:
    struct Setup
    {
        bool quiet = false;        // only what went wrong
        bool progressLine = false; // standard error is a terminal
        // The column names of --names, given at the prompts in order; unset, no name is ever given.
        std::optional<QStringList> columnNames;
        // The files as the run knows them (full paths), and as they were given.
        QHash<QString, QString> givenNames;
    };

    explicit TerminalUserInterface(Setup setup);
    ~TerminalUserInterface() override;

    void message(const QString& text, const QString& detail = {}) override;
    bool question(const QString& text) override;
    QString askText(const QString& prompt, const QString& title, const QString& defaultAnswer) override;
    ErrorReportAnswer reportError(const FailureRecord& record) override;
    void showProgress(const RunProgress& progress) override;
    void showRunReport(const RunReport& report) override;
    bool cancelRequested() const override;

    // A line of the program's own ("quarrymark-import: ..."); with important false it is left out when quiet.
    void note(const QString& text, bool important = true);
    // For each file of the report read with a layout of its own, one line: the file as given, then the options
    // that read it so ("orders.csv: --separator ';' --skip-lines 2"); left out when quiet.
    void showLayouts(const RunReport& report);
    // Whatever is on the progress line goes.
    void clearProgress();

    // How many error reports were shown.
    int reportsShown() const { return m_reportsShown; }
    // The report of the run, once it has ended.
    const std::optional<RunReport>& runReport() const { return m_report; }

protected:
    void processPendingEvents() override;

private:
    void line(const QString& text);
    QString shownPath(const QString& path) const;
    QString fileSummary(const FileReport& file) const;

    Setup m_setup;
    bool m_progressShown = false;
    bool m_interruptSeen = false;
    QString m_currentFile; // full path of the file the run is on
    int m_reportsShown = 0;
    std::optional<RunReport> m_report;
};

} // namespace quarrymark::cli
