#pragma once

#include "FileLine.h"
#include "NullMarker.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace quarrymark {

struct SentValue;

// The type a new table's column gets when its type is read from the values the import will send. The
// SQL text of a type is made by columnTypeText (SqlText.h).
struct ColumnType
{
    enum class Kind : quint8 { Text, MediumText, LongText, BigInt, Decimal, Date, DateTime };

    Kind kind = Kind::Text;
    int precision = 0; // DECIMAL only: all digits, and those after the point
    int scale = 0;

    bool operator==(const ColumnType&) const = default;
};

// What one value looks like to the type reading. Only ASCII digits count; a sign is "-" only; any space
// makes text.
struct ValueShape
{
    enum class Kind : quint8 {
        Text,     // anything else, the empty value included
        Integer,  // "-"? then 1 to 18 digits, no leading zero unless the digits are "0"
        Decimal,  // "-"? then digits as above (any number of them), ".", one digit or more
        Date,     // YYYY-MM-DD, a real calendar date from 1000-01-01 to 9999-12-31
        DateTime, // YYYY-MM-DD HH:MM:SS, such a date and a time from 00:00:00 to 23:59:59
    };

    Kind kind = Kind::Text;
    // Numbers: the digits a DECIMAL needs before and after the point. A lone "0" before the point needs
    // none; digits after the point all count, trailing zeros too, so that no value is ever rounded.
    qsizetype integerDigits = 0;
    qsizetype fractionDigits = 0;

    bool operator==(const ValueShape&) const = default;
};

ValueShape classifyValue(QByteArrayView value);

// The narrowest type that takes every value of one column: feed it every value the column will be sent, as
// the server receives it (UTF-8, double quotes already removed), and NULL where NULL is sent.
//   BIGINT       every value Integer-shaped;
//   DECIMAL(p,s) every value Integer- or Decimal-shaped and one at least Decimal; s = the most digits after
//                the point, p = the most digits before it + s; only while s <= 30 and p <= 65;
//   DATE         every value a Date;  DATETIME  every value a DateTime (a column mixing the two is text:
//                a DATETIME column would give a date back with " 00:00:00" added);
//   otherwise    TEXT, MEDIUMTEXT or LONGTEXT, whichever holds the longest value (65,535 and 16,777,215
//                bytes are the limits). A column without any value but NULL is TEXT, and so is one that is
//                sent an empty string.
class ColumnTypeAccumulator
{
public:
    void addNull() {} // NULL fits every type
    void add(QByteArrayView value);
    ColumnType type() const;

private:
    qsizetype m_longest = 0;
    qsizetype m_integerDigits = 0;
    qsizetype m_fractionDigits = 0;
    bool m_anyValue = false;
    bool m_integers = true; // every value so far Integer-shaped
    bool m_numbers = true;  // every value so far Integer- or Decimal-shaped
    bool m_dates = true;
    bool m_dateTimes = true;
};

// Reads the types of a new table's columns from the data lines of a file, seeing each line's values
// exactly as the import sends them: valueCount values cut at the separator (missing ones empty), double
// quotes removed, an empty value after the first NULL and an empty first value '', a field the NULL marker
// matches NULL.
class ColumnTypeDetector
{
public:
    ColumnTypeDetector(int valueCount, const QString& separator, NullMarker nullMarker = {});

    // One data record as the reader gives it (its line, or with quoted fields the fields it cut). A record the
    // import does not send (fewer than two fields) is passed over; the result says whether it counted.
    bool addRecord(const FileLine& record);

    // The type of each value position, in order.
    QList<ColumnType> columnTypes() const;

private:
    void addValue(int position, const SentValue& value);

    QList<ColumnTypeAccumulator> m_columns;
    QByteArray m_separator;
    NullMarker m_nullMarker;
    QByteArray m_scratch;
};

} // namespace quarrymark
