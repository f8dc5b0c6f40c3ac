#pragma once

#include <QPersistentModelIndex>

namespace quarrymark {

class FileListModel;

// Reordering the file list by dragging an entry with the mouse: a click arms the clicked entry, and while
// a button is held every entry the pointer enters trades texts with it (a swap, not a shift), the moved
// text staying the dragged one. The dragged entry is followed through inserts and removals; once removed,
// nothing is exchanged until the next click.
class EntryDrag
{
public:
    explicit EntryDrag(FileListModel& model) : m_model(model) {}

    // A click on an entry: the selected entry becomes the dragged one (none when nothing is selected).
    void entryClicked();
    // Any mouse button pressed on / released over the list.
    void buttonPressed() { m_buttonDown = true; }
    void buttonReleased() { m_buttonDown = false; }
    bool buttonDown() const { return m_buttonDown; }

    // The pointer moved over the entry at this position (0 when over no entry). Returns the position whose
    // text was exchanged with the dragged one, now selected and dragged, or 0 when nothing was exchanged.
    int pointerMoved(int hoveredPosition);

    // Position of the dragged entry, 0 when there is none (never armed, or removed since).
    int dragPosition() const;

private:
    FileListModel& m_model;
    QPersistentModelIndex m_dragEntry;
    bool m_buttonDown = false;
};

// Screen heights (pixels from the top of the screen) above and below which an exchange scrolls the list.
inline constexpr int kScrollUpBelowY = 305;
inline constexpr int kScrollDownFromY = 365;

// The position to bring into view after an exchange with the entry at hoveredPosition, with the pointer at
// screenY: the entry above it high on the screen, the one below it low on the screen, if there is one;
// 0 for nothing to scroll.
int scrollPositionAfterExchange(int screenY, int hoveredPosition, int count);

} // namespace quarrymark
