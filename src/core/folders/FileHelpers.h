#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quarrymark {

class FileListAccess;

// File attribute bits, as the folder scan tests them. On this system: directory for a folder, archive
// for a regular file, hidden for a name that starts with ".", reparse point for a symbolic link; system is
// never set (and read-only, bit 1, has no use here).
enum FileAttribute : int {
    HiddenAttribute = 2,
    SystemAttribute = 4,
    DirectoryAttribute = 16,
    ArchiveAttribute = 32,
    ReparsePointAttribute = 1024,
};

// The attribute value of a path; nothing when the path cannot be examined.
std::optional<int> fileAttributes(const QString& path);

// True when the file system knows the path, as a file or as a folder.
bool FileIsPresent(const QString& path);

// True when the path is a folder (a symbolic link to a folder counts).
bool IsFolder(const QString& path);

// Collapses doubled separators. A native path (starting with "/") loses every repeated "/"; backslashes
// are name characters there and stay. Any other path is taken in the Windows form: a leading run of
// backslashes becomes exactly two (a network path), and further on every pair of backslashes becomes one,
// in one pass from left to right.
QString CleanPath(const QString& path);

// True when an entry of the list has exactly this text (case-sensitive).
bool ListHasItem(const FileListAccess& list, const QString& text);

// True when the name matches the wildcard pattern: "*" any run of characters, "?" any one character,
// letter case ignored. A pattern ending in ".*" also matches names without that extension, so "*.*"
// matches every name.
bool matchesWildcard(const QString& name, const QString& pattern);

// The names (not paths) of the files of one folder that match the pattern and can be opened, hidden files
// included, folders left out, in the order in which the file system lists them. Throws Failure when the
// folder cannot be listed.
QStringList ListFolderFiles(const QString& folder, const QString& pattern);

// True when the path is a regular file that can be opened for reading now. Nothing is read.
bool FileCanBeOpened(const QString& path);

// True when a folder name holds a control character (below 32 or 127 to 159) or "?".
bool NameHasUnsafeChars(const QString& name);

} // namespace quarrymark
