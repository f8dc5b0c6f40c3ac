#include "FileListModel.h"

#include "platform/Failure.h"
#include "platform/StepGuard.h"

namespace quarrymark {

FileListModel::FileListModel(std::function<bool()> isBusy, QObject* parent)
    : QAbstractListModel(parent), m_isBusy(std::move(isBusy))
{
}

void FileListModel::setBusyCheck(std::function<bool()> isBusy)
{
    m_isBusy = std::move(isBusy);
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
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
    beginInsertRows({}, position - 1, position - 1);
    m_entries.insert(position - 1, text);
    endInsertRows();
    if (m_selected >= position)
        setSelected(m_selected + 1);
}

void FileListModel::remove(int position)
{
    requirePosition(position, count());
    beginRemoveRows({}, position - 1, position - 1);
    m_entries.removeAt(position - 1);
    endRemoveRows();
    if (m_selected == position)
        setSelected(0);
    else if (m_selected > position)
        setSelected(m_selected - 1);
}

void FileListModel::clear()
{
    if (m_entries.isEmpty())
        return;
    beginResetModel();
    m_entries.clear();
    endResetModel();
    setSelected(0);
}

void FileListModel::select(int position)
{
    if (position != 0)
        requirePosition(position, count());
    setSelected(position);
}

void FileListModel::setSelected(int position)
{
    if (position == m_selected)
        return;
    m_selected = position;
    emit selectedPositionChanged(position);
}

void FileListModel::removeSelected()
{
    if (busy() || count() == 0 || m_selected == 0)
        return;
    remove(m_selected);
}

void FileListModel::clearList(UserInterface& ui)
{
    StepGuard guard(ui, ErrorLocation::handler(QStringLiteral("Form2.PushButton10_Click")));
    guard.step(100, [&] {
        if (!busy())
            clear();
    });
}

// A move puts a copy of the selected text in its new place and then removes the old entry; an entry is
// nothing but its text, so nothing else needs carrying over.
void FileListModel::moveUp(UserInterface& ui)
{
    StepGuard guard(ui, ErrorLocation::handler(QStringLiteral("Form2.PushButton2_Click")));
    if (guard.condition(100, [&] { return busy(); }))
        return;
    if (guard.condition(102, [&] { return count() == 0; }))
        return;
    int p = 0;
    guard.step(104, [&] { p = m_selected; });
    // With nothing selected there is nothing to move.
    if (p == 0)
        return;
    if (guard.condition(106, [&] { return p <= 1; })) {
        guard.step(118, [&] { emit focusRequested(); });
        return;
    }
    guard.step(108, [&] { insert(p - 1, text(p)); });
    guard.step(110, [&] { remove(p + 1); });
    guard.step(112, [&] { select(p - 1); });
    guard.step(114, [&] { emit scrollToRequested(p - 1); });
    guard.step(116, [&] { emit focusRequested(); });
}

void FileListModel::moveDown(UserInterface& ui)
{
    StepGuard guard(ui, ErrorLocation::handler(QStringLiteral("Form2.PushButton7_Click")));
    if (guard.condition(100, [&] { return busy(); }))
        return;
    if (guard.condition(102, [&] { return count() == 0; }))
        return;
    int p = 0;
    guard.step(104, [&] { p = m_selected; });
    if (p == 0)
        return;
    if (guard.condition(106, [&] { return p >= count(); })) {
        guard.step(118, [&] { emit focusRequested(); });
        return;
    }
    guard.step(108, [&] { insert(p + 2, text(p)); });
    guard.step(110, [&] { remove(p); });
    guard.step(112, [&] { select(p + 1); });
    guard.step(114, [&] { emit scrollToRequested(p + 1); });
    guard.step(116, [&] { emit focusRequested(); });
}

} // namespace quarrymark
