#pragma once

#include <QString>
#include <QStringList>

namespace quarrymark {

class FileListAccess;
class UserInterface;

// A folder that the scan neither lists as a start folder nor descends into: exactly directory + system +
// hidden, with or without the reparse point bit.
bool isProtectedFolder(int attributes);

// True for the root of the file system, however many separators spell it.
bool isRootFolder(const QString& folder);

// Extends the list (entries end in "/") by every accepted sub-folder of its entries, level by level: first
// the children of all entries, then the grandchildren, and so on. A folder whose sub-folders cannot be
// listed because it is not reachable (permission denied, gone) is removed from the list without a message.
// Symbolic links to folders are not followed, so the walk always ends. Lets pending events run once per
// folder and once per sub-folder.
void GetSubDirectories2016(QStringList& folders, bool recurse, UserInterface& ui);

// Appends to the file list, in the scan's order, the cleaned path of every file of the folder and of all
// its accepted sub-folders that matches the pattern, can be opened, is not a temporary "~" file and is not
// a plain hidden file. No duplicate test. Throws Failure when a folder of the tree cannot be listed.
void AddFolderTreeFiles(const QString& folder, const QString& pattern, FileListAccess& list, UserInterface& ui);

} // namespace quarrymark
