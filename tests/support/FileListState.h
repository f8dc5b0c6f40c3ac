#pragma once

#include "filelist/FileListModel.h"

#include <QString>

namespace quarrymark::test {

// The list's entries as one text ("ABCDE"), the selected one in brackets ("AB[C]DE"), so that one
// comparison shows the whole state.
inline QString listState(const FileListModel& model)
{
    QString text;
    for (int position = 1; position <= model.count(); ++position) {
        const QString entry = model.text(position);
        text += position == model.selectedPosition() ? u'[' + entry + u']' : entry;
    }
    return text;
}

// One entry per letter, then selects a position (0 for none).
inline void fillList(FileListModel& model, const QString& letters, int selected)
{
    for (const QChar letter : letters)
        model.append(QString(letter));
    model.select(selected);
}

} // namespace quarrymark::test
