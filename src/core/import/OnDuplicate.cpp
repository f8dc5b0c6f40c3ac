#include "OnDuplicate.h"

#include "ServerSession.h"
#include "SqlText.h"
#include "TableColumns.h"
#include "platform/Connection.h"

namespace quarrymark {

QString duplicatePolicyName(DuplicatePolicy policy)
{
    switch (policy) {
    case DuplicatePolicy::Report:
        break;
    case DuplicatePolicy::Skip:
        return QStringLiteral("skip");
    case DuplicatePolicy::Replace:
        return QStringLiteral("replace");
    }
    return QStringLiteral("report");
}

std::optional<DuplicatePolicy> readDuplicatePolicy(const QString& text)
{
    for (const DuplicatePolicy policy : {DuplicatePolicy::Report, DuplicatePolicy::Skip, DuplicatePolicy::Replace}) {
        if (text == duplicatePolicyName(policy))
            return policy;
    }
    return std::nullopt;
}

DuplicateEffect duplicateEffect(DuplicatePolicy policy, quint64 affectedRows)
{
    if (policy == DuplicatePolicy::Report || affectedRows == 1)
        return DuplicateEffect::Stored;
    // Under Replace a row that already held the line's values is changed by nothing, yet it is the line's row
    // now: it counts as replaced.
    return policy == DuplicatePolicy::Skip ? DuplicateEffect::LeftOut : DuplicateEffect::Replaced;
}

QByteArray askDuplicateStatementEnd(Connection& connection, const QString& tableName, DuplicatePolicy policy,
                                    const QStringList& columns)
{
    if (policy == DuplicatePolicy::Report)
        return {};
    QStringList named = columns;
    if (named.isEmpty()) {
        // The statement names no column: its values fill the table's, and the update sets those a value can be
        // given (never a generated one).
        for (const TableColumn& column : readTableColumns(connection, tableName)) {
            if (!column.generated)
                named.append(column.name);
        }
    }
    return buildOnDuplicateEnd(policy, named, duplicateSyntaxOf(askServerVersion(connection)), tableName);
}

} // namespace quarrymark
