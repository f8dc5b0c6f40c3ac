/*
 * Turns a FileLine record into the texts that column naming and reports need. It gives the
 * record's field texts and field count, taken from the fields the reader cut when it has them or
 * else found by cutting the text at the separator. It also words the unclosed-quote reports and
 * quotes the start of one of a record's lines.
 */
#include "FileLine.h"

#include "FieldCutter.h"
#include "TextRules.h"
#include "platform/TextDecoding.h"

namespace quarrymark {

QStringList fieldTexts(const FileLine& record, const QString& separator)
{
    // Without fields read, the decoded text is split at the separator; otherwise each stored value
    // is decoded in order, so separators inside quoted values do not split them.
    if (!record.fieldsRead)
        return SplitFields(utf8ToText(record.text), separator);
    QStringList texts;
    texts.reserve(record.fields.size());
    for (qsizetype i = 0; i < record.fields.size(); ++i)
        texts.append(utf8ToText(record.value(i)));
    return texts;
}

int fieldCount(const FileLine& record, const QString& separator)
{
    if (record.fieldsRead)
        return int(record.fields.size());
    // The bytes are counted as they stand, without decoding them to text first.
    return int(FieldCutter::count(record.text, separator.toUtf8()));
}

QString unclosedQuoteDescription(const FileLine& record)
{
    // Only TooLong names the limit (1048576 bytes); AtEnd, InHeader and None all say the file
    // ended.
    const QString where = record.unclosedQuote == UnclosedQuote::TooLong
                              ? QStringLiteral("within %1 bytes").arg(kQuotedRecordLimit)
                              : QStringLiteral("before the end of the file");
    return QStringLiteral("The quoted field that opens on line %1 is not closed %2. Line %1 was read with that "
                          "quote as data, and reading went on with the next line.")
        .arg(record.unclosedQuoteLine)
        .arg(where);
}

QString headerQuoteDescription(const QString& path, const FileLine& record)
{
    return QStringLiteral("A quoted field in the column names of %1 opens on line %2 and does not close on that "
                          "line. The names were read from line %2 alone, with that quote as data.")
        .arg(path)
        .arg(record.unclosedQuoteLine);
}

QString recordLineText(const FileLine& record, qint64 lineNumber, qsizetype length)
{
    // The record's lines are joined by line feeds, so the line wanted follows the right number of them.
    qsizetype start = 0;
    for (qint64 n = record.number; n < lineNumber && start >= 0; ++n) {
        start = record.text.indexOf('\n', start);
        if (start >= 0)
            ++start;
    }
    if (start < 0)
        return QString();
    const qsizetype end = record.text.indexOf('\n', start);
    return utf8TextStart(QByteArrayView(record.text).sliced(start, (end < 0 ? record.text.size() : end) - start),
                         length);
}

} // namespace quarrymark
