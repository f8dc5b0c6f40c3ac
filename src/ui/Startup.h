#pragma once

class QApplication;

namespace quarrymark {

// The program's start: the user's settings store with the desktop's secret store, the login window's
// load (which may pass straight on to the main window), then the event loop until a window is closed.
int runApplication(QApplication& app);

} // namespace quarrymark
