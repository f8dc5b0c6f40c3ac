/*
 * Exercises the Qt user interface without ever blocking on a box. Each test installs a dialog hook
 * that stands in for the modal run. The hook receives the built QDialog, records what it shows,
 * may change it (tick its check box, type text) and returns the button or result code that the
 * interface then acts on. The tests cover the caption, icon, buttons and text of each kind of box,
 * the refusal check box of error reports, box widths against captions, answers to questions and
 * text prompts, behaviour after a stop request, the wait cursor, event pumping and line-break
 * conversion.
 */
#include "TestRegistry.h"

#include "QtUserInterface.h"
#include "platform/ApplicationTitle.h"
#include "platform/ErrorReport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QInputDialog>
#include <QMessageBox>
#include <QTest>

using namespace quarrymark;

// These declarations let QTest data columns carry a FailureRecord and an ErrorReportAnswer through
// addColumn and QFETCH.
Q_DECLARE_METATYPE(quarrymark::FailureRecord)
Q_DECLARE_METATYPE(quarrymark::ErrorReportAnswer)

namespace {

// One line per box: caption, icon, buttons and the text as the box shows it.
QString describe(QDialog& dialog)
{
    // Input boxes are not QMessageBox, so the cast yields null and only their caption is
    // described, which makes an unexpected input box show up as a different line.
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    if (!box)
        return QStringLiteral("input box: ") + dialog.windowTitle();
    // Icon and buttons are written as integer enum values, so the expected strings build them the
    // same way; Yes|No, for instance, becomes one combined flag number.
    return QStringLiteral("%1 | icon %2 | buttons %3 | %4")
        .arg(box->windowTitle())
        .arg(int(box->icon()))
        .arg(int(box->standardButtons()))
        .arg(box->text());
}

} // namespace

class QtUserInterfaceTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function and every data row. Hooks capture locals by reference, so a
    // hook left installed would let a later box write into a stack frame that no longer exists.
    void cleanup() { QtUserInterface::setDialogHookForTesting({}); }

    void boxes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");

        // Message and question boxes take the application title as caption; the error report row
        // instead expects its own fixed caption with a warning icon.
        const QString title = ApplicationTitle();
        QTest::newRow("message") << "message"
                                 << title + " | icon 0 | buttons " + QString::number(int(QMessageBox::Ok)) +
                                        " | Connection successful.";
        QTest::newRow("question") << "question"
                                  << title + " | icon 0 | buttons " +
                                         QString::number(int(QMessageBox::Yes | QMessageBox::No)) +
                                         " | Connection successful.";
        // The expected text is the description, then a line naming the handler and the line label,
        // then a blank line and a closing request. This row also checks that the error report
        // offers only OK.
        QTest::newRow("error report")
            << "error"
            << QStringLiteral(
                   "Application Error | icon %1 | buttons %2 | Table 'x' doesn't exist\nin Tabloom2021/08/31."
                   "Form2.PushButton1_Click at line 262\n\nPlease email screenshot of this message to "
                   "support@quarrymark.example")
                   .arg(int(QMessageBox::Warning))
                   .arg(int(QMessageBox::Ok));
    }

    void boxes()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);

        QStringList shown;
        // The hook answers OK for every box, so nothing blocks. Each box adds one line, so the
        // comparison at the end also proves that exactly one box appeared.
        QtUserInterface::setDialogHookForTesting([&](QDialog& dialog) {
            shown << describe(dialog);
            return int(QMessageBox::Ok);
        });
        QWidget window;
        QtUserInterface ui(&window);
        if (kind == QLatin1String("message"))
            ui.message(QStringLiteral("Connection successful."));
        else if (kind == QLatin1String("question"))
            ui.question(QStringLiteral("Connection successful."));
        else
            ui.reportError({.description = QStringLiteral("Table 'x' doesn't exist"),
                            .location = ErrorLocation::handler(QStringLiteral("Form2.PushButton1_Click")),
                            .lineLabel = 262});
        QCOMPARE(shown, QStringList({expected}));
    }

    // The error report of a refused line keeps its caption, icon, text and OK, carries the line in its detail,
    // and offers a check box to see no more refused lines in this run; no other report offers it.
    void errorReportOffersToHideFurtherRefusals_data()
    {
        QTest::addColumn<FailureRecord>("record");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QString>("checkBox"); // its text; empty when there is none
        QTest::addColumn<ErrorReportAnswer>("answer");

        // The error code, file path, line number and line start make this a refused line of a
        // file, which is the only case expected to get the check box.
        FailureRecord refused{.description = QStringLiteral("Data too long for column 'v' at row 1"),
                              .errorCode = 1406,
                              .location = ErrorLocation::handler(QStringLiteral("Form2.PushButton1_Click")),
                              .lineLabel = 262,
                              .filePath = QStringLiteral("/data/a.txt"),
                              .lineNumber = 7,
                              .lineStart = QStringLiteral("7,rrrr")};
        const QString offer = QStringLiteral("Don't show further errors of this run");
        QTest::newRow("refused line, ticked") << refused << true << offer << ErrorReportAnswer::HideFurtherRefusals;
        QTest::newRow("refused line, not ticked") << refused << false << offer << ErrorReportAnswer::Seen;
        FailureRecord lost = refused;
        lost.description = QStringLiteral("Lost connection to server during query");
        // Setting lostConnection turns the same record into a lost-connection report; it gets no
        // check box even though the row ticks it.
        lost.lostConnection = LostConnectionLines{6, std::nullopt, 7};
        QTest::newRow("lost connection") << lost << true << QString() << ErrorReportAnswer::Seen;
        // This record has no file or line at all, so no offer is expected and the tick has nothing
        // to act on.
        FailureRecord noLine{.description = QStringLiteral("Unknown database 'x'"),
                             .location = ErrorLocation::handler(QStringLiteral("Form2.PushButton1_Click")),
                             .lineLabel = 140};
        QTest::newRow("no line") << noLine << true << QString() << ErrorReportAnswer::Seen;
    }

    void errorReportOffersToHideFurtherRefusals()
    {
        QFETCH(FailureRecord, record);
        QFETCH(bool, tick);
        QFETCH(QString, checkBox);
        QFETCH(ErrorReportAnswer, answer);

        QStringList shown;
        QtUserInterface::setDialogHookForTesting([&](QDialog& dialog) {
            // A reference dynamic_cast throws std::bad_cast if the box is not a QMessageBox, so a
            // wrong kind of box fails loudly here.
            auto& box = dynamic_cast<QMessageBox&>(dialog);
            // The order here (description, detail, check box text or empty) matches the order of
            // the expected list built below.
            shown << describe(box) << box.detailedText() << (box.checkBox() ? box.checkBox()->text() : QString());
            if (box.checkBox()) {
                // The initial state is recorded before the tick is applied. The expected "0"
                // therefore proves the box is offered unticked, and the tick then stands for the
                // user's choice that decides the answer.
                shown << QString::number(box.checkBox()->isChecked());
                box.checkBox()->setChecked(tick);
            }
            return int(QMessageBox::Ok);
        });
        QWidget window;
        QtUserInterface ui(&window);
        const ErrorReportAnswer given = ui.reportError(record);

        // The expected text goes through displayText, so line breaks in reportText appear exactly
        // as the box would show them.
        QStringList expected{QStringLiteral("Application Error | icon %1 | buttons %2 | %3")
                                 .arg(int(QMessageBox::Warning))
                                 .arg(int(QMessageBox::Ok))
                                 .arg(QtUserInterface::displayText(record.reportText())),
                             record.detailText(), checkBox};
        if (!checkBox.isEmpty())
            expected << QStringLiteral("0"); // offered unticked
        QCOMPARE(shown, expected);
        QCOMPARE(given, answer);
    }

    // A box narrower than its caption lets the title bar cut the caption short ("..."). Offscreen there is
    // no title bar, so the width is what is checked: the caption in the title bar's font, bold as many title
    // bars draw it, and room for the title bar's buttons.
    void everyBoxIsWideEnoughForItsCaption_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("message") << "message" << ApplicationTitle();
        QTest::newRow("question") << "question" << ApplicationTitle();
        QTest::newRow("error report") << "error" << QString::fromLatin1(kErrorReportCaption);
        QTest::newRow("input box") << "input" << ApplicationTitle();
        // Unlike the "input" row, this row passes its own long title to askText. The "input" row
        // passes an empty title, so that box falls back to the application title.
        QTest::newRow("input box, long title") << "long input"
                                               << "Enter the names of the columns, one by one";
    }

    void everyBoxIsWideEnoughForItsCaption()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);

        QList<int> widths;
        QStringList captions;
        QtUserInterface::setDialogHookForTesting([&](QDialog& dialog) {
            // The box is shown so that its layout settles and width() is real, then hidden,
            // because the hook replaces the modal run and no exec takes place.
            dialog.show();
            widths << dialog.width();
            captions << dialog.windowTitle();
            dialog.hide();
            return int(QMessageBox::Ok);
        });
        QWidget window;
        QtUserInterface ui(&window);
        if (kind == QLatin1String("message"))
            ui.message(QStringLiteral("Done."));
        else if (kind == QLatin1String("question"))
            ui.question(QStringLiteral("Go?"));
        else if (kind == QLatin1String("error"))
            ui.reportError({.description = QStringLiteral("x"),
                            .location = ErrorLocation::handler(QStringLiteral("F")),
                            .lineLabel = 1});
        else
            ui.askText(QStringLiteral("x"), kind == QLatin1String("input") ? QString() : title, QString());

        // The required width is the larger bold advance of the caption in the two title-bar fonts,
        // plus 120 pixels for the title-bar buttons. For example, advances of 200 and 230 give a
        // required width of 350.
        int needed = 0;
        for (const char* titleBar : {"QTitleBar", "QMdiSubWindowTitleBar"}) {
            QFont font = QApplication::font(titleBar);
            font.setBold(true);
            needed = std::max(needed, QFontMetrics(font).horizontalAdvance(title) + 120);
        }
        // Exactly one box, carrying this caption; the width check then reads the first recorded
        // width.
        QCOMPARE(captions, QStringList({title}));
        QVERIFY2(widths.first() >= needed, qPrintable(QStringLiteral("%1 < %2").arg(widths.first()).arg(needed)));
    }

    // A message's detail is what "Show Details..." opens; the text beside it stays as given.
    void messageDetailIsTheBoxsDetailedText()
    {
        QStringList shown;
        QtUserInterface::setDialogHookForTesting([&](QDialog& dialog) {
            auto& box = dynamic_cast<QMessageBox&>(dialog);
            shown << box.text() << box.detailedText();
            return int(QMessageBox::Ok);
        });
        // No parent window is given, so the boxes in this test have no owner widget.
        QtUserInterface ui;
        ui.message(QStringLiteral("Could not connect."), QStringLiteral("Access denied\nError number: 1045"));
        ui.message(QStringLiteral("Done."));
        // The second message has no detail, so its detailedText is empty and is recorded as "".
        QCOMPARE(shown, QStringList({"Could not connect.", "Access denied\nError number: 1045", "Done.", ""}));
    }

    void questionIsTrueForYesOnly()
    {
        QtUserInterface ui;
        QList<bool> answers;
        for (const auto button : {QMessageBox::Yes, QMessageBox::No}) {
            // The hook captures by value because button changes on each pass, and each pass
            // replaces the previous hook.
            QtUserInterface::setDialogHookForTesting([=](QDialog&) { return int(button); });
            answers << ui.question(QStringLiteral("Replace?"));
        }
        QCOMPARE(answers, QList<bool>({true, false}));
    }

    void askText_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");

        // A null typed value means the hook leaves the default "a,b" in place and accepts it.
        QTest::newRow("accepted default") << "Columns" << int(QDialog::Accepted) << QString() << "a,b";
        QTest::newRow("accepted typed") << "Columns" << int(QDialog::Accepted) << "Name,State"
                                        << "Name,State";
        // A rejected box yields a null string even though text was typed first.
        QTest::newRow("cancelled") << "Columns" << int(QDialog::Rejected) << "Name,State" << QString();
        // An empty title makes the box fall back to the application title, which the final
        // comparison checks.
        QTest::newRow("no title of its own") << QString() << int(QDialog::Accepted) << QString() << "a,b";
    }

    void askText()
    {
        QFETCH(QString, title);
        QFETCH(int, result);
        QFETCH(QString, typed);
        QFETCH(QString, expected);

        QStringList seen;
        QtUserInterface::setDialogHookForTesting([&](QDialog& dialog) {
            auto& input = dynamic_cast<QInputDialog&>(dialog);
            seen << input.windowTitle() << input.labelText() << input.textValue();
            // isNull, not isEmpty, separates "type nothing" (QString()) from typing text, so an
            // empty typed string could still overwrite the default.
            if (!typed.isNull())
                input.setTextValue(typed);
            return result;
        });
        QtUserInterface ui;
        QCOMPARE(ui.askText(QStringLiteral("Column names:"), title, QStringLiteral("a,b")), expected);
        // seen is recorded before typing, so it always holds the default "a,b" rather than the
        // typed text.
        QCOMPARE(seen, QStringList({title.isEmpty() ? ApplicationTitle() : title, "Column names:", "a,b"}));
    }

    // After the program was asked to end, nothing more is shown and the operation is told to stop.
    void nothingIsShownOnceTheProgramEnds()
    {
        int dialogs = 0;
        QtUserInterface::setDialogHookForTesting([&](QDialog&) {
            ++dialogs;
            // The hook answers Yes, so a false from question proves the box was never reached,
            // alongside the zero count of dialogs.
            return int(QMessageBox::Yes);
        });
        QtUserInterface ui;
        QCOMPARE(ui.stopRequested(), false);
        ui.requestStop();
        ui.message(QStringLiteral("Done."));
        QCOMPARE(ui.question(QStringLiteral("Open the folder?")), false);
        QCOMPARE(ui.askText(QStringLiteral("Enter name for column #1:"), QStringLiteral("t"), QStringLiteral("x")),
                 QString());
        // Packing both values into one list reports the dialog count and the stop flag together in
        // a single failure message.
        QCOMPARE(QList<int>({dialogs, int(ui.stopRequested())}), QList<int>({0, 1}));
    }

    void busyIsTheWaitCursorOfTheWindow()
    {
        QWidget window;
        QtUserInterface ui(&window);
        QVERIFY(!ui.isBusy());
        ui.setBusy(true);
        // Comparing QVariant lists checks the busy flag and the window's cursor shape in one
        // assertion.
        QCOMPARE(QList<QVariant>({ui.isBusy(), int(window.cursor().shape())}),
                 QList<QVariant>({true, int(Qt::WaitCursor)}));
        ui.setBusy(false);
        QCOMPARE(QList<QVariant>({ui.isBusy(), int(window.cursor().shape())}),
                 QList<QVariant>({false, int(Qt::ArrowCursor)}));

        // A window that chose another pointer is not busy.
        window.setCursor(Qt::PointingHandCursor);
        QVERIFY(!ui.isBusy());
    }

    void pumpingRunsPendingEvents()
    {
        QtUserInterface ui;
        bool ran = false;
        // A queued invocation runs only once posted events are processed, so ran turns true only
        // if pumpEvents dispatches pending events before returning.
        QMetaObject::invokeMethod(
            this, [&] { ran = true; }, Qt::QueuedConnection);
        ui.pumpEvents();
        QVERIFY(ran);
    }

    void lineBreaksAsTheDesktopShowsThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // CR LF becomes a single LF.
        QTest::newRow("cr lf") << "a\r\nb"
                               << "a\nb";
        // Each lone CR becomes its own LF, so two CRs give a blank line between a and b.
        QTest::newRow("two cr") << "a\r\rb"
                                << "a\n\nb";
        QTest::newRow("lf") << "a\nb"
                            << "a\nb";
        QTest::newRow("cr lf twice") << "a\r\n\r\nb"
                                     << "a\n\nb";
    }

    void lineBreaksAsTheDesktopShowsThem()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(QtUserInterface::displayText(text), expected);
    }
};

QUARRYMARK_TEST(QtUserInterfaceTest)
#include "tst_qtuserinterface.moc"
