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

void QtUserInterface::message(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), displayText(text), QMessageBox::Ok, m_window);
    box.setTextFormat(Qt::PlainText);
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

void QtUserInterface::reportError(const QString& description, const ErrorLocation& location, int lineLabel)
{
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kErrorReportCaption),
                    displayText(buildErrorReportText(description, location, lineLabel)), QMessageBox::Ok, m_window);
    box.setTextFormat(Qt::PlainText);
    run(box);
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
