/*
 * Checks the login window's fixed layout and look. A data-driven test compares each control's
 * class, parent, caption, geometry and enabled state against one table row. The other tests check
 * the window's name, title and size, the tab chain, which controls the accessors return, password
 * masking and fonts. Each test builds its own LoginWindow and finds controls by object name
 * through child<T>.
 */
#include "Child.h"
#include "TestRegistry.h"
#include "WidgetChecks.h"

#include "LoginWindow.h"

#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace quarrymark;
using namespace quarrymark::test;

class LoginWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // There is one row per control, and the row tag is the object name, so a failure names the
    // control. Line edits have an empty caption. Geometry is in parent coordinates, so controls
    // inside Frame1 are placed relative to the group box, not the form.
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("geometry");

        // The name serves as both the row tag and the first column, so the two can never disagree.
        const auto row = [](const char* name, const char* kind, const char* container, const char* caption,
                            QRect geometry) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind)
                                << QString::fromLatin1(container) << QString::fromLatin1(caption) << geometry;
        };
        // Frame1 spans y 8 to 199 on the form. PushButton3 is the only other control placed
        // directly on Form1, below the frame at y 208.
        row("Frame1", "QGroupBox", "Form1", "MySQL Login", {8, 8, 520, 191});
        row("Label2", "QLabel", "Frame1", "Server:", {16, 27, 73, 17});
        row("Text1", "QLineEdit", "Frame1", "", {88, 24, 305, 23});
        row("Label9", "QLabel", "Frame1", "Port:", {400, 27, 33, 17});
        row("Text5", "QLineEdit", "Frame1", "", {432, 24, 73, 23});
        row("Label1", "QLabel", "Frame1", "Username:", {16, 59, 73, 17});
        row("Text2", "QLineEdit", "Frame1", "", {88, 56, 417, 23});
        row("Label4", "QLabel", "Frame1", "Password:", {16, 91, 73, 17});
        row("Text3", "QLineEdit", "Frame1", "", {88, 88, 417, 23});
        row("Label3", "QLabel", "Frame1", "Database:", {16, 123, 65, 17});
        row("Text4", "QLineEdit", "Frame1", "", {88, 120, 417, 23});
        row("PushButton5", "QPushButton", "Frame1", "Test Connection", {16, 152, 240, 27});
        row("PushButton4", "QPushButton", "Frame1", "Help", {264, 152, 240, 27});
        row("PushButton3", "QPushButton", "Form1", "Next >", {8, 208, 520, 27});
    }

    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, container);
        QFETCH(QString, caption);
        QFETCH(QRect, geometry);

        LoginWindow window;
        auto* control = child<QWidget>(window, name);
        // inherits() also accepts subclasses, so a row with kind QLabel passes for any QLabel
        // subclass.
        QVERIFY(control->inherits(qPrintable(kind)));
        // Comparing the parent's object name tells Frame1 and Form1 apart, so a control moved out
        // of the group box fails here even if its geometry is unchanged.
        QCOMPARE(control->parentWidget()->objectName(), container);
        QCOMPARE(captionOf(control), caption);
        QCOMPARE(control->geometry(), geometry);
        QVERIFY(control->isEnabled());
    }

    void windowIsTheFormWithItsClientArea()
    {
        LoginWindow window;
        QCOMPARE(window.objectName(), QStringLiteral("Form1"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Quarrymark"));
        // The size leaves an 8-pixel margin around the contents: Frame1 ends at x 8+520=528 and
        // 536-528=8, and the Next button ends at y 208+27=235 and 243-235=8.
        QCOMPARE(window.size(), QSize(536, 243));
        QVERIFY(window.isWindow());
    }

    void tabOrderFollowsTheForm()
    {
        LoginWindow window;
        // The chain starting at Text1 visits server, port, username, password and database, then
        // the three buttons in left-to-right, top-to-bottom order.
        QCOMPARE(
            tabOrder(child<QLineEdit>(window, "Text1")),
            QStringList({"Text1", "Text5", "Text2", "Text3", "Text4", "PushButton5", "PushButton4", "PushButton3"}));
    }

    // The controls the benchmark and the screenshots drive by their readable names.
    void accessorsNameTheControls()
    {
        LoginWindow window;
        const QList<QWidget*> controls{window.serverBox(),   window.portBox(),     window.userBox(),
                                       window.passwordBox(), window.databaseBox(), window.nextButton()};
        QStringList names;
        for (const QWidget* control : controls)
            names << control->objectName();
        // The expected names pair with the accessors in order: the server is Text1, the port
        // Text5, the user Text2, the password Text3, the database Text4 and Next is PushButton3.
        QCOMPARE(names, QStringList({"Text1", "Text5", "Text2", "Text3", "Text4", "PushButton3"}));
    }

    void passwordShowsStars()
    {
        LoginWindow window;
        child<QLineEdit>(window, "Text3")->setText(QStringLiteral("s3cret"));
        // Six typed characters must give six mask characters, while text() still returns the real
        // value.
        QCOMPARE(child<QLineEdit>(window, "Text3")->displayText(), QStringLiteral("******"));
        QCOMPARE(child<QLineEdit>(window, "Text3")->text(), QStringLiteral("s3cret"));
    }

    void fontsAreArialBold()
    {
        LoginWindow window;
        const QFont boxFont = child<QLineEdit>(window, "Text1")->font();
        const QFont buttonFont = child<QPushButton>(window, "PushButton3")->font();
        // The three properties are compared as one list, so a failure message shows the family,
        // size and weight together. The sizes are exact: 9 points for boxes and 11.25 for buttons.
        QCOMPARE(QList<QVariant>({boxFont.family(), boxFont.pointSizeF(), boxFont.bold()}),
                 QList<QVariant>({QStringLiteral("Arial"), 9.0, true}));
        QCOMPARE(QList<QVariant>({buttonFont.family(), buttonFont.pointSizeF(), buttonFont.bold()}),
                 QList<QVariant>({QStringLiteral("Arial"), 11.25, true}));
        // Arial itself or its metric twin, so the captions fit the fixed layout.
        const QString shown = QFontInfo(boxFont).family();
        // The message on failure is the family actually resolved on this machine.
        QVERIFY2(shown == QLatin1String("Arial") || shown == QLatin1String("Liberation Sans"), qPrintable(shown));
    }
};

QUARRYMARK_TEST(LoginWindowTest)
#include "tst_loginwindow.moc"
