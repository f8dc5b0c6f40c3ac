#include "FilePreview.h"

#include "FileLine.h"
#include "ImportFileReader.h"
#include "SqlText.h"
#include "TablePreparation.h"
#include "TextRules.h"
#include "platform/TextDecoding.h"

#include <array>

namespace quarrymark {
namespace {

struct SeparatorCandidate
{
    const char* label;
    const char* text;
};

// In the order they are suggested; Comma-space is preferred to Comma when both fit equally.
constexpr std::array kCandidates{
    SeparatorCandidate{"Comma", ","}, SeparatorCandidate{"Comma-space", ", "},
    SeparatorCandidate{"Tab", "\t"},  SeparatorCandidate{";", ";"},
    SeparatorCandidate{"|", "|"},
};

// The field counts of the records of a file's start that have any field; the last record is left out when
// the part cut it short, unless it is the only one.
QList<int> fieldCounts(const QString& path, const ImportOptions& options, const QString& separator)
{
    ImportOptions reading = options;
    reading.separatorChoice = SeparatorChoice::Other;
    reading.otherSeparatorText = separator;
    ImportFileReader reader(path);
    reader.setOptions(reading);
    reader.openStart(kPreviewBytes);
    QList<int> counts;
    FileLine record;
    int records = 0;
    while (records < kPreviewRecords && reader.nextLine(record)) {
        ++records;
        if (reader.cutAtLimit() && records > 1)
            break;
        if (const int count = fieldCount(record, separator); count > 0)
            counts.append(count);
    }
    return counts;
}

// The same count of at least two fields on every record.
int commonCount(const QList<int>& counts)
{
    if (counts.isEmpty() || counts.front() < 2)
        return 0;
    for (const int count : counts) {
        if (count != counts.front())
            return 0;
    }
    return counts.front();
}

} // namespace

std::optional<SeparatorSuggestion> suggestSeparator(const QString& path, const ImportOptions& options,
                                                    const QString& separator)
{
    const QList<int> current = fieldCounts(path, options, separator);
    if (current.isEmpty() || current.count(1) != current.size())
        return std::nullopt;
    std::array<int, kCandidates.size()> fits{};
    for (std::size_t i = 0; i < kCandidates.size(); ++i)
        fits[i] = commonCount(fieldCounts(path, options, QString::fromLatin1(kCandidates[i].text)));
    for (std::size_t i = 0; i < kCandidates.size(); ++i) {
        if (fits[i] == 0)
            continue;
        // "a, b" fits Comma and Comma-space alike; the values are cleaner without the space.
        const std::size_t chosen = (i == 0 && fits[1] == fits[0]) ? 1 : i;
        return SeparatorSuggestion{QString::fromLatin1(kCandidates[chosen].label),
                                   QString::fromLatin1(kCandidates[chosen].text)};
    }
    return std::nullopt;
}

FilePreview previewFile(const QString& path, const ImportOptions& options)
{
    const QString separator = options.separator();
    const QByteArray separatorBytes = separator.toUtf8();
    ImportFileReader reader(path);
    reader.setOptions(options);
    reader.openStart(kPreviewBytes);

    FilePreview preview;
    preview.encoding = encodingLabel(reader.facts());
    preview.wholeFile = reader.facts().wholeFile;

    FileLine record;
    reader.firstRecord(record);
    bool anyDoubleQuote = record.text.contains('"');
    bool anyCountDiffers = false;
    // The column names and count as the import takes them from the header.
    TableRequest header;
    header.separator = separator;
    header.options = options;
    describeFirstLine(record, header);
    const bool appendByNames = !options.createNewTable && options.matchColumnsByName;
    if (appendByNames || (options.createNewTable && options.namesFromFirstLine))
        describeHeader(reader, header);
    if (appendByNames && options.layout.headerLines > 0 && header.firstLineColumnCount <= kMaxTableColumns) {
        preview.headerNames = QStringList(header.firstLineFieldCount);
        for (qsizetype k = 0; k < header.firstLineColumns.size(); ++k)
            preview.headerNames[header.firstLineColumnPositions.at(k)] = header.firstLineColumns.at(k);
        preview.columnNames = preview.headerNames;
    }
    if (options.createNewTable && options.namesFromFirstLine) {
        if (options.layout.headerLines == 1 && !options.layout.repairNames) {
            // Every field of the first line, even past what a table holds.
            for (const QString& name : fieldTexts(record, separator))
                preview.columnNames.append(CleanColumnName(name));
        } else {
            QStringList names(header.firstLineFieldCount);
            for (qsizetype k = 0; k < header.firstLineColumns.size(); ++k)
                names[header.firstLineColumnPositions.at(k)] = CleanColumnName(header.firstLineColumns.at(k));
            preview.columnNames = names;
        }
    }
    preview.firstLineFieldCount = header.firstLineFieldCount;

    // As the import run decides which records become rows.
    const int firstDataLine = firstDataRecord(options);
    const bool oneLineSent = options.createNewTable && firstDataLine == 0;
    const NullMarker nullMarker(options.layout.nullText);
    const bool detectTypes = options.createNewTable && options.detectTypes;
    ColumnTypeDetector detector(detectTypes ? preview.firstLineFieldCount : 0, separator, nullMarker);
    int records = 0;
    while (preview.records.size() < kPreviewRecords && reader.nextLine(record)) {
        if (reader.cutAtLimit() && !preview.records.isEmpty())
            break;
        const int index = records++;
        const int fields = fieldCount(record, separator);
        if (fields == 0)
            continue; // an empty line: nothing to show, never sent
        // The lines up to this record's last. An empty line counts once a record follows it: the empty text
        // after a file's last line feed is no line of the file.
        preview.linesRead = reader.linesRead();
        PreviewRecord shown;
        shown.lineNumber = record.number;
        shown.fieldCount = fields;
        shown.countDiffers = shown.fieldCount != preview.firstLineFieldCount;
        anyCountDiffers = anyCountDiffers || shown.countDiffers;
        anyDoubleQuote = anyDoubleQuote || record.text.contains('"');
        shown.sent = (reader.hasLineFeed() || oneLineSent) && index >= firstDataLine &&
                     recordHasTwoFields(record, separatorBytes);
        if (detectTypes && shown.sent)
            detector.addRecord(record);
        forEachSentValue(record, separatorBytes, preview.firstLineFieldCount, nullMarker,
                         [&](int, const SentValue& value) {
                             if (value.null) {
                                 shown.values.append(QVariant());
                                 return;
                             }
                             QString text = utf8ToText(value.text);
                             if (value.dropDoubleQuotes)
                                 text.remove(u'"');
                             shown.values.append(text);
                         });
        preview.records.append(shown);
    }
    if (detectTypes)
        preview.columnTypes = detector.columnTypes();
    // Separators inside quoted values make the counts differ; read as quoted fields they would not.
    preview.suggestQuotedFields = !options.quotedFields && anyCountDiffers && anyDoubleQuote;
    if (const std::optional<SeparatorSuggestion> suggestion = suggestSeparator(path, options, options.separator())) {
        preview.suggestedSeparatorLabel = suggestion->label;
        preview.suggestedSeparator = suggestion->separator;
    }
    return preview;
}

void showColumnMatch(FilePreview& preview, const ColumnMatch& match)
{
    preview.columnTargets.clear();
    for (const QString& target : match.targets)
        preview.columnTargets.append(target.isEmpty() ? QStringLiteral("left out")
                                                      : QStringLiteral("\u2192 ") + target);
    preview.missingColumns.clear();
    for (const MissingColumn& column : match.missing)
        preview.missingColumns.append(column.name + QStringLiteral(": missing: ") + missingFillText(column.fill));
    preview.matchRefusal = match.refusal;
}

} // namespace quarrymark
