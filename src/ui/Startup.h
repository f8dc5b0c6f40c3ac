#pragma once

class QApplication;

namespace quarrymark {

// Creates the first window and runs the event loop until the program ends.
int runApplication(QApplication& app);

} // namespace quarrymark
