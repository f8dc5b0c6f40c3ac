// Imports a generated 8-column file through the real import run and, in the same run, loads the same
// file with LOAD DATA LOCAL INFILE into a twin table; prints the figures as name=value lines. Then imports
// a file of --quoted-lines lines (default 1,000,000; 0 leaves it out) twice: once with every field in
// double quotes and quoted fields on, once as plain fields with them off (quoted_vs_plain_ratio=), each
// also read and built into rows without a server (quoted_vs_plain_read_and_build_ratio=). Last, imports a
// generated file of --types-lines lines (default 1,000,000; 0 leaves it out) twice into new tables: once
// with every column TEXT, once with the column types detected from the whole file first
// (detect_types_vs_plain_ratio=, the plain import's time over the typed one's, the extra pass included).
//
//   import_bench [--lines N] [--batch-lines N] [--batch-bytes N] [--line-by-line 1] [--quoted-lines N]
//                [--types-lines N]
//
// The server comes from QUARRYMARK_SANDBOX_HOST, _PORT, _USER, _PASSWORD (scripts/bench starts one).
#include "import/ColumnTypes.h"
#include "import/ImportFileReader.h"
#include "import/ImportRun.h"
#include "import/SqlText.h"
#include "platform/Connection.h"
#include "platform/ConnectionString.h"
#include "platform/UserInterface.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <mysql.h>

#include <cstdio>

using namespace quarrymark;

namespace {

constexpr int kColumns = 8;

// Answers nothing and shows nothing; counts the reports so that a broken run is visible in the figures.
class SilentUserInterface : public UserInterface
{
public:
    void message(const QString& text, const QString&) override { lastMessage = text; }
    bool question(const QString&) override { return false; }
    QString askText(const QString&, const QString&, const QString&) override { return {}; }
    ErrorReportAnswer reportError(const FailureRecord& record) override
    {
        if (errors++ == 0)
            firstError = record.description;
        return ErrorReportAnswer::Seen;
    }

    int errors = 0;
    QString firstError;
    QString lastMessage;

protected:
    void processPendingEvents() override {}
};

class BenchContext : public ImportRunContext
{
public:
    int fileCount() const override { return 1; }
    QString filePath(int) const override { return path; }
    ImportOptions options() const override { return importOptions; }
    QStringList tableList() const override { return tables; }
    QString selectedTable() const override { return {}; }
    void addTableAtTop(const QString& name) override { tables.prepend(name); }
    ConnectionSettings connectionSettings() const override { return settings; }

    QString path;
    ImportOptions importOptions;
    QStringList tables;
    ConnectionSettings settings;
};

// Realistic rows: ids, names, places, dates, amounts, free text with the odd apostrophe.
void writeInputFile(const QString& path, int lines)
{
    static const char* const kFirst[] = {"Ada", "Bruno", "Chiara", "Dmitri", "Eun-ji", "Farah", "Gustav", "Hana"};
    static const char* const kLast[] = {"O'Neill", "Schmidt", "Rossi", "Nakamura", "Dubois", "Kowalski", "Silva"};
    static const char* const kCity[] = {"Lisbon", "Tromsø", "Osaka", "Quebec", "Nairobi", "Porto Alegre", "Graz"};
    static const char* const kNote[] = {
        "paid on delivery", "customer's second order", "gift wrap, no invoice", "back-ordered item",
        "priority",         "returned once",           "call before shipping"};
    QRandomGenerator random(42);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QTextStream out(&file);
    out << "OrderId,FirstName,LastName,City,OrderDate,Amount,Quantity,Note\r\n";
    for (int i = 1; i <= lines; ++i) {
        out << i << ',' << kFirst[random.bounded(8)] << ',' << kLast[random.bounded(7)] << ','
            << kCity[random.bounded(7)] << ','
            << QStringLiteral("2026-%1-%2")
                   .arg(random.bounded(1, 13), 2, 10, QLatin1Char('0'))
                   .arg(random.bounded(1, 29), 2, 10, QLatin1Char('0'))
            << ',' << random.bounded(100, 1000000) / 100.0 << ',' << random.bounded(1, 50) << ','
            << kNote[random.bounded(7)] << "\r\n";
    }
}

// Rows whose values hold no separator, quote or line break, so that the same rows can be written with
// every field quoted or with none.
void writeQuotableFile(const QString& path, int lines, bool quoted)
{
    static const char* const kFirst[] = {"Ada", "Bruno", "Chiara", "Dmitri", "Eun-ji", "Farah", "Gustav", "Hana"};
    static const char* const kLast[] = {"O'Neill", "Schmidt", "Rossi", "Nakamura", "Dubois", "Kowalski", "Silva"};
    static const char* const kCity[] = {"Lisbon", "Tromsø", "Osaka", "Quebec", "Nairobi", "Porto Alegre", "Graz"};
    static const char* const kNote[] = {
        "paid on delivery", "customer's second order", "gift wrap and no invoice", "back-ordered item",
        "priority",         "returned once",           "call before shipping"};
    QRandomGenerator random(7);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QTextStream out(&file);
    const QString quote = quoted ? QStringLiteral("\"") : QString();
    const auto field = [&](const QString& value, bool last) {
        out << quote << value << quote << (last ? "\r\n" : ",");
    };
    field(QStringLiteral("OrderId"), false);
    for (const char* name : {"FirstName", "LastName", "City", "OrderDate", "Amount", "Quantity"})
        field(QString::fromLatin1(name), false);
    field(QStringLiteral("Note"), true);
    for (int i = 1; i <= lines; ++i) {
        field(QString::number(i), false);
        field(QString::fromUtf8(kFirst[random.bounded(8)]), false);
        field(QString::fromUtf8(kLast[random.bounded(7)]), false);
        field(QString::fromUtf8(kCity[random.bounded(7)]), false);
        field(QStringLiteral("2026-%1-%2")
                  .arg(random.bounded(1, 13), 2, 10, QLatin1Char('0'))
                  .arg(random.bounded(1, 29), 2, 10, QLatin1Char('0')),
              false);
        field(QString::number(random.bounded(100, 1000000) / 100.0), false);
        field(QString::number(random.bounded(1, 50)), false);
        field(QString::fromUtf8(kNote[random.bounded(7)]), true);
    }
}

long procStatusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Starts a new peak-memory measurement (the kernel resets VmHWM to the current size).
void resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

double loadDataSeconds(const ConnectionSettings& settings, const QString& path)
{
    MYSQL* mysql = mysql_init(nullptr);
    const my_bool enable = 1;
    mysql_options(mysql, MYSQL_OPT_LOCAL_INFILE, &enable);
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(mysql, qPrintable(settings.server), qPrintable(settings.user),
                            qPrintable(settings.password), qPrintable(settings.database), settings.port.toUInt(),
                            nullptr, 0))
        qFatal("LOAD DATA connection: %s", mysql_error(mysql));
    const QByteArray create = "CREATE TABLE twin(OrderId TEXT, FirstName TEXT, LastName TEXT, City TEXT, "
                              "OrderDate TEXT, Amount TEXT, Quantity TEXT, Note TEXT)";
    if (mysql_real_query(mysql, create.constData(), create.size()) != 0)
        qFatal("%s", mysql_error(mysql));
    const QByteArray load = "LOAD DATA LOCAL INFILE '" + path.toUtf8() +
                            "' INTO TABLE twin CHARACTER SET utf8mb4 FIELDS TERMINATED BY ',' "
                            "LINES TERMINATED BY '\\r\\n' IGNORE 1 LINES";
    QElapsedTimer timer;
    timer.start();
    if (mysql_real_query(mysql, load.constData(), load.size()) != 0)
        qFatal("LOAD DATA: %s", mysql_error(mysql));
    const double seconds = timer.nsecsElapsed() / 1e9;
    mysql_close(mysql);
    return seconds;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int lines = 100000;
    const QStringList args = app.arguments();
    const auto option = [&](const char* name, qint64 fallback) {
        const qsizetype at = args.indexOf(QLatin1String(name));
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toLongLong() : fallback;
    };
    lines = int(option("--lines", lines));
    SendTuning tuning;
    tuning.maxLinesPerBatch = int(option("--batch-lines", tuning.maxLinesPerBatch));
    tuning.maxBatchBytes = option("--batch-bytes", tuning.maxBatchBytes);
    tuning.lineByLine = option("--line-by-line", 0) != 0;
    const int quotedLines = int(option("--quoted-lines", 1000000));
    const int typesLines = int(option("--types-lines", 1000000));

    ConnectionSettings server{qEnvironmentVariable("QUARRYMARK_SANDBOX_HOST"),
                              qEnvironmentVariable("QUARRYMARK_SANDBOX_USER"),
                              qEnvironmentVariable("QUARRYMARK_SANDBOX_PASSWORD"), QString(),
                              qEnvironmentVariable("QUARRYMARK_SANDBOX_PORT")};
    if (server.server.isEmpty())
        qFatal("No server: run scripts/bench, which starts one.");
    const QString database =
        QStringLiteral("bench_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    Connection admin;
    admin.open(BuildConnectionString(server));
    admin.execute(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(database));
    server.database = database;

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("orders.csv"));
    writeInputFile(path, lines);

    BenchContext context;
    context.path = path;
    context.importOptions.separatorChoice = SeparatorChoice::Comma;
    context.importOptions.tableNamePattern = QStringLiteral("imported");
    context.settings = server;
    SilentUserInterface ui;

    const long idleKb = procStatusKb("VmRSS:");
    resetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    RunImport(context, ui, tuning);
    const double importSeconds = timer.nsecsElapsed() / 1e9;
    const long peakKb = procStatusKb("VmHWM:");

    const double loadSeconds = loadDataSeconds(server, path);
    Connection check;
    check.open(BuildConnectionString(server));
    const QString imported = check.firstColumn(QStringLiteral("SELECT COUNT(*) FROM imported")).value(0);
    const QString loaded = check.firstColumn(QStringLiteral("SELECT COUNT(*) FROM twin")).value(0);

    // The same rows with every field quoted (quoted fields on) and with none (off), each into a table of
    // its own.
    struct Timed
    {
        double seconds = 0;
        double readSeconds = 0;
        double peakOverIdleMb = 0;
        QString stored;
        int errors = 0;
    };
    const auto importQuotable = [&](bool quoted) {
        const QString quotablePath =
            folder.filePath(quoted ? QStringLiteral("quoted.csv") : QStringLiteral("plain.csv"));
        writeQuotableFile(quotablePath, quotedLines, quoted);
        BenchContext quotable;
        quotable.path = quotablePath;
        quotable.importOptions.separatorChoice = SeparatorChoice::Comma;
        quotable.importOptions.quotedFields = quoted;
        quotable.importOptions.tableNamePattern = quoted ? QStringLiteral("quoted_rows") : QStringLiteral("plain_rows");
        quotable.settings = server;
        // The client's own share: reading the records and building their rows, with no server.
        QElapsedTimer clock;
        clock.start();
        {
            ImportFileReader reader(quotablePath);
            reader.setQuotedFields(quoted, QStringLiteral(","));
            reader.open();
            const InsertStatementBuilder builder(QStringLiteral("t"), kColumns, BackslashMode::Escapes,
                                                 QStringLiteral(","));
            FileLine record;
            QByteArray row;
            while (reader.nextLine(record)) {
                row.resize(0);
                if (builder.hasTwoFields(record))
                    builder.appendRow(record, row);
            }
        }
        Timed timed;
        timed.readSeconds = clock.nsecsElapsed() / 1e9;
        const long idle = procStatusKb("VmRSS:");
        resetPeakMemory();
        clock.start();
        SilentUserInterface quiet;
        RunImport(quotable, quiet, tuning);
        timed.errors = quiet.errors;
        timed.seconds = clock.nsecsElapsed() / 1e9;
        timed.peakOverIdleMb = (procStatusKb("VmHWM:") - idle) / 1024.0;
        timed.stored =
            check.firstColumn(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(quotable.importOptions.tableNamePattern))
                .value(0);
        QFile::remove(quotablePath);
        return timed;
    };
    Timed plain;
    Timed quoted;
    if (quotedLines > 0) {
        plain = importQuotable(false);
        quoted = importQuotable(true);
    }

    // The same file into an all-TEXT table and into one with detected types.
    struct TypesRun
    {
        double seconds = 0;
        QString stored;
        int errors = 0;
        QString columnTypes;
    };
    double typesPassSeconds = 0;
    const QString typesPath = folder.filePath(QStringLiteral("typed.csv"));
    const auto importForTypes = [&](bool detect) {
        BenchContext typed;
        typed.path = typesPath;
        typed.importOptions.separatorChoice = SeparatorChoice::Comma;
        typed.importOptions.detectTypes = detect;
        typed.importOptions.tableNamePattern = detect ? QStringLiteral("typed_rows") : QStringLiteral("text_rows");
        typed.settings = server;
        SilentUserInterface quiet;
        QElapsedTimer clock;
        clock.start();
        RunImport(typed, quiet, tuning);
        TypesRun run;
        run.seconds = clock.nsecsElapsed() / 1e9;
        run.errors = quiet.errors;
        run.stored =
            check.firstColumn(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(typed.importOptions.tableNamePattern))
                .value(0);
        run.columnTypes = check
                              .firstColumn(QStringLiteral("SELECT COLUMN_TYPE FROM information_schema.COLUMNS WHERE "
                                                          "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '%1' "
                                                          "ORDER BY ORDINAL_POSITION")
                                               .arg(typed.importOptions.tableNamePattern))
                              .join(u' ');
        return run;
    };
    TypesRun textRun;
    TypesRun typedRun;
    if (typesLines > 0) {
        writeInputFile(typesPath, typesLines);
        // The pass alone, without a server: the reader and the detector over every data line.
        QElapsedTimer clock;
        clock.start();
        {
            ImportFileReader reader(typesPath);
            reader.open();
            ColumnTypeDetector detector(kColumns, QStringLiteral(","));
            FileLine record;
            reader.nextLine(record);
            while (reader.nextLine(record))
                detector.addRecord(record);
        }
        typesPassSeconds = clock.nsecsElapsed() / 1e9;
        textRun = importForTypes(false);
        typedRun = importForTypes(true);
        QFile::remove(typesPath);
    }
    admin.execute(QStringLiteral("DROP DATABASE `%1`").arg(database));

    const double importRate = lines / importSeconds;
    const double loadRate = lines / loadSeconds;
    QTextStream out(stdout);
    out << "lines=" << lines << "\ncolumns=" << kColumns << "\nimport_rows_stored=" << imported
        << "\nload_data_rows_stored=" << loaded << "\nimport_error_reports=" << ui.errors
        << "\nimport_end_message=" << ui.lastMessage << "\nimport_seconds=" << importSeconds
        << "\nimport_rows_per_second=" << qRound64(importRate) << "\nload_data_seconds=" << loadSeconds
        << "\nload_data_rows_per_second=" << qRound64(loadRate) << "\nidle_rss_mb=" << idleKb / 1024.0
        << "\nimport_peak_rss_over_idle_mb=" << (peakKb - idleKb) / 1024.0;
    if (quotedLines > 0) {
        out << "\nquoted_lines=" << quotedLines << "\nplain_rows_stored=" << plain.stored
            << "\nquoted_rows_stored=" << quoted.stored
            << "\nquoted_runs_error_reports=" << plain.errors + quoted.errors
            << "\nplain_import_seconds=" << plain.seconds << "\nquoted_import_seconds=" << quoted.seconds
            << "\nplain_import_rows_per_second=" << qRound64(quotedLines / plain.seconds)
            << "\nquoted_import_rows_per_second=" << qRound64(quotedLines / quoted.seconds)
            << "\nplain_import_peak_rss_over_idle_mb=" << plain.peakOverIdleMb
            << "\nquoted_import_peak_rss_over_idle_mb=" << quoted.peakOverIdleMb
            << "\nplain_read_and_build_seconds=" << plain.readSeconds
            << "\nquoted_read_and_build_seconds=" << quoted.readSeconds
            << "\nquoted_vs_plain_read_and_build_ratio=" << plain.readSeconds / quoted.readSeconds
            << "\nquoted_vs_plain_ratio=" << plain.seconds / quoted.seconds;
    }
    if (typesLines > 0) {
        out << "\ndetect_types_lines=" << typesLines << "\ntext_rows_stored=" << textRun.stored
            << "\ntyped_rows_stored=" << typedRun.stored
            << "\ndetect_types_runs_error_reports=" << textRun.errors + typedRun.errors
            << "\ntyped_column_types=" << typedRun.columnTypes << "\ntext_import_seconds=" << textRun.seconds
            << "\ntyped_import_seconds=" << typedRun.seconds << "\ndetect_types_pass_seconds=" << typesPassSeconds
            << "\ndetect_types_vs_plain_ratio=" << textRun.seconds / typedRun.seconds;
    }
    out << "\nimport_vs_load_data_ratio=" << importRate / loadRate << "\n";
    if (ui.errors > 0)
        out << "first_error=" << ui.firstError << "\n";
    return 0;
}
