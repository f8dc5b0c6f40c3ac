#include "QuotedFieldParser.h"

#include "FieldCutter.h"

#include <algorithm>
#include <cstring>

namespace quarrymark {

void QuotedFieldParser::begin(FileLine& record, qsizetype quotesAsDataFrom)
{
    record.fieldsRead = true;
    // The room of the last record is kept for the next, unless that record was a long one: its room would
    // stay taken for the rest of the file.
    constexpr qsizetype kMostKeptBytes = 1 << 20;
    if (record.values.capacity() > kMostKeptBytes)
        record.values = QByteArray();
    if (record.fields.capacity() > kMostKeptBytes / qsizetype(sizeof(FieldSpan)))
        record.fields = QList<FieldSpan>();
    record.values.resize(0);
    record.fields.clear();
    m_valuesEnd = 0;
    m_out = nullptr;
    m_quotesAsDataFrom = quotesAsDataFrom;
    m_position = 0;
    m_fieldStart = 0;
    m_fieldQuoted = false;
    m_insideQuotes = false;
    m_openQuoteAt = -1;
    m_recordEnd = 0;
    m_carriageReturnAt = -1;
    m_searchedTo = 0;
    m_escapePending = false;
    m_midField = false;
}

void QuotedFieldParser::endAfterEscape(FileLine& record)
{
    m_escapePending = false;
    m_midField = false;
    record.values.resize(m_valuesEnd + 1);
    record.values[m_valuesEnd++] = m_escape;
    record.values.resize(m_valuesEnd);
    complete(record, m_position);
}

qsizetype QuotedFieldParser::findEscape(const char* data, qsizetype from, qsizetype to) const
{
    if (m_escape == 0 || from >= to)
        return -1;
    const void* found = std::memchr(data + from, m_escape, size_t(to - from));
    return found ? static_cast<const char*>(found) - data : -1;
}

bool QuotedFieldParser::takeEscape(const char* data, qsizetype size, qsizetype at)
{
    // A line of a CR LF file ends in its carriage return: an escape before it escapes the line end.
    const bool atLineEnd = at + 1 >= size || (at + 2 == size && data[at + 1] == '\r');
    if (atLineEnd) {
        m_escapePending = true;
        m_position = size;
        return false;
    }
    m_out[m_valuesEnd++] = data[at + 1];
    m_position = at + 2;
    return true;
}

void QuotedFieldParser::appendValue(const char* data, qsizetype size)
{
    if (size > 0)
        std::memcpy(m_out + m_valuesEnd, data, size);
    m_valuesEnd += size;
}

void QuotedFieldParser::appendOutside(const char* data, qsizetype size)
{
    const char* cr = size > 0 ? static_cast<const char*>(std::memchr(data, '\r', size)) : nullptr;
    if (!cr) {
        appendValue(data, size);
        return;
    }
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] != '\r')
            m_out[m_valuesEnd++] = data[i];
    }
}

void QuotedFieldParser::endField(FileLine& record)
{
    record.fields.append(FieldSpan{m_fieldStart, m_valuesEnd - m_fieldStart, m_fieldQuoted});
    m_fieldStart = m_valuesEnd;
    m_fieldQuoted = false;
}

void QuotedFieldParser::complete(FileLine& record, qsizetype end)
{
    endField(record);
    m_recordEnd = end;
    // Nothing but carriage returns outside quotes: an empty line, which has no fields.
    if (record.fields.size() == 1 && !record.fields.front().quoted && record.fields.front().size == 0)
        record.fields.clear();
}

qsizetype QuotedFieldParser::nextCarriageReturn(const char* data, qsizetype size)
{
    // Remembered between fields, so that a first line of many fields is searched once, not once per field.
    if (m_carriageReturnAt >= m_position)
        return m_carriageReturnAt;
    const qsizetype from = std::max(m_position, m_searchedTo);
    const void* found = from < size ? std::memchr(data + from, '\r', size - from) : nullptr;
    m_carriageReturnAt = found ? static_cast<const char*>(found) - data : -1;
    m_searchedTo = found ? m_carriageReturnAt + 1 : size;
    return m_carriageReturnAt;
}

QuotedFieldParser::FieldEnd QuotedFieldParser::readToSeparator(const char* data, qsizetype size, FileLine& record)
{
    for (;;) {
        const QByteArrayView rest(data + m_position, size - m_position);
        const qsizetype separatorAt = findSeparator(rest, QByteArrayView(m_separator));
        qsizetype crAt = -1;
        if (m_carriageReturnEnds) {
            const qsizetype next = nextCarriageReturn(data, size);
            crAt = next >= 0 ? next - m_position : -1;
        }
        if (m_escape != 0) {
            // An escape before the separator (or the carriage return that ends a first line) takes the
            // character after it as data, and the search goes on after both.
            qsizetype stop = separatorAt >= 0 ? separatorAt : rest.size();
            if (crAt >= 0 && crAt < stop)
                stop = crAt;
            if (const qsizetype escapeAt = findEscape(data, m_position, m_position + stop); escapeAt >= 0) {
                appendOutside(data + m_position, escapeAt - m_position);
                if (!takeEscape(data, size, escapeAt))
                    return FieldEnd::LineEndEscaped;
                continue;
            }
        }
        if (crAt >= 0 && (separatorAt < 0 || crAt < separatorAt)) {
            appendValue(rest.data(), crAt);
            complete(record, m_position + crAt);
            m_position = size;
            return FieldEnd::RecordEnd;
        }
        if (separatorAt < 0) {
            appendOutside(rest.data(), rest.size());
            complete(record, size);
            m_position = size;
            return FieldEnd::RecordEnd;
        }
        appendOutside(rest.data(), separatorAt);
        endField(record);
        m_position += separatorAt + m_separator.size();
        return FieldEnd::Separator;
    }
}

std::optional<QuotedFieldParser::Status> QuotedFieldParser::afterField(FieldEnd end)
{
    switch (end) {
    case FieldEnd::Separator:
        return std::nullopt;
    case FieldEnd::RecordEnd:
        return Status::Complete;
    case FieldEnd::LineEndEscaped:
        m_midField = true;
        return Status::LineEndEscaped;
    }
    return std::nullopt;
}

QuotedFieldParser::Status QuotedFieldParser::parse(const QByteArray& text, FileLine& record)
{
    const char* data = text.constData();
    const qsizetype size = text.size();
    // Values are written straight into room made once: every byte of text gives at most one byte of value.
    record.values.resize(m_valuesEnd + (size - m_position));
    m_out = record.values.data();
    const Status status = parseInto(data, size, record);
    record.values.resize(m_valuesEnd);
    m_out = nullptr;
    return status;
}

QuotedFieldParser::Status QuotedFieldParser::parseInto(const char* data, qsizetype size, FileLine& record)
{
    for (;;) {
        if (m_escapePending && m_position < size) {
            // The line end an escape stood before (the line feed the caller put between the lines) is data.
            m_escapePending = false;
            m_out[m_valuesEnd++] = data[m_position++];
        }
        if (m_insideQuotes) {
            const char* quote =
                m_position < size ? static_cast<const char*>(std::memchr(data + m_position, m_quote, size - m_position))
                                  : nullptr;
            const qsizetype quoteAt = quote ? quote - data : size;
            if (const qsizetype escapeAt = findEscape(data, m_position, quoteAt); escapeAt >= 0) {
                appendValue(data + m_position, escapeAt - m_position);
                if (!takeEscape(data, size, escapeAt))
                    return Status::InsideQuotes;
                continue;
            }
            if (!quote) {
                appendValue(data + m_position, size - m_position);
                m_position = size;
                return Status::InsideQuotes;
            }
            const qsizetype at = quoteAt;
            appendValue(data + m_position, at - m_position);
            // A quote at the end of the text is followed by the line feed or the end of the record, so it
            // closes the field.
            if (at + 1 < size && data[at + 1] == m_quote) {
                m_out[m_valuesEnd++] = m_quote;
                m_position = at + 2;
                continue;
            }
            m_insideQuotes = false;
            m_position = at + 1;
            if (const std::optional<Status> ended = afterField(readToSeparator(data, size, record)))
                return *ended;
            continue;
        }
        if (m_midField) {
            m_midField = false;
            if (const std::optional<Status> ended = afterField(readToSeparator(data, size, record)))
                return *ended;
            continue;
        }
        // At the start of a field.
        if (m_quote != 0 && m_position < size && data[m_position] == m_quote && m_position < m_quotesAsDataFrom) {
            m_fieldQuoted = true;
            m_insideQuotes = true;
            m_openQuoteAt = m_position;
            ++m_position;
            continue;
        }
        if (const std::optional<Status> ended = afterField(readToSeparator(data, size, record)))
            return *ended;
    }
}

} // namespace quarrymark
