#include "FolderScan.h"

#include "FileHelpers.h"
#include "filelist/FileListAccess.h"
#include "platform/StepGuard.h"
#include "platform/UserInterface.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace quarrymark {
namespace {

// Folder paths and folder names this long or longer are not walked.
constexpr qsizetype kPathLimit = 260;

bool passesFolderTest(const QString& folder)
{
    if (isRootFolder(folder))
        return true;
    const std::optional<int> attributes = fileAttributes(folder);
    return !attributes || !isProtectedFolder(*attributes);
}

// A sub-folder name the walk accepts: short enough, no unsafe characters, not "." or "..".
bool isAcceptedSubFolderName(const QString& name)
{
    return name.size() < kPathLimit && !NameHasUnsafeChars(name) && !name.contains(u'?') && name != u"." &&
           name != u"..";
}

// Only real folders: a symbolic link to a folder could lead back up the tree.
bool isRealFolder(const QString& folder, const dirent& entry)
{
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type == DT_DIR;
    struct stat info = {};
    return ::lstat(QFile::encodeName(folder + QFile::decodeName(entry.d_name)).constData(), &info) == 0 &&
           S_ISDIR(info.st_mode);
}

enum class Listing { Complete, Unreachable, Failed };

Listing listingOutcome(int error)
{
    switch (error) {
    case 0:
        return Listing::Complete;
    case EACCES:
    case EPERM:
    case ENOENT:
    case ENOTDIR:
        return Listing::Unreachable;
    default:
        return Listing::Failed;
    }
}

// Appends the accepted sub-folders of the folder to found; those found before a failure stay.
Listing listSubFolders(const QString& folder, QStringList& found, UserInterface& ui)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return listingOutcome(errno);
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            error = errno;
            break;
        }
        if (!isRealFolder(folder, *entry))
            continue;
        ui.pumpEvents();
        const QString name = QFile::decodeName(entry->d_name);
        if (isAcceptedSubFolderName(name))
            found.append(folder + name + u'/');
    }
    ::closedir(dir);
    return listingOutcome(error);
}

} // namespace

bool isProtectedFolder(int attributes)
{
    constexpr int kProtected = DirectoryAttribute | SystemAttribute | HiddenAttribute;
    return attributes == kProtected || attributes == (kProtected | ReparsePointAttribute);
}

bool isRootFolder(const QString& folder)
{
    return folder.startsWith(u'/') && CleanPath(folder) == u"/";
}

void GetSubDirectories2016(QStringList& folders, bool recurse, UserInterface& ui)
{
    StepGuard guard(ui, ErrorLocation::folderScan());
    QStringList found;

    qsizetype position = 0;
    // A program that is ending stops walking at once.
    while (position < folders.size() && !ui.stopRequested()) {
        const QString folder = folders.at(position);
        bool removed = false;
        guard.step(100, [&] {
            if (!IsFolder(folder) || folder.size() >= kPathLimit)
                return;
            ui.pumpEvents();
            if (!passesFolderTest(folder))
                return;
            if (listSubFolders(folder, found, ui) == Listing::Unreachable) {
                // The first entry with this text goes; it is never behind the current one.
                folders.removeAt(folders.indexOf(folder));
                removed = true;
            }
        });
        if (!removed)
            ++position;
    }

    if (recurse && !found.isEmpty() && !ui.stopRequested())
        guard.step(102, [&] { GetSubDirectories2016(found, true, ui); });

    for (const QString& folder : std::as_const(found)) {
        guard.step(104, [&] {
            ui.pumpEvents();
            if (IsFolder(folder) && passesFolderTest(folder))
                folders.append(folder);
        });
    }
}

void AddFolderTreeFiles(const QString& folder, const QString& pattern, FileListAccess& list, UserInterface& ui)
{
    QStringList folders{folder + u'/'};
    GetSubDirectories2016(folders, true, ui);
    for (const QString& entry : std::as_const(folders)) {
        if (ui.stopRequested())
            return;
        const QString path = entry.chopped(1);
        for (const QString& name : ListFolderFiles(path, pattern)) {
            if (name.startsWith(u'~'))
                continue;
            const QString file = path + u'/' + name;
            if (!FileCanBeOpened(file))
                continue;
            // A file that vanished since it was opened has no attributes and is left out too.
            const std::optional<int> attributes = fileAttributes(file);
            if (attributes && *attributes != (HiddenAttribute | ArchiveAttribute))
                list.append(CleanPath(file));
        }
    }
}

} // namespace quarrymark
