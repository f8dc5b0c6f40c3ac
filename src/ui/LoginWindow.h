#pragma once

#include <QWidget>

#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class Form1;
}

namespace quarrymark {

// The login window (Form1): the five connection values, "Test Connection", "Help" and "Next >".
// The controls keep the system's names (Text1, PushButton5, ...); the accessors give them readable ones.
class LoginWindow : public QWidget
{
    Q_OBJECT

public:
    explicit LoginWindow(QWidget* parent = nullptr);
    ~LoginWindow() override;

    QLineEdit* serverBox() const;   // Text1
    QLineEdit* userBox() const;     // Text2
    QLineEdit* passwordBox() const; // Text3
    QLineEdit* databaseBox() const; // Text4
    QLineEdit* portBox() const;     // Text5

    QPushButton* nextButton() const;           // PushButton3 "Next >"
    QPushButton* helpButton() const;           // PushButton4 "Help"
    QPushButton* testConnectionButton() const; // PushButton5 "Test Connection"

    QGroupBox* loginFrame() const; // Frame1 "MySQL Login"

private:
    std::unique_ptr<Ui::Form1> m_form;
};

} // namespace quarrymark
