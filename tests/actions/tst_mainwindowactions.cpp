/*
 * Tests the main window's list handlers (remove, clear, move up, move down) and the filtering of
 * dropped addresses. Each test runs on a fresh FileListModel watched by QAbstractItemModelTester.
 * Table rows give the list as letters, with the selected entry in brackets, and a 1-based selected
 * position where 0 means none. A busy flag must make every handler leave the list as it was. A
 * recording window collects scroll positions and focus requests, and the scripted interface
 * collects any message shown.
 */
#include "FileListState.h"
#include "ScriptedUserInterface.h"
#include "TestRegistry.h"

#include "actions/MainWindowActions.h"
#include "filelist/FileListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using namespace quarrymark;
using quarrymark::test::fillList;
using quarrymark::test::listState;
using quarrymark::test::ScriptedUserInterface;

namespace {

// The window's side of the handlers: what was scrolled into view, how often the list got the focus; the
// rest is not looked at here.
class RecordingWindow : public MainWindowView
{
public:
    void scrollFileListTo(int position) override { scrolledTo.append(position); }
    void focusFileList() override { ++focusRequests; }
    void applyPlainColours() override {}
    void showApplicationIcon() override {}
    void loadHandPointer(const QString&) override {}
    void setCaption(const QString&) override {}
    void setUpFileListColumn() override {}
    void showLoginWindow() override {}
    void hideWindow() override {}

    // Positions are the 1-based list positions the handler scrolled to, in order: moving C up from
    // 3 records 2.
    QList<int> scrolledTo;
    int focusRequests = 0;
};

} // namespace

// The main window's handlers on a real list model, with a scripted person and a recording window.
class MainWindowActionsTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_ui = std::make_unique<ScriptedUserInterface>();
        m_window = std::make_unique<RecordingWindow>();
        m_model = std::make_unique<FileListModel>();
        // In QtTest mode, any inconsistent model signal during a handler fails the running test.
        m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(),
                                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    void cleanup()
    {
        // The tester watches the model, so it goes first and never checks a model already
        // destroyed; init replaces the interface and window.
        m_tester.reset();
        m_model.reset();
    }

    // The Delete key and the double-click.
    void removeSelected_data()
    {
        QTest::addColumn<QString>("entries");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("expected");

        // Removing position 2 of ABC leaves AC with no brackets: after a removal nothing is
        // selected.
        QTest::newRow("middle entry") << "ABC" << 2 << false << "AC";
        QTest::newRow("last entry") << "ABC" << 3 << false << "AB";
        QTest::newRow("only entry") << "A" << 1 << false << "";
        // Position 0 selects nothing, so the handler has nothing to remove and the list stays
        // whole.
        QTest::newRow("nothing selected") << "ABC" << 0 << false << "ABC";
        QTest::newRow("empty list") << "" << 0 << false << "";
        // While busy, the list and its selection are kept: B is still selected.
        QTest::newRow("busy") << "ABC" << 2 << true << "A[B]C";
    }

    void removeSelected()
    {
        QFETCH(QString, entries);
        QFETCH(int, selected);
        QFETCH(bool, busy);
        QFETCH(QString, expected);

        fillList(*m_model, entries, selected);
        m_ui->setBusy(busy);
        removeSelectedEntry(*m_model, *m_ui);
        QCOMPARE(listState(*m_model), expected);
    }

    void clearList_data()
    {
        QTest::addColumn<QString>("entries");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("expected");

        QTest::newRow("entries") << "ABC" << false << "";
        QTest::newRow("empty list") << "" << false << "";
        QTest::newRow("busy") << "ABC" << true << "A[B]C";
    }

    void clearList()
    {
        QFETCH(QString, entries);
        QFETCH(bool, busy);
        QFETCH(QString, expected);

        // Position 2 is selected when there are entries, so the busy row can show the selection
        // kept.
        fillList(*m_model, entries, entries.isEmpty() ? 0 : 2);
        m_ui->setBusy(busy);
        clearListClicked(*m_model, *m_ui);
        QCOMPARE(listState(*m_model), expected);
        // Clearing shows no message, so it asks for no confirmation.
        QCOMPARE(m_ui->shown.size(), 0);
    }

    void moves_data()
    {
        QTest::addColumn<QString>("entries");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QList<int>>("scrolledTo");
        QTest::addColumn<int>("focusRequests");

        // C moves from 3 to 2 and stays selected; the view scrolls to 2 and the list takes the
        // focus once.
        QTest::newRow("up from 3") << "ABCDE" << 3 << false << QStringList{"up"} << "A[C]BDE" << QList<int>{2} << 1;
        QTest::newRow("down from 3") << "ABCDE" << 3 << false << QStringList{"down"} << "ABD[C]E" << QList<int>{4} << 1;
        QTest::newRow("up from 2") << "ABCDE" << 2 << false << QStringList{"up"} << "[B]ACDE" << QList<int>{1} << 1;
        QTest::newRow("down from 4") << "ABCDE" << 4 << false << QStringList{"down"} << "ABCE[D]" << QList<int>{5} << 1;
        // On an edge entry the list does not change and nothing scrolls, but the focus is still
        // requested.
        QTest::newRow("up on the first") << "ABCDE" << 1 << false << QStringList{"up"} << "[A]BCDE" << QList<int>{}
                                         << 1;
        QTest::newRow("down on the last")
            << "ABCDE" << 5 << false << QStringList{"down"} << "ABCD[E]" << QList<int>{} << 1;
        // The first two presses move C to 2 and then 1; the third finds it at the top and only
        // asks for focus, hence three requests.
        QTest::newRow("walks to the top and stays")
            << "ABCDE" << 3 << false << QStringList{"up", "up", "up"} << "[C]ABDE" << QList<int>{2, 1} << 3;
        QTest::newRow("single entry") << "A" << 1 << false << QStringList{"down", "up"} << "[A]" << QList<int>{} << 2;
        // With no selection or no entries, no press moves, scrolls or asks for focus.
        QTest::newRow("nothing selected")
            << "ABCDE" << 0 << false << QStringList{"up", "down"} << "ABCDE" << QList<int>{} << 0;
        QTest::newRow("empty list") << "" << 0 << false << QStringList{"up", "down"} << "" << QList<int>{} << 0;
        // While busy, neither press moves the entry, scrolls or asks for focus.
        QTest::newRow("busy") << "ABCDE" << 3 << true << QStringList{"up", "down"} << "AB[C]DE" << QList<int>{} << 0;
    }

    void moves()
    {
        QFETCH(QString, entries);
        QFETCH(int, selected);
        QFETCH(bool, busy);
        QFETCH(QStringList, presses);
        QFETCH(QString, expected);
        QFETCH(QList<int>, scrolledTo);
        QFETCH(int, focusRequests);

        fillList(*m_model, entries, selected);
        m_ui->setBusy(busy);
        // Any press other than "up" counts as down.
        for (const QString& press : presses) {
            if (press == u"up")
                moveUpClicked(*m_model, *m_window, *m_ui);
            else
                moveDownClicked(*m_model, *m_window, *m_ui);
        }

        QCOMPARE(listState(*m_model), expected);
        QCOMPARE(m_window->scrolledTo, scrolledTo);
        QCOMPARE(m_window->focusRequests, focusRequests);
        QCOMPARE(m_ui->shown.size(), 0);
    }

    // A move is an insert of a copy and a removal of the old entry, as a view sees it.
    void moveUpInsertsThenRemoves()
    {
        fillList(*m_model, QStringLiteral("ABCDE"), 3);
        QSignalSpy inserted(m_model.get(), &FileListModel::rowsInserted);
        QSignalSpy removed(m_model.get(), &FileListModel::rowsRemoved);
        moveUpClicked(*m_model, *m_window, *m_ui);

        QCOMPARE(inserted.size(), 1);
        // The second signal argument is the first zero-based row; the copy of C goes in at row 1,
        // so the old C moves from row 2 to row 3.
        QCOMPARE(inserted.at(0).at(1).toInt(), 1); // row of position 2
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.at(0).at(1).toInt(), 3); // row of position 4, where the old C had moved
    }

    // The addresses of a drop that name files of this machine, "quarry-pc" here.
    void droppedPaths_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("expected");

        // A missing host, localhost or the machine's own name (in any letter case) yields the
        // local path.
        QTest::newRow("no host") << "file:///data/a.txt" << QStringList{"/data/a.txt"};
        QTest::newRow("localhost") << "file://localhost/data/a.txt" << QStringList{"/data/a.txt"};
        QTest::newRow("localhost, other letter case") << "file://LOCALHOST/data/a.txt" << QStringList{"/data/a.txt"};
        QTest::newRow("this machine") << "file://quarry-pc/data/a.txt" << QStringList{"/data/a.txt"};
        QTest::newRow("this machine, other letter case") << "file://Quarry-PC/data/a.txt" << QStringList{"/data/a.txt"};
        // Percent escapes are decoded: %20 becomes a space and %23 becomes #.
        QTest::newRow("escaped characters") << "file://localhost/data/b%20c%23.txt" << QStringList{"/data/b c#.txt"};
        // The machine's name must match whole: a host that only begins with it is another machine
        // and yields no path.
        QTest::newRow("another machine") << "file://quarry-pc2/data/a.txt" << QStringList();
        // Only file addresses count, even on localhost.
        QTest::newRow("not a file") << "https://localhost/data/a.txt" << QStringList();
    }

    void droppedPaths()
    {
        QFETCH(QString, address);
        QFETCH(QStringList, expected);
        // The machine's name is passed in, so the rows do not depend on the host the tests run on.
        QCOMPARE(quarrymark::droppedPaths({QUrl(address)}, QStringLiteral("quarry-pc")), expected);
    }

private:
    std::unique_ptr<ScriptedUserInterface> m_ui;
    std::unique_ptr<RecordingWindow> m_window;
    std::unique_ptr<FileListModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

QUARRYMARK_TEST(MainWindowActionsTest)
#include "tst_mainwindowactions.moc"
