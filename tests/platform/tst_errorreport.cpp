/*
 * Tests how failures are reported to the user: buildErrorReportText joins a description, an
 * ErrorLocation and a numeric line label into the message text, and StepGuard runs labelled steps
 * and conditions, catching a Failure, showing it and letting later steps run.
 * ScriptedUserInterface records each error it is asked to show in its shown list and counts event
 * pumps, so the tests check what would appear without opening a window. The last test checks that
 * UserInterface skips event pumps that come closer together than kPumpIntervalMs.
 */
#include "ScriptedUserInterface.h"
#include "TestRegistry.h"

#include "platform/ErrorReport.h"
#include "platform/Failure.h"
#include "platform/StepGuard.h"

#include <QTest>

using namespace quarrymark;
using quarrymark::test::ScriptedUserInterface;

// Declared before the first QFETCH or addColumn of these types, or an optimised build refuses it.
Q_DECLARE_METATYPE(quarrymark::ErrorLocation)

class ErrorReportTest : public QObject
{
    Q_OBJECT

private slots:
    void reportText_data()
    {
        QTest::addColumn<QString>("description");
        // Using ErrorLocation as a column type is what needs the Q_DECLARE_METATYPE above.
        QTest::addColumn<ErrorLocation>("location");
        QTest::addColumn<int>("label");
        QTest::addColumn<QString>("expected");

        // The expected text is the description, a CRLF, the location's prefix joined to the
        // handler name, "at line" with the label, then two bare carriage returns before the
        // closing request.
        QTest::newRow("import run") << QStringLiteral("Table 'x' doesn't exist")
                                    << ErrorLocation::handler(QStringLiteral("Form2.PushButton1_Click")) << 262
                                    << QStringLiteral("Table 'x' doesn't exist\r\nin Tabloom2021/08/31.Form2."
                                                      "PushButton1_Click at line 262\r\rPlease email screenshot "
                                                      "of this message to support@quarrymark.example");
        // A folderScan location names a fixed routine, not a handler passed in, and the report
        // uses its own prefix.
        QTest::newRow("folder scan") << QStringLiteral("Permission denied") << ErrorLocation::folderScan() << 100
                                     << QStringLiteral("Permission denied\r\nin Fernhollow2021/08/31.AddFolder."
                                                       "GetSubDirectories2016 at line 100\r\rPlease email "
                                                       "screenshot of this message to support@quarrymark.example");
    }

    void reportText()
    {
        QFETCH(QString, description);
        QFETCH(ErrorLocation, location);
        QFETCH(int, label);
        QFETCH(QString, expected);
        QCOMPARE(buildErrorReportText(description, location, label), expected);
    }

    void guardReportsAFailedStepAndGoesOn()
    {
        ScriptedUserInterface ui;
        const ErrorLocation location = ErrorLocation::handler(QStringLiteral("Form2.PushButton2_Click"));
        StepGuard guard(ui, location);
        QStringList ran;
        // step returns true when its action completes and false when the action throws a Failure;
        // the throw in step 102 does not keep step 104 from running.
        const bool first = guard.step(100, [&] { ran << "100"; });
        const bool second = guard.step(102, [&] {
            ran << "102";
            throw Failure(QStringLiteral("broken"));
        });
        const bool third = guard.step(104, [&] { ran << "104"; });

        QCOMPARE(ran, QStringList({"100", "102", "104"}));
        QCOMPARE(QList<bool>({first, second, third}), QList<bool>({true, false, true}));
        // Exactly one error was shown: the failure's description, the guard's location and the
        // label of the step that threw.
        QCOMPARE(ui.shown, QList({ScriptedUserInterface::errorShown(QStringLiteral("broken"), location, 102)}));
    }

    void failedConditionCountsAsMet()
    {
        ScriptedUserInterface ui;
        StepGuard guard(ui, ErrorLocation::handler(QStringLiteral("Form2.PushButton1_Click")));
        // A condition that returns false gives false and shows nothing.
        QCOMPARE(guard.condition(364, [] { return false; }), false);
        QCOMPARE(ui.shown.size(), 0);
        // A condition that throws is reported and then counts as true.
        QCOMPARE(guard.condition(364, []() -> bool { throw Failure(QStringLiteral("no table")); }), true);
        QCOMPARE(ui.shown.size(), 1);
        QCOMPARE(ui.shown.at(0).lineLabel, 364);
        QCOMPARE(ui.shown.at(0).caption, QStringLiteral("Application Error"));
    }

    void pumpsAreThrottled()
    {
        ScriptedUserInterface ui;
        for (int i = 0; i < 1000; ++i)
            ui.pumpEvents();
        // Of 1000 back-to-back calls fewer than 5 pump, because calls inside kPumpIntervalMs of
        // the last pump are skipped.
        QVERIFY2(ui.pumps < 5, qPrintable(QString::number(ui.pumps)));
        // Waiting just past the interval lets the next call pump again, bringing the count to at
        // least 2.
        QTest::qWait(UserInterface::kPumpIntervalMs + 5);
        ui.pumpEvents();
        QVERIFY(ui.pumps >= 2);
    }
};

QUARRYMARK_TEST(ErrorReportTest)
#include "tst_errorreport.moc"
