#pragma once

#include <QString>

namespace quarrymark {

// What the folder operations ask of the desktop: choosing a folder and showing one in the file manager.
class DesktopFolders
{
public:
    virtual ~DesktopFolders() = default;

    // A modal folder chooser with the title as its instruction line, the start folder preselected when
    // given. The chosen folder's path (no trailing "/" except for the root), or empty text on Cancel.
    virtual QString pickFolder(const QString& title, const QString& startFolder) = 0;
    // Asks the desktop to show the folder; the outcome is not reported.
    virtual void openFolder(const QString& path) = 0;
};

} // namespace quarrymark
