#include "QtUserInterface.h"

#include "platform/ApplicationTitle.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace quarrymark {
namespace {

QtUserInterface::DialogHook& dialogHook()
{
    static QtUserInterface::DialogHook hook;
    return hook;
}


} // namespace

QtUserInterface::QtUserInterface(QWidget* window) : m_window(window) {}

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

int QtUserInterface::run(QDialog& dialog) const
{
    if (m_stopRequested)
        return QDialog::Rejected;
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
    run(box);
    return ErrorReportAnswer::Seen;
}

void QtUserInterface::setBusy(bool busy)
{
    if (!m_window) {
        m_busyWithoutWindow = busy;
        return;
    }
    if (busy)
        m_window->setCursor(Qt::WaitCursor);
    else
        m_window->unsetCursor();
}

bool QtUserInterface::isBusy() const
{
    if (!m_window)
        return m_busyWithoutWindow;
    return m_window->testAttribute(Qt::WA_SetCursor) && m_window->cursor().shape() == Qt::WaitCursor;
}

void QtUserInterface::processPendingEvents()
{
    QCoreApplication::processEvents();
}

} // namespace quarrymark
