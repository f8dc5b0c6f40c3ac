#pragma once

#include <QFont>
#include <QIcon>
#include <QString>

class QWidget;

namespace quarrymark {

class LoginWindow;

// Registers the pictures compiled into the program; the windows call it before building their forms.
void ensureResources();

// The program's one icon, in every size it is drawn in.
QIcon applicationIcon();

// The caption font of every push button: Arial bold 11.25 pt (15 pixels at 96 dots per inch).
QFont pushButtonFont(const QFont& windowFont);
// Gives every push button inside the window the push-button caption font.
void applyPushButtonFont(QWidget& window);

// The window and its option buttons, check boxes, frames and labels take the desktop's button-face colour.
void ApplyPlainColours(QWidget* window);

// The skin file, relative to the program's folder.
inline constexpr auto kSkinFile = "x/o.cjs";

// When the skin file lies in the program folder, the login window takes the button-face colours and then
// the file's style sheet; without it the window keeps its white design. An unreadable skin file is a Failure.
void ApplySkin(LoginWindow& window, const QString& programFolder);

} // namespace quarrymark
