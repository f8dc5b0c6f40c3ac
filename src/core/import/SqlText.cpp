#include "SqlText.h"

#include "TextRules.h"
#include "platform/Connection.h"
#include "platform/TextDecoding.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quarrymark {
namespace {

// What a bulk-load row does with each byte of a value: 0 keeps it, a letter escapes it (a backslash and the
// letter), kDoubleQuote drops it where the INSERT drops double quotes. None of these bytes occurs inside a
// multi-byte UTF-8 sequence.
constexpr char kDoubleQuote = 1;
constexpr std::array<char, 256> loadByteKinds()
{
    std::array<char, 256> kinds{};
    kinds['\t'] = 't';
    kinds['\n'] = 'n';
    kinds['\r'] = 'r';
    kinds['\\'] = '\\';
    kinds[0] = '0';
    kinds['"'] = kDoubleQuote;
    return kinds;
}
constexpr std::array<char, 256> kLoadByteKinds = loadByteKinds();

// The bytes of a value that appendQuotedValue escapes (or drops).
bool needsCare(char c, BackslashMode mode, bool dropDoubleQuotes)
{
    return c == '\'' || (dropDoubleQuotes && c == '"') || (mode == BackslashMode::Escapes && (c == '\\' || c == '\0'));
}

// How many bytes appendQuotedValue appends for the value.
qsizetype quotedValueSize(QByteArrayView value, BackslashMode mode, bool dropDoubleQuotes)
{
    qsizetype size = value.size() + 2;
    for (const char c : value) {
        if (needsCare(c, mode, dropDoubleQuotes))
            size += c == '"' ? -1 : 1;
    }
    return size;
}

// Writes what appendQuotedValue appends for size bytes at from (no double quote dropped) to `to`, and returns
// the end of what it wrote. The bytes may lie at or after `to` in the same buffer, as long as what is written
// never overtakes what is still to be read.
char* writeQuotedValue(char* to, const char* from, qsizetype size, BackslashMode mode)
{
    *to++ = '\'';
    const char* const end = from + size;
    const char* run = from;
    for (const char* at = from; at < end; ++at) {
        const char c = *at;
        if (!needsCare(c, mode, false))
            continue;
        std::memmove(to, run, size_t(at - run));
        to += at - run;
        run = at + 1;
        *to++ = c == '\0' ? '\\' : c;
        *to++ = c == '\0' ? '0' : c;
    }
    std::memmove(to, run, size_t(end - run));
    to += end - run;
    *to++ = '\'';
    return to;
}

QString withoutDoubleQuotes(const QString& text)
{
    if (!text.contains(u'"'))
        return text;
    QString result = text;
    return result.remove(u'"');
}

} // namespace

QString quoteIdentifier(const QString& name)
{
    QString doubled = name;
    doubled.replace(u'`', QStringLiteral("``"));
    return u'`' + doubled + u'`';
}

QString quoteValue(const QString& value, BackslashMode mode)
{
    QByteArray text;
    appendQuotedValue(text, value.toUtf8(), mode);
    return utf8ToText(text);
}

void appendQuotedValue(QByteArray& out, QByteArrayView value, BackslashMode mode, bool dropDoubleQuotes)
{
    // Bytes that need care; none of them occurs inside a multi-byte UTF-8 sequence.
    const auto special = [&](char c) { return needsCare(c, mode, dropDoubleQuotes); };
    out.reserve(out.size() + value.size() + 2);
    out += '\'';
    const char* data = value.data();
    const qsizetype size = value.size();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (!special(c))
            continue;
        out.append(data + runStart, i - runStart);
        runStart = i + 1;
        if (c == '\'')
            out += "''";
        else if (c == '\\')
            out += "\\\\";
        else if (c == '\0')
            out += "\\0";
        // a double quote is dropped
    }
    out.append(data + runStart, size - runStart);
    out += '\'';
}

bool insertsNull(int position, QByteArrayView field)
{
    if (position == 0)
        return false;
    for (const char c : field) {
        if (c != '"')
            return false;
    }
    return true;
}

bool lineHasTwoFields(QByteArrayView line, QByteArrayView separator)
{
    return FieldCutter::hasTwoFields(line, separator);
}

bool recordHasTwoFields(const FileLine& record, QByteArrayView separator)
{
    return record.fieldsRead ? record.fields.size() >= 2 : lineHasTwoFields(record.text, separator);
}

QString createTableOpening(const QString& tableName)
{
    return QStringLiteral("CREATE TABLE ") + quoteIdentifier(tableName) + u'(';
}

QString createTableColumn(const QString& columnName)
{
    return createTableColumn(columnName, ColumnType{});
}

QString createTableColumn(const QString& columnName, const ColumnType& columnType)
{
    return u'`' + CleanColumnName(columnName) + QStringLiteral("` ") + columnTypeText(columnType) +
           QStringLiteral(", ");
}

QString columnTypeText(const ColumnType& type)
{
    switch (type.kind) {
    case ColumnType::Kind::Text:
        break;
    case ColumnType::Kind::MediumText:
        return QStringLiteral("MEDIUMTEXT");
    case ColumnType::Kind::LongText:
        return QStringLiteral("LONGTEXT");
    case ColumnType::Kind::BigInt:
        return QStringLiteral("BIGINT");
    case ColumnType::Kind::Decimal:
        return QStringLiteral("DECIMAL(%1,%2)").arg(type.precision).arg(type.scale);
    case ColumnType::Kind::Date:
        return QStringLiteral("DATE");
    case ColumnType::Kind::DateTime:
        return QStringLiteral("DATETIME");
    }
    return QStringLiteral("TEXT");
}

QString closeCreateTable(const QString& opened)
{
    // Drops the last ", " (or, with no column at all, the "`(" of the opening).
    return opened.chopped(2) + QStringLiteral(");");
}

QString BuildCreateTable(const QString& tableName, const QStringList& columnNames)
{
    QString text = createTableOpening(tableName);
    for (const QString& column : columnNames)
        text += createTableColumn(column);
    return closeCreateTable(text);
}

QString BuildTypedCreateTable(const QString& tableName, const QStringList& columnNames,
                              const QList<ColumnType>& columnTypes)
{
    QString text = createTableOpening(tableName);
    for (qsizetype i = 0; i < columnNames.size(); ++i)
        text += createTableColumn(columnNames.at(i), columnTypes.value(i));
    return closeCreateTable(text);
}

InsertStatementBuilder::InsertStatementBuilder(const QString& tableName, int valueCount, BackslashMode mode,
                                               const QString& separator, NullMarker nullMarker,
                                               const NamedColumns& columns)
    : m_prefix(columns.names.isEmpty() ? insertPrefix(tableName) : insertPrefix(tableName, columns.names)),
      m_separator(separator.toUtf8()), m_valueCount(columns.names.isEmpty() ? valueCount : int(columns.names.size())),
      m_mode(mode), m_nullMarker(std::move(nullMarker))
{
    // Fields taken from the first on, none left out, are the first m_valueCount: the way every other row goes.
    for (qsizetype k = 0; k < columns.positions.size(); ++k) {
        if (columns.positions.at(k) != k) {
            m_positions = columns.positions;
            break;
        }
    }
}

void InsertStatementBuilder::gatherSentValues(const FileLine& record, SentValues& values) const
{
    values.clear();
    forEachValue(record, [&](int, const SentValue& value) { values.push_back(value); });
}

bool InsertStatementBuilder::hasTwoFields(QByteArrayView line) const
{
    return lineHasTwoFields(line, m_separator);
}

bool InsertStatementBuilder::hasTwoFields(const FileLine& record) const
{
    return recordHasTwoFields(record, m_separator);
}

void InsertStatementBuilder::appendValue(QByteArray& out, int position, const SentValue& value) const
{
    if (position > 0)
        out += ',';
    if (value.null)
        out += "NULL";
    else
        appendQuotedValue(out, value.text, m_mode, value.dropDoubleQuotes);
}

void InsertStatementBuilder::appendRow(QByteArrayView line, QByteArray& out) const
{
    out += '(';
    forEachSentValue(line, m_separator, m_valueCount, m_nullMarker,
                     [&](int m, const SentValue& value) { appendValue(out, m, value); });
    // Without values the "(" goes again, as when the last comma is taken off.
    if (m_valueCount <= 0)
        out.chop(1);
    out += ')';
}

void InsertStatementBuilder::appendRow(const FileLine& record, QByteArray& out) const
{
    out += '(';
    forEachValue(record, [&](int m, const SentValue& value) { appendValue(out, m, value); });
    if (m_valueCount <= 0)
        out.chop(1);
    out += ')';
}

QByteArray InsertStatementBuilder::statement(const FileLine& record) const
{
    QByteArray text;
    // Room made once: for a short line the common case (every value as it stands, between apostrophes, after
    // a comma); a long one is counted first, so that it never grows, which would copy it.
    constexpr qsizetype kCountedFrom = 64 << 10;
    const qsizetype valuesBytes = record.fieldsRead ? record.values.size() : record.text.size();
    text.reserve(valuesBytes >= kCountedFrom
                     ? statementSize(record)
                     : m_prefix.size() + m_end.size() + valuesBytes + 3 * qsizetype(std::max(m_valueCount, 0)) + 4);
    text += m_prefix;
    appendRow(record, text);
    text += m_end;
    text += ';';
    return text;
}

qsizetype InsertStatementBuilder::statementSize(const FileLine& record) const
{
    // The prefix, "(" or nothing without values, ")", the end and ";", a comma between values.
    qsizetype size = m_prefix.size() + (m_valueCount > 0 ? m_valueCount - 1 : -1) + 3 + m_end.size();
    forEachValue(record, [&](int, const SentValue& value) {
        size += value.null ? 4 : quotedValueSize(value.text, m_mode, value.dropDoubleQuotes);
    });
    return size;
}

QByteArray InsertStatementBuilder::takeStatement(FileLine& record) const
{
    // A NULL marker longer than NULL would make its field's part of the statement shorter than the field, and so
    // would a field left out.
    if (!record.fieldsRead || m_nullMarker.size() > 4 || !m_positions.isEmpty())
        return statement(record);
    // The values lie one after another in the order of the fields, and each becomes at least as many bytes
    // of the statement: once the values in use are moved to the end of the statement's room, the statement
    // is written from the start without ever overtaking the bytes it still has to read.
    const qsizetype size = statementSize(record);
    const qsizetype used = std::min<qsizetype>(std::max(m_valueCount, 0), record.fields.size());
    const qsizetype usedBytes = used > 0 ? record.fields.at(used - 1).start + record.fields.at(used - 1).size : 0;
    QByteArray text = std::move(record.values);
    record.values = QByteArray();
    const QList<FieldSpan> fields = std::move(record.fields);
    record.fields.clear();
    text.resize(size);
    char* const data = text.data();
    const qsizetype shift = size - usedBytes;
    std::memmove(data + shift, data, size_t(usedBytes));
    char* to = data;
    std::memcpy(to, m_prefix.constData(), size_t(m_prefix.size()));
    to += m_prefix.size();
    *to++ = '(';
    for (int m = 0; m < m_valueCount; ++m) {
        if (m > 0)
            *to++ = ',';
        // As forEachSentValue gives a record's values: a missing value is empty, and one not written between
        // quotes is NULL when it is empty and after the first, or when the NULL marker matches it.
        const FieldSpan span = m < fields.size() ? fields.at(m) : FieldSpan{};
        if (!span.quoted &&
            ((m > 0 && span.size == 0) ||
             (m < fields.size() && m_nullMarker.matches(QByteArrayView(data + shift + span.start, span.size))))) {
            std::memcpy(to, "NULL", 4);
            to += 4;
            continue;
        }
        to = writeQuotedValue(to, data + shift + span.start, span.size, m_mode);
    }
    if (m_valueCount <= 0)
        --to;
    *to++ = ')';
    if (!m_end.isEmpty()) {
        std::memcpy(to, m_end.constData(), size_t(m_end.size()));
        to += m_end.size();
    }
    *to++ = ';';
    Q_ASSERT(to == data + size);
    return text;
}

QByteArray buildLoadData(const QString& tableName, const QByteArray& fileName, const QStringList& columns)
{
    QByteArray text = "LOAD DATA LOCAL INFILE " +
                      quoteValue(QString::fromUtf8(fileName), BackslashMode::Literal).toUtf8() + " INTO TABLE " +
                      quoteIdentifier(tableName).toUtf8() +
                      " CHARACTER SET utf8mb4 FIELDS TERMINATED BY X'09' ENCLOSED BY '' ESCAPED BY X'5C' "
                      "LINES STARTING BY '' TERMINATED BY X'0A'";
    if (!columns.isEmpty())
        text += ' ' + columnListText(columns).toUtf8();
    return text;
}

void gatherSentValues(const FileLine& record, QByteArrayView separator, int valueCount, const NullMarker& nullMarker,
                      SentValues& values)
{
    values.clear();
    forEachSentValue(record, separator, valueCount, nullMarker,
                     [&](int, const SentValue& value) { values.push_back(value); });
}

namespace {

bool isLoadCare(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == '\\' || c == '\0' || c == '"';
}

// Whether a byte of text is one a bulk-load row escapes or may drop. Every row of a bulk load passes here, so
// on x86-64 sixteen bytes are looked at at once.
bool hasLoadCare(QByteArrayView text)
{
    const char* from = text.data();
    const char* const end = from + text.size();
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i nul = _mm_setzero_si128();
    const __m128i doubleQuote = _mm_set1_epi8('"');
    for (; end - from >= 16; from += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i found = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmpeq_epi8(bytes, lineFeed)),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturn), _mm_cmpeq_epi8(bytes, backslash))),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, nul), _mm_cmpeq_epi8(bytes, doubleQuote)));
        if (_mm_movemask_epi8(found) != 0)
            return true;
    }
#endif
    return std::any_of(from, end, isLoadCare);
}

bool allWithin(const SentValues& values, QByteArrayView source)
{
    const std::less_equal<const char*> notAfter;
    for (const SentValue& value : values) {
        if (!value.null && !value.text.isEmpty() &&
            !(notAfter(source.data(), value.text.data()) &&
              notAfter(value.text.data() + value.text.size(), source.data() + source.size())))
            return false;
    }
    return true;
}

} // namespace

void appendLoadRow(QByteArray& out, const SentValues& values, QByteArrayView source)
{
    if (!allWithin(values, source) || hasLoadCare(source)) {
        appendLoadRow(out, values);
        return;
    }
    qsizetype room = 1;
    for (const SentValue& value : values)
        room += value.text.size() + 3;
    const qsizetype start = out.size();
    out.resize(start + room);
    char* to = out.data() + start;
    for (std::size_t m = 0; m < values.size(); ++m) {
        const SentValue& value = values[m];
        if (m > 0)
            *to++ = '\t';
        if (value.null) {
            *to++ = '\\';
            *to++ = 'N';
        } else if (!value.text.isEmpty()) {
            std::memcpy(to, value.text.data(), size_t(value.text.size()));
            to += value.text.size();
        }
    }
    *to++ = '\n';
    out.truncate(to - out.constData());
}

void appendLoadRow(QByteArray& out, const SentValues& values)
{
    // Every row of a bulk load passes here, so it is written in place: room for the worst case (every byte
    // escaped, a tab or \N per value) is made first and cut back to what was written.
    qsizetype room = 1;
    for (const SentValue& value : values)
        room += 2 * value.text.size() + 3;
    const qsizetype start = out.size();
    out.resize(start + room);
    char* to = out.data() + start;
    const auto copy = [&](const char* from, const char* end) {
        std::memcpy(to, from, size_t(end - from));
        to += end - from;
    };
    for (std::size_t m = 0; m < values.size(); ++m) {
        const SentValue& value = values[m];
        if (m > 0)
            *to++ = '\t';
        if (value.null) {
            *to++ = '\\';
            *to++ = 'N';
            continue;
        }
        const char* from = value.text.data();
        const char* const end = from + value.text.size();
        const char* run = from;
        for (; from < end; ++from) {
            const char kind = kLoadByteKinds[static_cast<unsigned char>(*from)];
            if (kind == 0 || (kind == kDoubleQuote && !value.dropDoubleQuotes))
                continue;
            copy(run, from);
            run = from + 1;
            if (kind != kDoubleQuote) {
                *to++ = '\\';
                *to++ = kind;
            }
        }
        copy(run, end);
    }
    *to++ = '\n';
    out.truncate(to - out.constData());
}

QByteArray buildBoundInsert(const QString& tableName, int valueCount, const QStringList& columns)
{
    if (!columns.isEmpty())
        valueCount = int(columns.size());
    QByteArray statement = (columns.isEmpty() ? insertPrefix(tableName) : insertPrefix(tableName, columns)) + '(';
    for (int m = 0; m < valueCount; ++m)
        statement += m == 0 ? "?" : ",?";
    return statement + ')';
}

void appendBoundRow(BoundRows& rows, const SentValues& values)
{
    for (const SentValue& value : values) {
        if (value.null) {
            rows.appendNull();
            continue;
        }
        if (!value.dropDoubleQuotes || !value.text.contains('"')) {
            rows.appendValue(value.text);
            continue;
        }
        QByteArray text = value.text.toByteArray();
        text.replace('"', QByteArrayView());
        rows.appendValue(text);
    }
}

QString buildColumnLimitsQuery(const QString& tableName, BackslashMode mode)
{
    return QStringLiteral("SELECT CHARACTER_OCTET_LENGTH FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                          "DATABASE() AND TABLE_NAME = ") +
           quoteValue(tableName, mode) + QStringLiteral(" ORDER BY ORDINAL_POSITION");
}

QString buildTableColumnsQuery(const QString& tableName, BackslashMode mode)
{
    return QStringLiteral(
               "SELECT COLUMN_NAME, IS_NULLABLE, COLUMN_DEFAULT, EXTRA, GENERATION_EXPRESSION, "
               "CHARACTER_OCTET_LENGTH, COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
               "AND TABLE_NAME = ") +
           quoteValue(withoutDoubleQuotes(tableName), mode) + QStringLiteral(" ORDER BY ORDINAL_POSITION");
}

QString columnListText(const QStringList& columns)
{
    QString text = QStringLiteral("(");
    for (qsizetype k = 0; k < columns.size(); ++k) {
        if (k > 0)
            text += QStringLiteral(", ");
        text += quoteIdentifier(columns.at(k));
    }
    return text + u')';
}

DuplicateSyntax duplicateSyntaxOf(const QString& serverVersion)
{
    if (serverVersion.contains(u"MariaDB", Qt::CaseInsensitive))
        return DuplicateSyntax::ValuesFunction;
    // "8.0.36-0ubuntu0.22.04.1", "8.4.0", "9.1.0-commercial": the leading numbers decide.
    const QStringList parts = serverVersion.section(u'-', 0, 0).split(u'.');
    const auto part = [&](int i) { return i < parts.size() ? parts.at(i).toInt() : 0; };
    const int version = part(0) * 10000 + part(1) * 100 + part(2);
    return version >= 80019 ? DuplicateSyntax::RowAlias : DuplicateSyntax::ValuesFunction;
}

QByteArray buildOnDuplicateEnd(DuplicatePolicy policy, const QStringList& columns, DuplicateSyntax syntax,
                               const QString& tableName)
{
    if (policy == DuplicatePolicy::Report || columns.isEmpty())
        return {};
    QString end;
    if (policy == DuplicatePolicy::Skip) {
        const QString column = quoteIdentifier(columns.constFirst());
        end = QStringLiteral(" ON DUPLICATE KEY UPDATE ") + column + u'=' + column;
        return end.toUtf8();
    }
    // The alias must not be the table's own name, which the statement already uses.
    const QString alias = quoteIdentifier(withoutDoubleQuotes(tableName).compare(u"new", Qt::CaseInsensitive) == 0
                                              ? QStringLiteral("new_row")
                                              : QStringLiteral("new"));
    if (syntax == DuplicateSyntax::RowAlias)
        end = QStringLiteral(" AS ") + alias;
    end += QStringLiteral(" ON DUPLICATE KEY UPDATE ");
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString column = quoteIdentifier(columns.at(i));
        if (i > 0)
            end += u',';
        end += column + u'=';
        end += syntax == DuplicateSyntax::RowAlias ? alias + u'.' + column : QStringLiteral("VALUES(") + column + u')';
    }
    return end.toUtf8();
}

QString buildInsertTraitsQuery(const QString& tableName, BackslashMode mode)
{
    // The triggers are asked for by the table's name itself rather than through the outer row: the server
    // then reads only that table's triggers instead of every table's.
    const QString name = quoteValue(withoutDoubleQuotes(tableName), mode);
    return QStringLiteral(
               "SELECT t.ENGINE, "
               "(SELECT COUNT(*) FROM information_schema.TRIGGERS g WHERE g.EVENT_OBJECT_SCHEMA = DATABASE() "
               "AND g.EVENT_OBJECT_TABLE = ") +
           name +
           QStringLiteral("), "
                          "@@SESSION.sql_mode, "
                          "(SELECT e.TRANSACTIONS FROM information_schema.ENGINES e WHERE e.ENGINE = t.ENGINE), "
                          "(SELECT COUNT(*) FROM information_schema.COLUMNS c WHERE c.TABLE_SCHEMA = DATABASE() "
                          "AND c.TABLE_NAME = ") +
           name +
           QStringLiteral(" AND c.EXTRA LIKE '%auto_increment%') "
                          "FROM information_schema.TABLES t WHERE t.TABLE_SCHEMA = DATABASE() AND t.TABLE_NAME = ") +
           name;
}

QByteArray insertPrefix(const QString& tableName)
{
    return (QStringLiteral("INSERT INTO ") + quoteIdentifier(withoutDoubleQuotes(tableName)) +
            QStringLiteral(" VALUES"))
        .toUtf8();
}

QByteArray insertPrefix(const QString& tableName, const QStringList& columns)
{
    return (QStringLiteral("INSERT INTO ") + quoteIdentifier(withoutDoubleQuotes(tableName)) + u' ' +
            columnListText(columns) + QStringLiteral(" VALUES"))
        .toUtf8();
}

QString buildSelectAll(const QString& tableName)
{
    return QStringLiteral("SELECT * FROM ") + quoteIdentifier(tableName);
}

QString buildDropTable(const QString& tableName)
{
    return QStringLiteral("DROP TABLE ") + quoteIdentifier(tableName);
}

QString buildRowCount(const QString& tableName)
{
    return QStringLiteral("SELECT COUNT(*) FROM ") + quoteIdentifier(tableName);
}

} // namespace quarrymark
