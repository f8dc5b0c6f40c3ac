// Reads the column types of a generated 8-column file: once from lines held in memory (the cost of the type
// reading itself) and once as a pass over the file through the import's reader (what an import with type
// reading pays on top); for comparison it builds every line's INSERT text and reads the file without
// looking at the values. Prints the figures as name=value lines. No server.
//
//   column_types_bench [--lines N]     (default 1000000)
#include "import/ColumnTypes.h"
#include "import/ImportFileReader.h"
#include "import/SqlText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using namespace quarrymark;

namespace {

constexpr int kColumns = 8;

// Rows like the import benchmark's: ids, names, places, dates, amounts, counts, free text.
QByteArrayList makeLines(int count)
{
    static const char* const kFirst[] = {"Ada", "Bruno", "Chiara", "Dmitri", "Eun-ji", "Farah", "Gustav", "Hana"};
    static const char* const kLast[] = {"O'Neill", "Schmidt", "Rossi", "Nakamura", "Dubois", "Kowalski", "Silva"};
    static const char* const kCity[] = {"Lisbon", "Tromsø", "Osaka", "Quebec", "Nairobi", "Porto Alegre", "Graz"};
    static const char* const kNote[] = {
        "paid on delivery", "customer's second order", "gift wrap, no invoice", "back-ordered item",
        "priority",         "returned once",           "call before shipping"};
    QRandomGenerator random(42);
    QByteArrayList lines;
    lines.reserve(count);
    for (int i = 1; i <= count; ++i) {
        QByteArray line = QByteArray::number(i);
        line += ',';
        line += kFirst[random.bounded(8)];
        line += ',';
        line += kLast[random.bounded(7)];
        line += ',';
        line += kCity[random.bounded(7)];
        line += ",2026-";
        line += QByteArray::number(random.bounded(1, 13)).rightJustified(2, '0');
        line += '-';
        line += QByteArray::number(random.bounded(1, 29)).rightJustified(2, '0');
        line += ',';
        line += QByteArray::number(random.bounded(100, 1000000) / 100.0, 'f', 2);
        line += ',';
        line += QByteArray::number(random.bounded(1, 50));
        line += ',';
        line += kNote[random.bounded(7)];
        lines.append(line);
    }
    return lines;
}

// The best of a few rounds, so that a noisy machine shows the code's cost rather than its neighbours'.
template <typename Work> double bestSeconds(int rounds, Work work)
{
    double best = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (round == 0 || seconds < best)
            best = seconds;
    }
    return best;
}

// Every line of the file through the import's reader, each handed to the visitor as UTF-8.
template <typename Visit> void readFile(const QString& path, Visit visit)
{
    ImportFileReader reader(path);
    reader.open();
    QByteArray line;
    while (reader.nextLineUtf8(line))
        visit(line);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int lineCount = 1000000;
    const QStringList arguments = app.arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--lines"));
    if (at >= 0 && at + 1 < arguments.size())
        lineCount = arguments.at(at + 1).toInt();

    const QByteArrayList lines = makeLines(lineCount);
    qint64 bytes = 0;
    for (const QByteArray& line : lines)
        bytes += line.size();
    const QString separator = QStringLiteral(",");
    constexpr int kRounds = 3;

    QList<ColumnType> types;
    const double detectSeconds = bestSeconds(kRounds, [&] {
        ColumnTypeDetector detector(kColumns, separator);
        for (const QByteArray& line : lines)
            detector.addLine(line);
        types = detector.columnTypes();
    });

    const InsertStatementBuilder builder(QStringLiteral("bench"), kColumns, BackslashMode::Escapes, separator);
    qint64 statementBytes = 0;
    const double buildSeconds = bestSeconds(kRounds, [&] {
        QByteArray statement;
        statementBytes = 0;
        for (const QByteArray& line : lines) {
            builder.build(line, statement);
            statementBytes += statement.size();
        }
    });

    QStringList typeTexts;
    for (const ColumnType& type : types)
        typeTexts.append(columnTypeText(type));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bench.csv"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        for (const QByteArray& line : lines) {
            file.write(line);
            file.write("\r\n");
        }
    }
    qint64 lineTotal = 0;
    const double readSeconds = bestSeconds(kRounds, [&] {
        lineTotal = 0;
        readFile(path, [&](const QByteArray& line) { lineTotal += line.size(); });
    });
    const double readDetectSeconds = bestSeconds(kRounds, [&] {
        ColumnTypeDetector detector(kColumns, separator);
        readFile(path, [&](const QByteArray& line) { detector.addLine(line); });
    });

    std::printf("lines=%d\n", lineCount);
    std::printf("file_mb=%.1f\n", double(bytes) / 1e6);
    std::printf("detected_types=%s\n", qPrintable(typeTexts.join(u' ')));
    std::printf("detect_seconds=%.3f\n", detectSeconds);
    std::printf("detect_mb_per_s=%.0f\n", double(bytes) / 1e6 / detectSeconds);
    std::printf("detect_ns_per_value=%.1f\n", detectSeconds * 1e9 / (double(lineCount) * kColumns));
    std::printf("build_insert_seconds=%.3f\n", buildSeconds);
    std::printf("build_insert_mb=%.1f\n", double(statementBytes) / 1e6);
    std::printf("detect_vs_build_insert_time=%.2f\n", detectSeconds / buildSeconds);
    std::printf("read_file_seconds=%.3f\n", readSeconds);
    std::printf("read_file_and_detect_seconds=%.3f\n", readDetectSeconds);
    return 0;
}
