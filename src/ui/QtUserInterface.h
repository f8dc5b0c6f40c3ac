#pragma once

#include "platform/UserInterface.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QDialog;

namespace quarrymark {

class ProgressPanel;

// The person's side of the core, with real dialogs: message boxes, Yes/No questions, the input box, the
// error report, and the hourglass on the window this interface is bound to.
class QtUserInterface : public UserInterface
{
public:
    explicit QtUserInterface(QWidget* window = nullptr);
    ~QtUserInterface() override;

    void message(const QString& text, const QString& detail = {}) override;
    bool question(const QString& text) override;
    QString askText(const QString& prompt, const QString& title, const QString& defaultAnswer) override;
    // The error report; for a refused line of a file it also offers to show no more of them in this run.
    ErrorReportAnswer reportError(const FailureRecord& record) override;

    bool stopRequested() const override;

    // An import run's figures and its end go to the progress panel, which appears at a run's first figures;
    // its Cancel (or Esc) is the run's cancel.
    void showProgress(const RunProgress& progress) override;
    void showRunReport(const RunReport& report) override;
    bool cancelRequested() const override;
    // Null until a run first showed it.
    ProgressPanel* progressPanel() const;

    QWidget* window() const { return m_window; }

    // The program is ending (a window was closed): the operation this interface serves stops at its next
    // pump, and no dialog or panel is shown any more.
    void requestStop();

    // The check box that the error report of a refused line carries.
    static QString hideFurtherRefusalsText();

    // Test-only hook. While set, every dialog is built in full and handed to the hook instead of being run
    // modally; the hook returns what the person would have answered: a QMessageBox::StandardButton for a
    // message box, QDialog::Accepted or QDialog::Rejected for the input box (after setting its text).
    // It applies to every QtUserInterface, so window tests never wait on a modal dialog.
    using DialogHook = std::function<int(QDialog& dialog)>;
    static void setDialogHookForTesting(DialogHook hook);

    // A message box shows each CR LF, lone CR or lone LF as one line break, as the desktop's boxes do.
    static QString displayText(const QString& text);

    // The width every dialog is given at least, so that the title bar shows its whole caption.
    static int captionWidth(const QString& caption);

protected:
    void processPendingEvents() override;
    // The hourglass on the window, if there is one.
    void showBusy(bool busy) override;

private:
    int run(QDialog& dialog) const;
    // The panel, made at the first figures of a run; null once the program is ending.
    ProgressPanel* panelToShow();

    QPointer<QWidget> m_window;
    // Owned by the window when there is one, else by this interface.
    QPointer<ProgressPanel> m_panel;
    bool m_stopRequested = false;
};

} // namespace quarrymark
