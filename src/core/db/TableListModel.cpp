/*
 * A flat list model of table names whose single selection is an index kept beside the rows. Every
 * change of that index goes through setSelected, which emits selectedIndexChanged only when the
 * index actually changes. FillTableList opens a connection, clears the list, reads the first
 * column of kShowTables and appends each name that IsSystemTableName does not exclude.
 */
#include "TableListModel.h"

#include "import/SqlText.h"
#include "platform/Connection.h"
#include "platform/ConnectionString.h"
#include "platform/Failure.h"
#include "platform/UserInterface.h"

namespace quarrymark {

int TableListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant TableListModel::data(const QModelIndex& index, int role) const
{
    // checkIndex turns away child indexes and rows outside the list before the row is read.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_entries.at(index.row());
    return {};
}

void TableListModel::append(const QString& name)
{
    beginInsertRows({}, count(), count());
    m_entries.append(name);
    endInsertRows();
}

void TableListModel::addAtTop(const QString& name)
{
    beginInsertRows({}, 0, 0);
    m_entries.prepend(name);
    endInsertRows();
    // Prepending moves every row down by one, so a selection on row 2 becomes row 3 and stays on
    // the same name.
    if (m_selected >= 0)
        setSelected(m_selected + 1);
}

void TableListModel::clear()
{
    if (!m_entries.isEmpty()) {
        beginResetModel();
        m_entries.clear();
        endResetModel();
    }
    // The selection is reset even when the list was already empty.
    setSelected(-1);
}

void TableListModel::setSelectedIndex(int index)
{
    if (index < -1 || index >= count())
        throw Failure(QStringLiteral("Invalid property value: the table list has no index %1.").arg(index));
    setSelected(index);
}

QString TableListModel::selectedText() const
{
    return m_selected >= 0 ? m_entries.at(m_selected) : QString();
}

void TableListModel::setSelected(int index)
{
    if (index == m_selected)
        return;
    m_selected = index;
    emit selectedIndexChanged(index);
}

bool IsSystemTableName(const QString& name)
{
    // left(3) of a shorter name is the whole name, so "sy" is not a system name.
    return name.left(3).toLower() == u"sys";
}

void FillTableList(TableListModel& list, const ConnectionSettings& settings, UserInterface& ui)
{
    Connection connection;
    connection.open(BuildConnectionString(settings));
    list.clear();
    // The whole result is read at once (a client-side copy); the names are then added one by one.
    const QStringList names = connection.firstColumn(QString::fromLatin1(kShowTables));
    for (const QString& name : names) {
        ui.pumpEvents();
        if (!IsSystemTableName(name))
            list.append(name);
    }
    connection.close();
}

} // namespace quarrymark
