#pragma once

#include "filelist/EntryDrag.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractItemView;
class QMimeData;

namespace quarrymark {

class FileListModel;
class UserInterface;

// The mouse side of the file list, attached to a view that shows a FileListModel (no subclass needed):
// - files and folders dropped from the desktop are appended (a folder as every file of its tree), and other
//   data is refused while it is dragged over the list;
// - pressing on an entry and moving over the others with the button held walks its text along the list,
//   with the drag pointer from "drag.ico" beside the program while the button is held.
// The list stays a drop target whatever is clicked. The window's hourglass is never covered: while the
// window is busy the list shows no pointer of its own.
class FileListDragController : public QObject
{
    Q_OBJECT

public:
    // ui is the main window's: its busy state, and the events let through while a dropped folder is walked.
    FileListDragController(QAbstractItemView* view, FileListModel* model, UserInterface& ui, QString programFolder,
                           QObject* parent = nullptr);

    // True for data that holds at least one local file or folder.
    static bool acceptsDropData(const QMimeData* data);

    // Test-only hook: the pointer's height on the screen, in place of the real pointer position.
    void setScreenYForTesting(std::function<int()> screenY) { m_screenY = std::move(screenY); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Appends the dropped paths in order (filesDropped).
    void dropPaths(const QStringList& paths);
    void entryPressed(const QModelIndex& index);
    void pointerMoved(const QPoint& viewportPosition);
    void showDragPointer();
    int screenY() const;

    QPointer<QAbstractItemView> m_view;
    QPointer<FileListModel> m_model;
    UserInterface& m_ui;
    // Only compared with the watched object: the filter must not reach the view through it while it is destroyed.
    const QObject* m_viewport;
    QString m_programFolder;
    EntryDrag m_drag;
    std::function<int()> m_screenY;
};

} // namespace quarrymark
