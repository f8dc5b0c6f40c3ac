/*
 * Tests column type detection at four levels: classifyValue's shape of one value, rendered as a
 * word by describe so data rows stay readable; ColumnTypeAccumulator folding a column's values
 * into one type; ColumnTypeDetector cutting records into values, from plain text or from
 * ImportFileReader with quoted fields; and the CREATE TABLE text built from the types. The last
 * test runs end to end on a test database in strict mode. It detects types for a fixed or a seeded
 * random fixture, creates the table, inserts each line alone inside one transaction, and requires
 * no error or warning. It then reads the rows back in line order and compares each value with what
 * was sent.
 */
#include "FileFixtures.h"
#include "TestDatabase.h"
#include "TestRegistry.h"
#include "TextFixtures.h"

#include "import/ColumnTypes.h"
#include "import/ImportFileReader.h"
#include "import/SqlText.h"
#include "platform/Connection.h"
#include "platform/Failure.h"

#include <QDate>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

#include <functional>

using namespace quarrymark;
using quarrymark::test::canonicalNumber;
using quarrymark::test::TestDatabase;
using quarrymark::test::writeFile;

namespace {

// A null QByteArray stands for NULL, an empty one for the empty string.
const QByteArray kNull;

// A value's shape in words: "text", "date", "datetime", "integer 2" or "decimal 2.3" (digits needed before
// and after the point).
QString describe(const ValueShape& shape)
{
    // Integers report only their digits before the point, and decimals report both counts. For
    // example "12.125" becomes "decimal 2.3", and "0" becomes "integer 0" because a lone zero
    // counts no digit.
    switch (shape.kind) {
    case ValueShape::Kind::Text:
        return QStringLiteral("text");
    case ValueShape::Kind::Integer:
        return QStringLiteral("integer %1").arg(shape.integerDigits);
    case ValueShape::Kind::Decimal:
        return QStringLiteral("decimal %1.%2").arg(shape.integerDigits).arg(shape.fractionDigits);
    case ValueShape::Kind::Date:
        return QStringLiteral("date");
    case ValueShape::Kind::DateTime:
        return QStringLiteral("datetime");
    }
    // Reached only if kind holds a value outside the listed enumerators; the empty text then fails
    // any comparison with an expected word.
    return QString();
}

QStringList typeTexts(const QList<ColumnType>& types)
{
    // Keeps the order of types, so a detector's whole result compares against one QStringList of
    // expected texts.
    QStringList texts;
    for (const ColumnType& type : types)
        texts.append(columnTypeText(type));
    return texts;
}

QString typeOfColumn(const QByteArrayList& values)
{
    // Values go in list order. A null QByteArray (kNull) goes through addNull, and anything else,
    // the empty string included, goes through add. So {kNull, "5", kNull} gives BIGINT while {"5",
    // ""} gives TEXT.
    ColumnTypeAccumulator column;
    for (const QByteArray& value : values) {
        if (value.isNull())
            column.addNull();
        else
            column.add(value);
    }
    return columnTypeText(column.type());
}

// One file's data lines, cut into values, and what the detection must find for them.
struct Fixture
{
    // One entry per data line, each holding the line's values in column order.
    QList<QByteArrayList> lines;
    // The type texts the detector must produce, one per column, compared against columnTypeText
    // output.
    QStringList expectedTypes;
    int lineNumberColumn = 0; // the column that numbers the lines, to read them back in order
};

QByteArray joinLine(const QByteArrayList& fields)
{
    // Joins without quoting, so a value must never hold a comma or it would split into two fields;
    // none of the fixtures' values or random pieces holds one.
    return fields.join(',');
}

// A line as the reader gives it without quoted fields.
FileLine lineRecord(const QByteArray& text)
{
    // Only text is filled; number, raw and the field lists keep their defaults.
    FileLine record;
    record.text = text;
    return record;
}

// Every value class beside the others: each column's values test one rule's edges. Column 0 has an empty
// value (sent as ''); the last column numbers the lines.
Fixture mixedFixture()
{
    // The expected type text of one column and its six values; value i of every column goes to
    // line i.
    struct Column
    {
        QString type;
        QByteArrayList values;
    };
    // 70,000 'x' bytes plus the two-byte é: over the 65,535 bytes TEXT holds, so this column must
    // become MEDIUMTEXT.
    const QByteArray longText = QByteArray(70000, 'x') + "\xC3\xA9"; // 70,002 bytes, ending outside ASCII
    // 35 whole digits plus 30 fraction digits reach DECIMAL's limits of precision 65 and scale 30
    // exactly, so the column expects DECIMAL(65,30).
    const QByteArray widest = QByteArray(35, '9') + '.' + QByteArray(30, '1');
    // Digits outside ASCII are not digits to the classifier, so the column holding them and "12"
    // must stay TEXT.
    const QByteArray arabicIndicThree = "\xD9\xA3";
    const QByteArray fullwidthOne = "\xEF\xBC\x91";
    // Each column makes one case. "007" has a leading zero and forces TEXT, and so does a 19-digit
    // number. "12.125" has the widest whole part (2) and fraction (3), giving DECIMAL(5,3).
    // "2023-02-30" is no real date, and a date mixed with a datetime is TEXT. An empty first value
    // is sent as '' and makes TEXT, while later empties are NULL and change nothing. Quotes are
    // removed, so "\"12\"" and "3\"4" read as 12 and 34.
    const QList<Column> columns{
        {"TEXT", {"alpha", "", "beta", "\"gam\"ma", "it's \\ \xF0\x9F\x98\x80", "delta"}},
        {"BIGINT", {"0", "-17", "999999999999999999", "-999999999999999999", "-0", ""}},
        {"TEXT", {"007", "42", "0042", "", "1", ""}},
        {"TEXT", {"1234567890123456789", "1", "", "5", "2", ""}},
        {"DECIMAL(5,3)", {"1.5", "7", "-0.25", "12.125", "1.50", ""}},
        {"DATE", {"2000-02-29", "1000-01-01", "9999-12-31", "", "2024-02-29", ""}},
        {"TEXT", {"2023-01-05", "2023-02-30", "", "1999-12-31", "2024-02-29", ""}},
        {"DATETIME",
         {"2023-01-05 00:00:00", "2000-02-29 23:59:59", "9999-12-31 23:59:59", "1000-01-01 00:00:00", "", ""}},
        {"TEXT", {"2023-01-05", "2023-01-05 10:00:00", "", "", "1999-01-01", ""}},
        {"TEXT", {"", "", "\"\"", "", "", ""}},
        {"MEDIUMTEXT", {longText, "short", "", "text", "", ""}},
        {"TEXT", {arabicIndicThree, fullwidthOne, "12", "", "", ""}},
        {"BIGINT", {"\"12\"", "3\"4", "", "-0", "9", ""}},
        {"DECIMAL(65,30)", {widest, "0.5", "-1.000", "", "7", ""}},
        {"TEXT", {"-", ".5", "5.", " 1", "1e3", "+1"}},
        {"BIGINT", {"1", "2", "3", "4", "5", "6"}},
    };
    // Turns columns into lines. The line count comes from the first column's six values; a shorter
    // column would fail at values.at.
    Fixture fixture;
    fixture.lines.resize(columns.first().values.size());
    for (const Column& column : columns) {
        fixture.expectedTypes.append(column.type);
        for (qsizetype line = 0; line < fixture.lines.size(); ++line)
            fixture.lines[line].append(column.values.at(line));
    }
    fixture.lineNumberColumn = int(columns.size()) - 1;
    return fixture;
}

// Lines of seeded random values, the line number first and then one column of each class: integers,
// decimals, dates, dates with times, numbers with leading zeros, and text with quotes, backslashes and
// text outside ASCII. About one value in eight is empty (NULL); one line in ten ends early (the values it
// lacks are NULL too).
Fixture randomFixture()
{
    // The fixed seed gives the same 1,500 lines on every run, so the expected DECIMAL precision
    // and scale are reproducible.
    QRandomGenerator random(20240229);
    // When a leading zero is not allowed, the first digit is 1 to 9. Integers and whole parts then
    // never start with 0, which would classify them as text.
    const auto digits = [&](int count, bool leadingZeroAllowed) {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += char('0' + ((i == 0 && !leadingZeroAllowed) ? 1 + random.bounded(9) : random.bounded(10)));
        return text;
    };
    // One value in three on average gets a minus sign.
    const auto sign = [&] { return random.bounded(3) == 0 ? QByteArray("-") : QByteArray(); };
    // One integer in ten is a lone "0" (or "-0"); the others have 1 to 18 digits, staying inside
    // the 18 digits that still classify as an integer.
    const auto integer = [&] {
        QByteArray value = sign();
        value += random.bounded(10) == 0 ? QByteArray("0") : digits(1 + random.bounded(18), false);
        return value;
    };
    // These track the widest whole part and the widest fraction among the decimals actually
    // generated. The expected precision adds the two, even when they come from different values; a
    // whole 20 and a fraction 12 give DECIMAL(32,12).
    int mostWholeDigits = 0;
    int mostFractionDigits = 0;
    const auto decimal = [&] {
        // One decimal in four gets "0" before the point, which counts no whole digit, like "0.5".
        const int wholeDigits = random.bounded(4) == 0 ? 0 : 1 + random.bounded(20);
        const int fractionDigits = 1 + random.bounded(12);
        mostWholeDigits = std::max(mostWholeDigits, wholeDigits);
        mostFractionDigits = std::max(mostFractionDigits, fractionDigits);
        QByteArray value = sign();
        value += wholeDigits == 0 ? QByteArray("0") : digits(wholeDigits, false);
        return value + '.' + digits(fractionDigits, true);
    };
    const auto date = [&] {
        // The day is bounded by the month's length and the year lies in 1000 to 9999, so every
        // date is real and inside the range the classifier accepts.
        const int year = 1000 + random.bounded(9000);
        const int month = 1 + random.bounded(12);
        const int day = 1 + random.bounded(QDate(year, month, 1).daysInMonth());
        return QDate(year, month, day).toString(u"yyyy-MM-dd").toUtf8();
    };
    const auto dateTime = [&] {
        QByteArray value = date() + ' ';
        // Hours 0 to 23 and minutes and seconds 0 to 59 keep every time valid; hour 24 or second
        // 60 would classify as text.
        return value + QTime(random.bounded(24), random.bounded(60), random.bounded(60)).toString(u"HH:mm:ss").toUtf8();
    };
    // A zero followed by 1 to 9 digits, such as "007", always classifies as text, so this column
    // expects TEXT.
    const auto leadingZero = [&] { return "0" + digits(1 + random.bounded(9), true); };
    // Quotes, backslashes, text outside ASCII, the word NULL, "%_" and a tab test how values are
    // escaped. The double quote is removed when sent, which the readback comparison mirrors.
    const QByteArrayList pieces{"'", "\\", "\"", "\\'", "x", "é", "😀", " ", "0", "NULL", "%_", "\t"};
    const auto text = [&] {
        QByteArray value;
        for (int i = random.bounded(5); i > 0; --i)
            value += pieces.at(random.bounded(int(pieces.size())));
        return value;
    };
    // Generator c fills column c + 1, after the line number, so this order must match the order of
    // expectedTypes.
    const QList<std::function<QByteArray()>> classes{integer, decimal, date, dateTime, leadingZero, text};

    Fixture fixture;
    for (int line = 1; line <= 1500; ++line) {
        QByteArrayList fields{QByteArray::number(line)};
        const int count =
            (line > 1 && random.bounded(10) == 0) ? 1 + random.bounded(int(classes.size())) : int(classes.size());
        for (int c = 0; c < count; ++c)
            fields.append(random.bounded(8) == 0 ? QByteArray("") : classes.at(c)());
        fixture.lines.append(fields);
    }
    fixture.expectedTypes = {
        "BIGINT",
        "BIGINT",
        QStringLiteral("DECIMAL(%1,%2)").arg(mostWholeDigits + mostFractionDigits).arg(mostFractionDigits),
        "DATE",
        "DATETIME",
        "TEXT",
        "TEXT"};
    return fixture;
}

} // namespace

// Lets QList<ColumnType> serve as a QTest data column in typedCreateTable_data.
Q_DECLARE_METATYPE(quarrymark::ColumnType)

class ColumnTypesTest : public QObject
{
    Q_OBJECT

private slots:
    void valueShape_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("shape");
        // These build the same words describe produces, so the rows below read as the expected
        // shape.
        const auto integer = [](int digits) { return QStringLiteral("integer %1").arg(digits); };
        const auto decimal = [](int before, int after) {
            return QStringLiteral("decimal %1.%2").arg(before).arg(after);
        };
        const QString text = QStringLiteral("text");
        const QString date = QStringLiteral("date");
        const QString dateTime = QStringLiteral("datetime");

        // Zero, signed or not, counts no integer digit.
        QTest::newRow("zero") << QByteArray("0") << integer(0);
        QTest::newRow("negative zero") << QByteArray("-0") << integer(0);
        QTest::newRow("integer") << QByteArray("42") << integer(2);
        QTest::newRow("negative") << QByteArray("-42") << integer(2);
        QTest::newRow("18 digits") << QByteArray("999999999999999999") << integer(18);
        QTest::newRow("-18 digits") << QByteArray("-999999999999999999") << integer(18);
        // One digit past the 18-digit limit turns a number into text.
        QTest::newRow("19 digits") << QByteArray("1000000000000000000") << text;
        QTest::newRow("leading zero") << QByteArray("007") << text;
        QTest::newRow("double zero") << QByteArray("00") << text;
        QTest::newRow("negative leading zero") << QByteArray("-07") << text;
        QTest::newRow("empty") << QByteArray("") << text;
        QTest::newRow("minus alone") << QByteArray("-") << text;
        QTest::newRow("no digit before point") << QByteArray(".5") << text;
        QTest::newRow("no digit after point") << QByteArray("5.") << text;
        QTest::newRow("minus point") << QByteArray("-.5") << text;
        QTest::newRow("exponent") << QByteArray("1e3") << text;
        QTest::newRow("plus sign") << QByteArray("+1") << text;
        QTest::newRow("leading space") << QByteArray(" 1") << text;
        QTest::newRow("trailing space") << QByteArray("1 ") << text;
        QTest::newRow("space inside") << QByteArray("1 000") << text;
        QTest::newRow("decimal comma") << QByteArray("1,5") << text;
        QTest::newRow("two points") << QByteArray("1.2.3") << text;
        QTest::newRow("double minus") << QByteArray("--1") << text;
        QTest::newRow("hex") << QByteArray("0x1F") << text;
        QTest::newRow("arabic-indic digits") << QByteArray("\xD9\xA1\xD9\xA2") << text;
        QTest::newRow("fullwidth digit") << QByteArray("\xEF\xBC\x91") << text;
        QTest::newRow("decimal") << QByteArray("12.125") << decimal(2, 3);
        QTest::newRow("zero point five") << QByteArray("0.5") << decimal(0, 1);
        QTest::newRow("negative, trailing zero") << QByteArray("-0.50") << decimal(0, 2);
        // A leading zero makes text even before a point.
        QTest::newRow("leading zero before point") << QByteArray("007.5") << text;
        // A whole part wider than an integer allows still makes a valid decimal.
        QTest::newRow("long whole part") << QByteArray("12345678901234567890.5") << decimal(20, 1);
        QTest::newRow("date") << QByteArray("2023-01-05") << date;
        QTest::newRow("first date") << QByteArray("1000-01-01") << date;
        QTest::newRow("last date") << QByteArray("9999-12-31") << date;
        // Years must have four digits and start at 1000.
        QTest::newRow("year 999") << QByteArray("0999-12-31") << text;
        QTest::newRow("leap day 2000") << QByteArray("2000-02-29") << date;
        QTest::newRow("leap day 2024") << QByteArray("2024-02-29") << date;
        // 1900 is a century year not divisible by 400, so it has no February 29; 2000 does.
        QTest::newRow("no leap day 1900") << QByteArray("1900-02-29") << text;
        QTest::newRow("no leap day 2023") << QByteArray("2023-02-29") << text;
        QTest::newRow("february 30") << QByteArray("2023-02-30") << text;
        QTest::newRow("april 31") << QByteArray("2023-04-31") << text;
        QTest::newRow("december 31") << QByteArray("2023-12-31") << date;
        QTest::newRow("month 13") << QByteArray("2023-13-01") << text;
        QTest::newRow("month 0") << QByteArray("2023-00-10") << text;
        QTest::newRow("day 0") << QByteArray("2023-01-00") << text;
        QTest::newRow("short month") << QByteArray("2023-1-05") << text;
        QTest::newRow("slashes") << QByteArray("2023/01/05") << text;
        QTest::newRow("letter in day") << QByteArray("2023-01-0x") << text;
        QTest::newRow("negative date") << QByteArray("-2023-01-05") << text;
        QTest::newRow("date and space") << QByteArray("2023-01-05 ") << text;
        QTest::newRow("datetime") << QByteArray("2023-01-05 12:34:56") << dateTime;
        QTest::newRow("midnight") << QByteArray("2023-01-05 00:00:00") << dateTime;
        QTest::newRow("last second") << QByteArray("2023-01-05 23:59:59") << dateTime;
        QTest::newRow("hour 24") << QByteArray("2023-01-05 24:00:00") << text;
        QTest::newRow("minute 60") << QByteArray("2023-01-05 12:60:00") << text;
        QTest::newRow("second 60") << QByteArray("2023-01-05 12:00:60") << text;
        // Only a single space may separate the date and the time, and nothing may follow the
        // seconds.
        QTest::newRow("T between") << QByteArray("2023-01-05T12:00:00") << text;
        QTest::newRow("no real date") << QByteArray("2023-02-30 12:00:00") << text;
        QTest::newRow("fraction of a second") << QByteArray("2023-01-05 12:00:00.5") << text;
        QTest::newRow("no seconds") << QByteArray("2023-01-05 12:00") << text;
    }

    void valueShape()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, shape);
        // Goes through describe, so a wrong kind and wrong digit counts both show up as a
        // differing word.
        QCOMPARE(describe(classifyValue(value)), shape);
    }

    void columnType_data()
    {
        // Each row folds its values in order through typeOfColumn and names the type expected.
        QTest::addColumn<QByteArrayList>("values");
        QTest::addColumn<QString>("type");
        QTest::newRow("integers") << QByteArrayList{"1", "42", "-17", "0", "-0"} << "BIGINT";
        QTest::newRow("18 digits") << QByteArrayList{"999999999999999999", "-999999999999999999"} << "BIGINT";
        QTest::newRow("19 digits") << QByteArrayList{"1", "1000000000000000000"} << "TEXT";
        QTest::newRow("leading zero") << QByteArrayList{"1", "007"} << "TEXT";
        // The widest whole part is 2 ("12.125") and the widest fraction is 3, so precision 2 + 3 =
        // 5 and scale 3.
        QTest::newRow("decimals") << QByteArrayList{"1.5", "-0.25", "12.125"} << "DECIMAL(5,3)";
        // An integer beside a decimal widens it: "7" gives one whole digit and "1.5" one fraction
        // digit, so DECIMAL(2,1).
        QTest::newRow("integer and decimal") << QByteArrayList{"7", "1.5"} << "DECIMAL(2,1)";
        // 18 whole digits and 1 fraction digit give DECIMAL(19,1). A 19-digit value is text by
        // itself, so the next row turns the whole column to TEXT.
        QTest::newRow("wide integer beside a decimal")
            << QByteArrayList{"123456789012345678", "0.5"} << "DECIMAL(19,1)";
        QTest::newRow("19 digits beside a decimal") << QByteArrayList{"1234567890123456789", "0.5"} << "TEXT";
        QTest::newRow("leading zero beside a decimal") << QByteArrayList{"007", "1.5"} << "TEXT";
        // Zeros before the point count nothing: the widest whole part is 0 and the widest fraction
        // is 2, giving DECIMAL(2,2).
        QTest::newRow("zero before the point") << QByteArrayList{"0.5", "-0.75", "0"} << "DECIMAL(2,2)";
        QTest::newRow("trailing zeros count") << QByteArrayList{"1.50", "1.5"} << "DECIMAL(3,2)";
        QTest::newRow("widest decimal") << QByteArrayList{QByteArray(35, '9') + '.' + QByteArray(30, '9')}
                                        << "DECIMAL(65,30)";
        // A scale of 31 exceeds DECIMAL's 30 and a precision of 66 exceeds its 65. In the
        // two-value row, 36 whole digits and 30 fraction digits from different values still add to
        // 66.
        QTest::newRow("scale 31") << QByteArrayList{"0." + QByteArray(31, '1')} << "TEXT";
        QTest::newRow("precision 66") << QByteArrayList{QByteArray(36, '9') + "." + QByteArray(30, '9')} << "TEXT";
        QTest::newRow("precision 66 from two values")
            << QByteArrayList{QByteArray(36, '9') + ".1", "0." + QByteArray(30, '1')} << "TEXT";
        QTest::newRow("dates") << QByteArrayList{"2023-01-05", "2000-02-29", "1000-01-01", "9999-12-31"} << "DATE";
        QTest::newRow("invalid date") << QByteArrayList{"2023-01-05", "2023-02-30"} << "TEXT";
        QTest::newRow("no leap day") << QByteArrayList{"2023-01-05", "1900-02-29"} << "TEXT";
        QTest::newRow("datetimes") << QByteArrayList{"2023-01-05 00:00:00", "2000-02-29 23:59:59"} << "DATETIME";
        // Mixing dates with datetimes makes text in either order.
        QTest::newRow("date and datetime") << QByteArrayList{"2023-01-05", "2023-01-05 10:00:00"} << "TEXT";
        QTest::newRow("datetime and date") << QByteArrayList{"2023-01-05 10:00:00", "2023-01-05"} << "TEXT";
        QTest::newRow("date and integer") << QByteArrayList{"2023-01-05", "20230105"} << "TEXT";
        // NULLs do not vote, but a column of only NULLs or of no values at all falls back to TEXT.
        // An empty string is a text value.
        QTest::newRow("NULLs") << QByteArrayList{kNull, "5", kNull} << "BIGINT";
        QTest::newRow("all NULL") << QByteArrayList{kNull, kNull} << "TEXT";
        QTest::newRow("no value") << QByteArrayList{} << "TEXT";
        QTest::newRow("empty string") << QByteArrayList{"5", ""} << "TEXT";
        QTest::newRow("text") << QByteArrayList{"1", "x", "2.5"} << "TEXT";
        // MySQL TEXT holds up to 65,535 bytes, MEDIUMTEXT up to 16,777,215, and beyond that
        // LONGTEXT is needed. A number wider than any DECIMAL is measured as text of its length.
        QTest::newRow("65,535 bytes") << QByteArrayList{"1", QByteArray(65535, 'x')} << "TEXT";
        QTest::newRow("65,536 bytes") << QByteArrayList{QByteArray(65536, 'x'), "x"} << "MEDIUMTEXT";
        QTest::newRow("70,000 bytes") << QByteArrayList{"2023-01-05", QByteArray(70000, 'x')} << "MEDIUMTEXT";
        QTest::newRow("70,000-byte number") << QByteArrayList{"1." + QByteArray(69998, '5')} << "MEDIUMTEXT";
        QTest::newRow("16,777,215 bytes") << QByteArrayList{QByteArray(16777215, 'x')} << "MEDIUMTEXT";
        QTest::newRow("16,777,216 bytes") << QByteArrayList{QByteArray(16777216, 'x'), "short"} << "LONGTEXT";
        QTest::newRow("non-ascii digits") << QByteArrayList{"1", "\xD9\xA3"} << "TEXT";
    }

    void columnType()
    {
        // values is a list of raw cells, with kNull standing for NULL; typeOfColumn folds them
        // into a single type for the comparison.
        QFETCH(QByteArrayList, values);
        QFETCH(QString, type);
        QCOMPARE(typeOfColumn(values), type);
    }

    // The detector sees each value as the INSERT of the line sends it.
    void detectorSeesTheSentValues_data()
    {
        // valueCount is the table's column count. linesCounted is how many records addRecord
        // accepted.
        QTest::addColumn<QString>("separator");
        QTest::addColumn<int>("valueCount");
        QTest::addColumn<QByteArrayList>("lines");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<int>("linesCounted");
        // Double quotes are removed before classifying: "\"12\"" reads as 12 and 1"".5 as 1.5.
        QTest::newRow("double quotes removed")
            << "," << 3 << QByteArrayList{"\"12\",\"2023-01-05\",1\"\".5", "3,2023-01-06,2"}
            << QStringList{"BIGINT", "DATE", "DECIMAL(2,1)"} << 2;
        // Only quotes in a later value leave it empty, so it is sent as NULL; in the first value
        // they become the empty string and make TEXT.
        QTest::newRow("only quotes after the first: NULL")
            << "," << 2 << QByteArrayList{"1,\"\"", "2,5"} << QStringList{"BIGINT", "BIGINT"} << 2;
        QTest::newRow("only quotes first: empty string")
            << "," << 2 << QByteArrayList{"\"\",1", "2,5"} << QStringList{"TEXT", "BIGINT"} << 2;
        QTest::newRow("empty first value")
            << "," << 2 << QByteArrayList{",1", "2,5"} << QStringList{"TEXT", "BIGINT"} << 2;
        QTest::newRow("empty values after the first: NULL")
            << "," << 3 << QByteArrayList{"1,,", "2,,"} << QStringList{"BIGINT", "TEXT", "TEXT"} << 2;
        // Short lines are padded with NULLs, which change nothing, and values past valueCount are
        // dropped, so "x" and the date never count.
        QTest::newRow("missing values: NULL")
            << "," << 3 << QByteArrayList{"1,2", "3,4,5"} << QStringList{"BIGINT", "BIGINT", "BIGINT"} << 2;
        QTest::newRow("extra values dropped")
            << "," << 2 << QByteArrayList{"1,2,x", "3,4,2023-01-05"} << QStringList{"BIGINT", "BIGINT"} << 2;
        // Lines without the separator are rejected and contribute no values.
        QTest::newRow("lines without two fields passed over")
            << "," << 2 << QByteArrayList{"1,2", "hello", ""} << QStringList{"BIGINT", "BIGINT"} << 1;
        // The separator is the two characters ", ", so "3,5, 4" splits into "3,5" and "4", and the
        // first column becomes TEXT.
        QTest::newRow("separator of two characters")
            << ", " << 2 << QByteArrayList{"1, 2", "3,5, 4"} << QStringList{"TEXT", "BIGINT"} << 2;
        // With only a comma as separator, " 2" keeps its leading space and is text.
        QTest::newRow("space beside the separator kept")
            << "," << 2 << QByteArrayList{"1, 2"} << QStringList{"BIGINT", "TEXT"} << 1;
        QTest::newRow("tab") << "\t" << 2 << QByteArrayList{"2023-01-05 10:00:00\t1.25", "2023-01-06 11:00:00\t7"}
                             << QStringList{"DATETIME", "DECIMAL(3,2)"} << 2;
        // With an empty separator no line is accepted, and the single column stays at its default,
        // TEXT.
        QTest::newRow("no separator: nothing sent") << "" << 1 << QByteArrayList{"1", "2"} << QStringList{"TEXT"} << 0;
        // With no columns, a line is still accepted but yields no types.
        QTest::newRow("no values") << "," << 0 << QByteArrayList{"1,2"} << QStringList{} << 1;
    }

    void detectorSeesTheSentValues()
    {
        QFETCH(QString, separator);
        QFETCH(int, valueCount);
        QFETCH(QByteArrayList, lines);
        QFETCH(QStringList, types);
        QFETCH(int, linesCounted);
        ColumnTypeDetector detector(valueCount, separator);
        int counted = 0;
        for (const QByteArray& line : lines)
            counted += detector.addRecord(lineRecord(line)) ? 1 : 0;
        QCOMPARE(typeTexts(detector.columnTypes()), types);
        QCOMPARE(counted, linesCounted);
    }

    // With quoted fields the detector takes the values the reader cut, exactly as they are sent.
    void detectorSeesQuotedRecords_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("types");
        // "2,5" inside quotes is one value and not a number, so the second column is TEXT, as is a
        // quoted empty value.
        QTest::newRow("separator inside quotes, quoted empty text")
            << QByteArray("1,\"2,5\"\n\"3\",\"\"\n") << QStringList{"BIGINT", "TEXT"};
        // An unquoted empty field is NULL, so the second column stays DECIMAL(2,1).
        QTest::newRow("quoted numbers, unquoted empty is NULL")
            << QByteArray("\"1\",\"2.5\"\n\"3\",\n") << QStringList{"BIGINT", "DECIMAL(2,1)"};
        // Without a quote at its start, a field keeps its quote as data, so "5\"" is text.
        QTest::newRow("quote inside an unquoted field is data")
            << QByteArray("1,5\"\n2,6\n") << QStringList{"BIGINT", "TEXT"};
    }

    void detectorSeesQuotedRecords()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, types);
        QTemporaryDir dir;
        // The bytes go to a temporary file, and the reader cuts quoted fields at commas, the same
        // separator the detector is given.
        ImportFileReader reader(writeFile(dir.filePath(QStringLiteral("quoted.csv")), bytes));
        reader.setQuotedFields(true, QStringLiteral(","));
        reader.open();
        ColumnTypeDetector detector(2, QStringLiteral(","));
        FileLine record;
        // Every record the reader yields goes to the detector, whatever addRecord returns.
        while (reader.nextLine(record))
            detector.addRecord(record);
        QCOMPARE(typeTexts(detector.columnTypes()), types);
    }

    void typedCreateTable_data()
    {
        // Table name, column names, their types, and the exact statement expected.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QList<ColumnType>>("types");
        QTest::addColumn<QString>("statement");
        using K = ColumnType::Kind;
        // Spaces leave column names ("Item Name" becomes ItemName), and a decimal is written with
        // its precision and scale.
        QTest::newRow("every type")
            << "NewTable1" << QStringList{"Item Name", "Price", "Day", "At", "Count", "Note", "Big", "Huge"}
            << QList<ColumnType>{{K::Text},   {K::Decimal, 7, 2}, {K::Date},       {K::DateTime},
                                 {K::BigInt}, {K::Text},          {K::MediumText}, {K::LongText}}
            << "CREATE TABLE `NewTable1`(`ItemName` TEXT, `Price` DECIMAL(7,2), `Day` DATE, `At` DATETIME, "
               "`Count` BIGINT, `Note` TEXT, `Big` MEDIUMTEXT, `Huge` LONGTEXT);";
        // A column past the list of types gets TEXT.
        QTest::newRow("columns past the types stay text")
            << "t" << QStringList{"a", "b"} << QList<ColumnType>{{K::BigInt}}
            << "CREATE TABLE `t`(`a` BIGINT, `b` TEXT);";
        QTest::newRow("no columns") << "t" << QStringList{} << QList<ColumnType>{} << "CREATE TABLE `t);";
        // The backquote in the table name is doubled inside the quoting. As the expected text
        // shows, "é-_ " loses every character and "x y" loses its space.
        QTest::newRow("names cleaned, backquote doubled")
            << "a`b" << QStringList{"é-_ ", "x y"} << QList<ColumnType>{{K::Date}, {K::Decimal, 1, 1}}
            << "CREATE TABLE `a``b`(`` DATE, `xy` DECIMAL(1,1));";
    }

    void typedCreateTable()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        QFETCH(QList<ColumnType>, types);
        QFETCH(QString, statement);
        // Three routes must give the same text: the builder in one call, the opening, column and
        // close calls below, and the all-text builder when every type is default.
        QCOMPARE(BuildTypedCreateTable(table, columns, types), statement);
        // The same table built a column at a time.
        QString opened = createTableOpening(table);
        // types.value(i) gives a default ColumnType past the end of the list, matching the
        // one-call builder's TEXT for extra columns.
        for (qsizetype i = 0; i < columns.size(); ++i)
            opened += createTableColumn(columns.at(i), types.value(i));
        QCOMPARE(closeCreateTable(opened), statement);
        // Every column text: the all-text statement as ever.
        QCOMPARE(BuildTypedCreateTable(table, columns, QList<ColumnType>(columns.size())),
                 BuildCreateTable(table, columns));
    }

    // A table made with the detected types takes every line of the file in the server's default (strict)
    // mode, without a refusal or warning, and gives back each value as the file had it: the same number
    // for numeric columns, the same date for date columns, the same bytes for text.
    void typedTableTakesEveryValue_data()
    {
        QTest::addColumn<bool>("random");
        // The fixed edge cases and the 1,500 seeded random lines both run the same end-to-end
        // check.
        QTest::newRow("mixed fixture") << false;
        QTest::newRow("seeded random values") << true;
    }

    void typedTableTakesEveryValue()
    {
        QFETCH(bool, random);
        const Fixture fixture = random ? randomFixture() : mixedFixture();
        const QString separator = QStringLiteral(",");
        // The column count comes from the first line, which both fixtures build at full width.
        const int valueCount = int(fixture.lines.first().size());
        QCOMPARE(valueCount, fixture.expectedTypes.size());

        ColumnTypeDetector detector(valueCount, separator);
        for (const QByteArrayList& line : fixture.lines)
            QVERIFY(detector.addRecord(lineRecord(joinLine(line))));
        const QList<ColumnType> types = detector.columnTypes();
        QCOMPARE(typeTexts(types), fixture.expectedTypes);

        TestDatabase database;
        Connection& connection = database.connection();
        // Strict mode makes a value that does not fit its column raise an error instead of being
        // adjusted quietly, which is what the test relies on.
        QVERIFY(connection.rows(QStringLiteral("SELECT @@SESSION.sql_mode"))
                    .at(0)
                    .at(0)
                    .toString()
                    .contains(u"STRICT_TRANS_TABLES"));
        QStringList columns;
        // Columns are named c0 and up, so the line-number column can be named in ORDER BY.
        for (int c = 0; c < valueCount; ++c)
            columns.append(QStringLiteral("c%1").arg(c));
        connection.execute(BuildTypedCreateTable(QStringLiteral("typed"), columns, types));

        // Each statement carries one line, so every error or warning can be tied to its line
        // number.
        const InsertStatementBuilder builder(QStringLiteral("typed"), valueCount, BackslashMode::Escapes, separator);
        QStringList refusals;
        QByteArray statement;
        // All inserts share one transaction, committed after the loop.
        connection.execute(QStringLiteral("START TRANSACTION"));
        for (const QByteArrayList& line : fixture.lines) {
            statement = builder.prefix();
            builder.appendRow(joinLine(line), statement);
            statement += ';';
            try {
                connection.execute(QString::fromUtf8(statement));
                // Field 2 of a SHOW WARNINGS row is the message text; a warning on any line counts
                // as a refusal.
                for (const QVariantList& warning : connection.rows(QStringLiteral("SHOW WARNINGS")))
                    refusals.append(line.at(fixture.lineNumberColumn) + u' ' + warning.value(2).toString());
            } catch (const Failure& failure) {
                refusals.append(line.at(fixture.lineNumberColumn) + u' ' + failure.description());
            }
        }
        connection.execute(QStringLiteral("COMMIT"));
        QCOMPARE(refusals, QStringList());

        // NULLs pass through unchanged. Values of BIGINT and DECIMAL columns go through
        // canonicalNumber on both sides before comparing, and other kinds compare as they are.
        const auto comparable = [&](const QVariant& value, int column) -> QVariant {
            if (value.isNull())
                return value;
            const ColumnType::Kind kind = types.at(column).kind;
            if (kind == ColumnType::Kind::BigInt || kind == ColumnType::Kind::Decimal)
                return canonicalNumber(value.toString());
            return value;
        };
        // Ordering by the line-number column makes row i match fixture line i, since both fixtures
        // number their lines in ascending order.
        const QList<QVariantList> stored =
            connection.rows(QStringLiteral("SELECT * FROM typed ORDER BY c%1").arg(fixture.lineNumberColumn));
        QCOMPARE(stored.size(), fixture.lines.size());
        for (qsizetype row = 0; row < stored.size(); ++row) {
            QVariantList expected;
            QVariantList found;
            for (int c = 0; c < valueCount; ++c) {
                // What the file's value becomes when sent: double quotes removed, empty after the first NULL.
                QByteArray value = fixture.lines.at(row).value(c, QByteArray(""));
                value.replace('"', QByteArray());
                // An empty first value is sent as the empty string and a later one as NULL,
                // mirroring how the statement builder is expected to send them.
                const QVariant sent = (c > 0 && value.isEmpty()) ? QVariant() : QVariant(QString::fromUtf8(value));
                expected.append(comparable(sent, c));
                found.append(comparable(stored.at(row).at(c), c));
            }
            QCOMPARE(found, expected);
        }
    }
};

QUARRYMARK_TEST(ColumnTypesTest)
#include "tst_columntypes.moc"
