/*
 * Lets a pressed pointer drag the selected file-list entry by exchanging its text with the entry
 * under the pointer. Positions count from 1, and 0 means none. The dragged entry is held as a
 * persistent index so that its row follows changes to the list.
 */
#include "EntryDrag.h"

#include "FileListModel.h"

namespace quarrymark {

void EntryDrag::entryClicked()
{
    const int selected = m_model.selectedPosition();
    m_dragEntry = selected > 0 ? QPersistentModelIndex(m_model.index(selected - 1)) : QPersistentModelIndex();
}

int EntryDrag::dragPosition() const
{
    return m_dragEntry.isValid() ? m_dragEntry.row() + 1 : 0;
}

int EntryDrag::pointerMoved(int hoveredPosition)
{
    if (!m_buttonDown)
        return 0;
    const int dragged = dragPosition();
    if (hoveredPosition < 1 || hoveredPosition > m_model.count() || dragged == 0)
        return 0;
    const QString text = m_model.text(dragged);
    const QString hoveredText = m_model.text(hoveredPosition);
    // Equal texts are not exchanged, and the selection stays where it is.
    if (text == hoveredText)
        return 0;
    m_model.setText(dragged, hoveredText);
    m_model.setText(hoveredPosition, text);
    m_model.select(hoveredPosition);
    m_dragEntry = QPersistentModelIndex(m_model.index(hoveredPosition - 1));
    return hoveredPosition;
}

int scrollPositionAfterExchange(int screenY, int hoveredPosition, int count)
{
    // Near the top, the list scrolls to the entry above; near the bottom, to the one below. 0
    // means no scroll, which is also the result at either end of the list.
    if (screenY < kScrollUpBelowY)
        return hoveredPosition >= 2 ? hoveredPosition - 1 : 0;
    if (screenY >= kScrollDownFromY)
        return count >= hoveredPosition + 1 ? hoveredPosition + 1 : 0;
    return 0;
}

} // namespace quarrymark
