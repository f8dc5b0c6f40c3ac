/*
 * Tests FileListModel, a list of path strings addressed by 1-based positions, with one selected
 * position. Before each test a fresh model is wrapped by QAbstractItemModelTester, which checks
 * the model's signals and indexes during every change and fails the test on any breach. The tests
 * cover editing, out-of-range positions that throw Failure and leave the list as it was, and a
 * selection that moves with its entry.
 */
#include "FileListState.h"
#include "TestRegistry.h"

#include "filelist/FileListModel.h"
#include "platform/Failure.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace quarrymark;
using quarrymark::test::fillList;
using quarrymark::test::listState;

class FileListModelTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test slot, so every test gets an empty model and its own tester.
    void init()
    {
        m_model = std::make_unique<FileListModel>();
        m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(),
                                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    void cleanup()
    {
        // The tester is destroyed before the model it points at.
        m_tester.reset();
        m_model.reset();
    }

    void listOperations()
    {
        m_model->append(QStringLiteral("/data/a.txt"));
        m_model->append(QStringLiteral("/data/a.txt"));
        // With three entries, position 4 is one past the end, so insert accepts it and appends.
        m_model->insert(1, QStringLiteral("/data/first.txt"));
        m_model->insert(4, QStringLiteral("/data/last.txt"));
        m_model->setText(2, QStringLiteral("/data/b.txt"));
        // Trace: [a, a] → insert(1) [first, a, a] → insert(4) [first, a, a, last] → setText(2)
        // [first, b, a, last] → remove(3) drops the second a.
        m_model->remove(3);

        // Duplicates stay; positions are 1-based.
        QCOMPARE(m_model->entries(), QStringList({"/data/first.txt", "/data/b.txt", "/data/last.txt"}));
        QCOMPARE(m_model->count(), 3);
        QCOMPARE(m_model->text(3), QStringLiteral("/data/last.txt"));
        // data() takes Qt's 0-based row, so row 0 is position 1.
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
        // With two entries, insert accepts 3 (an append) but not 4, while text, remove and select
        // already reject 3.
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
        // A rejected operation leaves the entries untouched.
        QCOMPARE(m_model->entries(), QStringList({"A", "B"}));
    }

    void selectionFollowsItsEntry()
    {
        // Fills A–D with position 3 (C) selected; listState brackets the selected entry.
        fillList(*m_model, QStringLiteral("ABCD"), 3);
        m_model->insert(1, QStringLiteral("X"));
        QCOMPARE(listState(*m_model), QStringLiteral("XAB[C]D"));
        // Removing A moves C from position 4 to 3, and the selection moves with it.
        m_model->remove(2);
        QCOMPARE(listState(*m_model), QStringLiteral("XB[C]D"));
        m_model->insert(4, QStringLiteral("Y"));
        QCOMPARE(listState(*m_model), QStringLiteral("XB[C]YD"));
        // Removing the selected entry itself clears the selection, reported as position 0.
        m_model->remove(3);
        QCOMPARE(listState(*m_model), QStringLiteral("XBYD"));
        QCOMPARE(m_model->selectedPosition(), 0);
    }

private:
    std::unique_ptr<FileListModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

QUARRYMARK_TEST(FileListModelTest)
#include "tst_filelistmodel.moc"
