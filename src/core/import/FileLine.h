#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace quarrymark {

// One field of a record read with quoted fields: where its value lies in FileLine::values, and whether it
// was written between double quotes.
struct FieldSpan
{
    qsizetype start = 0;
    qsizetype size = 0;
    bool quoted = false;

    bool operator==(const FieldSpan&) const = default;
};

// Why a quoted field was taken as data: its closing quote never came.
enum class UnclosedQuote {
    None,
    AtEnd,    // the file ended inside it
    TooLong,  // the record grew past kQuotedRecordLimit inside it
    InHeader, // the column names' line ended inside it (a quote in them closes on their own line or is data)
};

// A record that is still inside a quoted field when it has this many bytes of the file is not read on: the
// quote is taken as unclosed.
inline constexpr qsizetype kQuotedRecordLimit = 1 << 20;

// One record of a file as the import reads it. Without quoted fields a record is one line, cut at a line
// feed. With them, a record ends at a line feed outside quotes and may span several lines; its fields are
// then cut once, by the reader, and every consumer takes its values from fields and values.
struct FileLine
{
    qint64 number = 0; // in the file, counted from 1; for a record of several lines, the number of its first
    QByteArray text;   // UTF-8, without its line feed, every carriage return removed (the lines of a record
                       // joined by line feeds)
    QByteArray raw;    // the bytes as they stand in the file, without the last line feed

    // Only when fields may be quoted (fieldsRead set): the values of the fields one after another, exactly
    // as they are stored (UTF-8; a doubled quote inside quotes made one; carriage returns kept only inside
    // quotes), and each field's place among them.
    bool fieldsRead = false;
    QByteArray values;
    QList<FieldSpan> fields;
    // A quoted field of this record opened on this line and never closed: the record ends with that line and
    // the quote, with every field after it on that line, is read as data.
    qint64 unclosedQuoteLine = 0;
    UnclosedQuote unclosedQuote = UnclosedQuote::None;

    QByteArrayView value(qsizetype field) const
    {
        const FieldSpan& span = fields.at(field);
        return QByteArrayView(values.constData() + span.start, span.size);
    }
};

// Every field of a record as text, as the first line gives column names: cut at the separator, or, when the
// reader has read the fields, those fields' values.
QStringList fieldTexts(const FileLine& record, const QString& separator);

// The number of fields a record has under the separator.
int fieldCount(const FileLine& record, const QString& separator);

// What the report of an unclosed quote says.
QString unclosedQuoteDescription(const FileLine& record);
// What the report of a quote in the column names that does not close on their line says.
QString headerQuoteDescription(const QString& path, const FileLine& record);
// The start of one of the record's lines (from its number in the file), at most `length` UTF-16 units, for
// quoting in a report.
QString recordLineText(const FileLine& record, qint64 lineNumber, qsizetype length);

} // namespace quarrymark
