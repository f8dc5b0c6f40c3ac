#pragma once

#include "FileLine.h"

#include <QByteArray>

#include <limits>

namespace quarrymark {

// Cuts the UTF-8 text of one record into fields where a field may be enclosed in double quotes, for any
// separator (several characters, a tab):
// - a field that starts with '"' runs to the matching closing quote; inside it "" is one '"', and the
//   separator, carriage returns and line feeds are data;
// - text after the closing quote, up to the next separator or the end of the record, is data appended to
//   the field ("ab"c gives abc);
// - a field that does not start with '"' is cut at the next separator, and quotes inside it are data;
// - outside quotes every carriage return is removed, as from the lines of a file without quoted fields;
// - a record whose text is empty outside quotes has no fields.
// The text may be given a line at a time: parse() reads on from where it stopped and says whether the
// record is complete or still inside a quoted field, in which case the caller appends a line feed and the
// next line and calls it again.
class QuotedFieldParser
{
public:
    enum class Status { Complete, InsideQuotes };

    explicit QuotedFieldParser(QByteArray separator) : m_separator(std::move(separator)) {}

    // Whether a carriage return outside quotes ends the record (the first line of a file ends at one).
    void setCarriageReturnEnds(bool ends) { m_carriageReturnEnds = ends; }

    // Starts a record: the record's fields and values are emptied. Fields that start at quotesAsDataFrom or
    // later are read as unquoted, their quotes as data (to read a line again once its quote never closed).
    void begin(FileLine& record, qsizetype quotesAsDataFrom = std::numeric_limits<qsizetype>::max());

    // Reads text from where the last call stopped to its end, into the record's fields and values.
    Status parse(const QByteArray& text, FileLine& record);

    // Ends the field still open, when the text stops inside it for good.
    void cutShort(FileLine& record) { endField(record); }

    // Where in the text the quote of the field still open is.
    qsizetype openQuoteAt() const { return m_openQuoteAt; }
    // Where the record ended in the text: its size, or the carriage return that ended it.
    qsizetype recordEnd() const { return m_recordEnd; }

private:
    Status parseInto(const char* data, qsizetype size, FileLine& record);
    void appendValue(const char* data, qsizetype size);
    // Appends text outside quotes to the current field, carriage returns removed.
    void appendOutside(const char* data, qsizetype size);
    // Reads from m_position to the next separator (or the end) as data of the current field and ends the
    // field; false when that was the record's last field.
    bool readToSeparator(const char* data, qsizetype size, FileLine& record);
    void endField(FileLine& record);
    // The position of the next carriage return at or after m_position; -1 when none.
    qsizetype nextCarriageReturn(const char* data, qsizetype size);
    void complete(FileLine& record, qsizetype end);

    QByteArray m_separator;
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
