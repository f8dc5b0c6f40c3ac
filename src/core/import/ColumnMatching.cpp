/*
 * Matches a file header's field names to a table's columns and gathers every reason the append
 * cannot proceed into one message. columnFor picks at most one column for each name. matchColumns
 * records, for each header field, its target or why it is left out, and then walks the table to
 * find columns claimed twice and required columns the file lacks. Refusals are joined with
 * newlines in a fixed order: duplicate claims, extra columns, needed columns, and, only if none of
 * these, the case where nothing matches at all.
 */
#include "ColumnMatching.h"

#include "TextRules.h"

#include <optional>

namespace quarrymark {
namespace {

// The one column a name is matched to, if any: the first way that finds a column decides.
std::optional<qsizetype> columnFor(const QString& name, const QList<TableColumn>& table)
{
    // An empty header name never matches, not even a column whose name cleans to nothing.
    if (name.isEmpty())
        return std::nullopt;
    // Exact match first; generated columns are skipped in every pass, so they never receive a
    // value.
    for (qsizetype i = 0; i < table.size(); ++i) {
        if (!table.at(i).generated && table.at(i).name == name)
            return i;
    }
    // When several columns differ only in case, the first one in table order wins this pass.
    for (qsizetype i = 0; i < table.size(); ++i) {
        if (!table.at(i).generated && table.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    // Cleaned names may meet more than one column ("a_b" and "ab"): then the name matches none, so that no
    // value lands in a column that was only guessed.
    const QString cleaned = CleanColumnName(name);
    // A name that cleans to nothing matches no column.
    if (cleaned.isEmpty())
        return std::nullopt;
    std::optional<qsizetype> found;
    for (qsizetype i = 0; i < table.size(); ++i) {
        if (table.at(i).generated || CleanColumnName(table.at(i).name).compare(cleaned, Qt::CaseInsensitive) != 0)
            continue;
        // A second column that cleans to the same name ends the search with no match at all.
        if (found)
            return std::nullopt;
        found = i;
    }
    return found;
}

// A field of the header as a message names it: its name, or its place when it has none.
QString fieldName(const QStringList& header, qsizetype position)
{
    const QString& name = header.at(position);
    // Positions are counted from 1 in messages, so the first field reads "column 1 (no name)".
    return name.isEmpty() ? QStringLiteral("column %1 (no name)").arg(position + 1) : name;
}

// "a", "a and b", "a, b and c".
QString listed(const QStringList& names)
{
    // No names give an empty string and one name gives that name alone.
    if (names.size() < 2)
        return names.join(QString());
    // For {"a","b","c"} the first two are joined as "a, b" and then " and c" is added.
    return names.first(names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.constLast();
}

// Tells whether an unmatched field shares its name, in any case, with a generated column, so the
// message can say why it was left out.
bool isGeneratedName(const QString& name, const QList<TableColumn>& table)
{
    for (const TableColumn& column : table) {
        if (column.generated && column.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QString missingFillText(MissingFill fill)
{
    switch (fill) {
    case MissingFill::Default:
        break;
    case MissingFill::Null:
        return QStringLiteral("NULL");
    case MissingFill::AutoIncrement:
        return QStringLiteral("auto-increment");
    }
    // MissingFill::Default leaves the switch and ends here.
    return QStringLiteral("default");
}

ColumnMatch matchColumns(const QStringList& header, const QList<TableColumn>& table, bool ignoreExtra,
                         const QString& tableName, const QString& fileName)
{
    ColumnMatch match;
    // One list per table column collects the header names that landed on it; it is used both to
    // find double claims and to find missing columns.
    QList<QStringList> namesOf(table.size());
    QStringList extra;
    match.targets.reserve(header.size());
    for (qsizetype k = 0; k < header.size(); ++k) {
        const std::optional<qsizetype> column = columnFor(header.at(k), table);
        if (!column) {
            // targets gets an entry for every header field, so it stays index-aligned with header.
            match.targets.append(QString());
            const QString name = fieldName(header, k);
            extra.append(isGeneratedName(header.at(k), table) ? name + QStringLiteral(" (generated in the table)")
                                                              : name);
            // leftOut keeps the plain name, while extra carries the note about generated columns.
            match.leftOut.append(name);
            continue;
        }
        // Two fields that match one column are both recorded here; the loop below turns that into
        // a refusal.
        namesOf[*column].append(header.at(k));
        match.targets.append(table.at(*column).name);
        match.columns.append(table.at(*column).name);
        match.positions.append(int(k));
    }

    QStringList refusals;
    for (qsizetype i = 0; i < table.size(); ++i) {
        if (namesOf.at(i).size() > 1)
            refusals.append(QStringLiteral("In %1, the columns %2 match the same column %3 of the table %4.")
                                .arg(fileName, listed(namesOf.at(i)), table.at(i).name, tableName));
    }
    // With ignoreExtra the extra fields are still listed in leftOut, but they are no longer
    // refused.
    if (!extra.isEmpty() && !ignoreExtra)
        refusals.append(QStringLiteral("%1 has columns that the table %2 does not have: %3.")
                            .arg(fileName, tableName, listed(extra)));
    QStringList needed;
    for (qsizetype i = 0; i < table.size(); ++i) {
        const TableColumn& column = table.at(i);
        // A column is missing only when no field claimed it and the server does not generate it.
        if (column.generated || !namesOf.at(i).isEmpty())
            continue;
        // The order decides the fill: auto-increment before default before NULL. Only a NOT NULL
        // column with neither of the other two is needed.
        if (column.autoIncrement)
            match.missing.append({column.name, MissingFill::AutoIncrement});
        else if (column.hasDefault)
            match.missing.append({column.name, MissingFill::Default});
        else if (!column.notNull)
            match.missing.append({column.name, MissingFill::Null});
        else
            needed.append(column.name);
    }
    if (needed.size() == 1)
        refusals.append(QStringLiteral("The table %1 needs column %2, which %3 does not have.")
                            .arg(tableName, needed.constFirst(), fileName));
    else if (needed.size() > 1)
        refusals.append(QStringLiteral("The table %1 needs columns %2, which %3 does not have.")
                            .arg(tableName, listed(needed), fileName));
    // For example, every field extra with ignoreExtra set and nothing needed: no other refusal,
    // yet nothing to send.
    if (refusals.isEmpty() && match.columns.isEmpty())
        refusals.append(QStringLiteral("No column of %1 matches a column of the table %2.").arg(fileName, tableName));
    // An empty string, meaning the append can go ahead, results only when no check above added a
    // message.
    match.refusal = refusals.join(u'\n');
    return match;
}

} // namespace quarrymark
