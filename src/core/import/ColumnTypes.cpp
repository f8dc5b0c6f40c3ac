/*
 * Sorts single values into shapes (integer, decimal, date, datetime, text) and folds the shapes of
 * one column into the narrowest server type. ColumnTypeDetector cuts each record as the import
 * sends it through forEachSentValue, strips double quotes where the import would, and passes each
 * position's value to its own ColumnTypeAccumulator. Each accumulator only narrows its flags as
 * values arrive and keeps maxima of length and digits; type() reads those flags in a fixed
 * priority once all records are in.
 */
#include "ColumnTypes.h"

#include "SqlText.h"

#include <algorithm>
#include <cstring>

namespace quarrymark {
namespace {

// Limits of the server's types.
constexpr qsizetype kMostBigIntDigits = 18; // every 18-digit number fits a signed BIGINT, not every 19-digit one
constexpr qsizetype kMostDecimalDigits = 65;
constexpr qsizetype kMostDecimalScale = 30;
constexpr qsizetype kTextBytes = 65535;
constexpr qsizetype kMediumTextBytes = 16777215;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number written by count digits at text, or -1 when one of them is not a digit.
int digitsValue(const char* text, int count)
{
    // For example, "1x" gives -1, which every range check below rejects.
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (!isDigit(text[i]))
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

int daysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leapYear = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    // Callers reach this only with month in 1..12, because the && checks before it short-circuit;
    // a year such as 1900 gets 28 days and 2000 gets 29.
    return month == 2 && leapYear ? 29 : kDays[month - 1];
}

// Whether the ten bytes at text are YYYY-MM-DD, a calendar date from 1000-01-01 to 9999-12-31.
bool isDate(const char* text)
{
    // The caller guarantees at least ten bytes.
    if (text[4] != '-' || text[7] != '-')
        return false;
    const int year = digitsValue(text, 4);
    const int month = digitsValue(text + 5, 2);
    const int day = digitsValue(text + 8, 2);
    // A non-digit makes a part -1, which fails its lower bound; four digits cap the year at 9999.
    return year >= 1000 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

// Whether the eight bytes at text are HH:MM:SS from 00:00:00 to 23:59:59.
bool isTime(const char* text)
{
    if (text[2] != ':' || text[5] != ':')
        return false;
    const int hour = digitsValue(text, 2);
    const int minute = digitsValue(text + 3, 2);
    const int second = digitsValue(text + 6, 2);
    // Non-digit parts give -1, which the >= 0 checks reject.
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

// The caller guarantees a non-empty value whose first byte is '-' or a digit.
ValueShape numberShape(QByteArrayView value)
{
    const char* at = value.data();
    const char* const end = at + value.size();
    if (*at == '-')
        ++at;
    const char* const integerStart = at;
    while (at < end && isDigit(*at))
        ++at;
    const qsizetype integerCount = at - integerStart;
    // No digits (for example "-" or "-.5") or a leading zero (for example "007") make text; "0"
    // and "0.5" pass.
    if (integerCount == 0 || (integerCount > 1 && *integerStart == '0'))
        return {};
    // "0.25" needs no digit before the point, so it needs DECIMAL(2,2).
    const qsizetype integerDigits = *integerStart == '0' ? 0 : integerCount;
    if (at == end) {
        // The 18-digit limit counts the digits as written; longer integers are text, not DECIMAL.
        if (integerCount > kMostBigIntDigits)
            return {};
        return {ValueShape::Kind::Integer, integerDigits, 0};
    }
    // Any other byte, as in "1e5", makes text.
    if (*at != '.')
        return {};
    const char* const fractionStart = ++at;
    while (at < end && isDigit(*at))
        ++at;
    // "1." (nothing after the point) and "1.2.3" (bytes left over) are text.
    if (at != end || at == fractionStart)
        return {};
    // For example, "-12.50" gives 2 digits before the point and 2 after.
    return {ValueShape::Kind::Decimal, integerDigits, at - fractionStart};
}

// The value as the server receives it: the import removes every double quote from a field.
QByteArrayView withoutDoubleQuotes(QByteArrayView field, QByteArray& scratch)
{
    // Without a double quote the field is returned as it is, with no copy.
    if (field.isEmpty() || !std::memchr(field.data(), '"', size_t(field.size())))
        return field;
    // The returned view points into scratch, so it holds only until the next call reuses it.
    scratch.clear();
    for (const char c : field) {
        if (c != '"')
            scratch += c;
    }
    return scratch;
}

} // namespace

ValueShape classifyValue(QByteArrayView value)
{
    const qsizetype size = value.size();
    if (size == 0)
        return {};
    const char* text = value.data();
    // Ten or 19 bytes with '-' at index 4 are judged only as dates, so "1234-56789" is text and
    // never tried as a number.
    if ((size == 10 || size == 19) && text[4] == '-') {
        if (!isDate(text))
            return {};
        if (size == 10)
            return {ValueShape::Kind::Date};
        // "2024-01-31T10:00:00" fails here, because only a space separates date and time.
        if (text[10] == ' ' && isTime(text + 11))
            return {ValueShape::Kind::DateTime};
        return {};
    }
    // Values that begin with anything else, such as "+5" or " 5", are text.
    if (*text == '-' || isDigit(*text))
        return numberShape(value);
    return {};
}

void ColumnTypeAccumulator::add(QByteArrayView value)
{
    m_anyValue = true;
    m_longest = std::max(m_longest, value.size());
    // A column known to be text only needs its longest value.
    if (!m_numbers && !m_dates && !m_dateTimes)
        return;
    const ValueShape shape = classifyValue(value);
    switch (shape.kind) {
    case ValueShape::Kind::Integer:
    case ValueShape::Kind::Decimal:
        // A single Decimal value turns m_integers off for good.
        m_integers = m_integers && shape.kind == ValueShape::Kind::Integer;
        m_dates = m_dateTimes = false;
        // The maxima are kept apart: "123" and "0.45" give DECIMAL(5,2), which holds both.
        m_integerDigits = std::max(m_integerDigits, shape.integerDigits);
        m_fractionDigits = std::max(m_fractionDigits, shape.fractionDigits);
        break;
    case ValueShape::Kind::Date:
        m_integers = m_numbers = m_dateTimes = false;
        break;
    case ValueShape::Kind::DateTime:
        m_integers = m_numbers = m_dates = false;
        break;
    case ValueShape::Kind::Text:
        m_integers = m_numbers = m_dates = m_dateTimes = false;
        break;
    }
}

ColumnType ColumnTypeAccumulator::type() const
{
    using Kind = ColumnType::Kind;
    // A column given only NULL, or nothing at all, is TEXT.
    if (!m_anyValue)
        return {};
    if (m_integers)
        return {Kind::BigInt};
    if (m_numbers) {
        // Not a single integer: at least one value has a point, so the scale is one or more.
        const qsizetype scale = m_fractionDigits;
        const qsizetype precision = m_integerDigits + scale;
        // A DECIMAL too wide falls through to text, since the number values already turned both
        // date flags off; for example, 31 digits after the point give TEXT.
        if (scale <= kMostDecimalScale && precision <= kMostDecimalDigits)
            return {Kind::Decimal, int(precision), int(scale)};
    }
    // At most one of m_dates and m_dateTimes can still be true here, because a Date value turns
    // off m_dateTimes and a DateTime value turns off m_dates.
    if (m_dates)
        return {Kind::Date};
    if (m_dateTimes)
        return {Kind::DateTime};
    // m_longest counts bytes as passed in, after double quotes were removed.
    if (m_longest <= kTextBytes)
        return {Kind::Text};
    return {m_longest <= kMediumTextBytes ? Kind::MediumText : Kind::LongText};
}

// A negative valueCount gives no columns. The separator is kept as UTF-8, since records are cut as
// bytes.
ColumnTypeDetector::ColumnTypeDetector(int valueCount, const QString& separator, NullMarker nullMarker)
    : m_columns(std::max(valueCount, 0)), m_separator(separator.toUtf8()), m_nullMarker(std::move(nullMarker))
{
}

void ColumnTypeDetector::addValue(int position, const SentValue& value)
{
    // addNull changes nothing, so NULLs neither narrow a type nor count as a value.
    if (value.null)
        m_columns[position].addNull();
    else if (value.dropDoubleQuotes)
        m_columns[position].add(withoutDoubleQuotes(value.text, m_scratch));
    else
        m_columns[position].add(value.text);
}

bool ColumnTypeDetector::addRecord(const FileLine& record)
{
    // Records with fewer than two fields add nothing.
    if (!recordHasTwoFields(record, m_separator))
        return false;
    forEachSentValue(record, m_separator, int(m_columns.size()), m_nullMarker,
                     [&](int m, const SentValue& value) { addValue(m, value); });
    return true;
}

QList<ColumnType> ColumnTypeDetector::columnTypes() const
{
    QList<ColumnType> types;
    types.reserve(m_columns.size());
    for (const ColumnTypeAccumulator& column : m_columns)
        types.append(column.type());
    return types;
}

} // namespace quarrymark
