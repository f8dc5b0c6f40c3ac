// Imports a generated 8-column file through the real import run and, in the same run, loads the same
// file with LOAD DATA LOCAL INFILE into a twin table; prints the figures as name=value lines. Then appends a
// generated 9-field file (a unique id first) through the real run to a typed InnoDB table with an
// auto-increment key and loads the same file into a twin of it (append_autoinc_vs_load_data_ratio=), and
// imports the first file again into a new table with local_infile off on the server
// (fallback_vs_load_data_ratio=, against the first LOAD DATA). Then imports a file whose first line is
// --huge-first-line-mb MB (default 50; 0 leaves it out) of column names, for its peak memory. Then, for
// their peak memory, imports two files whose one data line is --long-line-mb MB (default 50; 0 leaves them
// out), each in a process of its own (see writeLongLineFile): one plain with default options, one with quoted
// fields on; the larger of the two peaks over idle is long_line_peak_rss_over_idle_mb=. Then imports
// a file of --quoted-lines lines (default 1,000,000; 0 leaves it out) twice: once with every field in
// double quotes and quoted fields on, once as plain fields with them off (quoted_vs_plain_ratio=), each
// also read and built into rows without a server (quoted_vs_plain_read_and_build_ratio=). Last, imports a
// generated file of --types-lines lines (default 1,000,000; 0 leaves it out) twice into new tables: once
// with every column TEXT, once with the column types detected from the whole file first
// (detect_types_vs_plain_ratio=, the plain import's time over the typed one's, the extra pass included).
// Then imports a generated file of --layout-lines lines (default 1,000,000; 0 leaves it out) into new tables
// with each file's layout found and with the same options given (detect_layout_vs_plain_ratio=, the given
// run's time over the found one's, the median of --layout-pairs pairs, default 3;
// detect_layout_peak_rss_over_idle_mb=, the found runs' highest peak memory over idle).
// Then imports a plain file of --compressed-lines lines (default 1,000,000; 0 leaves it out) into a new table,
// and the same file compressed by gzip -6 and by zstd at its default level (3), each into a new table of its
// own (gzip_vs_plain_ratio=, zstd_vs_plain_ratio=: the plain import's time over the compressed one's, the
// median of --compressed-rounds rounds, default 3, whose order turns), with each kind's peak memory over idle.
// Among the comparisons with LOAD DATA, appends a file of --duplicate-lines lines (default 1,000,000; 0 leaves
// it out: 9 fields, a unique id first) a second time to a typed InnoDB table whose primary key is that id, every
// line a duplicate, with duplicates skipped, and loads it a second time with LOAD DATA LOCAL ... IGNORE into a
// twin of it (on_duplicate_skip_vs_load_data_ignore_ratio=); the first pass into each is not timed.
// Then appends a file of --names-lines lines (default 1,000,000; 0 leaves it out) whose header names the columns
// of a typed table keyed by the file in another order, its columns matched by name, and loads the same file
// into a twin of the table with LOAD DATA and a column list (append_by_names_vs_load_data_ratio=, the median of
// --rounds rounds, every even round the load first).
//
//   import_bench [--lines N] [--batch-lines N] [--batch-bytes N] [--chunk-lines N] [--chunk-bytes N]
//                [--line-by-line 1] [--quoted-lines N] [--types-lines N] [--layout-lines N]
//                [--layout-pairs N] [--compressed-lines N] [--compressed-rounds N] [--append 0] [--fallback 0]
//                [--huge-first-line-mb N] [--long-line-mb N] [--names-lines N] [--duplicate-lines N]
//                [--whole-lines N] [--rounds N] [--galera 1]
//   import_bench --queue 1 [--queue-files N] [--queue-lines N] [--jobs K] [--queue-rounds N]
//
// --queue 1 runs the queue comparison alone (runQueueBench): N files (default 8) of --queue-lines lines (default
// 125,000) into new tables, the run importing K files at once (default 2), against the same CREATE TABLE and
// LOAD DATA LOCAL statements one after another in one session and against mariadb-import --local
// --use-threads=K, in at least 3 rounds whose order turns.
//
// --whole-lines N (default 1000000; 0 leaves it out) imports a file of N lines into a new table all or nothing,
// in one transaction with the session's key checks on (the import's way) and off, beside LOAD DATA of it
// (all_or_nothing_vs_load_data_ratio=, all_or_nothing_key_checks_off_vs_load_data_ratio=), in --rounds rounds.
// --rounds N (default 1) runs the three comparisons with LOAD DATA N times against the same files, every even
// round in the reverse order, and prints for each of their ratios the median of the rounds with _min=, _max=
// and _all= beside it; their seconds are the medians, their row counts the last round's, and round_failures=
// counts the rounds whose rows differ from their reference or that reported an error. The rest runs once.
// --galera 1 runs the first comparison alone and names its ratio galera_import_vs_load_data_ratio= (the
// server is then a cluster node). The server comes from QUARRYMARK_SANDBOX_HOST, _PORT, _USER, _PASSWORD
// (scripts/bench starts one).
#include "import/ColumnTypes.h"
#include "import/ImportFileReader.h"
#include "import/ImportRun.h"
#include "import/LayoutDetection.h"
#include "import/LayoutFlags.h"
#include "import/SqlText.h"
#include "platform/Connection.h"
#include "platform/ConnectionString.h"
#include "platform/UserInterface.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <mysql.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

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
    void showRunReport(const RunReport& runReport) override { report = runReport; }

    // The first file's rows that went by the bulk load and by INSERT, as the run report counts them.
    qint64 rowsByBulkLoad() const { return report.files.isEmpty() ? -1 : report.files.at(0).rowsByBulkLoad; }
    qint64 rowsByInsert() const { return report.files.isEmpty() ? -1 : report.files.at(0).rowsByInsert; }
    qint64 rowsByBoundInsert() const { return report.files.isEmpty() ? -1 : report.files.at(0).rowsByBoundInsert; }

    int errors = 0;
    QString firstError;
    QString lastMessage;
    RunReport report;

protected:
    void processPendingEvents() override {}
};

class BenchContext : public ImportRunContext
{
public:
    BenchContext() = default;
    // The comma-separated file at path, into a new table named table.
    BenchContext(QString filePath, const ConnectionSettings& server, const QString& table)
        : path(std::move(filePath)), settings(server)
    {
        importOptions.separatorChoice = SeparatorChoice::Comma;
        importOptions.tableNamePattern = table;
    }

    int fileCount() const override { return 1; }
    QString filePath(int) const override { return path; }
    ImportOptions options() const override { return importOptions; }
    QStringList tableList() const override { return tables; }
    QString selectedTable() const override { return appendTable; }
    void addTableAtTop(const QString& name) override { tables.prepend(name); }
    ConnectionSettings connectionSettings() const override { return settings; }
    QString runsFolder() const override { return runs.isEmpty() ? ImportRunContext::runsFolder() : runs; }

    QString path;
    QString runs;
    ImportOptions importOptions;
    QStringList tables;
    QString appendTable;
    ConnectionSettings settings;
};

// Realistic values for the generated files, drawn from a generator seeded by the caller so that every run
// writes the same file.
class SampleValues
{
public:
    explicit SampleValues(quint32 seed) : m_random(seed) {}

    QString firstName() { return pick(kFirst); }
    QString lastName() { return pick(kLast); }
    QString city() { return pick(kCity); }
    // One note in seven holds ", ".
    QString note() { return pick(kNote); }
    QString date()
    {
        return QStringLiteral("2026-%1-%2")
            .arg(m_random.bounded(1, 13), 2, 10, QLatin1Char('0'))
            .arg(m_random.bounded(1, 29), 2, 10, QLatin1Char('0'));
    }
    int between(int low, int high) { return m_random.bounded(low, high); }

private:
    template <std::size_t N> QString pick(const char* const (&words)[N])
    {
        return QString::fromUtf8(words[m_random.bounded(int(N))]);
    }

    static constexpr const char* kFirst[] = {"Ada", "Bruno", "Chiara", "Dmitri", "Eun-ji", "Farah", "Gustav", "Hana"};
    static constexpr const char* kLast[] = {"O'Neill", "Schmidt", "Rossi", "Nakamura", "Dubois", "Kowalski", "Silva"};
    static constexpr const char* kCity[] = {"Lisbon", "Tromsø", "Osaka", "Quebec", "Nairobi", "Porto Alegre", "Graz"};
    static constexpr const char* kNote[] = {
        "paid on delivery", "customer's second order", "gift wrap, no invoice", "back-ordered item",
        "priority",         "returned once",           "call before shipping"};
    QRandomGenerator m_random;
};

// Realistic rows: ids, names, places, dates, amounts, free text with the odd apostrophe.
void writeInputFile(const QString& path, int lines)
{
    SampleValues values(42);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QTextStream out(&file);
    out << "OrderId,FirstName,LastName,City,OrderDate,Amount,Quantity,Note\r\n";
    for (int i = 1; i <= lines; ++i) {
        out << i << ',' << values.firstName() << ',' << values.lastName() << ',' << values.city() << ','
            << values.date() << ',' << values.between(100, 1000000) / 100.0 << ',' << values.between(1, 50) << ','
            << values.note() << "\r\n";
    }
}

// The table the append comparison fills (and its twin, the LOAD DATA reference): an auto-increment key and
// eight typed columns.
QString appendTableDefinition(const QString& name)
{
    return QStringLiteral("CREATE TABLE `%1`(id BIGINT AUTO_INCREMENT PRIMARY KEY, customer INT, amount "
                          "DECIMAL(10,2), order_date DATE, first_name VARCHAR(40), last_name VARCHAR(40), city "
                          "VARCHAR(40), quantity INT, note VARCHAR(100)) ENGINE=InnoDB")
        .arg(name);
}

// The table of the duplicates comparison (and its twin): the file's id as its primary key, no auto-increment.
QString keyedTableDefinition(const QString& name)
{
    return QStringLiteral("CREATE TABLE `%1`(id BIGINT PRIMARY KEY, customer INT, amount DECIMAL(10,2), order_date "
                          "DATE, first_name VARCHAR(40), last_name VARCHAR(40), city VARCHAR(40), quantity INT, note "
                          "VARCHAR(100)) ENGINE=InnoDB")
        .arg(name);
}

// Nine fields a line, no header: a unique id, then values for the typed columns above.
void writeAppendFile(const QString& path, int lines)
{
    SampleValues values(11);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QTextStream out(&file);
    for (int i = 1; i <= lines; ++i) {
        out << i << ',' << values.between(1, 200000) << ','
            << QString::number(values.between(100, 1000000) / 100.0, 'f', 2) << ',' << values.date() << ','
            << values.firstName() << ',' << values.lastName() << ',' << values.city() << ',' << values.between(1, 50)
            << ',' << values.note().remove(u',') << '\n';
    }
}

// The table the append by column names fills (and its twin, the LOAD DATA reference): its key comes from the
// file, so rows may go by bulk load.
QString byNamesTableDefinition(const QString& name)
{
    return QStringLiteral("CREATE TABLE `%1`(id BIGINT PRIMARY KEY, customer INT, amount DECIMAL(10,2), order_date "
                          "DATE, first_name VARCHAR(40), last_name VARCHAR(40), city VARCHAR(40), quantity INT, note "
                          "VARCHAR(100)) ENGINE=InnoDB")
        .arg(name);
}

// The columns of that table in another order than the table's, as the file's header names them.
constexpr auto kByNamesColumns = "note,city,id,amount,first_name,quantity,last_name,order_date,customer";

// A header line of the table's column names in another order, then the values in that order.
void writeByNamesFile(const QString& path, int lines)
{
    SampleValues values(13);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QTextStream out(&file);
    out << kByNamesColumns << '\n';
    for (int i = 1; i <= lines; ++i) {
        const QString date = values.date();
        const QString amount = QString::number(values.between(100, 1000000) / 100.0, 'f', 2);
        out << values.note().remove(u',') << ',' << values.city() << ',' << i << ',' << amount << ','
            << values.firstName() << ',' << values.between(1, 50) << ',' << values.lastName() << ',' << date << ','
            << values.between(1, 200000) << '\n';
    }
}

// One line of column names, megabytes long (about ten bytes a name), then a few data lines.
void writeHugeFirstLineFile(const QString& path, qint64 firstLineBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray line;
    line.reserve(firstLineBytes + 16);
    for (qint64 n = 1; line.size() < firstLineBytes; ++n)
        line += (n > 1 ? ",c" : "c") + QByteArray::number(n);
    line += "\n";
    file.write(line);
    for (int n = 1; n <= 3; ++n)
        file.write(QByteArray::number(n) + ",a,b\n");
}

// "A 50 MB line": a header line of two names, one data line of `lineBytes` bytes (its line feed not counted)
// with two fields, a short number and one long value, then three short lines. The value is prose with
// apostrophes, double quotes and a backslash now and then, and no comma. Quoted, the data line is the same
// value between double quotes, each double quote inside it doubled, and the line is still `lineBytes` long.
// Into a new table of TEXT columns, the long value is sent and refused by the server as too long for its
// column: its line goes the whole way (read, built into its INSERT, sent, reported, written to the refused
// lines), and the short lines are stored.
void writeLongLineFile(const QString& path, qint64 lineBytes, bool quoted)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    const QByteArray prose = quoted ? QByteArray("O'Neill said \"\"ship it\"\" twice; the path was C:\\tmp\\x. ")
                                    : QByteArray("O'Neill said \"ship it\" twice; the path was C:\\tmp\\x. ");
    file.write(quoted ? "\"Key\",\"Value\"\n" : "Key,Value\n");
    QByteArray line = quoted ? "\"1\",\"" : "1,";
    const qsizetype closing = quoted ? 1 : 0;
    line.reserve(lineBytes + 1);
    while (line.size() + prose.size() + closing <= lineBytes)
        line += prose;
    line += QByteArray(lineBytes - closing - line.size(), 'x');
    if (quoted)
        line += '"';
    line += '\n';
    file.write(line);
    for (int n = 2; n <= 4; ++n)
        file.write(quoted ? "\"" + QByteArray::number(n) + "\",\"short\"\n" : QByteArray::number(n) + ",short\n");
}

// Rows whose values hold no separator, quote or line break, so that the same rows can be written with
// every field quoted or with none.
void writeQuotableFile(const QString& path, int lines, bool quoted)
{
    SampleValues values(7);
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
        field(values.firstName(), false);
        field(values.lastName(), false);
        field(values.city(), false);
        field(values.date(), false);
        field(QString::number(values.between(100, 1000000) / 100.0), false);
        field(QString::number(values.between(1, 50)), false);
        // No separator inside a value: the same rows must read alike quoted and plain.
        field(values.note().replace(QStringLiteral(", "), QStringLiteral(" and ")), true);
    }
}

// The file at `from` compressed into `to`, a piece at a time, as `gzip -6` or `zstd` (level 3) would.
void writeCompressed(const QString& from, const QString& to, bool zstd)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(from));
    if (!zstd) {
        gzFile out = gzopen(QFile::encodeName(to).constData(), "wb6");
        if (!out)
            qFatal("cannot write %s", qPrintable(to));
        for (QByteArray piece = in.read(1 << 20); !piece.isEmpty(); piece = in.read(1 << 20))
            gzwrite(out, piece.constData(), unsigned(piece.size()));
        gzclose(out);
        return;
    }
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(to));
    ZSTD_CCtx* context = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, 3);
    ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
    QByteArray buffer(qsizetype(ZSTD_CStreamOutSize()), Qt::Uninitialized);
    for (bool last = false; !last;) {
        const QByteArray piece = in.read(1 << 20);
        last = piece.isEmpty();
        ZSTD_inBuffer input{piece.constData(), size_t(piece.size()), 0};
        for (size_t left = 1; last ? left != 0 : input.pos < input.size;) {
            ZSTD_outBuffer output{buffer.data(), size_t(buffer.size()), 0};
            left = ZSTD_compressStream2(context, &output, &input, last ? ZSTD_e_end : ZSTD_e_continue);
            if (ZSTD_isError(left))
                qFatal("cannot compress %s", qPrintable(from));
            out.write(buffer.constData(), qint64(output.pos));
        }
    }
    ZSTD_freeCCtx(context);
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

// The processor time the program has used so far (user and system).
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// What a long line's import in a process of its own told.
struct LongLineRun
{
    double peakOverIdleMb = 0;
    int errors = 0;
    QString firstError;
    QString stored;
};

// The process of its own: imports the file into a new table of the given database and prints its figures,
// so that nothing another case left in this process's heap hides or adds to its peak.
int runLongLineImport(const QStringList& args, const ConnectionSettings& server)
{
    const auto value = [&](const char* name) { return args.value(args.indexOf(QLatin1String(name)) + 1); };
    ConnectionSettings settings = server;
    settings.database = value("--database");
    BenchContext context(value("--long-line-import"), settings, value("--table"));
    context.importOptions.quotedFields = value("--quoted") == u"1";
    // The run's report and the refused line go to a folder of the bench's own, not to the user's runs.
    QTemporaryDir runs;
    context.runs = runs.path();
    SilentUserInterface quiet;
    const long idle = procStatusKb("VmRSS:");
    resetPeakMemory();
    RunImport(context, quiet, SendTuning{});
    const long peak = procStatusKb("VmHWM:");
    Connection check;
    check.open(BuildConnectionString(settings));
    QTextStream out(stdout);
    out << "peak_over_idle_kb=" << (peak - idle) << "\nerrors=" << quiet.errors
        << "\nstored=" << check.firstColumn(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(value("--table"))).value(0)
        << "\nfirst_error=" << QString(quiet.firstError).replace(u'\n', u' ') << "\n";
    return 0;
}

LongLineRun measureLongLine(const QString& path, bool quoted, const QString& database)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--long-line-import"), path, QStringLiteral("--quoted"),
                 quoted ? QStringLiteral("1") : QStringLiteral("0"), QStringLiteral("--database"), database,
                 QStringLiteral("--table"), quoted ? QStringLiteral("long_quoted") : QStringLiteral("long_plain")});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        qFatal("the long line's import failed");
    LongLineRun run;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const qsizetype at = line.indexOf('=');
        const QByteArray key = line.left(at);
        const QString text = QString::fromUtf8(line.mid(at + 1));
        if (key == "peak_over_idle_kb")
            run.peakOverIdleMb = text.toLongLong() / 1024.0;
        else if (key == "errors")
            run.errors = text.toInt();
        else if (key == "stored")
            run.stored = text;
        else if (key == "first_error")
            run.firstError = text;
    }
    return run;
}

// Loads the file with LOAD DATA LOCAL INFILE into a table made by the given statement, and says how long
// the load took. loadClause follows "INTO TABLE name".
double loadDataSeconds(const ConnectionSettings& settings, const QString& path, const QByteArray& create,
                       const QByteArray& table, const QByteArray& loadClause, const QByteArray& ignore = {})
{
    MYSQL* mysql = mysql_init(nullptr);
    const my_bool enable = 1;
    mysql_options(mysql, MYSQL_OPT_LOCAL_INFILE, &enable);
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(mysql, qPrintable(settings.server), qPrintable(settings.user),
                            qPrintable(settings.password), qPrintable(settings.database), settings.port.toUInt(),
                            nullptr, 0))
        qFatal("LOAD DATA connection: %s", mysql_error(mysql));
    if (mysql_real_query(mysql, create.constData(), create.size()) != 0)
        qFatal("%s", mysql_error(mysql));
    const QByteArray load = "LOAD DATA LOCAL INFILE '" + path.toUtf8() + "' " + ignore + "INTO TABLE " + table +
                            " CHARACTER SET utf8mb4 " + loadClause;
    QElapsedTimer timer;
    timer.start();
    if (mysql_real_query(mysql, load.constData(), load.size()) != 0)
        qFatal("LOAD DATA: %s", mysql_error(mysql));
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Lines of the first file whose note holds a comma have a ninth field, which both ways drop; the append
    // file has none, so a warning there means the reference did not store what the import stored.
    if ((table.startsWith("autoinc") || table.startsWith("byname") ||
         (table.startsWith("keyed") && ignore.isEmpty())) &&
        mysql_warning_count(mysql) != 0)
        qFatal("LOAD DATA into %s left %u warnings", table.constData(), mysql_warning_count(mysql));
    mysql_close(mysql);
    return seconds;
}

double newTableLoadDataSeconds(const ConnectionSettings& settings, const QString& path)
{
    return loadDataSeconds(settings, path,
                           "CREATE TABLE twin(OrderId TEXT, FirstName TEXT, LastName TEXT, City TEXT, "
                           "OrderDate TEXT, Amount TEXT, Quantity TEXT, Note TEXT)",
                           "twin", "FIELDS TERMINATED BY ',' LINES TERMINATED BY '\\r\\n' IGNORE 1 LINES");
}

// An import and its reference, LOAD DATA of the same file into a twin of the import's table.
struct ComparedImport
{
    double importSeconds = 0;
    double loadSeconds = 0;
    QString stored;
    QString loaded;
    int errors = 0;
    QString firstError;

    // Whether the import stored what the reference did, without an error report.
    bool matches() const { return errors == 0 && stored == loaded; }
};

// One new-table import of the first file and its reference in a new twin table.
struct NewTableRun : ComparedImport
{
    // The program's own processor time during the import (user and system), whatever the server does.
    double importCpuSeconds = 0;
    long idleKb = 0;
    long peakKb = 0;
    QString endMessage;
    qint64 byBulkLoad = -1;
    qint64 byInsert = -1;
};

// The append to the typed auto-increment table and its reference in a twin of that table.
struct AppendRun : ComparedImport
{
    qint64 byInsert = 0;
};

// The append file a second time into a table that holds it already, duplicates skipped, and its reference: LOAD
// DATA ... IGNORE of the same file a second time into a twin.
struct DuplicatesRun : ComparedImport
{
    qint64 leftOut = 0;
};

// The first file again into a new table while the server takes no local data; its reference is the round's
// new-table LOAD DATA.
struct FallbackRun
{
    double seconds = 0;
    QString stored;
    int errors = 0;
    qint64 byBulkLoad = -1;
    qint64 byBoundInsert = -1;
};

// One round's figures of the comparisons with LOAD DATA.
struct Round
{
    NewTableRun newTable;
    AppendRun append;
    FallbackRun fallback;
    DuplicatesRun duplicates;
};

// The comparisons with the server's own LOAD DATA LOCAL INFILE, run in rounds in one server and one process
// against the same files, so that a few percent stand out of this shared machine's noise.
class LoadDataRounds
{
public:
    // An empty appendPath leaves out the append comparison, an empty duplicatesPath the duplicates one.
    LoadDataRounds(const ConnectionSettings& server, const SendTuning& tuning, Connection& admin, Connection& check,
                   QString path, QString appendPath, bool fallback, QString duplicatesPath)
        : m_server(server), m_tuning(tuning), m_admin(admin), m_check(check), m_path(std::move(path)),
          m_appendPath(std::move(appendPath)), m_fallback(fallback), m_duplicatesPath(std::move(duplicatesPath))
    {
    }

    // Round 1 runs the steps in the order the bench always had; every even round runs them backwards, so each
    // import and its reference trade places (and places in the round) and what one leaves behind in the server
    // or the page cache weighs on both alike. (The import without local data, whose reference is the first
    // load, thus follows it in odd rounds and goes before it in even ones.) The round's tables go at its end,
    // so every round starts alike.
    Round run(int round)
    {
        Round figures;
        std::vector<std::function<void()>> steps;
        steps.push_back([&] { importNewTable(figures.newTable); });
        steps.push_back([&] { loadNewTableTwin(figures.newTable); });
        if (!m_appendPath.isEmpty()) {
            steps.push_back([&] { appendToAutoIncrement(figures.append); });
            steps.push_back([&] { loadAutoIncrementTwin(figures.append); });
        }
        if (m_fallback)
            steps.push_back([&] { importWithoutLocalData(figures.fallback); });
        if (!m_duplicatesPath.isEmpty()) {
            steps.push_back([&] { skipDuplicates(figures.duplicates); });
            steps.push_back([&] { loadIgnoringDuplicates(figures.duplicates); });
        }
        if (round % 2 == 0)
            std::reverse(steps.begin(), steps.end());
        for (const auto& step : steps)
            step();
        countRows(figures);
        m_check.execute(
            QStringLiteral("DROP TABLE IF EXISTS imported, twin, autoinc, autoinc_twin, fallback, keyed, keyed_twin"));
        return figures;
    }

private:
    void importNewTable(NewTableRun& run)
    {
        BenchContext context(m_path, m_server, QStringLiteral("imported"));
        SilentUserInterface ui;
        run.idleKb = procStatusKb("VmRSS:");
        resetPeakMemory();
        QElapsedTimer timer;
        const double cpuBefore = processCpuSeconds();
        timer.start();
        RunImport(context, ui, m_tuning);
        run.importSeconds = timer.nsecsElapsed() / 1e9;
        run.importCpuSeconds = processCpuSeconds() - cpuBefore;
        run.peakKb = procStatusKb("VmHWM:");
        run.errors = ui.errors;
        run.firstError = ui.firstError;
        run.endMessage = ui.lastMessage;
        run.byBulkLoad = ui.rowsByBulkLoad();
        run.byInsert = ui.rowsByInsert();
    }

    void loadNewTableTwin(NewTableRun& run) { run.loadSeconds = newTableLoadDataSeconds(m_server, m_path); }

    void appendToAutoIncrement(AppendRun& run)
    {
        m_check.execute(appendTableDefinition(QStringLiteral("autoinc")));
        BenchContext appending;
        appending.path = m_appendPath;
        appending.importOptions.separatorChoice = SeparatorChoice::Comma;
        appending.importOptions.createNewTable = false;
        appending.tables = {QStringLiteral("autoinc")};
        appending.appendTable = QStringLiteral("autoinc");
        appending.settings = m_server;
        SilentUserInterface quiet;
        QElapsedTimer clock;
        clock.start();
        RunImport(appending, quiet, m_tuning);
        run.importSeconds = clock.nsecsElapsed() / 1e9;
        run.errors = quiet.errors;
        run.firstError = quiet.firstError;
        run.byInsert = quiet.rowsByInsert();
    }

    void loadAutoIncrementTwin(AppendRun& run)
    {
        run.loadSeconds =
            loadDataSeconds(m_server, m_appendPath, appendTableDefinition(QStringLiteral("autoinc_twin")).toUtf8(),
                            "autoinc_twin", "FIELDS TERMINATED BY ',' LINES TERMINATED BY '\\n'");
    }

    // The table first gets every line by LOAD DATA (not timed); then the same file is appended again.
    void skipDuplicates(DuplicatesRun& run)
    {
        loadDataSeconds(m_server, m_duplicatesPath, keyedTableDefinition(QStringLiteral("keyed")).toUtf8(), "keyed",
                        "FIELDS TERMINATED BY ',' LINES TERMINATED BY '\\n'");
        BenchContext appending;
        appending.path = m_duplicatesPath;
        appending.importOptions.separatorChoice = SeparatorChoice::Comma;
        appending.importOptions.createNewTable = false;
        appending.importOptions.onDuplicate = DuplicatePolicy::Skip;
        appending.tables = {QStringLiteral("keyed")};
        appending.appendTable = QStringLiteral("keyed");
        appending.settings = m_server;
        // The run writes every line it leaves out to its folder, as it would for a person: a folder of the
        // bench's own, gone with it.
        QTemporaryDir runs;
        appending.runs = runs.path();
        SilentUserInterface quiet;
        QElapsedTimer clock;
        clock.start();
        RunImport(appending, quiet, m_tuning);
        run.importSeconds = clock.nsecsElapsed() / 1e9;
        run.errors = quiet.errors;
        run.firstError = quiet.firstError;
        run.leftOut = quiet.report.files.isEmpty() ? -1 : quiet.report.files.at(0).leftOutAsDuplicates;
    }

    void loadIgnoringDuplicates(DuplicatesRun& run)
    {
        const QByteArray clause = "FIELDS TERMINATED BY ',' LINES TERMINATED BY '\\n'";
        loadDataSeconds(m_server, m_duplicatesPath, keyedTableDefinition(QStringLiteral("keyed_twin")).toUtf8(),
                        "keyed_twin", clause);
        run.loadSeconds = loadDataSeconds(m_server, m_duplicatesPath, "DO 0", "keyed_twin", clause, "IGNORE ");
    }

    // The rows go bound to a prepared INSERT (or by INSERT text where the server has no such thing).
    // local_infile is off for this import alone: the LOAD DATA references need it.
    void importWithoutLocalData(FallbackRun& run)
    {
        const QString wasOn = m_admin.firstColumn(QStringLiteral("SELECT @@GLOBAL.local_infile")).value(0);
        m_admin.execute(QStringLiteral("SET GLOBAL local_infile=0"));
        BenchContext refused(m_path, m_server, QStringLiteral("fallback"));
        SilentUserInterface quiet;
        QElapsedTimer clock;
        clock.start();
        RunImport(refused, quiet, m_tuning);
        run.seconds = clock.nsecsElapsed() / 1e9;
        m_admin.execute(QStringLiteral("SET GLOBAL local_infile=%1").arg(wasOn == u"0" ? 0 : 1));
        run.errors = quiet.errors;
        run.byBulkLoad = quiet.rowsByBulkLoad();
        run.byBoundInsert = quiet.rowsByBoundInsert();
    }

    void countRows(Round& figures)
    {
        const auto count = [&](const QString& table) {
            return m_check.firstColumn(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(table)).value(0);
        };
        figures.newTable.stored = count(QStringLiteral("imported"));
        figures.newTable.loaded = count(QStringLiteral("twin"));
        if (!m_appendPath.isEmpty()) {
            figures.append.stored = count(QStringLiteral("autoinc"));
            figures.append.loaded = count(QStringLiteral("autoinc_twin"));
        }
        if (m_fallback)
            figures.fallback.stored = count(QStringLiteral("fallback"));
        if (!m_duplicatesPath.isEmpty()) {
            figures.duplicates.stored = count(QStringLiteral("keyed"));
            figures.duplicates.loaded = count(QStringLiteral("keyed_twin"));
        }
    }

    ConnectionSettings m_server;
    SendTuning m_tuning;
    Connection& m_admin;
    Connection& m_check;
    QString m_path;
    // Empty when the append comparison is left out.
    QString m_appendPath;
    bool m_fallback;
    // Empty when the duplicates comparison is left out.
    QString m_duplicatesPath;
};

// Whether a round stored fewer or more rows than its references, or reported an error: its figures then
// measure something else than the others'.
bool roundFailed(const Round& round, bool appendRun, bool fallbackRun, qint64 duplicateLines)
{
    if (!round.newTable.matches() || (appendRun && !round.append.matches()))
        return true;
    if (duplicateLines > 0 && (!round.duplicates.matches() || round.duplicates.leftOut != duplicateLines))
        return true;
    return fallbackRun && (round.fallback.errors > 0 || round.fallback.stored != round.newTable.loaded);
}

// The first error any round reported, so that a round that went wrong before a clean last one still says why.
template <typename Run> std::optional<QString> firstErrorOf(const QList<Round>& rounds, Run run)
{
    for (const Round& round : rounds) {
        if (run(round).errors > 0)
            return run(round).firstError;
    }
    return std::nullopt;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 == 1 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}

// One import into a new table, timed, with its peak memory over idle, its reports and the rows it stored.
struct Timed
{
    double seconds = 0;
    double readSeconds = 0;
    double peakOverIdleMb = 0;
    QString stored;
    int errors = 0;
};

double medianSeconds(const QList<Timed>& runs)
{
    QList<double> seconds;
    for (const Timed& run : runs)
        seconds.append(run.seconds);
    return median(seconds);
}

double highestPeak(const QList<Timed>& runs)
{
    double peak = 0;
    for (const Timed& run : runs)
        peak = std::max(peak, run.peakOverIdleMb);
    return peak;
}

int reportsOf(const QList<Timed>& runs)
{
    int errors = 0;
    for (const Timed& run : runs)
        errors += run.errors;
    return errors;
}

// One figure of every round, in round order.
template <typename Figure> QList<double> perRound(const QList<Round>& rounds, Figure figure)
{
    QList<double> values;
    for (const Round& round : rounds)
        values.append(figure(round));
    return values;
}

// One round's ratio alone, as the bench always printed it; of several rounds the median (one noisy round
// moves it little), with the spread and every round's value beside it.
void printRatio(QTextStream& out, const QString& key, const QList<double>& ratios)
{
    out << "\n" << key << "=" << median(ratios);
    if (ratios.size() == 1)
        return;
    QStringList all;
    for (double ratio : ratios)
        all.append(QString::number(ratio, 'f', 3));
    out << "\n"
        << key << "_min=" << *std::min_element(ratios.begin(), ratios.end()) << "\n"
        << key << "_max=" << *std::max_element(ratios.begin(), ratios.end()) << "\n"
        << key << "_all=" << all.join(u',');
}

// A new table's file imported all or nothing, in one transaction, with the session's key checks on (as the
// import does) and off, beside LOAD DATA of the same file into a twin table; each round's ratio is the LOAD DATA's
// time over the import's.
struct WholeFileFigures
{
    QList<double> seconds;
    QList<double> secondsChecksOff;
    QList<double> loadSeconds;
    QList<double> ratios;
    QList<double> ratiosChecksOff;
    QString stored;
    QString storedChecksOff;
    QString loaded;
    int errors = 0;
};

// In rounds whose order turns (every even round backwards), so that neither way always follows the other.
WholeFileFigures compareWholeFile(const ConnectionSettings& server, const SendTuning& tuning, Connection& check,
                                  const QString& path, int lines, int rounds)
{
    writeInputFile(path, lines);
    WholeFileFigures figures;
    const auto importWhole = [&](const QString& table, bool checksOff) {
        BenchContext context(path, server, table);
        context.importOptions.allOrNothing = true;
        SendTuning whole = tuning;
        whole.wholeFileChecksOff = checksOff;
        SilentUserInterface quiet;
        QElapsedTimer clock;
        clock.start();
        RunImport(context, quiet, whole);
        const double seconds = clock.nsecsElapsed() / 1e9;
        figures.errors += quiet.errors;
        return seconds;
    };
    for (int round = 1; round <= rounds; ++round) {
        double off = 0;
        double on = 0;
        double load = 0;
        std::vector<std::function<void()>> steps{
            [&] { off = importWhole(QStringLiteral("whole_off"), true); },
            [&] { on = importWhole(QStringLiteral("whole_on"), false); },
            [&] {
                load = loadDataSeconds(server, path,
                                       "CREATE TABLE whole_twin(OrderId TEXT, FirstName TEXT, LastName TEXT, City "
                                       "TEXT, OrderDate TEXT, Amount TEXT, Quantity TEXT, Note TEXT)",
                                       "whole_twin",
                                       "FIELDS TERMINATED BY ',' LINES TERMINATED BY '\\r\\n' IGNORE 1 LINES");
            }};
        if (round % 2 == 0)
            std::reverse(steps.begin(), steps.end());
        for (const auto& step : steps)
            step();
        figures.seconds.append(on);
        figures.secondsChecksOff.append(off);
        figures.loadSeconds.append(load);
        figures.ratios.append(load / on);
        figures.ratiosChecksOff.append(load / off);
        const auto count = [&](const char* table) {
            return check.firstColumn(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).value(0);
        };
        figures.stored = count("whole_on");
        figures.storedChecksOff = count("whole_off");
        figures.loaded = count("whole_twin");
        check.execute(QStringLiteral("DROP TABLE IF EXISTS whole_off, whole_on, whole_twin"));
    }
    QFile::remove(path);
    return figures;
}

// Several files into new tables: the real run with `--jobs` files at once, all of them in one run.
class QueueContext : public ImportRunContext
{
public:
    QueueContext(QStringList filePaths, const ConnectionSettings& server, const QString& pattern, int jobs)
        : files(std::move(filePaths)), settings(server)
    {
        importOptions.separatorChoice = SeparatorChoice::Comma;
        importOptions.tableNamePattern = pattern;
        importOptions.parallelImports = jobs;
    }

    int fileCount() const override { return int(files.size()); }
    QString filePath(int position) const override { return files.at(position - 1); }
    ImportOptions options() const override { return importOptions; }
    QStringList tableList() const override { return tables; }
    QString selectedTable() const override { return {}; }
    void addTableAtTop(const QString& name) override { tables.prepend(name); }
    ConnectionSettings connectionSettings() const override { return settings; }
    QString runsFolder() const override { return runs; }

    QStringList files;
    QString runs;
    ImportOptions importOptions;
    QStringList tables;
    ConnectionSettings settings;
};

const QByteArray kQueueColumns = "(OrderId TEXT, FirstName TEXT, LastName TEXT, City TEXT, OrderDate TEXT, "
                                 "Amount TEXT, Quantity TEXT, Note TEXT)";

// The processor time the server's process has used so far, from /proc (its pid in QUARRYMARK_SANDBOX_PID_FILE);
// negative when it cannot be read (a server on another machine).
double serverCpuSeconds()
{
    QFile pidFile(qEnvironmentVariable("QUARRYMARK_SANDBOX_PID_FILE"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return -1;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pidFile.readAll().trimmed())));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command's closing parenthesis; utime and stime are the 14th and 15th of the line.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed()) : QString();
}

// One round of the queue comparison.
struct QueueRound
{
    double queueSeconds = 0;
    double queueCpuSeconds = 0;
    double queueServerCpuSeconds = -1;
    double queuePeakOverIdleMb = 0;
    double sequentialSeconds = 0;
    double sequentialServerCpuSeconds = -1;
    double mariadbImportSeconds = 0;
    double mariadbImportServerCpuSeconds = -1;
    int errors = 0;
    QString firstError;
    bool rowsMatch = true;
};

// The queue comparison: `files` files of `lines` lines into new tables, the real run with `jobs` files at once,
// against the same CREATE TABLE and LOAD DATA LOCAL statements one after another in one client session, and
// against mariadb-import --local --use-threads=`jobs` into tables made beforehand (untimed), in `rounds` rounds
// whose order turns so that none always goes first.
int runQueueBench(ConnectionSettings server, Connection& admin, const QString& database, int files, int lines, int jobs,
                  int rounds)
{
    QTextStream out(stdout);
    out << "queue_load_average_before=" << loadAverage();
    QTemporaryDir folder;
    QStringList paths;
    for (int n = 1; n <= files; ++n) {
        paths.append(folder.filePath(QStringLiteral("queue%1.csv").arg(n)));
        writeInputFile(paths.last(), lines);
    }
    // mariadb-import reads the password from a file only its owner reads, never from its command line.
    const QString options = folder.filePath(QStringLiteral("client.cnf"));
    {
        QFile file(options);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(options));
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write("[client]\npassword=" + server.password.toUtf8() + "\n");
    }
    Connection check;
    check.open(BuildConnectionString(server));
    const qint64 expectedRows = qint64(files) * lines;
    const auto rowsIn = [&](const QString& prefix) {
        qint64 rows = 0;
        for (int n = 1; n <= files; ++n)
            rows += check.firstColumn(QStringLiteral("SELECT COUNT(*) FROM `%1%2`").arg(prefix).arg(n))
                        .value(0)
                        .toLongLong();
        return rows;
    };

    const auto queue = [&](QueueRound& round, int number) {
        const QString prefix = QStringLiteral("q%1_").arg(number);
        QueueContext context(paths, server, prefix + QStringLiteral("[counter]"), jobs);
        context.runs = folder.filePath(QStringLiteral("runs"));
        SilentUserInterface ui;
        const long idle = procStatusKb("VmRSS:");
        resetPeakMemory();
        const double cpuBefore = processCpuSeconds();
        const double serverBefore = serverCpuSeconds();
        QElapsedTimer timer;
        timer.start();
        RunImport(context, ui);
        round.queueSeconds = timer.nsecsElapsed() / 1e9;
        round.queueCpuSeconds = processCpuSeconds() - cpuBefore;
        if (serverBefore >= 0)
            round.queueServerCpuSeconds = serverCpuSeconds() - serverBefore;
        round.queuePeakOverIdleMb = (procStatusKb("VmHWM:") - idle) / 1024.0;
        round.errors += ui.errors;
        if (round.firstError.isEmpty())
            round.firstError = ui.firstError;
        round.rowsMatch = round.rowsMatch && rowsIn(prefix) == expectedRows;
    };
    const auto sequential = [&](QueueRound& round, int number) {
        const QString prefix = QStringLiteral("s%1_").arg(number);
        MYSQL* mysql = mysql_init(nullptr);
        const my_bool enable = 1;
        mysql_options(mysql, MYSQL_OPT_LOCAL_INFILE, &enable);
        mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        if (!mysql_real_connect(mysql, qPrintable(server.server), qPrintable(server.user), qPrintable(server.password),
                                qPrintable(server.database), server.port.toUInt(), nullptr, 0))
            qFatal("LOAD DATA connection: %s", mysql_error(mysql));
        const double serverBefore = serverCpuSeconds();
        QElapsedTimer timer;
        timer.start();
        for (int n = 1; n <= files; ++n) {
            const QByteArray table = (prefix + QString::number(n)).toUtf8();
            const QByteArray statements[] = {
                "CREATE TABLE " + table + kQueueColumns,
                "LOAD DATA LOCAL INFILE '" + paths.at(n - 1).toUtf8() + "' INTO TABLE " + table +
                    " CHARACTER SET utf8mb4 FIELDS TERMINATED BY ',' LINES TERMINATED BY '\\r\\n' IGNORE 1 LINES"};
            for (const QByteArray& statement : statements) {
                if (mysql_real_query(mysql, statement.constData(), statement.size()) != 0)
                    qFatal("%s", mysql_error(mysql));
            }
        }
        round.sequentialSeconds = timer.nsecsElapsed() / 1e9;
        if (serverBefore >= 0)
            round.sequentialServerCpuSeconds = serverCpuSeconds() - serverBefore;
        mysql_close(mysql);
        round.rowsMatch = round.rowsMatch && rowsIn(prefix) == expectedRows;
    };
    const auto mariadbImport = [&](QueueRound& round, int number) {
        const QString prefix = QStringLiteral("m%1_").arg(number);
        // The tool names each table after its file: links of those names to the same files.
        QStringList arguments{QStringLiteral("--defaults-extra-file=") + options,
                              QStringLiteral("--local"),
                              QStringLiteral("--use-threads=%1").arg(jobs),
                              QStringLiteral("--host=") + server.server,
                              QStringLiteral("--port=") + server.port,
                              QStringLiteral("--user=") + server.user,
                              QStringLiteral("--default-character-set=utf8mb4"),
                              QStringLiteral("--fields-terminated-by=,"),
                              QStringLiteral("--lines-terminated-by=\r\n"),
                              QStringLiteral("--ignore-lines=1"),
                              QStringLiteral("--silent"),
                              server.database};
        for (int n = 1; n <= files; ++n) {
            const QString table = prefix + QString::number(n);
            admin.execute(
                QStringLiteral("CREATE TABLE `%1`.`%2`%3").arg(database, table, QString::fromLatin1(kQueueColumns)));
            const QString link = folder.filePath(table + QStringLiteral(".csv"));
            QFile::link(paths.at(n - 1), link);
            arguments.append(link);
        }
        QProcess tool;
        const double serverBefore = serverCpuSeconds();
        QElapsedTimer timer;
        timer.start();
        tool.start(QStringLiteral("mariadb-import"), arguments);
        if (!tool.waitForFinished(-1) || tool.exitCode() != 0)
            qFatal("mariadb-import: %s", tool.readAllStandardError().constData());
        round.mariadbImportSeconds = timer.nsecsElapsed() / 1e9;
        if (serverBefore >= 0)
            round.mariadbImportServerCpuSeconds = serverCpuSeconds() - serverBefore;
        round.rowsMatch = round.rowsMatch && rowsIn(prefix) == expectedRows;
    };

    QList<QueueRound> results;
    for (int number = 1; number <= rounds; ++number) {
        QueueRound round;
        // The order turns each round: queue, sequential, tool; sequential, tool, queue; tool, queue, sequential.
        const std::function<void(QueueRound&, int)> steps[] = {queue, sequential, mariadbImport};
        for (int k = 0; k < 3; ++k)
            steps[(k + number - 1) % 3](round, number);
        for (const char* prefix : {"q", "s", "m"}) {
            for (int n = 1; n <= files; ++n)
                check.execute(
                    QStringLiteral("DROP TABLE IF EXISTS `%1%2_%3`").arg(QLatin1String(prefix)).arg(number).arg(n));
        }
        results.append(round);
    }

    QList<double> sequentialRatios;
    QList<double> toolRatios;
    QList<double> cpu;
    QList<double> queueSeconds;
    QList<double> sequentialSeconds;
    QList<double> toolSeconds;
    QList<double> queueServer;
    QList<double> sequentialServer;
    QList<double> toolServer;
    double peak = 0;
    int failures = 0;
    int errors = 0;
    QString firstError;
    for (const QueueRound& round : std::as_const(results)) {
        sequentialRatios.append(round.sequentialSeconds / round.queueSeconds);
        toolRatios.append(round.mariadbImportSeconds / round.queueSeconds);
        cpu.append(round.queueCpuSeconds);
        queueSeconds.append(round.queueSeconds);
        sequentialSeconds.append(round.sequentialSeconds);
        toolSeconds.append(round.mariadbImportSeconds);
        queueServer.append(round.queueServerCpuSeconds);
        sequentialServer.append(round.sequentialServerCpuSeconds);
        toolServer.append(round.mariadbImportServerCpuSeconds);
        peak = std::max(peak, round.queuePeakOverIdleMb);
        failures += round.rowsMatch && round.errors == 0 ? 0 : 1;
        errors += round.errors;
        if (firstError.isEmpty())
            firstError = round.firstError;
    }
    out << "\nqueue_files=" << files << "\nqueue_lines_per_file=" << lines << "\nqueue_jobs=" << jobs
        << "\nqueue_rounds=" << rounds << "\nqueue_seconds=" << median(queueSeconds)
        << "\nqueue_sequential_load_data_seconds=" << median(sequentialSeconds)
        << "\nqueue_mariadb_import_seconds=" << median(toolSeconds) << "\nqueue_import_cpu_seconds=" << median(cpu)
        << "\nqueue_server_cpu_seconds=" << median(queueServer)
        << "\nqueue_sequential_load_data_server_cpu_seconds=" << median(sequentialServer)
        << "\nqueue_mariadb_import_server_cpu_seconds=" << median(toolServer)
        << "\nqueue_import_peak_rss_over_idle_mb=" << peak << "\nqueue_reports=" << errors;
    if (!firstError.isEmpty())
        out << "\nqueue_first_report=" << firstError;
    out << "\nqueue_round_failures=" << failures << "\nqueue_load_average_after=" << loadAverage();
    printRatio(out, QStringLiteral("queue_vs_mariadb_import_ratio"), toolRatios);
    printRatio(out, QStringLiteral("queue_vs_sequential_load_data_ratio"), sequentialRatios);
    out << "\n";
    return failures == 0 ? 0 : 1;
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
    tuning.bulkLoadChunkLines = int(option("--chunk-lines", tuning.bulkLoadChunkLines));
    tuning.bulkLoadChunkBytes = option("--chunk-bytes", tuning.bulkLoadChunkBytes);
    // On a cluster node only the first comparison runs.
    const bool galera = option("--galera", 0) != 0;
    const int quotedLines = galera ? 0 : int(option("--quoted-lines", 1000000));
    const int typesLines = galera ? 0 : int(option("--types-lines", 1000000));
    const int layoutLines = galera ? 0 : int(option("--layout-lines", 1000000));
    const int compressedLines = galera ? 0 : int(option("--compressed-lines", 1000000));
    const int namesLines = galera ? 0 : int(option("--names-lines", 1000000));
    const bool appendRun = !galera && option("--append", 1) != 0;
    const bool fallbackRun = !galera && option("--fallback", 1) != 0;
    const qint64 hugeFirstLineMb = galera ? 0 : option("--huge-first-line-mb", 50);
    const qint64 longLineMb = galera ? 0 : option("--long-line-mb", 50);
    const int duplicateLines = galera ? 0 : int(option("--duplicate-lines", 1000000));
    const int wholeLines = galera ? 0 : int(option("--whole-lines", 1000000));
    // Rounds of the comparisons with LOAD DATA; the cluster's runs once.
    const int roundCount = galera ? 1 : std::max(1, int(option("--rounds", 1)));

    ConnectionSettings server{qEnvironmentVariable("QUARRYMARK_SANDBOX_HOST"),
                              qEnvironmentVariable("QUARRYMARK_SANDBOX_USER"),
                              qEnvironmentVariable("QUARRYMARK_SANDBOX_PASSWORD"), QString(),
                              qEnvironmentVariable("QUARRYMARK_SANDBOX_PORT")};
    if (server.server.isEmpty())
        qFatal("No server: run scripts/bench, which starts one.");
    if (args.contains(QLatin1String("--long-line-import")))
        return runLongLineImport(args, server);
    const QString database =
        QStringLiteral("bench_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    Connection admin;
    admin.open(BuildConnectionString(server));
    admin.execute(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(database));
    server.database = database;
    if (option("--queue", 0) != 0)
        return runQueueBench(server, admin, database, int(option("--queue-files", 8)),
                             int(option("--queue-lines", 125000)), int(option("--jobs", 2)),
                             std::max(3, int(option("--queue-rounds", 3))));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("orders.csv"));
    writeInputFile(path, lines);

    Connection check;
    check.open(BuildConnectionString(server));
    const QString appendPath = appendRun ? folder.filePath(QStringLiteral("append.csv")) : QString();
    if (appendRun)
        writeAppendFile(appendPath, lines);
    const QString duplicatesPath = duplicateLines > 0 ? folder.filePath(QStringLiteral("again.csv")) : QString();
    if (duplicateLines > 0)
        writeAppendFile(duplicatesPath, duplicateLines);
    LoadDataRounds comparisons(server, tuning, admin, check, path, appendPath, fallbackRun, duplicatesPath);
    QList<Round> rounds;
    for (int round = 1; round <= roundCount; ++round)
        rounds.append(comparisons.run(round));
    if (appendRun)
        QFile::remove(appendPath);
    if (duplicateLines > 0)
        QFile::remove(duplicatesPath);

    // An append whose file names the table's columns in another order, against LOAD DATA with a column list
    // into a twin table; the rounds interleave as above (every even round the other way round).
    QList<ComparedImport> byNames;
    QList<double> byNamesRatios;
    if (namesLines > 0) {
        const QString namesPath = folder.filePath(QStringLiteral("by-names.csv"));
        writeByNamesFile(namesPath, namesLines);
        for (int round = 1; round <= roundCount; ++round) {
            ComparedImport run;
            const auto importByNames = [&] {
                check.execute(byNamesTableDefinition(QStringLiteral("byname")));
                BenchContext appending;
                appending.path = namesPath;
                appending.importOptions.separatorChoice = SeparatorChoice::Comma;
                appending.importOptions.createNewTable = false;
                appending.importOptions.matchColumnsByName = true;
                appending.tables = {QStringLiteral("byname")};
                appending.appendTable = QStringLiteral("byname");
                appending.settings = server;
                SilentUserInterface quiet;
                QElapsedTimer clock;
                clock.start();
                RunImport(appending, quiet, tuning);
                run.importSeconds = clock.nsecsElapsed() / 1e9;
                run.errors = quiet.errors + (quiet.lastMessage == u"Done." ? 0 : 1);
                run.firstError = quiet.errors > 0 ? quiet.firstError : quiet.lastMessage;
            };
            const auto loadTwin = [&] {
                run.loadSeconds = loadDataSeconds(
                    server, namesPath, byNamesTableDefinition(QStringLiteral("byname_twin")).toUtf8(), "byname_twin",
                    QByteArray("FIELDS TERMINATED BY ',' LINES TERMINATED BY '\\n' IGNORE 1 LINES (") +
                        kByNamesColumns + ')');
            };
            if (round % 2 == 0) {
                loadTwin();
                importByNames();
            } else {
                importByNames();
                loadTwin();
            }
            run.stored = check.firstColumn(QStringLiteral("SELECT COUNT(*) FROM byname")).value(0);
            run.loaded = check.firstColumn(QStringLiteral("SELECT COUNT(*) FROM byname_twin")).value(0);
            check.execute(QStringLiteral("DROP TABLE IF EXISTS byname, byname_twin"));
            byNames.append(run);
            byNamesRatios.append(run.loadSeconds / run.importSeconds);
        }
        QFile::remove(namesPath);
    }

    const WholeFileFigures whole =
        wholeLines > 0 ? compareWholeFile(server, tuning, check, folder.filePath(QStringLiteral("whole.csv")),
                                          wholeLines, roundCount)
                       : WholeFileFigures{};

    // A first line of many megabytes of column names (more columns than a table holds): its peak memory.
    double hugeFirstLinePeakMb = 0;
    double hugeFirstLineOverIdleMb = 0;
    int hugeFirstLineReports = 0;
    if (hugeFirstLineMb > 0) {
        const QString hugePath = folder.filePath(QStringLiteral("huge-header.csv"));
        writeHugeFirstLineFile(hugePath, hugeFirstLineMb << 20);
        BenchContext huge(hugePath, server, QStringLiteral("huge_header"));
        SilentUserInterface quiet;
        const long idle = procStatusKb("VmRSS:");
        resetPeakMemory();
        RunImport(huge, quiet, tuning);
        const long peak = procStatusKb("VmHWM:");
        hugeFirstLinePeakMb = peak / 1024.0;
        hugeFirstLineOverIdleMb = (peak - idle) / 1024.0;
        hugeFirstLineReports = quiet.errors;
        QFile::remove(hugePath);
    }

    // One data line of many megabytes, plain and quoted, each imported in a process of its own.
    LongLineRun longPlain;
    LongLineRun longQuoted;
    if (longLineMb > 0) {
        for (const bool quotedLine : {false, true}) {
            const QString longPath =
                folder.filePath(quotedLine ? QStringLiteral("long-quoted.csv") : QStringLiteral("long-plain.csv"));
            writeLongLineFile(longPath, longLineMb << 20, quotedLine);
            (quotedLine ? longQuoted : longPlain) = measureLongLine(longPath, quotedLine, database);
            QFile::remove(longPath);
        }
    }

    const auto timedImport = [&](BenchContext& context) {
        Timed timed;
        const long idle = procStatusKb("VmRSS:");
        resetPeakMemory();
        QElapsedTimer clock;
        clock.start();
        SilentUserInterface quiet;
        RunImport(context, quiet, tuning);
        timed.seconds = clock.nsecsElapsed() / 1e9;
        timed.peakOverIdleMb = (procStatusKb("VmHWM:") - idle) / 1024.0;
        timed.errors = quiet.errors;
        timed.stored =
            check.firstColumn(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(context.importOptions.tableNamePattern))
                .value(0);
        return timed;
    };

    // The same rows with every field quoted (quoted fields on) and with none (off), each into a table of
    // its own.
    const auto importQuotable = [&](bool quoted) {
        const QString quotablePath =
            folder.filePath(quoted ? QStringLiteral("quoted.csv") : QStringLiteral("plain.csv"));
        writeQuotableFile(quotablePath, quotedLines, quoted);
        BenchContext quotable(quotablePath, server,
                              quoted ? QStringLiteral("quoted_rows") : QStringLiteral("plain_rows"));
        quotable.importOptions.quotedFields = quoted;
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
        const double readSeconds = clock.nsecsElapsed() / 1e9;
        Timed timed = timedImport(quotable);
        timed.readSeconds = readSeconds;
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
        BenchContext typed(typesPath, server, detect ? QStringLiteral("typed_rows") : QStringLiteral("text_rows"));
        typed.importOptions.detectTypes = detect;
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

    // The same file into new tables with its layout found per file and with the same options given, in
    // --layout-pairs pairs (default 3) side by side, every other pair the found run first: the ratio is the
    // median of the pairs' (on this shared machine a run's time moves by more than detection costs).
    const int layoutPairs = std::max(1, int(option("--layout-pairs", 3)));
    const QString layoutPath = folder.filePath(QStringLiteral("layout.csv"));
    QString foundFlags;
    double findSeconds = 0;
    ImportOptions givenLayout;
    int layoutTables = 0;
    const auto importLayout = [&](bool detect) {
        const QString table = QStringLiteral("layout_%1").arg(++layoutTables);
        BenchContext context(layoutPath, server, table);
        context.importOptions = detect ? ImportOptions() : givenLayout;
        context.importOptions.detectLayout = detect;
        context.importOptions.tableNamePattern = table;
        const Timed run = timedImport(context);
        check.execute(QStringLiteral("DROP TABLE `%1`").arg(table));
        return run;
    };
    QList<Timed> givenRuns;
    QList<Timed> foundRuns;
    QList<double> layoutRatios;
    if (layoutLines > 0) {
        writeInputFile(layoutPath, layoutLines);
        QElapsedTimer clock;
        clock.start();
        const FoundLayout layout = findFileLayout(layoutPath);
        findSeconds = clock.nsecsElapsed() / 1e9;
        givenLayout = withFoundLayout(ImportOptions(), layout);
        foundFlags = shellWords(layoutFlags(givenLayout));
        for (int pair = 0; pair < layoutPairs; ++pair) {
            const bool foundFirst = pair % 2 == 1;
            const Timed firstRun = importLayout(foundFirst);
            const Timed secondRun = importLayout(!foundFirst);
            givenRuns.append(foundFirst ? secondRun : firstRun);
            foundRuns.append(foundFirst ? firstRun : secondRun);
            layoutRatios.append(givenRuns.last().seconds / foundRuns.last().seconds);
        }
        QFile::remove(layoutPath);
    }

    // One file plain, gzipped and zstd-compressed, each into a new table by bulk load (the table dropped after
    // it), in --compressed-rounds rounds (default 3) whose order turns, so that no kind always goes first on a
    // fresh server: each ratio is the median of the rounds'.
    const int compressedRounds = std::max(1, int(option("--compressed-rounds", 3)));
    const auto importCompressed = [&](const QString& path, const QString& table) {
        BenchContext context(path, server, table);
        const Timed run = timedImport(context);
        check.execute(QStringLiteral("DROP TABLE `%1`").arg(table));
        return run;
    };
    // Per kind (plain, gzip, zstd): every round's run.
    std::array<QList<Timed>, 3> compressedRuns;
    std::array<qint64, 3> compressedFileBytes{};
    QList<double> gzipRatios;
    QList<double> zstdRatios;
    if (compressedLines > 0) {
        const std::array<QString, 3> paths{folder.filePath(QStringLiteral("orders.csv")),
                                           folder.filePath(QStringLiteral("orders.csv.gz")),
                                           folder.filePath(QStringLiteral("orders.csv.zst"))};
        const std::array<QString, 3> tables{QStringLiteral("plain_file_rows"), QStringLiteral("gzip_file_rows"),
                                            QStringLiteral("zstd_file_rows")};
        writeQuotableFile(paths[0], compressedLines, false);
        writeCompressed(paths[0], paths[1], false);
        writeCompressed(paths[0], paths[2], true);
        for (int kind = 0; kind < 3; ++kind)
            compressedFileBytes[kind] = QFileInfo(paths[kind]).size();
        for (int round = 0; round < compressedRounds; ++round) {
            for (int step = 0; step < 3; ++step) {
                const int kind = (round + step) % 3;
                compressedRuns[kind].append(importCompressed(paths[kind], tables[kind]));
            }
            gzipRatios.append(compressedRuns[0].last().seconds / compressedRuns[1].last().seconds);
            zstdRatios.append(compressedRuns[0].last().seconds / compressedRuns[2].last().seconds);
        }
        for (const QString& path : paths)
            QFile::remove(path);
    }
    admin.execute(QStringLiteral("DROP DATABASE `%1`").arg(database));

    // Counts and messages are the last round's; a round that differs shows in round_failures=.
    const Round& last = rounds.last();
    const NewTableRun& first = rounds.first().newTable;
    const double importSeconds = median(perRound(rounds, [](const Round& r) { return r.newTable.importSeconds; }));
    const double loadSeconds = median(perRound(rounds, [](const Round& r) { return r.newTable.loadSeconds; }));
    const double peakOverIdleMb = std::ranges::max(
        perRound(rounds, [](const Round& r) { return (r.newTable.peakKb - r.newTable.idleKb) / 1024.0; }));
    QTextStream out(stdout);
    out << "lines=" << lines << "\ncolumns=" << kColumns << "\nimport_rows_stored=" << last.newTable.stored
        << "\nload_data_rows_stored=" << last.newTable.loaded << "\nimport_error_reports=" << last.newTable.errors
        << "\nimport_end_message=" << last.newTable.endMessage << "\nimport_seconds=" << importSeconds
        << "\nimport_cpu_seconds="
        << median(perRound(rounds, [](const Round& r) { return r.newTable.importCpuSeconds; }))
        << "\nimport_rows_by_bulk_load=" << last.newTable.byBulkLoad
        << "\nimport_rows_by_insert=" << last.newTable.byInsert
        << "\nimport_rows_per_second=" << qRound64(lines / importSeconds) << "\nload_data_seconds=" << loadSeconds
        << "\nload_data_rows_per_second=" << qRound64(lines / loadSeconds) << "\nidle_rss_mb=" << first.idleKb / 1024.0
        << "\nimport_peak_rss_over_idle_mb=" << peakOverIdleMb;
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
    if (layoutLines > 0) {
        out << "\ndetect_layout_lines=" << layoutLines << "\ndetect_layout_found=" << foundFlags
            << "\ndetect_layout_find_seconds=" << findSeconds
            << "\nlayout_given_rows_stored=" << givenRuns.last().stored
            << "\nlayout_found_rows_stored=" << foundRuns.last().stored
            << "\ndetect_layout_runs_error_reports=" << reportsOf(givenRuns) + reportsOf(foundRuns)
            << "\nlayout_given_import_seconds=" << medianSeconds(givenRuns)
            << "\nlayout_found_import_seconds=" << medianSeconds(foundRuns)
            << "\nlayout_given_peak_rss_over_idle_mb=" << highestPeak(givenRuns)
            << "\ndetect_layout_peak_rss_over_idle_mb=" << highestPeak(foundRuns);
        printRatio(out, QStringLiteral("detect_layout_vs_plain_ratio"), layoutRatios);
    }
    if (compressedLines > 0) {
        const Timed& plainFile = compressedRuns[0].last();
        const Timed& gzipFile = compressedRuns[1].last();
        const Timed& zstdFile = compressedRuns[2].last();
        out << "\ncompressed_lines=" << compressedLines << "\nplain_file_bytes=" << compressedFileBytes[0]
            << "\ngzip_file_bytes=" << compressedFileBytes[1] << "\nzstd_file_bytes=" << compressedFileBytes[2]
            << "\nplain_file_rows_stored=" << plainFile.stored << "\ngzip_file_rows_stored=" << gzipFile.stored
            << "\nzstd_file_rows_stored=" << zstdFile.stored << "\ncompressed_runs_error_reports="
            << reportsOf(compressedRuns[0]) + reportsOf(compressedRuns[1]) + reportsOf(compressedRuns[2])
            << "\nplain_file_import_seconds=" << medianSeconds(compressedRuns[0])
            << "\ngzip_file_import_seconds=" << medianSeconds(compressedRuns[1])
            << "\nzstd_file_import_seconds=" << medianSeconds(compressedRuns[2])
            << "\nplain_file_peak_rss_over_idle_mb=" << highestPeak(compressedRuns[0])
            << "\ngzip_import_peak_rss_over_idle_mb=" << highestPeak(compressedRuns[1])
            << "\nzstd_import_peak_rss_over_idle_mb=" << highestPeak(compressedRuns[2]);
        printRatio(out, QStringLiteral("gzip_vs_plain_ratio"), gzipRatios);
        printRatio(out, QStringLiteral("zstd_vs_plain_ratio"), zstdRatios);
    }
    if (appendRun) {
        out << "\nappend_rows_stored=" << last.append.stored << "\nappend_load_data_rows_stored=" << last.append.loaded
            << "\nappend_error_reports=" << last.append.errors << "\nappend_rows_by_insert=" << last.append.byInsert
            << "\nappend_import_seconds="
            << median(perRound(rounds, [](const Round& r) { return r.append.importSeconds; }))
            << "\nappend_load_data_seconds="
            << median(perRound(rounds, [](const Round& r) { return r.append.loadSeconds; }));
        if (const auto error = firstErrorOf(rounds, [](const Round& r) -> const AppendRun& { return r.append; }))
            out << "\nappend_first_error=" << *error;
        printRatio(out, QStringLiteral("append_autoinc_vs_load_data_ratio"),
                   perRound(rounds, [](const Round& r) { return r.append.loadSeconds / r.append.importSeconds; }));
    }
    if (namesLines > 0) {
        QList<double> importSeconds;
        QList<double> loadSeconds;
        int errors = 0;
        QString firstError;
        for (const ComparedImport& run : std::as_const(byNames)) {
            importSeconds.append(run.importSeconds);
            loadSeconds.append(run.loadSeconds);
            if (run.errors > 0 && errors == 0)
                firstError = run.firstError;
            errors += run.errors;
        }
        out << "\nappend_by_names_lines=" << namesLines << "\nappend_by_names_rows_stored=" << byNames.last().stored
            << "\nappend_by_names_load_data_rows_stored=" << byNames.last().loaded
            << "\nappend_by_names_error_reports=" << errors
            << "\nappend_by_names_import_seconds=" << median(importSeconds)
            << "\nappend_by_names_load_data_seconds=" << median(loadSeconds);
        if (errors > 0)
            out << "\nappend_by_names_first_error=" << firstError;
        printRatio(out, QStringLiteral("append_by_names_vs_load_data_ratio"), byNamesRatios);
    }
    if (fallbackRun) {
        out << "\nfallback_rows_stored=" << last.fallback.stored << "\nfallback_error_reports=" << last.fallback.errors
            << "\nfallback_rows_by_bulk_load=" << last.fallback.byBulkLoad
            << "\nfallback_rows_by_bound_insert=" << last.fallback.byBoundInsert << "\nfallback_import_seconds="
            << median(perRound(rounds, [](const Round& r) { return r.fallback.seconds; }));
        printRatio(out, QStringLiteral("fallback_vs_load_data_ratio"),
                   perRound(rounds, [](const Round& r) { return r.newTable.loadSeconds / r.fallback.seconds; }));
    }
    if (duplicateLines > 0) {
        out << "\nduplicate_lines=" << duplicateLines << "\nduplicate_rows_held=" << last.duplicates.stored
            << "\nduplicate_load_data_rows_held=" << last.duplicates.loaded
            << "\nduplicate_left_out=" << last.duplicates.leftOut
            << "\nduplicate_error_reports=" << last.duplicates.errors << "\non_duplicate_skip_seconds="
            << median(perRound(rounds, [](const Round& r) { return r.duplicates.importSeconds; }))
            << "\nload_data_ignore_seconds="
            << median(perRound(rounds, [](const Round& r) { return r.duplicates.loadSeconds; }));
        if (const auto error =
                firstErrorOf(rounds, [](const Round& r) -> const DuplicatesRun& { return r.duplicates; }))
            out << "\nduplicate_first_error=" << *error;
        printRatio(
            out, QStringLiteral("on_duplicate_skip_vs_load_data_ignore_ratio"),
            perRound(rounds, [](const Round& r) { return r.duplicates.loadSeconds / r.duplicates.importSeconds; }));
    }
    if (hugeFirstLineMb > 0) {
        out << "\nhuge_first_line_mb=" << hugeFirstLineMb << "\nhuge_first_line_error_reports=" << hugeFirstLineReports
            << "\nhuge_first_line_peak_rss_over_idle_mb=" << hugeFirstLineOverIdleMb
            << "\nhuge_first_line_peak_rss_mb=" << hugeFirstLinePeakMb;
    }
    if (longLineMb > 0) {
        out << "\nlong_line_mb=" << longLineMb << "\nlong_line_plain_rows_stored=" << longPlain.stored
            << "\nlong_line_quoted_rows_stored=" << longQuoted.stored
            << "\nlong_line_plain_error_reports=" << longPlain.errors
            << "\nlong_line_quoted_error_reports=" << longQuoted.errors
            << "\nlong_line_plain_first_error=" << longPlain.firstError
            << "\nlong_line_quoted_first_error=" << longQuoted.firstError
            << "\nlong_line_plain_peak_rss_over_idle_mb=" << longPlain.peakOverIdleMb
            << "\nlong_line_quoted_peak_rss_over_idle_mb=" << longQuoted.peakOverIdleMb
            << "\nlong_line_peak_rss_over_idle_mb=" << std::max(longPlain.peakOverIdleMb, longQuoted.peakOverIdleMb);
    }
    if (wholeLines > 0) {
        out << "\nall_or_nothing_lines=" << wholeLines << "\nall_or_nothing_rows_stored=" << whole.stored
            << "\nall_or_nothing_key_checks_off_rows_stored=" << whole.storedChecksOff
            << "\nall_or_nothing_load_data_rows_stored=" << whole.loaded
            << "\nall_or_nothing_error_reports=" << whole.errors
            << "\nall_or_nothing_import_seconds=" << median(whole.seconds)
            << "\nall_or_nothing_key_checks_off_import_seconds=" << median(whole.secondsChecksOff)
            << "\nall_or_nothing_load_data_seconds=" << median(whole.loadSeconds);
        printRatio(out, QStringLiteral("all_or_nothing_key_checks_off_vs_load_data_ratio"), whole.ratiosChecksOff);
        // The way the import takes: the session's key checks as they are (measured faster than off).
        printRatio(out, QStringLiteral("all_or_nothing_vs_load_data_ratio"), whole.ratios);
    }
    printRatio(
        out, galera ? QStringLiteral("galera_import_vs_load_data_ratio") : QStringLiteral("import_vs_load_data_ratio"),
        perRound(rounds, [](const Round& r) { return r.newTable.loadSeconds / r.newTable.importSeconds; }));
    if (roundCount > 1)
        out << "\nround_failures=" << std::ranges::count_if(rounds, [&](const Round& r) {
            return roundFailed(r, appendRun, fallbackRun, duplicateLines);
        });
    out << "\n";
    if (const auto error = firstErrorOf(rounds, [](const Round& r) -> const NewTableRun& { return r.newTable; }))
        out << "first_error=" << *error << "\n";
    return 0;
}
