/*
 * Checks scrollPositionAfterExchange, which picks the entry to scroll to after a drag exchange
 * from the pointer's screen row, the hovered 1-based entry and the entry count. Rows up to 304
 * give the entry above, rows 305 to 364 give 0 (no scroll), and rows from 365 give the entry
 * below.
 */
#include "TestRegistry.h"

#include "filelist/EntryDrag.h"

#include <QTest>

using namespace quarrymark;

class EntryDragTest : public QObject
{
    Q_OBJECT

private slots:
    void scrollAfterExchange_data()
    {
        QTest::addColumn<int>("screenY");
        QTest::addColumn<int>("hovered");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("expected");

        QTest::newRow("high: the entry above") << 300 << 5 << 9 << 4;
        QTest::newRow("low: the entry below") << 400 << 5 << 9 << 6;
        QTest::newRow("middle band: nothing") << 330 << 5 << 9 << 0;
        // The edge rows fix the band limits exactly; 0 also comes back when the neighbour would
        // fall outside 1..count, as the last two rows show.
        QTest::newRow("last row of the upper band") << 304 << 5 << 9 << 4;
        QTest::newRow("first row of the middle band") << 305 << 5 << 9 << 0;
        QTest::newRow("last row of the middle band") << 364 << 5 << 9 << 0;
        QTest::newRow("first row of the lower band") << 365 << 5 << 9 << 6;
        QTest::newRow("high on the first entry") << 300 << 1 << 9 << 0;
        QTest::newRow("low on the last entry") << 400 << 9 << 9 << 0;
    }

    void scrollAfterExchange()
    {
        QFETCH(int, screenY);
        QFETCH(int, hovered);
        QFETCH(int, count);
        QFETCH(int, expected);
        QCOMPARE(scrollPositionAfterExchange(screenY, hovered, count), expected);
    }
};

QUARRYMARK_TEST(EntryDragTest)
#include "tst_entrydrag.moc"
