/*
 * Checks how windows take their colours, skin style sheet, mouse pointers and icon. initTestCase
 * first sets a button face colour that differs from white. Each test then builds a window, applies
 * plain colours or the skin found under a program folder, and reads every background through
 * backgroundsOtherThan, which walks the window and all its descendants. The pointer test is data
 * driven: each row names a file in the test program's folder, says whether it should load, and
 * gives the expected size and hot spot.
 */
#include "Child.h"
#include "FileFixtures.h"
#include "TestRegistry.h"

#include "LoginWindow.h"
#include "MainWindow.h"
#include "PointerImage.h"
#include "WindowLook.h"
#include "platform/Failure.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace quarrymark;
using quarrymark::test::child;
using quarrymark::test::writeFile;

namespace {

QColor buttonFace()
{
    // Read from the application palette on each call, so it returns the colour that initTestCase
    // installed.
    return QApplication::palette().color(QPalette::Button);
}

// The names of the window and its controls whose own background is not the given colour.
QStringList backgroundsOtherThan(QWidget& window, const QColor& colour, bool kindsWithBackgroundOnly)
{
    QStringList names;
    // The window is added by hand because findChildren returns only its descendants, not the
    // window itself.
    QList<QWidget*> widgets{&window};
    widgets += window.findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        // Only the window, option buttons, check boxes, group boxes and labels count as painting a
        // background; line edits and push buttons keep their own look.
        const bool coloured = widget == &window || qobject_cast<QRadioButton*>(widget) ||
                              qobject_cast<QCheckBox*>(widget) || qobject_cast<QGroupBox*>(widget) ||
                              qobject_cast<QLabel*>(widget);
        if (kindsWithBackgroundOnly && !coloured)
            continue;
        // The object name is collected, so an unnamed widget shows up as an empty string in the
        // failure output.
        if (widget->palette().color(QPalette::Window) != colour)
            names << widget->objectName();
    }
    return names;
}

} // namespace

class WindowLookTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A button face that differs from white, so that a missed control shows.
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Button, QColor(0xd4, 0xd0, 0xc8));
        QApplication::setPalette(palette);
    }

    void plainColoursReachFramesLabelsAndOptions()
    {
        MainWindow window;
        ApplyPlainColours(&window);
        // An empty list means every widget of a coloured kind now carries the button face.
        QCOMPARE(backgroundsOtherThan(window, buttonFace(), true), QStringList());
        QVERIFY(window.autoFillBackground());
        QVERIFY(child<QGroupBox>(window, "Frame4")->autoFillBackground());
        QVERIFY(child<QCheckBox>(window, "Check2")->autoFillBackground());
        // Boxes, lists and push buttons keep their own look.
        QVERIFY(!child<QLineEdit>(window, "Text2")->autoFillBackground());
        QVERIFY(!child<QPushButton>(window, "PushButton1")->autoFillBackground());
    }

    void loginWindowStaysWhiteWithoutSkin()
    {
        QTemporaryDir programFolder;
        LoginWindow window;
        ApplySkin(window, programFolder.path());
        // The temporary folder is empty, so no skin file exists: backgrounds stay white and no
        // style sheet is set.
        QCOMPARE(backgroundsOtherThan(window, Qt::white, true), QStringList());
        QCOMPARE(window.styleSheet(), QString());
    }

    void skinFileColoursThenStylesTheLoginWindow()
    {
        QTemporaryDir programFolder;
        const QByteArray sheet = "QPushButton { color: #123456; }";
        // ApplySkin looks for the skin at x/o.cjs under the folder it is given; the file's bytes
        // become the style sheet unchanged, and the backgrounds switch to the button face.
        writeFile(programFolder.filePath(QStringLiteral("x/o.cjs")), sheet);
        LoginWindow window;
        ApplySkin(window, programFolder.path());
        QCOMPARE(backgroundsOtherThan(window, buttonFace(), true), QStringList());
        QCOMPARE(window.styleSheet(), QString::fromUtf8(sheet));
    }

    void skinFolderInsteadOfFileIsNoSkin()
    {
        QTemporaryDir programFolder;
        // A directory at the skin's path must count as no skin, so the style sheet stays empty.
        QVERIFY(QDir(programFolder.path()).mkpath(QStringLiteral("x/o.cjs")));
        LoginWindow window;
        ApplySkin(window, programFolder.path());
        QCOMPARE(window.styleSheet(), QString());
    }

    void shippedSkinIsValidStyleSheet()
    {
        // The build copies the skin beside every program, this test's included.
        QVERIFY(QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/x/o.cjs")));
        // Any warning from here on fails the test, so a sheet that Qt cannot parse, or that warns
        // when the window is shown, is caught.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        LoginWindow window;
        ApplySkin(window, QCoreApplication::applicationDirPath());
        QVERIFY(!window.styleSheet().isEmpty());
        window.show();
        const QImage shot = window.grab().toImage();
        QCOMPARE(shot.size(), QSize(536, 243));
        // The skin's own background, not the plain button face, fills the window.
        QCOMPARE(shot.pixelColor(3, 3), QColor(0xe9, 0xed, 0xf2));
        QCOMPARE(child<QLineEdit>(window, "Text3")->displayText(), QString());
        // Text3 echoes one asterisk per character, so "abc" displays as "***".
        child<QLineEdit>(window, "Text3")->setText(QStringLiteral("abc"));
        QCOMPARE(child<QLineEdit>(window, "Text3")->displayText(), QStringLiteral("***"));
    }

    void pointerFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("hotSpot");

        QTest::newRow("hand pointer") << QString::fromLatin1(kHandPointerFile) << true << QSize(32, 32)
                                      << QPoint(13, 1);
        QTest::newRow("drag pointer") << QString::fromLatin1(kDragPointerFile) << true << QSize(32, 32) << QPoint(0, 0);
        // Both a missing file and a file that is not a picture (the skin itself) must make
        // loadPointerFile return no value.
        QTest::newRow("missing") << QStringLiteral("NO-SUCH.CUR") << false << QSize() << QPoint();
        QTest::newRow("not a picture") << QStringLiteral("x/o.cjs") << false << QSize() << QPoint();
    }

    void pointerFiles()
    {
        QFETCH(QString, file);
        QFETCH(bool, loaded);
        QFETCH(QSize, size);
        QFETCH(QPoint, hotSpot);

        const std::optional<QCursor> pointer = loadPointerFile(QCoreApplication::applicationDirPath() + u'/' + file);
        QCOMPARE(pointer.has_value(), loaded);
        // Size and hot spot are checked only when a cursor was returned, so the failing rows
        // compare loading alone.
        if (pointer) {
            QCOMPARE(pointer->pixmap().size(), size);
            QCOMPARE(pointer->hotSpot(), hotSpot);
        }
    }

    void handPointerIsACursorFileQtReads()
    {
        QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/HAND-M.CUR"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray header = file.read(6);
        QCOMPARE(header, QByteArray::fromHex("000002000100"));
        // The file is rewound after the header check so that QImage decodes it from its first
        // byte.
        file.seek(0);
        const QImage image = QImage::fromData(file.readAll());
        QCOMPARE(image.size(), QSize(32, 32));
        // Transparent around the hand, white inside it, black on its outline.
        QCOMPARE(QList<QColor>({image.pixelColor(0, 31), image.pixelColor(13, 8), image.pixelColor(10, 8)}),
                 QList<QColor>({QColor(0, 0, 0, 0), QColor(Qt::white), QColor(Qt::black)}));
    }

    void applicationIconHasItsSizes()
    {
        // QCOMPARE on the list also checks the order in which availableSizes reports the sizes,
        // smallest first.
        QCOMPARE(applicationIcon().availableSizes(),
                 QList<QSize>({QSize(16, 16), QSize(32, 32), QSize(48, 48), QSize(64, 64), QSize(128, 128)}));
    }
};

QUARRYMARK_TEST(WindowLookTest)
#include "tst_windowlook.moc"
