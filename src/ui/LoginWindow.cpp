#include "LoginWindow.h"

#include "WindowLook.h"
#include "ui_LoginWindow.h"

namespace quarrymark {

LoginWindow::LoginWindow(QWidget* parent) : QWidget(parent), m_form(std::make_unique<Ui::Form1>())
{
    ensureResources();
    m_form->setupUi(this);
    applyPushButtonFont(*this);
}

LoginWindow::~LoginWindow() = default;

QLineEdit* LoginWindow::serverBox() const
{
    return m_form->Text1;
}

QLineEdit* LoginWindow::userBox() const
{
    return m_form->Text2;
}

QLineEdit* LoginWindow::passwordBox() const
{
    return m_form->Text3;
}

QLineEdit* LoginWindow::databaseBox() const
{
    return m_form->Text4;
}

QLineEdit* LoginWindow::portBox() const
{
    return m_form->Text5;
}

QPushButton* LoginWindow::nextButton() const
{
    return m_form->PushButton3;
}

QPushButton* LoginWindow::helpButton() const
{
    return m_form->PushButton4;
}

QPushButton* LoginWindow::testConnectionButton() const
{
    return m_form->PushButton5;
}

QGroupBox* LoginWindow::loginFrame() const
{
    return m_form->Frame1;
}

} // namespace quarrymark
