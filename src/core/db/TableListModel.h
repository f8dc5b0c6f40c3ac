#pragma once

#include "platform/ConnectionSettings.h"

#include <QAbstractListModel>
#include <QString>
#include <QStringList>

namespace quarrymark {

class UserInterface;

// The tables an append can go to: names in the server's order (never sorted), with at most one selected
// (-1 = none). Filled from the server by FillTableList; the import run puts the tables it creates at the top.
class TableListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    int count() const { return static_cast<int>(m_entries.size()); }
    QStringList entries() const { return m_entries; }
    void append(const QString& name);
    // The selection stays on the name it was on.
    void addAtTop(const QString& name);
    void clear();

    int selectedIndex() const { return m_selected; }
    // -1 selects nothing; any other index outside the list throws Failure.
    void setSelectedIndex(int index);
    // The selected name; a null text when nothing is selected.
    QString selectedText() const;

signals:
    void selectedIndexChanged(int index);

private:
    void setSelected(int index);

    QStringList m_entries;
    int m_selected = -1;
};

// Whether the catalogue leaves a table out: its first three characters, in any letter case, are "sys".
bool IsSystemTableName(const QString& name);

// Fills the list with the tables of the database the connection values name, less the "sys" ones, in the
// server's order. The list is cleared only once the connection has opened, so values that do not connect
// leave it as it was. Lets window events run between names. Failures (the server's or the client library's
// own message) are thrown to the caller.
void FillTableList(TableListModel& list, const ConnectionSettings& settings, UserInterface& ui);

} // namespace quarrymark
