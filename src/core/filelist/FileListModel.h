#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>

#include <functional>

namespace quarrymark {

class UserInterface;

// The ordered list of files the next import loads: one path text per entry, positions 1 to count,
// duplicates allowed. One entry at most is selected (position 0 = none). The remove, clear and move
// operations do nothing while the window is busy; appending and reading never look at it.
class FileListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // isBusy tells whether the window shows the hourglass; without one the list is never busy.
    explicit FileListModel(std::function<bool()> isBusy = {}, QObject* parent = nullptr);

    void setBusyCheck(std::function<bool()> isBusy);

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

    // The Delete key and the double-click: removes the selected entry. No report of its own.
    void removeSelected();
    // "Clear List", "Move Up", "Move Down": their steps run under the common error report.
    void clearList(UserInterface& ui);
    void moveUp(UserInterface& ui);
    void moveDown(UserInterface& ui);

signals:
    void selectedPositionChanged(int position);
    // The window scrolls the entry into view / gives the list the keyboard focus.
    void scrollToRequested(int position);
    void focusRequested();

private:
    bool busy() const { return m_isBusy && m_isBusy(); }
    void requirePosition(int position, int last) const;
    void setSelected(int position);

    QStringList m_entries;
    int m_selected = 0;
    std::function<bool()> m_isBusy;
};

} // namespace quarrymark
