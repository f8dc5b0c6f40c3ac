#pragma once

#include <QString>

namespace quarrymark {

// The file list as its adders see it: read every entry, append one at the end. The main window's list
// model stands behind it; tests use a plain list.
class FileListAccess
{
public:
    virtual ~FileListAccess() = default;

    virtual int count() const = 0;
    // The text of the entry at row 0 to count() - 1.
    virtual QString entryText(int row) const = 0;
    virtual void append(const QString& text) = 0;
};

} // namespace quarrymark
