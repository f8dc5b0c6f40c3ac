#include "Startup.h"

#include <QApplication>
#include <QWidget>

namespace quarrymark {

int runApplication(QApplication& app)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Quarrymark"));
    window.show();
    return app.exec();
}

} // namespace quarrymark
