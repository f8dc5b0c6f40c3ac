/*
 * Each appended record becomes an Entry that points into one shared byte buffer and one shared
 * field list, or, for a long record, into a list of whole FileLine copies. append chooses the
 * layout and at() rebuilds a FileLine from it, so both must keep the same order: text, then raw
 * bytes only when they are the record's own, then values. from() builds a tail chunk by reading
 * each record back and appending it again.
 */
#include "ChunkLines.h"

#include <cstring>

namespace quarrymark {

namespace {

// From this many bytes on, copying a record would cost more than one more entry of its own.
constexpr qsizetype kLongRecordBytes = 64 << 10;

} // namespace

void ChunkLines::append(const FileLine& record)
{
    Entry entry;
    entry.number = record.number;
    // Raw bytes are not counted. For example, 40 KiB of text plus 30 KiB of values reach 65,536
    // bytes, so that record is kept whole.
    if (record.text.size() + record.values.size() >= kLongRecordBytes) {
        // The index is taken before push_back, so it is the position the copy is about to get.
        entry.longRecord = qsizetype(m_longRecords.size());
        FileLine kept = record;
        // A quote left open was reported when the record was read.
        kept.unclosedQuoteLine = 0;
        kept.unclosedQuote = UnclosedQuote::None;
        m_longRecords.push_back(std::move(kept));
        m_entries.push_back(entry);
        return;
    }
    // Offsets are relative to the buffer as it stands now, because nothing is ever removed from
    // m_bytes.
    entry.start = m_bytes.size();
    entry.textSize = record.text.size();
    entry.rawSize = record.raw.size();
    const QByteArrayView text(record.text);
    const QByteArrayView raw(record.raw);
    if (raw == text)
        entry.rawForm = RawForm::SameAsText;
    else if (raw.size() == text.size() + 1 && raw.endsWith('\r') && raw.startsWith(text))
        entry.rawForm = RawForm::TextAndCarriageReturn;
    else
        entry.rawForm = RawForm::Own;
    m_bytes.append(text);
    if (entry.rawForm == RawForm::Own)
        m_bytes.append(raw);
    entry.fieldsRead = record.fieldsRead;
    // When the fields were not read, valuesSize, firstField and fieldCount stay 0 and at() never
    // reads them.
    if (record.fieldsRead) {
        entry.valuesSize = record.values.size();
        m_bytes.append(record.values);
        entry.firstField = qsizetype(m_fields.size());
        entry.fieldCount = record.fields.size();
        m_fields.insert(m_fields.end(), record.fields.cbegin(), record.fields.cend());
    }
    m_entries.push_back(entry);
}

FileLine ChunkLines::at(qsizetype index) const
{
    const Entry& entry = m_entries[std::size_t(index)];
    // A long record is given back as the stored copy, with its quote fields cleared.
    if (entry.longRecord >= 0)
        return m_longRecords[std::size_t(entry.longRecord)];
    FileLine record;
    record.number = entry.number;
    const char* data = m_bytes.constData() + entry.start;
    record.text = QByteArray(data, entry.textSize);
    switch (entry.rawForm) {
    case RawForm::SameAsText:
        record.raw = record.text;
        break;
    case RawForm::TextAndCarriageReturn:
        record.raw = record.text + '\r';
        break;
    case RawForm::Own:
        record.raw = QByteArray(data + entry.textSize, entry.rawSize);
        break;
    }
    record.fieldsRead = entry.fieldsRead;
    if (entry.fieldsRead) {
        // Raw bytes sit between text and values only for RawForm::Own. For example, text of 5
        // bytes and its own raw bytes of 7 put the values at offset 12.
        const qsizetype valuesAt = entry.textSize + (entry.rawForm == RawForm::Own ? entry.rawSize : 0);
        record.values = QByteArray(data + valuesAt, entry.valuesSize);
        const auto first = m_fields.cbegin() + entry.firstField;
        record.fields = QList<FieldSpan>(first, first + entry.fieldCount);
    }
    return record;
}

ChunkLines ChunkLines::from(qsizetype index) const
{
    ChunkLines rest;
    // An index at or past size() gives an empty chunk. append sizes each record again, so long
    // records stay long in the new chunk.
    for (qsizetype i = index; i < size(); ++i)
        rest.append(at(i));
    return rest;
}

void ChunkLines::reserve(qsizetype records, qsizetype bytes)
{
    m_entries.reserve(std::size_t(records));
    // Only entries and bytes get room in advance; field spans and long records grow as they come.
    m_bytes.reserve(bytes);
}

} // namespace quarrymark
