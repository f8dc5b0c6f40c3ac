#include "WindowLook.h"

#include "LoginWindow.h"
#include "platform/Failure.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

// Outside any namespace, as the resource initialiser requires. The resources live in a static library, so
// nothing would pull them into the program without this call.
static void initQuarrymarkResources()
{
    Q_INIT_RESOURCE(quarrymark);
}

namespace quarrymark {
namespace {

void paintBackground(QWidget& widget, const QColor& colour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colour);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

bool takesButtonFace(const QWidget* widget)
{
    return qobject_cast<const QRadioButton*>(widget) || qobject_cast<const QCheckBox*>(widget) ||
           qobject_cast<const QGroupBox*>(widget) || qobject_cast<const QLabel*>(widget);
}

} // namespace

void ensureResources()
{
    static const bool done = (initQuarrymarkResources(), true);
    Q_UNUSED(done);
}

QIcon applicationIcon()
{
    ensureResources();
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/icons/quarrymark-%1.png").arg(size), QSize(size, size));
    return icon;
}

QFont pushButtonFont(const QFont& windowFont)
{
    QFont font = windowFont;
    font.setFamily(QStringLiteral("Arial"));
    font.setPointSizeF(11.25);
    font.setBold(true);
    return font;
}

void applyPushButtonFont(QWidget& window)
{
    for (QPushButton* button : window.findChildren<QPushButton*>())
        button->setFont(pushButtonFont(window.font()));
}

void ApplyPlainColours(QWidget* window)
{
    if (!window)
        return;
    // The application palette follows the desktop's colour scheme, as the system colour index would.
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    paintBackground(*window, buttonFace);
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (takesButtonFace(child))
            paintBackground(*child, buttonFace);
    }
}

void ApplySkin(LoginWindow& window, const QString& programFolder)
{
    const QString path = QDir(programFolder).filePath(QLatin1String(kSkinFile));
    const QFileInfo info(path);
    if (!info.isFile() || info.isHidden())
        return;

    ApplyPlainColours(&window);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(
            QStringLiteral("Cannot read the skin file %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    // A top-level QWidget only paints a style-sheet background when asked to.
    window.setAttribute(Qt::WA_StyledBackground, true);
    window.setStyleSheet(QString::fromUtf8(file.readAll()));
}

} // namespace quarrymark
