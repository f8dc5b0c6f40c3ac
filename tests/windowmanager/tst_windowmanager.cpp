#include "Child.h"
#include "TestRegistry.h"

#include "MainWindow.h"
#include "ProgressPanel.h"
#include "QtUserInterface.h"
#include "platform/RunReport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace quarrymark;
using quarrymark::test::child;

namespace {

QString output(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromLatin1(process.readAllStandardOutput());
}

// The window ids of a root window property, as xprop prints them: "NAME(WINDOW): window id # 0x1, 0x2".
QList<WId> rootWindows(const char* property)
{
    const QString text = output(QStringLiteral("xprop"), {QStringLiteral("-root"), QLatin1String(property)});
    QList<WId> windows;
    const qsizetype hash = text.indexOf(u'#');
    if (hash < 0)
        return windows;
    for (const QString& id : text.mid(hash + 1).split(u',', Qt::SkipEmptyParts))
        windows << WId(id.trimmed().toULongLong(nullptr, 16));
    return windows;
}

// The window the window manager has given the focus. It sets this only once it has done all that the
// event which moved the focus asked of it, a click's raise included, so the stacking read after it is settled.
WId activeWindow()
{
    return rootWindows("_NET_ACTIVE_WINDOW").value(0);
}

// Which of the two windows the window manager stacks higher.
QString stacking(const QWidget& main, const QWidget& panel)
{
    const QList<WId> bottomToTop = rootWindows("_NET_CLIENT_LIST_STACKING");
    const qsizetype mainPlace = bottomToTop.indexOf(main.winId());
    const qsizetype panelPlace = bottomToTop.indexOf(panel.winId());
    if (mainPlace < 0 || panelPlace < 0)
        return QStringLiteral("not both stacked");
    return panelPlace > mainPlace ? QStringLiteral("panel above the main window")
                                  : QStringLiteral("main window above the panel");
}

// A real click of the pointer, through the X server and the window manager.
void click(const QPoint& global)
{
    output(QStringLiteral("xdotool"),
           {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
            QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// The person clicks the main window where the panel leaves it in view.
void clickMainWindow(const QWidget& main, const QWidget& panel)
{
    for (const QPoint& inside : {QPoint(60, 40), QPoint(60, main.height() - 10), QPoint(main.width() - 30, 40)}) {
        const QPoint global = main.mapToGlobal(inside);
        if (!panel.frameGeometry().contains(global)) {
            click(global);
            return;
        }
    }
    QFAIL("the panel covers the whole main window");
}

QString placeOnScreen(const QWidget& panel)
{
    const QRect available = panel.screen()->availableGeometry();
    const QRect frame = panel.frameGeometry();
    if (available.contains(frame))
        return QStringLiteral("panel inside the screen");
    return QStringLiteral("panel at %1,%2 %3x%4 leaves the screen's %5x%6")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height())
        .arg(available.width())
        .arg(available.height());
}

RunProgress halfWay()
{
    RunProgress progress;
    progress.fileNumber = 2;
    progress.fileCount = 30;
    progress.filePath = QStringLiteral("/data/loads2.csv");
    progress.fileBytes = 1000;
    progress.fileBytesRead = 500;
    progress.queueBytes = 30000;
    progress.queueBytesRead = 1500;
    progress.rowsStored = 120;
    return progress;
}

RunReport report(int files)
{
    RunReport report;
    report.seconds = 4;
    for (int number = 1; number <= files; ++number) {
        FileReport file;
        file.number = number;
        file.path = QStringLiteral("/data/loads%1.csv").arg(number);
        file.table = QStringLiteral("NewTable%1").arg(number);
        file.outcome = FileOutcome::Imported;
        file.rowsStored = 60;
        file.firstStoredLine = 2;
        file.lastStoredLine = 61;
        report.files.append(file);
    }
    return report;
}

} // namespace

// The windows as a desktop's window manager shows them (this program runs under openbox on a virtual screen).
class WindowManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("Needs an X server with a window manager: run through tests/windowmanager/under-window-manager.");
    }

    // The progress panel and its report stay above the main window they belong to: when the person clicks
    // the main window, and when the run's end message is closed. A report of many files stays inside the
    // screen, its table scrolling, so that Close can be reached.
    void progressPanelStaysAboveTheMainWindow()
    {
        // Nearly as tall as this screen, and a little down from its top, as a person may have left it.
        MainWindow main;
        main.move(0, 40);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QtUserInterface ui(&main);
        ui.showProgress(halfWay());
        ProgressPanel* panel = ui.progressPanel();
        QVERIFY(panel);
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        QTRY_COMPARE(stacking(main, *panel), QStringLiteral("panel above the main window"));

        QStringList seen;
        clickMainWindow(main, *panel);
        QTRY_COMPARE(activeWindow(), main.winId());
        seen << QStringLiteral("clicked during the run: ") + stacking(main, *panel);

        // The run's end: its report, then "Done.", which the person closes with a click on OK.
        ui.showRunReport(report(30));
        // The person waits until the window manager has shown and focused the box. Should it never focus it,
        // the box is closed all the same after a good while, so that the test fails instead of hanging.
        QTimer person;
        person.setInterval(50);
        int looks = 0;
        bool focused = true;
        connect(&person, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->windowHandle() || !box->windowHandle()->isExposed())
                return;
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            if (activeWindow() != box->winId()) {
                if (++looks < 600)
                    return;
                focused = false;
                person.stop();
                ok->click();
                return;
            }
            person.stop();
            click(ok->mapToGlobal(ok->rect().center()));
        });
        person.start();
        ui.message(QStringLiteral("Done."));
        person.stop();
        QVERIFY2(focused, "the window manager never focused the end message");
        QTRY_VERIFY(activeWindow() == main.winId() || activeWindow() == panel->winId());
        seen << QStringLiteral("\"Done.\" closed: ") + stacking(main, *panel);
        seen << placeOnScreen(*panel);

        clickMainWindow(main, *panel);
        QTRY_COMPARE(activeWindow(), main.winId());
        seen << QStringLiteral("clicked after the run: ") + stacking(main, *panel);

        const QRect available = panel->screen()->availableGeometry();
        const QPushButton* close = child<QPushButton>(panel, "closeButton");
        seen << (available.contains(QRect(close->mapToGlobal(QPoint(0, 0)), close->size()))
                     ? QStringLiteral("Close on the screen")
                     : QStringLiteral("Close off the screen"));
        // One text, so that a failure shows every step.
        QCOMPARE(seen.join(u'\n'),
                 QStringList({"clicked during the run: panel above the main window",
                              "\"Done.\" closed: panel above the main window", "panel inside the screen",
                              "clicked after the run: panel above the main window", "Close on the screen"})
                     .join(u'\n'));
    }
};

QUARRYMARK_TEST(WindowManagerTest)
#include "tst_windowmanager.moc"
