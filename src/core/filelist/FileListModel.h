#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>

namespace quarrymark {

// The ordered list of files the next import loads: one path text per entry, positions 1 to count,
// duplicates allowed. One entry at most is selected (position 0 = none). A plain list: what the buttons
// and keys do with it, and when they do nothing, is in actions/MainWindowActions.
class FileListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit FileListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The list itself. Positions are 1-based; a position outside the list throws Failure.
    int count() const { return static_cast<int>(m_entries.size()); }
    QStringList entries() const { return m_entries; }
    QString text(int position) const;
    void setText(int position, const QString& text);
    void append(const QString& text);
    // Inserts before the entry at position (count + 1 appends); the entries from there on move down one.
    void insert(int position, const QString& text);
    void remove(int position);
    void clear();

    // The selected entry follows its entry through inserts and removals; removing it selects nothing.
    int selectedPosition() const { return m_selected; }
    // 0 selects nothing.
    void select(int position);

signals:
    void selectedPositionChanged(int position);

private:
    void requirePosition(int position, int last) const;
    void setSelected(int position);

    QStringList m_entries;
    int m_selected = 0;
};

} // namespace quarrymark
