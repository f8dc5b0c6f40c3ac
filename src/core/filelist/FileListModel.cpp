/*
 * Keeps the file list as a Qt list model of path texts, with an optional selected position kept
 * beside it. Public calls use 1-based positions; each one is checked by requirePosition and turned
 * into the 0-based row that Qt and the string list use. Every change to the entries sits between
 * the matching begin/end notification, so that attached views and persistent indexes follow it.
 * Inserts, removals and clear then shift or drop the selected position, and
 * selectedPositionChanged is emitted only when that number actually changes.
 */
#include "FileListModel.h"

#include "platform/Failure.h"

namespace quarrymark {

FileListModel::FileListModel(QObject* parent) : QAbstractListModel(parent) {}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list has rows only under the invalid root index; any valid parent reports none.
    return parent.isValid() ? 0 : count();
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    // checkIndex rejects indexes of another model and rows out of range, so the at() below stays
    // in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // No tooltip per entry: the list's own tooltip is the one to show over it.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_entries.at(index.row());
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("Text Files");
    return {};
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

void FileListModel::requirePosition(int position, int last) const
{
    // last is inclusive. text, setText and remove pass count(), while insert passes count() + 1 so
    // that one past the end is allowed: with 3 entries, insert(4) appends but insert(5) throws.
    if (position < 1 || position > last)
        throw Failure(QStringLiteral("Index out of bounds: the file list has no position %1.").arg(position));
}

QString FileListModel::text(int position) const
{
    requirePosition(position, count());
    return m_entries.at(position - 1);
}

void FileListModel::setText(int position, const QString& text)
{
    requirePosition(position, count());
    m_entries[position - 1] = text;
    const QModelIndex changed = index(position - 1);
    emit dataChanged(changed, changed);
}

void FileListModel::append(const QString& text)
{
    insert(count() + 1, text);
}

void FileListModel::insert(int position, const QString& text)
{
    requirePosition(position, count() + 1);
    // The begin/end pair must wrap the list change so that persistent indexes, such as a dragged
    // entry, move with their rows.
    beginInsertRows({}, position - 1, position - 1);
    m_entries.insert(position - 1, text);
    endInsertRows();
    // An insert at or above the selection pushes it down: with position 2 selected, inserting at 2
    // selects 3.
    if (m_selected >= position)
        setSelected(m_selected + 1);
}

void FileListModel::remove(int position)
{
    requirePosition(position, count());
    beginRemoveRows({}, position - 1, position - 1);
    m_entries.removeAt(position - 1);
    endRemoveRows();
    // With position 5 selected, removing 2 selects 4; removing 5 itself selects nothing.
    if (m_selected == position)
        setSelected(0);
    else if (m_selected > position)
        setSelected(m_selected - 1);
}

void FileListModel::clear()
{
    // An empty list sends no reset and keeps the selection as it is.
    if (m_entries.isEmpty())
        return;
    beginResetModel();
    m_entries.clear();
    endResetModel();
    setSelected(0);
}

void FileListModel::select(int position)
{
    // Only a nonzero position is bounds-checked, so 0 always clears the selection.
    if (position != 0)
        requirePosition(position, count());
    setSelected(position);
}

void FileListModel::setSelected(int position)
{
    // A selection that does not change emits nothing.
    if (position == m_selected)
        return;
    m_selected = position;
    emit selectedPositionChanged(position);
}

} // namespace quarrymark
