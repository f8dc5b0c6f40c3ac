#include "ScriptedUserInterface.h"
#include "TestDatabase.h"
#include "TestRegistry.h"
#include "TestRunContext.h"

#include "folders/SampleFiles.h"
#include "import/ImportRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

using namespace quarrymark;
using quarrymark::test::ScriptedUserInterface;
using quarrymark::test::TestDatabase;
using quarrymark::test::TestRunContext;
using Rows = QList<QVariantList>;

namespace {

// The sample files the build puts beside the program (the tests run from the same folder).
QString sample(const QString& name)
{
    return samplesFolder(QCoreApplication::applicationDirPath()) + name;
}

ImportOptions withSeparator(SeparatorChoice choice, const QString& other = {})
{
    ImportOptions options;
    options.separatorChoice = choice;
    options.otherSeparatorText = other;
    return options;
}

QVariant null()
{
    return QVariant();
}

} // namespace

// Each sample, imported as a new user would with the separator it is written with, lands in a table of its
// own with every data line as a row.
class SamplesTest : public QObject
{
    Q_OBJECT

private slots:
    void theSamplesAreTheOnesImportedHere()
    {
        QCOMPARE(QDir(samplesFolder(QCoreApplication::applicationDirPath())).entryList(QDir::Files, QDir::Name),
                 QStringList({"BlastRecords.txt", "CrewRoster.txt", "CrewShifts.txt", "QuarrySites.txt",
                              "StoneLoads.csv", "StoneLoadsWeek2.csv"}));
    }

    void sampleBecomesItsOwnTable_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("separator"); // a SeparatorChoice
        QTest::addColumn<QString>("other");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<Rows>("rows");

        QTest::newRow("comma-space") << "QuarrySites.txt" << int(SeparatorChoice::CommaSpace) << QString()
                                     << QStringList{"Site", "County", "Stone", "Opened", "Faces"}
                                     << Rows{{"Hollins Edge", "Derbyshire", "gritstone", "1874", "3"},
                                             {"Brackwater Pit", "Somerset", "limestone", "1921", "5"},
                                             {"Carrow Moss", "Cumbria", "slate", "1803", "2"},
                                             {"Fennel Hill", "Cornwall", "granite", "1898", "4"},
                                             {"Low Quarrel", "Yorkshire", "sandstone", "1936", "1"}};
        QTest::newRow("comma") << "StoneLoads.csv" << int(SeparatorChoice::Comma) << QString()
                               << QStringList{"Ticket", "Site", "Date", "Tonnes", "Haulier"}
                               << Rows{{"10041", "Hollins Edge", "2021-03-02", "18.5", "Tarrant & Sons"},
                                       {"10042", "Brackwater Pit", "2021-03-02", "22.0", "Oakmere Haulage"},
                                       {"10043", "Fennel Hill", "2021-03-03", "16.75", "Tarrant & Sons"},
                                       {"10044", "Carrow Moss", "2021-03-04", "9.25", null()},
                                       {"10045", "Hollins Edge", "2021-03-04", "20.0", "Penhale Freight"}};
        QTest::newRow("tab") << "CrewShifts.txt" << int(SeparatorChoice::Other) << "{TAB}"
                             << QStringList{"Crew", "Foreman", "Shift", "Start", "Hours"}
                             << Rows{{"North face", "Ada Pellow", "early", "06:00", "8"},
                                     {"Crusher", "Tobias Wren", "late", "14:00", "8"},
                                     {"Weighbridge", "Marta Quine", "day", "08:30", "7.5"},
                                     {"Blasting", "Ivo Garrick", "early", "06:00", "6"}};
        // Saved as "Unicode text" by a spreadsheet: UTF-16 LE with a byte-order mark, tab-separated.
        QTest::newRow("utf-16, tab")
            << "CrewRoster.txt" << int(SeparatorChoice::Other) << "{TAB}"
            << QStringList{"Name", "Role", "Village", "Since"}
            << Rows{{QStringLiteral("Zo\u00eb Trevithick"), "driller", QStringLiteral("M\u00ean Scryfa"), "2014"},
                    {QStringLiteral("\u0141ukasz Nowicki"), "shot-firer", "Porthleven", "2017"},
                    {QStringLiteral("S\u00e9gol\u00e8ne Harcourt"), "weighbridge clerk", "St Just", "2019"},
                    {QStringLiteral("\u00d8rjan Bakke"), "crusher operator", "Zennor", "2012"},
                    {QStringLiteral("Niamh \u00d3 Briain"), "fitter", "Pendeen", "2021"}};
        QTest::newRow("other: semicolon") << "BlastRecords.txt" << int(SeparatorChoice::Other) << ";"
                                          << QStringList{"Date", "Site", "Face", "Holes", "Chargekg", "Tonnesbroken"}
                                          << Rows{{"2021-03-01", "Hollins Edge", "North", "24", "410", "3800"},
                                                  {"2021-03-08", "Brackwater Pit", "East bench", "36", "620", "5400"},
                                                  {"2021-03-15", "Fennel Hill", "Lower", "18", "290", "2650"},
                                                  {"2021-03-22", "Carrow Moss", "West", "12", "175", "1500"}};
    }

    void sampleBecomesItsOwnTable()
    {
        QFETCH(QString, file);
        QFETCH(int, separator);
        QFETCH(QString, other);
        QFETCH(QStringList, columns);
        QFETCH(Rows, rows);
        TestDatabase database;
        ScriptedUserInterface ui;
        TestRunContext context = contextFor(database);
        context.files = {sample(file)};
        context.importOptions = withSeparator(SeparatorChoice(separator), other);

        RunImport(context, ui);

        QCOMPARE(ui.shown, QList({ScriptedUserInterface::messageShown("Done.")}));
        QCOMPARE(database.connection().firstColumn("SHOW COLUMNS FROM `NewTable1`"), columns);
        QCOMPARE(database.connection().rows("SELECT * FROM `NewTable1`"), rows);
    }

    // The sample without a header line continues another sample's table: appended with every line as data.
    void headerlessSampleIsAppended()
    {
        TestDatabase database;
        ScriptedUserInterface ui;
        TestRunContext context = contextFor(database);
        context.files = {sample("StoneLoads.csv")};
        context.importOptions = withSeparator(SeparatorChoice::Comma);
        RunImport(context, ui);

        context.files = {sample("StoneLoadsWeek2.csv")};
        context.importOptions.createNewTable = false;
        context.importOptions.skipFirstLine = 0;
        context.selected = int(context.tables.indexOf("NewTable1"));
        RunImport(context, ui);

        QCOMPARE(ui.shown, QList<ScriptedUserInterface::Shown>(2, ScriptedUserInterface::messageShown("Done.")));
        QCOMPARE(database.connection().rows("SELECT * FROM `NewTable1` WHERE Ticket > '10045'"),
                 Rows({{"10046", "Brackwater Pit", "2021-03-08", "19.75", "Oakmere Haulage"},
                       {"10047", "Low Quarrel", "2021-03-08", "12.5", "Penhale Freight"},
                       {"10048", "Fennel Hill", "2021-03-09", "21.0", "Tarrant & Sons"}}));
    }

private:
    static TestRunContext contextFor(const TestDatabase& database)
    {
        TestRunContext context;
        context.settings = database.connectionSettings();
        return context;
    }
};

QUARRYMARK_TEST(SamplesTest)
#include "tst_samples.moc"
