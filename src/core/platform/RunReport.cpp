/*
 * Converts outcomes and rollback causes to the words a run report stores and back, sums a count
 * over a run's files, and formats duplicate counts and durations. Each reverse lookup runs the
 * forward function on every enumerator in a range and compares words. A word and its value
 * therefore stay paired only while the switch statements and the enum order agree.
 */
#include "RunReport.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace quarrymark {

QString outcomeName(FileOutcome outcome)
{
    switch (outcome) {
    case FileOutcome::Imported:
        return QStringLiteral("imported");
    case FileOutcome::NameTaken:
        return QStringLiteral("name_taken");
    case FileOutcome::NoTableName:
        return QStringLiteral("no_table_name");
    case FileOutcome::CouldNotConnect:
        return QStringLiteral("could_not_connect");
    case FileOutcome::FileUnreadable:
        return QStringLiteral("file_unreadable");
    case FileOutcome::NotText:
        return QStringLiteral("not_text");
    case FileOutcome::FileDamaged:
        return QStringLiteral("file_damaged");
    case FileOutcome::NeedsTooMuchMemory:
        return QStringLiteral("needs_too_much_memory");
    case FileOutcome::SeveralFiles:
        return QStringLiteral("several_files");
    case FileOutcome::EmptyFile:
        return QStringLiteral("empty_file");
    case FileOutcome::NamesCancelled:
        return QStringLiteral("names_cancelled");
    case FileOutcome::TableRefused:
        return QStringLiteral("table_refused");
    case FileOutcome::ColumnCountDiffers:
        return QStringLiteral("column_count_differs");
    case FileOutcome::ColumnNamesDiffer:
        return QStringLiteral("column_names_differ");
    case FileOutcome::ConnectionLost:
        return QStringLiteral("connection_lost");
    case FileOutcome::ServerRefusedWrites:
        return QStringLiteral("server_refused_writes");
    case FileOutcome::Cancelled:
        return QStringLiteral("cancelled");
    case FileOutcome::RolledBack:
        return QStringLiteral("rolled_back");
    case FileOutcome::InDoubt:
        return QStringLiteral("in_doubt");
    case FileOutcome::NotWhole:
        return QStringLiteral("not_whole");
    case FileOutcome::SettledEarlier:
        return QStringLiteral("settled_earlier");
    case FileOutcome::NotStarted:
        // NotStarted leaves the switch for the shared return below, which also answers any value
        // outside the enum.
        break;
    }
    return QStringLiteral("not_started");
}

std::optional<FileOutcome> outcomeOfName(const QString& name)
{
    // The loop runs from 0 through SettledEarlier, so it relies on SettledEarlier staying the last
    // enumerator. A word no enumerator gives, such as one a later version writes, yields nullopt.
    for (int value = 0; value <= int(FileOutcome::SettledEarlier); ++value) {
        if (outcomeName(FileOutcome(value)) == name)
            return FileOutcome(value);
    }
    return std::nullopt;
}

QString rollbackCauseName(RollbackCause cause)
{
    switch (cause) {
    case RollbackCause::LineRefused:
        return QStringLiteral("line_refused");
    case RollbackCause::Cancelled:
        return QStringLiteral("cancelled");
    case RollbackCause::ConnectionLost:
        return QStringLiteral("connection_lost");
    case RollbackCause::WritesRefused:
        return QStringLiteral("writes_refused");
    case RollbackCause::ServerUndid:
        return QStringLiteral("server_undid");
    case RollbackCause::ServerError:
        return QStringLiteral("server_error");
    case RollbackCause::CommitRefused:
        return QStringLiteral("commit_refused");
    case RollbackCause::FileDamaged:
        return QStringLiteral("file_damaged");
    case RollbackCause::FileUnreadable:
        return QStringLiteral("file_unreadable");
    case RollbackCause::NothingSent:
        return QStringLiteral("nothing_sent");
    case RollbackCause::None:
        break;
    }
    // None, and any value outside the enum, give an empty string.
    return {};
}

RollbackCause rollbackCauseOfName(const QString& name)
{
    // Starting after None means an empty or unknown word ends as None. The range stops at
    // NothingSent, the last enumerator.
    for (int value = int(RollbackCause::LineRefused); value <= int(RollbackCause::NothingSent); ++value) {
        if (rollbackCauseName(RollbackCause(value)) == name)
            return RollbackCause(value);
    }
    return RollbackCause::None;
}

// count is a pointer to a qint64 member, so one loop sums any of FileReport's counts:
// total(&FileReport::rowsStored) adds each file's rowsStored.
qint64 RunReport::total(qint64 FileReport::*count) const
{
    qint64 sum = 0;
    for (const FileReport& file : files)
        sum += file.*count;
    return sum;
}

bool RunReport::usedDuplicatePolicy() const
{
    // True as soon as one file has a nonempty onDuplicate; an empty file list gives false.
    return std::any_of(files.cbegin(), files.cend(),
                       [](const FileReport& file) { return !file.onDuplicate.isEmpty(); });
}

QString duplicatesText(qint64 leftOut, qint64 replaced)
{
    const QLocale numbers(QLocale::English, QLocale::UnitedStates);
    QStringList parts;
    // Zero counts add no part: (1234, 0) gives "left out as duplicates: 1,234", and (0, 0) gives
    // an empty string.
    if (leftOut > 0)
        parts.append(QStringLiteral("left out as duplicates: ") + numbers.toString(leftOut));
    if (replaced > 0)
        parts.append(QStringLiteral("replaced duplicates: ") + numbers.toString(replaced));
    return parts.join(QStringLiteral(", "));
}

QString durationText(double seconds)
{
    // Rounds to whole seconds first. 3725.4 gives 3725, which is 1 hour, 62 % 60 = 2 minutes and 5
    // seconds.
    const qint64 whole = std::llround(seconds);
    const qint64 hours = whole / 3600;
    // Minutes get two digits only when hours precede them: 3725 gives "1:02:05", while 125 gives
    // "2:05".
    const QString minutesAndSeconds = QStringLiteral("%1:%2")
                                          .arg(whole / 60 % 60, hours > 0 ? 2 : 1, 10, QChar(u'0'))
                                          .arg(whole % 60, 2, 10, QChar(u'0'));
    return hours > 0 ? QStringLiteral("%1:%2").arg(hours).arg(minutesAndSeconds) : minutesAndSeconds;
}

} // namespace quarrymark
