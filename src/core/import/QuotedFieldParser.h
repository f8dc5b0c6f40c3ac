#pragma once

#include "FileLine.h"

#include <QByteArray>

#include <limits>
#include <optional>

namespace quarrymark {

// Cuts the UTF-8 text of one record into fields where a field may be enclosed in a quote character (a double
// quote unless set otherwise), for any separator (several characters, a tab):
// - a field that starts with the quote runs to the matching closing quote; inside it a doubled quote is one,
//   and the separator, carriage returns and line feeds are data;
// - text after the closing quote, up to the next separator or the end of the record, is data appended to
//   the field ("ab"c gives abc);
// - a field that does not start with '"' is cut at the next separator, and quotes inside it are data;
// - outside quotes every carriage return is removed, as from the lines of a file without quoted fields;
// - a record whose text is empty outside quotes has no fields;
// - with an escape character set, the character after it is data wherever it stands (inside quotes or not):
//   an escaped separator does not cut, an escaped quote does not open or close, a doubled escape is one. An
//   escape at the end of a line (before its line end) makes that line break data: the record goes on with the
//   next line. An escape with nothing after it at all (the file's last byte) is data itself.
// The text may be given a line at a time: parse() reads on from where it stopped and says whether the
// record is complete or goes on (inside a quoted field, or after an escaped line end), in which case the
// caller appends a line feed and the next line and calls it again.
class QuotedFieldParser
{
public:
    enum class Status { Complete, InsideQuotes, LineEndEscaped };

    explicit QuotedFieldParser(QByteArray separator) : m_separator(std::move(separator)) {}

    // The characters that enclose a field and that make the next one literal; '\0' for none. Both are
    // single bytes (ASCII).
    void setQuote(char quote) { m_quote = quote; }
    void setEscape(char escape) { m_escape = escape; }

    // Whether a carriage return outside quotes ends the record (the first line of a file ends at one).
    void setCarriageReturnEnds(bool ends) { m_carriageReturnEnds = ends; }

    // Starts a record: the record's fields and values are emptied. Fields that start at quotesAsDataFrom or
    // later are read as unquoted, their quotes as data (to read a line again once its quote never closed).
    void begin(FileLine& record, qsizetype quotesAsDataFrom = std::numeric_limits<qsizetype>::max());

    // Reads text from where the last call stopped to its end, into the record's fields and values.
    Status parse(const QByteArray& text, FileLine& record);

    // Ends the field still open, when the text stops inside it for good.
    void cutShort(FileLine& record) { endField(record); }
    // Ends a record whose last line end was escaped when no line follows: the escape is data.
    void endAfterEscape(FileLine& record);

    // Where in the text the quote of the field still open is.
    qsizetype openQuoteAt() const { return m_openQuoteAt; }
    // Where the record ended in the text: its size, or the carriage return that ended it.
    qsizetype recordEnd() const { return m_recordEnd; }

private:
    Status parseInto(const char* data, qsizetype size, FileLine& record);
    void appendValue(const char* data, qsizetype size);
    // Appends text outside quotes to the current field, carriage returns removed.
    void appendOutside(const char* data, qsizetype size);
    enum class FieldEnd { Separator, RecordEnd, LineEndEscaped };
    // Reads from m_position to the next separator (or the end) as data of the current field and ends the
    // field, unless the text ends with an escaped line end (the field goes on with the next line).
    FieldEnd readToSeparator(const char* data, qsizetype size, FileLine& record);
    // What parseInto does once a field's unquoted part ends so; nullopt when the record goes on here.
    std::optional<Status> afterField(FieldEnd end);
    void endField(FileLine& record);
    // The position of the next carriage return at or after m_position; -1 when none.
    qsizetype nextCarriageReturn(const char* data, qsizetype size);
    void complete(FileLine& record, qsizetype end);
    // Where the escape character stands in data[from, to); -1 when it does not (or none is set).
    qsizetype findEscape(const char* data, qsizetype from, qsizetype to) const;
    // Takes the escape at `at` and what it makes literal; false when the text ends after it (the line end
    // is escaped: m_escapePending is set).
    bool takeEscape(const char* data, qsizetype size, qsizetype at);

    QByteArray m_separator;
    char m_quote = '"';
    char m_escape = 0;
    bool m_escapePending = false; // the text ended just after an escape: the next character is literal
    bool m_midField = false;      // the text ended inside a field's unquoted part (an escaped line end)
    bool m_carriageReturnEnds = false;
    qsizetype m_quotesAsDataFrom = std::numeric_limits<qsizetype>::max();
    qsizetype m_position = 0;
    qsizetype m_fieldStart = 0;
    qsizetype m_valuesEnd = 0; // how much of the record's values is written
    char* m_out = nullptr;     // the record's values while parse() runs
    bool m_fieldQuoted = false;
    bool m_insideQuotes = false;
    qsizetype m_openQuoteAt = -1;
    qsizetype m_recordEnd = 0;
    qsizetype m_carriageReturnAt = -1; // the last carriage return found
    qsizetype m_searchedTo = 0;        // searched for carriage returns up to here
};

} // namespace quarrymark
