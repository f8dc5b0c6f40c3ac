#include "ImportFixture.h"
#include "LayoutCorpus.h"
#include "TestRegistry.h"

#include <QTest>

using namespace quarrymark;
using namespace quarrymark::test;

// Every file of the layout corpus imported into the real server, as stored rows: read with its layout given as
// options, and with detection on and nothing given, at several reader chunk sizes.
class LayoutCorpusTest : public QObject
{
    Q_OBJECT

private slots:
    void storedRows_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<bool>("detect");
        QTest::addColumn<QVariant>("columns");
        QTest::addColumn<QList<QVariantList>>("rows");
        for (const CorpusFile& file : layoutCorpus()) {
            const QVariant columns = file.columns ? QVariant(*file.columns) : QVariant();
            QTest::addRow("%s given", qPrintable(file.name))
                << file.path << file.flags << false << columns << file.rows;
            // A file detection cannot judge is read with the options given, which are here none.
            if (file.cannotJudge.isEmpty())
                QTest::addRow("%s found", qPrintable(file.name))
                    << file.path << file.flags << true << columns << file.rows;
        }
    }
    void storedRows()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, flags);
        QFETCH(bool, detect);
        QFETCH(QVariant, columns);
        QFETCH(QList<QVariantList>, rows);
        Fixture fixture;
        fixture.context.files = {path};
        ImportOptions options = detect ? ImportOptions() : optionsFromFlags(flags);
        options.detectLayout = detect;
        for (const qsizetype chunk : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(1) << 20}) {
            const QString table = QStringLiteral("chunk%1").arg(chunk);
            options.tableNamePattern = table;
            fixture.context.importOptions = options;
            fixture.context.chunkBytes = chunk;
            fixture.run();
            QVERIFY2(fixture.tables().contains(table), qPrintable(table));
            if (columns.isValid())
                QCOMPARE(fixture.columns(table), columns.toStringList());
            QCOMPARE(fixture.rows(table), rows);
        }
    }
};

QUARRYMARK_TEST(LayoutCorpusTest)
#include "tst_layoutcorpus.moc"
