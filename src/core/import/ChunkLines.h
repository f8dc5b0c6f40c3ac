#pragma once

#include "FileLine.h"

#include <QByteArray>

#include <vector>

namespace quarrymark {

// The records of one bulk-load chunk, kept until the server has taken the chunk, in case they must go again
// another way. Their bytes share one buffer, so a chunk of many thousand records costs a few allocations
// rather than two per record, and a record whose raw bytes are its text (with at most a carriage return at
// the end) keeps them once. A long record keeps its own buffers, shared with whoever gave it, not copied.
class ChunkLines
{
public:
    void append(const FileLine& record);
    // The record at index as it was appended: number, text, raw bytes and, when the reader cut them, fields
    // (a quote left open was reported when the record was read, and is not kept).
    FileLine at(qsizetype index) const;
    qint64 number(qsizetype index) const { return m_entries[std::size_t(index)].number; }
    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool empty() const { return m_entries.empty(); }
    // The records from index on, in a chunk of their own.
    ChunkLines from(qsizetype index) const;
    // Room for about this many records and bytes, made once.
    void reserve(qsizetype records, qsizetype bytes);

private:
    // How a record's raw bytes relate to its text.
    enum class RawForm : char { SameAsText, TextAndCarriageReturn, Own };

    struct Entry
    {
        qint64 number = 0;
        qsizetype start = 0; // in m_bytes: the text, then the raw bytes if they are its own, then the values
        qsizetype textSize = 0;
        qsizetype rawSize = 0;
        qsizetype valuesSize = 0;
        qsizetype firstField = 0; // in m_fields
        qsizetype fieldCount = 0;
        RawForm rawForm = RawForm::SameAsText;
        bool fieldsRead = false;
        qsizetype longRecord = -1; // in m_longRecords, for a record kept whole
    };

    QByteArray m_bytes;
    std::vector<Entry> m_entries;
    std::vector<FieldSpan> m_fields;
    std::vector<FileLine> m_longRecords;
};

} // namespace quarrymark
