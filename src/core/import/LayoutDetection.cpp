#include "LayoutDetection.h"

#include "ImportFileReader.h"
#include "platform/TextDecoding.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace quarrymark {
namespace {

// The separators detection weighs, in the order preferred when two read a file equally well. A colon and a
// space also stand inside ordinary values (times, words), so they win only where the others read clearly worse.
struct SeparatorCandidate
{
    const char* text;
    bool weak;
};
constexpr std::array kSeparators{
    SeparatorCandidate{",", false}, SeparatorCandidate{"\t", false}, SeparatorCandidate{";", false},
    SeparatorCandidate{"|", false}, SeparatorCandidate{", ", false}, SeparatorCandidate{":", true},
    SeparatorCandidate{" ", true},
};
constexpr double kWeakSeparatorWeight = 0.6;

// Texts that files write for a missing value, tried as the NULL marker.
constexpr std::array kNullMarkers{"\\N", "NULL", "null", "NA", "N/A", "n/a", "#N/A", "None", "nil", "-"};

// A quoted field may run over at most this many lines before its quote is taken as data.
constexpr int kMaxRecordLines = 64;
// At most this many leading records are taken for lines to skip, and as many trailing ones for a footer.
constexpr int kMaxSkipRecords = 8;
constexpr int kMaxFooterRecords = 3;
constexpr int kMaxHeaderLines = 3;
// The table is judged from the first lines of the start; where the whole file was read and is longer, its
// last lines are looked at for a footer.
constexpr int kJudgedLines = 1000;
constexpr int kTailLines = 16;

struct Record
{
    int line = 0;     // the physical line (0-based) it starts on
    int lastLine = 0; // and ends on
    QList<QByteArray> fields;
    int quotedFields = 0;
    int escapes = 0;

    int nonEmpty() const
    {
        return int(std::count_if(fields.cbegin(), fields.cend(), [](const QByteArray& f) { return !f.isEmpty(); }));
    }
};

// The sample as UTF-8 text cut into physical lines, and what was judged on the way.
struct SampleText
{
    EncodingChoice encoding = EncodingChoice::Auto;
    QString encodingWhy;
    LineEndChoice lineEnd = LineEndChoice::Lf;
    QString lineEndWhy;
    QList<QByteArray> lines; // without their line ends; the piece after the last line end is no line
};

SampleText sampleText(QByteArrayView start, bool wholeFile)
{
    SampleText sample;
    QByteArray text;
    const auto bytes = reinterpret_cast<const unsigned char*>(start.data());
    if (start.size() >= 2 && (bytes[0] == 0xFF && bytes[1] == 0xFE)) {
        sample.encoding = EncodingChoice::Utf16LittleEndian;
        sample.encodingWhy = QStringLiteral("a UTF-16 little-endian byte-order mark");
        appendUtf16AsUtf8(text, start.data() + 2, (start.size() - 2) & ~qsizetype(1), false);
    } else if (start.size() >= 2 && (bytes[0] == 0xFE && bytes[1] == 0xFF)) {
        sample.encoding = EncodingChoice::Utf16BigEndian;
        sample.encodingWhy = QStringLiteral("a UTF-16 big-endian byte-order mark");
        appendUtf16AsUtf8(text, start.data() + 2, (start.size() - 2) & ~qsizetype(1), true);
    } else {
        QByteArrayView body = start;
        if (body.startsWith("\xEF\xBB\xBF"))
            body = body.sliced(3);
        Utf8Validator validator;
        validator.feed(body.data(), body.size());
        // A sample cut short may end inside a character.
        const bool valid = wholeFile ? validator.validAtEnd() : validator.valid();
        if (valid) {
            // The reader judges the whole file: a later byte that is not UTF-8 still reads as it should.
            sample.encodingWhy = QStringLiteral("utf-8 (as read): the bytes read are valid UTF-8");
            text = body.toByteArray();
        } else {
            sample.encoding = EncodingChoice::Windows1252;
            sample.encodingWhy = QStringLiteral("bytes that are not UTF-8");
            text = windows1252ToUtf8(body.toByteArray());
        }
    }

    const bool anyLineFeed = text.contains('\n');
    if (!anyLineFeed && text.contains('\r')) {
        sample.lineEnd = LineEndChoice::Cr;
        sample.lineEndWhy = QStringLiteral("carriage returns and no line feed");
        sample.lines = text.split('\r');
    } else {
        sample.lineEndWhy = anyLineFeed ? QStringLiteral("line feeds") : QStringLiteral("no line end");
        text.replace("\r", "");
        sample.lines = text.split('\n');
    }
    // The piece after the last line end is no line; in a sample cut short it is a line cut short.
    if (!wholeFile || sample.lines.back().isEmpty())
        sample.lines.removeLast();
    return sample;
}

// The file's lines cut into records with one separator, quote character and escape character (each quote or
// escape may be absent: 0). An empty line is no record.
QList<Record> cutRecords(const QList<QByteArray>& lines, QByteArrayView separator, char quote, char escape)
{
    QList<Record> records;
    const int lineCount = int(lines.size());
    for (int first = 0; first < lineCount;) {
        if (lines[first].isEmpty()) {
            ++first;
            continue;
        }
        Record record;
        record.line = first;
        bool quotesOn = quote != 0;
        bool complete = false;
        while (!complete) {
            record.fields.clear();
            record.quotedFields = 0;
            record.escapes = 0;
            int line = first;
            QByteArray field;
            bool inQuotes = false;
            bool fieldQuoted = false;
            qsizetype i = 0;
            bool atFieldStart = true;
            for (;;) {
                const QByteArray& text = lines[line];
                if (i >= text.size()) {
                    if (inQuotes && line + 1 < lineCount && line - first < kMaxRecordLines) {
                        field.append('\n');
                        ++line;
                        i = 0;
                        continue;
                    }
                    if (inQuotes) {
                        // A quote that never closes is data: the record is its first line alone.
                        quotesOn = false;
                        break;
                    }
                    record.fields.append(field);
                    record.quotedFields += fieldQuoted ? 1 : 0;
                    record.lastLine = line;
                    complete = true;
                    break;
                }
                const char c = text[i];
                if (escape != 0 && c == escape && i + 1 < text.size()) {
                    // Only an escape before a separator, a quote or itself tells that the file uses escapes:
                    // a backslash before a letter is as likely a value's own (\N, a path).
                    const char next = text[i + 1];
                    if (next == separator.front() || next == escape || (quote != 0 && next == quote))
                        ++record.escapes;
                    field.append(next);
                    i += 2;
                    atFieldStart = false;
                    continue;
                }
                if (inQuotes) {
                    if (c == quote) {
                        if (i + 1 < text.size() && text[i + 1] == quote) {
                            field.append(quote);
                            i += 2;
                            continue;
                        }
                        inQuotes = false;
                        ++i;
                        continue;
                    }
                    field.append(c);
                    ++i;
                    continue;
                }
                if (atFieldStart && quotesOn && c == quote) {
                    inQuotes = true;
                    fieldQuoted = true;
                    atFieldStart = false;
                    ++i;
                    continue;
                }
                if (QByteArrayView(text).sliced(i).startsWith(separator)) {
                    record.fields.append(field);
                    record.quotedFields += fieldQuoted ? 1 : 0;
                    field.clear();
                    fieldQuoted = false;
                    atFieldStart = true;
                    i += separator.size();
                    continue;
                }
                field.append(c);
                atFieldStart = false;
                ++i;
            }
        }
        records.append(record);
        first = record.lastLine + 1;
    }
    return records;
}

// How well one way of cutting reads the lines.
struct Reading
{
    int separator = 0; // index into kSeparators
    char quote = 0;
    char escape = 0;
    QList<Record> records;
    int fields = 0;   // the usual field count (2 or more), 0 when none
    int agreeing = 0; // records with that count
    int quoted = 0;   // fields enclosed in the quote
    int escapes = 0;  // separators, quotes and escapes escaped
    double score = 0; // higher reads better

    double share() const { return records.isEmpty() ? 0 : double(agreeing) / double(records.size()); }
};

Reading readWith(const QList<QByteArray>& lines, int separator, char quote, char escape)
{
    Reading reading;
    reading.separator = separator;
    reading.quote = quote;
    reading.escape = escape;
    reading.records = cutRecords(lines, QByteArrayView(kSeparators[std::size_t(separator)].text), quote, escape);
    std::map<int, int> counts;
    for (const Record& record : std::as_const(reading.records)) {
        ++counts[int(record.fields.size())];
        reading.quoted += record.quotedFields;
        reading.escapes += record.escapes;
    }
    for (const auto& [fields, times] : counts) {
        // The larger count wins a tie.
        if (fields >= 2 && times >= reading.agreeing) {
            reading.fields = fields;
            reading.agreeing = times;
        }
    }
    if (reading.fields >= 2) {
        reading.score = reading.share() * (1 + std::log2(double(std::min(reading.fields, 64))));
        if (kSeparators[std::size_t(separator)].weak)
            reading.score *= kWeakSeparatorWeight;
    }
    return reading;
}

// For one separator, the quote and escape that read best: the share of agreeing records first, then a quote
// the file uses, then an escape it uses.
bool readsBetter(const Reading& a, const Reading& b)
{
    if (a.agreeing != b.agreeing || a.fields != b.fields)
        return a.share() > b.share() || (a.share() == b.share() && a.fields > b.fields);
    if ((a.quoted > 0) != (b.quoted > 0))
        return a.quoted > 0;
    if (a.quoted != b.quoted)
        return a.quoted > b.quoted;
    return a.escapes > 0 && b.escapes == 0;
}

// The kinds of value a column may hold.
enum class Kind { None, Number, Date, Text };

Kind kindOf(const QByteArray& value)
{
    static const QRegularExpression number(QStringLiteral(R"(^[-+]?(\d+([.,]\d*)?|[.,]\d+)([eE][-+]?\d+)?%?$)"));
    static const QRegularExpression date(QStringLiteral(
        R"(^(\d{4}[-/.]\d{1,2}[-/.]\d{1,2}|\d{1,2}[-/.]\d{1,2}[-/.]\d{2,4})([ T]\d{1,2}:\d{2}(:\d{2})?)?$)"));
    const QString text = QString::fromUtf8(value).trimmed();
    if (text.isEmpty())
        return Kind::None;
    if (number.match(text).hasMatch())
        return Kind::Number;
    if (date.match(text).hasMatch())
        return Kind::Date;
    return Kind::Text;
}

// A line of the table's field count that is almost all empty where the table's lines are full: a padded title
// or total ("PREAMBLE,,,,"). In a table of two columns, only where its one value is text.
bool isSparse(const Record& record, int usualNonEmpty)
{
    if (usualNonEmpty < 2 || record.nonEmpty() > 1)
        return false;
    if (usualNonEmpty >= 3)
        return true;
    const auto value =
        std::find_if(record.fields.cbegin(), record.fields.cend(), [](const QByteArray& f) { return !f.isEmpty(); });
    return value == record.fields.cend() || kindOf(*value) == Kind::Text;
}

QString shown(QByteArrayView separator)
{
    if (separator == "\t")
        return QStringLiteral("tab");
    return u'\'' + QString::fromUtf8(separator) + u'\'';
}

QString quoteShown(char quote)
{
    return quote == 0 ? QStringLiteral("none") : u'\'' + QChar(QLatin1Char(quote)) + u'\'';
}

} // namespace

FoundLayout findLayout(QByteArrayView start, bool wholeFile)
{
    FoundLayout found;
    const SampleText sample = sampleText(start, wholeFile);
    const int lineCount = int(sample.lines.size());
    const auto notJudged = [&](const QString& reason) {
        found.judged = false;
        found.reason = reason;
        return found;
    };
    if (lineCount == 0)
        return notJudged(QStringLiteral("The file has no line."));

    // Every separator with every quote and escape the text could use.
    bool hasDouble = false;
    bool hasSingle = false;
    bool hasBackslash = false;
    for (const QByteArray& line : sample.lines) {
        hasDouble = hasDouble || line.contains('"');
        hasSingle = hasSingle || line.contains('\'');
        hasBackslash = hasBackslash || line.contains('\\');
    }
    const QList<QByteArray> judgedLines = sample.lines.mid(0, kJudgedLines);
    std::optional<Reading> best;
    std::array<std::optional<Reading>, kSeparators.size()> bestBySeparator;
    for (int s = 0; s < int(kSeparators.size()); ++s) {
        std::optional<Reading> mine;
        for (const char quote : {char(0), '"', '\''}) {
            if ((quote == '"' && !hasDouble) || (quote == '\'' && !hasSingle))
                continue;
            for (const char escape : {char(0), '\\'}) {
                if (escape != 0 && !hasBackslash)
                    continue;
                Reading reading = readWith(judgedLines, s, quote, escape);
                if (reading.fields < 2)
                    continue;
                if (!mine || readsBetter(reading, *mine))
                    mine = std::move(reading);
            }
        }
        if (mine && (!best || mine->score > best->score))
            best = mine;
        bestBySeparator[std::size_t(s)] = std::move(mine);
    }
    if (!best)
        return notJudged(
            QStringLiteral("No separator cuts its lines into two fields or more: it reads as one column."));

    // "a, b" reads the same with a comma and with a comma and a space; the values are cleaner without the space.
    constexpr int kComma = 0;
    constexpr int kCommaSpace = 4;
    if (best->separator == kComma) {
        const std::optional<Reading>& spaced = bestBySeparator[kCommaSpace];
        if (spaced && spaced->fields == best->fields && spaced->agreeing == best->agreeing &&
            spaced->quote == best->quote)
            best = spaced;
    }
    const Reading& reading = *best;
    const QList<Record>& records = reading.records;
    const int usual = reading.fields;

    // How full a row of the table usually is: a line of the usual count that is almost all empty is no row.
    QList<int> filled;
    for (const Record& record : records) {
        if (record.fields.size() == usual)
            filled.append(record.nonEmpty());
    }
    std::sort(filled.begin(), filled.end());
    const int usualNonEmpty = filled.isEmpty() ? 0 : filled.at(filled.size() / 2);
    const auto differs = [&](const Record& record) {
        return record.fields.size() != usual || isSparse(record, usualNonEmpty);
    };
    // At the end a data line may be short of a field or two: a footer line holds at most half the fields.
    const auto footerShape = [&](const Record& record) {
        return record.fields.size() <= std::max<qsizetype>(1, usual / 2) || isSparse(record, usualNonEmpty);
    };

    // Lines before the table: leading records of another shape.
    int first = 0;
    while (first < int(records.size()) && first < kMaxSkipRecords && differs(records.at(first)))
        ++first;
    if (first == kMaxSkipRecords || first >= int(records.size()))
        first = 0;
    // Lines after it, only judged when the whole file was read.
    int end = int(records.size());
    int footerLine = -1;
    if (wholeFile && lineCount <= kJudgedLines) {
        while (end - 1 > first + 1 && int(records.size()) - end < kMaxFooterRecords && footerShape(records.at(end - 1)))
            --end;
        if (end < int(records.size()))
            footerLine = records.at(end).line;
    } else if (wholeFile) {
        const int tailFrom = lineCount - kTailLines;
        QList<Record> tail =
            cutRecords(sample.lines.mid(tailFrom), QByteArrayView(kSeparators[std::size_t(best->separator)].text),
                       best->quote, best->escape);
        int tailEnd = int(tail.size());
        while (tailEnd > 1 && int(tail.size()) - tailEnd < kMaxFooterRecords && footerShape(tail.at(tailEnd - 1)))
            --tailEnd;
        if (tailEnd < int(tail.size()))
            footerLine = tailFrom + tail.at(tailEnd).line;
    }
    const QList<Record> table = records.mid(first, end - first);
    if (table.size() < 2)
        return notJudged(QStringLiteral("Too few lines to judge: the table has fewer than two lines."));

    // The NULL marker: a text standing alone in columns whose other values are all numbers or dates.
    const auto columnValues = [&](int column, int from) {
        QList<QByteArray> values;
        for (int r = from; r < int(table.size()); ++r) {
            if (column < table.at(r).fields.size())
                values.append(table.at(r).fields.at(column));
        }
        return values;
    };
    // The columns' kinds are judged below the lines that may be the header, keeping two lines at least.
    const int bodyStart = std::max(1, std::min(kMaxHeaderLines, int(table.size()) - 2));
    std::map<QByteArray, int> markerUses;
    for (int column = 0; column < usual; ++column) {
        int typed = 0;
        int text = 0;
        std::map<QByteArray, int> markersHere;
        // A marker is never a name: it counts from the second line on; the kinds only below the header.
        const QList<QByteArray> values = columnValues(column, 1);
        for (qsizetype row = 0; row < values.size(); ++row) {
            const QByteArray& value = values.at(row);
            const QByteArray trimmed = value.trimmed();
            const auto marker =
                std::find_if(kNullMarkers.begin(), kNullMarkers.end(), [&](const char* m) { return trimmed == m; });
            if (marker != kNullMarkers.end())
                ++markersHere[trimmed];
            else if (row + 1 < bodyStart)
                continue;
            else if (const Kind kind = kindOf(value); kind == Kind::Number || kind == Kind::Date)
                ++typed;
            else if (kind == Kind::Text)
                ++text;
        }
        if (typed > 0 && text == 0) {
            for (const auto& [marker, uses] : markersHere)
                markerUses[marker] += uses;
        }
    }
    std::optional<QByteArray> nullMarker;
    int markerCount = 0;
    for (const auto& [marker, uses] : markerUses) {
        if (uses > markerCount) {
            nullMarker = marker;
            markerCount = uses;
        }
    }
    const auto kindOfValue = [&](const QByteArray& value) {
        if (nullMarker && value.trimmed() == *nullMarker)
            return Kind::None;
        return kindOf(value);
    };

    // Header lines: the leading lines holding text where the columns below hold numbers or dates.
    QList<Kind> kinds;
    int typedColumns = 0;
    for (int column = 0; column < usual; ++column) {
        Kind kind = Kind::None;
        for (const QByteArray& value : columnValues(column, bodyStart)) {
            const Kind each = kindOfValue(value);
            if (each == Kind::None)
                continue;
            if (kind == Kind::None)
                kind = each;
            else if (kind != each)
                kind = Kind::Text;
        }
        kinds.append(kind);
        typedColumns += (kind == Kind::Number || kind == Kind::Date) ? 1 : 0;
    }
    const auto conflicts = [&](const Record& record) {
        for (int column = 0; column < usual && column < record.fields.size(); ++column) {
            const Kind want = kinds.at(column);
            const Kind have = kindOfValue(record.fields.at(column));
            if ((want == Kind::Number || want == Kind::Date) && have != Kind::None && have != want)
                return true;
        }
        return false;
    };
    const auto fitsTyped = [&](const Record& record) {
        bool anyTyped = false;
        for (int column = 0; column < usual && column < record.fields.size(); ++column) {
            const Kind want = kinds.at(column);
            if (want != Kind::Number && want != Kind::Date)
                continue;
            const Kind have = kindOfValue(record.fields.at(column));
            if (have != Kind::None && have != want)
                return false;
            anyTyped = anyTyped || have == want;
        }
        return anyTyped;
    };
    int headerLines = 0;
    while (headerLines < kMaxHeaderLines && headerLines + 1 < int(table.size()) &&
           table.at(headerLines).fields.size() == usual && conflicts(table.at(headerLines)))
        ++headerLines;
    QString headerWhy;
    if (headerLines == 0 && fitsTyped(table.front()))
        headerWhy = QStringLiteral("header lines 0: the first line fits the column types of the lines below");
    else if (headerLines == 0) {
        headerLines = 1;
        headerWhy = typedColumns == 0
                        ? QStringLiteral("header lines 1: every column holds text, so the first line names them")
                        : QStringLiteral("header lines 1: the first line names the columns");
    } else if (headerLines == 1) {
        headerWhy = QStringLiteral("header lines 1: text over %1 typed column(s)").arg(typedColumns);
    } else {
        headerWhy = QStringLiteral("header lines %1: %1 lines of text over %2 typed column(s)")
                        .arg(headerLines)
                        .arg(typedColumns);
    }

    const QByteArrayView separator(kSeparators[std::size_t(reading.separator)].text);
    found.judged = true;
    if (separator == ",") {
        found.separatorChoice = SeparatorChoice::Comma;
    } else if (separator == ", ") {
        found.separatorChoice = SeparatorChoice::CommaSpace;
    } else {
        found.separatorChoice = SeparatorChoice::Other;
        found.otherSeparatorText = separator == "\t" ? QStringLiteral("{TAB}") : QString::fromUtf8(separator);
    }
    found.quotedFields = reading.quote == '"';
    if (reading.quote == '\'')
        found.layout.quote = QChar(u'\'');
    if (reading.escape != 0)
        found.layout.escape = QChar(QLatin1Char(reading.escape));
    found.layout.lineEnd = sample.lineEnd;
    found.layout.encoding = sample.encoding;
    found.layout.skipLines = table.front().line;
    found.layout.headerLines = headerLines;
    if (nullMarker)
        found.layout.nullText = QString::fromUtf8(*nullMarker);
    found.layout.repairNames = true;
    found.found = SeparatorPart | QuotePart | EscapePart | LineEndPart | EncodingPart | SkipLinesPart |
                  HeaderLinesPart | NullTextPart;
    if (wholeFile) {
        found.found |= FooterLinesPart;
        found.layout.footerLines = footerLine >= 0 ? lineCount - footerLine : 0;
    }

    const int tableRecords = int(table.size());
    const int agreeing = int(std::count_if(table.cbegin(), table.cend(),
                                           [&](const Record& record) { return record.fields.size() == usual; }));
    found.explanation.append(
        QStringLiteral("encoding %1: %2")
            .arg(sample.encoding == EncodingChoice::Auto ? QStringLiteral("auto") : encodingName(sample.encoding),
                 sample.encodingWhy));
    found.explanation.append(QStringLiteral("line end %1: %2").arg(lineEndName(sample.lineEnd), sample.lineEndWhy));
    found.explanation.append(QStringLiteral("separator %1: %2 fields on %3 of %4 lines")
                                 .arg(shown(separator))
                                 .arg(usual)
                                 .arg(agreeing)
                                 .arg(tableRecords));
    found.explanation.append(
        reading.quote == 0
            ? QStringLiteral("quote none: no field reads better enclosed in quotes")
            : QStringLiteral("quote %1: %2 fields enclosed in it").arg(quoteShown(reading.quote)).arg(reading.quoted));
    found.explanation.append(
        reading.escape == 0
            ? QStringLiteral("escape none")
            : QStringLiteral("escape '\\': %1 characters written after a backslash").arg(reading.escapes));
    found.explanation.append(found.layout.skipLines == 0
                                 ? QStringLiteral("skip lines 0: the table starts on the first line")
                                 : QStringLiteral("skip lines %1: they differ in shape from the %2-field lines below")
                                       .arg(found.layout.skipLines)
                                       .arg(usual));
    found.explanation.append(headerWhy);
    if (!wholeFile)
        found.explanation.append(QStringLiteral("footer lines: not judged, only the file's start was read"));
    else if (found.layout.footerLines == 0)
        found.explanation.append(QStringLiteral("footer lines 0: the table runs to the end"));
    else
        found.explanation.append(
            QStringLiteral("footer lines %1: they differ in shape from the table above").arg(found.layout.footerLines));
    found.explanation.append(nullMarker ? QStringLiteral("null '%1': it stands alone in %2 place(s) of typed columns")
                                              .arg(QString::fromUtf8(*nullMarker))
                                              .arg(markerCount)
                                        : QStringLiteral("null none"));
    return found;
}

FoundLayout findFileLayout(const QString& path)
{
    ImportFileReader reader(path);
    bool wholeText = false;
    const QByteArray start = reader.readStartBytes(kLayoutSampleBytes, wholeText);
    return findLayout(start, wholeText);
}

ImportOptions withFoundLayout(const ImportOptions& options, const FoundLayout& found)
{
    if (!found.judged)
        return options;
    ImportOptions result = options;
    const auto take = [&](LayoutPart part) { return (found.found & part) != 0 && (options.givenParts & part) == 0; };
    if (take(SeparatorPart)) {
        result.separatorChoice = found.separatorChoice;
        if (found.separatorChoice == SeparatorChoice::Other)
            result.otherSeparatorText = found.otherSeparatorText;
    }
    if (take(QuotePart)) {
        result.quotedFields = found.quotedFields;
        result.layout.quote = found.layout.quote;
    }
    if (take(EscapePart))
        result.layout.escape = found.layout.escape;
    if (take(LineEndPart))
        result.layout.lineEnd = found.layout.lineEnd;
    if (take(EncodingPart))
        result.layout.encoding = found.layout.encoding;
    if (take(SkipLinesPart))
        result.layout.skipLines = found.layout.skipLines;
    if (take(HeaderLinesPart))
        result.layout.headerLines = found.layout.headerLines;
    if (take(FooterLinesPart))
        result.layout.footerLines = found.layout.footerLines;
    if (take(NullTextPart))
        result.layout.nullText = found.layout.nullText;
    result.layout.repairNames = true;
    return result;
}

} // namespace quarrymark
