#include "FileListDragController.h"

#include "PointerImage.h"
#include "actions/MainWindowActions.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListModelAccess.h"
#include "platform/UserInterface.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace quarrymark {
namespace {

QStringList localPaths(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    return droppedPaths(data->urls());
}

} // namespace

FileListDragController::FileListDragController(QAbstractItemView* view, FileListModel* model, UserInterface& ui,
                                               QString programFolder, QObject* parent)
    : QObject(parent ? parent : view), m_view(view), m_model(model), m_ui(ui), m_viewport(view->viewport()),
      m_programFolder(std::move(programFolder)), m_drag(*model)
{
    // Dragging an entry reorders the list; it never starts a transfer of its own.
    view->setDragEnabled(false);
    view->setDropIndicatorShown(false);
    view->setAcceptDrops(true);
    view->viewport()->setAcceptDrops(true);
    view->viewport()->installEventFilter(this);
    connect(view, &QAbstractItemView::pressed, this, &FileListDragController::entryPressed);
}

bool FileListDragController::acceptsDropData(const QMimeData* data)
{
    return !localPaths(data).isEmpty();
}

void FileListDragController::dropPaths(const QStringList& paths)
{
    FileListModelAccess list(*m_model);
    filesDropped(paths, list, m_ui);
}

namespace {

// The events of the list's viewport that the controller handles.
bool isPointerOrDropEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

bool FileListDragController::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport is destroyed as a child of the view, when the view is already half destroyed, and still gets
    // events then: the view is only looked at for the events handled here, which never come during destruction.
    if (!isPointerOrDropEvent(event->type()) || watched != m_viewport || !m_view || !m_model)
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_drag.buttonPressed();
        return false; // the view selects the entry and reports the press (entryPressed)
    case QEvent::MouseMove:
        // The hourglass that appears while an entry is armed is not to be covered by the drag pointer.
        if (m_ui.isBusy())
            m_view->viewport()->unsetCursor();
        if (!m_drag.buttonDown())
            return false;
        pointerMoved(static_cast<QMouseEvent*>(event)->position().toPoint());
        // The list's own handling would move the selection under the pointer.
        return true;
    case QEvent::MouseButtonRelease:
        m_drag.buttonReleased();
        m_view->viewport()->unsetCursor();
        return false;
    case QEvent::ContextMenu:
        // The context menu takes the button's release, which the list then never sees: no drag may go on
        // once the menu is gone.
        m_drag.buttonReleased();
        m_view->viewport()->unsetCursor();
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (acceptsDropData(drag->mimeData())) {
            // Files are only ever copied into the list: never tell the source it may remove them.
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!acceptsDropData(drop->mimeData())) {
            drop->ignore();
            return true;
        }
        const QStringList paths = localPaths(drop->mimeData());
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        dropPaths(paths);
        return true;
    }
    default:
        return false;
    }
}

void FileListDragController::entryPressed(const QModelIndex& index)
{
    if (!index.isValid() || index.model() != m_model)
        return;
    showDragPointer();
    // The pressed entry is the selected one, whether or not the window has passed the view's selection on yet.
    m_model->select(index.row() + 1);
    m_drag.entryClicked();
}

void FileListDragController::showDragPointer()
{
    // Loaded at every click, so a replaced file is picked up; a missing or bad one keeps the standard pointer.
    const std::optional<QCursor> pointer =
        loadPointerFile(m_programFolder + u'/' + QString::fromLatin1(kDragPointerFile));
    if (pointer && !m_ui.isBusy())
        m_view->viewport()->setCursor(*pointer);
    else
        m_view->viewport()->unsetCursor();
}

void FileListDragController::pointerMoved(const QPoint& viewportPosition)
{
    const QModelIndex hovered = m_view->indexAt(viewportPosition);
    const int hoveredPosition = hovered.isValid() ? hovered.row() + 1 : 0;
    const int exchanged = m_drag.pointerMoved(hoveredPosition);
    if (exchanged == 0)
        return;
    const QModelIndex selected = m_model->index(exchanged - 1);
    if (QItemSelectionModel* selection = m_view->selectionModel(); selection && selection->currentIndex() != selected)
        selection->setCurrentIndex(selected, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (const int shown = scrollPositionAfterExchange(screenY(), exchanged, m_model->count()))
        m_view->scrollTo(m_model->index(shown - 1), QAbstractItemView::EnsureVisible);
}

int FileListDragController::screenY() const
{
    return m_screenY ? m_screenY() : QCursor::pos().y();
}

} // namespace quarrymark
