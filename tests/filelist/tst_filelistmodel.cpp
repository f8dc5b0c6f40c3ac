#include "ScriptedUserInterface.h"
#include "TestRegistry.h"

#include "filelist/FileListModel.h"
#include "platform/Failure.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace quarrymark;
using quarrymark::test::ScriptedUserInterface;

namespace {

// The list's entries as one text ("ABCDE"), selection included as "[C]", so one comparison shows the whole
// state.
QString state(const FileListModel& model)
{
    QString text;
    for (int position = 1; position <= model.count(); ++position) {
        const QString entry = model.text(position);
        text += position == model.selectedPosition() ? u'[' + entry + u']' : entry;
    }
    return text;
}

} // namespace

class FileListModelTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_busy = false;
        m_model = std::make_unique<FileListModel>([this] { return m_busy; });
        m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(),
                                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    void cleanup()
    {
        m_tester.reset();
        m_model.reset();
    }

    void listOperations()
    {
        m_model->append(QStringLiteral("/data/a.txt"));
        m_model->append(QStringLiteral("/data/a.txt"));
        m_model->insert(1, QStringLiteral("/data/first.txt"));
        m_model->insert(4, QStringLiteral("/data/last.txt"));
        m_model->setText(2, QStringLiteral("/data/b.txt"));
        m_model->remove(3);

        // Duplicates stay; positions are 1-based.
        QCOMPARE(m_model->entries(), QStringList({"/data/first.txt", "/data/b.txt", "/data/last.txt"}));
        QCOMPARE(m_model->count(), 3);
        QCOMPARE(m_model->text(3), QStringLiteral("/data/last.txt"));
        QCOMPARE(m_model->data(m_model->index(0)).toString(), QStringLiteral("/data/first.txt"));
        QCOMPARE(m_model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Text Files"));
    }

    void positionOutsideTheList_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("message");

        QTest::newRow("text 0") << "text" << 0 << "Index out of bounds: the file list has no position 0.";
        QTest::newRow("text past the end") << "text" << 3 << "Index out of bounds: the file list has no position 3.";
        QTest::newRow("insert two past the end")
            << "insert" << 4 << "Index out of bounds: the file list has no position 4.";
        QTest::newRow("remove past the end")
            << "remove" << 3 << "Index out of bounds: the file list has no position 3.";
        QTest::newRow("select past the end")
            << "select" << 3 << "Index out of bounds: the file list has no position 3.";
    }

    void positionOutsideTheList()
    {
        QFETCH(QString, operation);
        QFETCH(int, position);
        QFETCH(QString, message);

        m_model->append(QStringLiteral("A"));
        m_model->append(QStringLiteral("B"));
        QString thrown;
        try {
            if (operation == u"text")
                m_model->text(position);
            else if (operation == u"insert")
                m_model->insert(position, QStringLiteral("X"));
            else if (operation == u"remove")
                m_model->remove(position);
            else
                m_model->select(position);
        } catch (const Failure& failure) {
            thrown = failure.description();
        }
        QCOMPARE(thrown, message);
        QCOMPARE(m_model->entries(), QStringList({"A", "B"}));
    }

    void selectionFollowsItsEntry()
    {
        fill(QStringLiteral("ABCD"), 3);
        m_model->insert(1, QStringLiteral("X"));
        QCOMPARE(state(*m_model), QStringLiteral("XAB[C]D"));
        m_model->remove(2);
        QCOMPARE(state(*m_model), QStringLiteral("XB[C]D"));
        m_model->insert(4, QStringLiteral("Y"));
        QCOMPARE(state(*m_model), QStringLiteral("XB[C]YD"));
        m_model->remove(3);
        QCOMPARE(state(*m_model), QStringLiteral("XBYD"));
        QCOMPARE(m_model->selectedPosition(), 0);
    }

    // The Delete key and the double-click.
    void removeSelected_data()
    {
        QTest::addColumn<QString>("entries");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("expected");

        QTest::newRow("middle entry") << "ABC" << 2 << false << "AC";
        QTest::newRow("last entry") << "ABC" << 3 << false << "AB";
        QTest::newRow("only entry") << "A" << 1 << false << "";
        QTest::newRow("nothing selected") << "ABC" << 0 << false << "ABC";
        QTest::newRow("empty list") << "" << 0 << false << "";
        QTest::newRow("busy") << "ABC" << 2 << true << "A[B]C";
    }

    void removeSelected()
    {
        QFETCH(QString, entries);
        QFETCH(int, selected);
        QFETCH(bool, busy);
        QFETCH(QString, expected);

        fill(entries, selected);
        m_busy = busy;
        m_model->removeSelected();
        QCOMPARE(state(*m_model), expected);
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

        fill(entries, entries.isEmpty() ? 0 : 2);
        m_busy = busy;
        ScriptedUserInterface ui;
        m_model->clearList(ui);
        QCOMPARE(state(*m_model), expected);
        QCOMPARE(ui.shown.size(), 0);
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

        QTest::newRow("up from 3") << "ABCDE" << 3 << false << QStringList{"up"} << "A[C]BDE" << QList<int>{2} << 1;
        QTest::newRow("down from 3") << "ABCDE" << 3 << false << QStringList{"down"} << "ABD[C]E" << QList<int>{4} << 1;
        QTest::newRow("up from 2") << "ABCDE" << 2 << false << QStringList{"up"} << "[B]ACDE" << QList<int>{1} << 1;
        QTest::newRow("down from 4") << "ABCDE" << 4 << false << QStringList{"down"} << "ABCE[D]" << QList<int>{5} << 1;
        QTest::newRow("up on the first") << "ABCDE" << 1 << false << QStringList{"up"} << "[A]BCDE" << QList<int>{}
                                         << 1;
        QTest::newRow("down on the last")
            << "ABCDE" << 5 << false << QStringList{"down"} << "ABCD[E]" << QList<int>{} << 1;
        QTest::newRow("walks to the top and stays")
            << "ABCDE" << 3 << false << QStringList{"up", "up", "up"} << "[C]ABDE" << QList<int>{2, 1} << 3;
        QTest::newRow("single entry") << "A" << 1 << false << QStringList{"down", "up"} << "[A]" << QList<int>{} << 2;
        QTest::newRow("nothing selected")
            << "ABCDE" << 0 << false << QStringList{"up", "down"} << "ABCDE" << QList<int>{} << 0;
        QTest::newRow("empty list") << "" << 0 << false << QStringList{"up", "down"} << "" << QList<int>{} << 0;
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

        fill(entries, selected);
        m_busy = busy;
        QSignalSpy scrolls(m_model.get(), &FileListModel::scrollToRequested);
        QSignalSpy focus(m_model.get(), &FileListModel::focusRequested);
        ScriptedUserInterface ui;
        for (const QString& press : presses) {
            if (press == u"up")
                m_model->moveUp(ui);
            else
                m_model->moveDown(ui);
        }

        QCOMPARE(state(*m_model), expected);
        QList<int> scrolled;
        for (const QList<QVariant>& arguments : scrolls)
            scrolled << arguments.at(0).toInt();
        QCOMPARE(scrolled, scrolledTo);
        QCOMPARE(focus.size(), focusRequests);
        QCOMPARE(ui.shown.size(), 0);
    }

    // A move is an insert of a copy and a removal of the old entry, as a view sees it.
    void moveUpInsertsThenRemoves()
    {
        fill(QStringLiteral("ABCDE"), 3);
        QSignalSpy inserted(m_model.get(), &FileListModel::rowsInserted);
        QSignalSpy removed(m_model.get(), &FileListModel::rowsRemoved);
        ScriptedUserInterface ui;
        m_model->moveUp(ui);

        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 1); // row of position 2
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.at(0).at(1).toInt(), 3); // row of position 4, where the old C had moved
    }

private:
    // One entry per letter; selected is a position, 0 for none.
    void fill(const QString& letters, int selected)
    {
        for (QChar letter : letters)
            m_model->append(QString(letter));
        m_model->select(selected);
    }

    bool m_busy = false;
    std::unique_ptr<FileListModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

QUARRYMARK_TEST(FileListModelTest)
#include "tst_filelistmodel.moc"
