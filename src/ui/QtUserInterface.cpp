#include "QtUserInterface.h"

#include "ProgressPanel.h"
#include "platform/ApplicationTitle.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QSpacerItem>

#include <algorithm>

namespace quarrymark {
namespace {

QtUserInterface::DialogHook& dialogHook()
{
    static QtUserInterface::DialogHook hook;
    return hook;
}

// Room beside the caption for the title bar's own buttons (close, minimise, maximise) and its icon.
constexpr int kTitleBarButtonsRoom = 120;

// Makes the dialog at least as wide as its whole caption needs in the title bar. Message and input boxes
// size themselves from their layouts whenever they are shown, so the width goes into the layout: an empty
// item as wide as the caption needs.
void keepCaptionWhole(QDialog& dialog)
{
    const int width = QtUserInterface::captionWidth(dialog.windowTitle());
    // An input box builds its layout when first asked for its size.
    (void)dialog.minimumSizeHint();
    const auto room = [width] { return new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed); };
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        grid->addItem(room(), grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
    } else if (auto* box = qobject_cast<QBoxLayout*>(dialog.layout())) {
        box->addSpacerItem(room());
    } else {
        dialog.setMinimumWidth(std::max(dialog.minimumWidth(), width));
    }
}

} // namespace

int QtUserInterface::captionWidth(const QString& caption)
{
    // The desktop draws the caption; the closest this side knows are the title bar fonts of the platform,
    // measured bold because many title bars draw their captions so.
    int width = 0;
    for (const char* titleBar : {"QTitleBar", "QMdiSubWindowTitleBar"}) {
        QFont font = QApplication::font(titleBar);
        font.setBold(true);
        width = std::max(width, QFontMetrics(font).horizontalAdvance(caption));
    }
    return width + kTitleBarButtonsRoom;
}

QtUserInterface::QtUserInterface(QWidget* window) : m_window(window) {}

QtUserInterface::~QtUserInterface()
{
    if (m_panel && !m_panel->parent())
        delete m_panel;
}

void QtUserInterface::setDialogHookForTesting(DialogHook hook)
{
    dialogHook() = std::move(hook);
}

QString QtUserInterface::displayText(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    return shown;
}

bool QtUserInterface::stopRequested() const
{
    return m_stopRequested;
}

void QtUserInterface::requestStop()
{
    m_stopRequested = true;
    if (m_panel)
        m_panel->hide();
}

QString QtUserInterface::hideFurtherRefusalsText()
{
    return QStringLiteral("Don't show further errors of this run");
}

ProgressPanel* QtUserInterface::progressPanel() const
{
    return m_panel;
}

ProgressPanel* QtUserInterface::panelToShow()
{
    if (m_stopRequested)
        return nullptr;
    if (!m_panel)
        m_panel = new ProgressPanel(m_window);
    return m_panel;
}

void QtUserInterface::showProgress(const RunProgress& progress)
{
    if (ProgressPanel* panel = panelToShow())
        panel->showProgress(progress);
}

void QtUserInterface::showRunReport(const RunReport& report)
{
    if (ProgressPanel* panel = panelToShow())
        panel->showReport(report);
}

bool QtUserInterface::cancelRequested() const
{
    return m_panel && m_panel->cancelRequested();
}

int QtUserInterface::run(QDialog& dialog) const
{
    if (m_stopRequested)
        return QDialog::Rejected;
    keepCaptionWhole(dialog);
    if (dialogHook())
        return dialogHook()(dialog);
    return dialog.exec();
}

void QtUserInterface::message(const QString& text, const QString& detail)
{
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), displayText(text), QMessageBox::Ok, m_window);
    box.setTextFormat(Qt::PlainText);
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    run(box);
}

bool QtUserInterface::question(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), displayText(text), QMessageBox::Yes | QMessageBox::No,
                    m_window);
    box.setTextFormat(Qt::PlainText);
    return run(box) == QMessageBox::Yes;
}

QString QtUserInterface::askText(const QString& prompt, const QString& title, const QString& defaultAnswer)
{
    QInputDialog dialog(m_window);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title.isEmpty() ? ApplicationTitle() : title);
    dialog.setLabelText(displayText(prompt));
    dialog.setTextValue(defaultAnswer);
    return run(dialog) == QDialog::Accepted ? dialog.textValue() : QString();
}

ErrorReportAnswer QtUserInterface::reportError(const FailureRecord& record)
{
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kErrorReportCaption), displayText(record.reportText()),
                    QMessageBox::Ok, m_window);
    box.setTextFormat(Qt::PlainText);
    const QString detail = record.detailText();
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    // A file with many refused lines would otherwise mean one box per line; they all go to the run report.
    if (record.isLineRefusal())
        box.setCheckBox(new QCheckBox(hideFurtherRefusalsText(), &box));
    run(box);
    return box.checkBox() && box.checkBox()->isChecked() ? ErrorReportAnswer::HideFurtherRefusals
                                                         : ErrorReportAnswer::Seen;
}

void QtUserInterface::showBusy(bool busy)
{
    if (!m_window)
        return;
    if (busy)
        m_window->setCursor(Qt::WaitCursor);
    else
        m_window->unsetCursor();
}

void QtUserInterface::processPendingEvents()
{
    QCoreApplication::processEvents();
}

} // namespace quarrymark
