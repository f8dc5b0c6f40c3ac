#include "FileHelpers.h"

#include "filelist/FileListAccess.h"
#include "platform/Failure.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarrymark {
namespace {

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

QString lastComponent(const QString& path)
{
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == u'/')
        --end;
    const qsizetype slash = path.lastIndexOf(u'/', end - 1);
    return path.mid(slash + 1, end - slash - 1);
}

bool isHiddenName(const QString& name)
{
    return name.startsWith(u'.') && name != u"." && name != u"..";
}

// Every pair of separators becomes one, in one pass from left to right: a run of three leaves two.
QString collapsePairs(QStringView text, QChar separator)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        result.append(text.at(i));
        if (text.at(i) == separator && i + 1 < text.size() && text.at(i + 1) == separator)
            ++i;
    }
    return result;
}

QString collapseRuns(QStringView text, QChar separator)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c == separator && result.endsWith(separator))
            continue;
        result.append(c);
    }
    return result;
}

bool sameLetter(QChar a, QChar b)
{
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

bool matchesPlainWildcard(QStringView name, QStringView pattern)
{
    qsizetype n = 0;
    qsizetype p = 0;
    qsizetype starAt = -1;
    qsizetype resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern.at(p) == u'*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && (pattern.at(p) == u'?' || sameLetter(pattern.at(p), name.at(n)))) {
            ++p;
            ++n;
        } else if (starAt >= 0) {
            // Let the last star take one more character and try again from there.
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern.at(p) == u'*')
        ++p;
    return p == pattern.size();
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

std::optional<int> fileAttributes(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QByteArray native = nativePath(path);
    struct stat info = {};
    if (::lstat(native.constData(), &info) != 0)
        return std::nullopt;
    int value = 0;
    if (S_ISLNK(info.st_mode)) {
        value |= ReparsePointAttribute;
        // A dangling link is still a link; it is neither a file nor a folder.
        if (::stat(native.constData(), &info) != 0)
            info.st_mode = 0;
    }
    if (S_ISDIR(info.st_mode))
        value |= DirectoryAttribute;
    else if (S_ISREG(info.st_mode))
        value |= ArchiveAttribute;
    if (isHiddenName(lastComponent(path)))
        value |= HiddenAttribute;
    return value;
}

bool FileIsPresent(const QString& path)
{
    struct stat info = {};
    return !path.isEmpty() && ::stat(nativePath(path).constData(), &info) == 0;
}

bool IsFolder(const QString& path)
{
    const std::optional<int> attributes = fileAttributes(path);
    return attributes && (*attributes & DirectoryAttribute) != 0;
}

QString CleanPath(const QString& path)
{
    if (path.startsWith(u'/'))
        return collapseRuns(path, u'/');
    if (!path.startsWith(u'\\'))
        return collapsePairs(path, u'\\');
    qsizetype k = 1;
    while (k < path.size() && path.at(k) == u'\\')
        ++k;
    return QStringLiteral("\\\\") + collapsePairs(QStringView(path).mid(k), u'\\');
}

bool ListHasItem(const FileListAccess& list, const QString& text)
{
    bool found = false;
    for (int row = 0; row < list.count(); ++row) {
        if (list.entryText(row) == text)
            found = true;
    }
    return found;
}

bool matchesWildcard(const QString& name, const QString& pattern)
{
    if (matchesPlainWildcard(name, pattern))
        return true;
    return pattern.endsWith(u".*") && matchesPlainWildcard(name, QStringView(pattern).chopped(2));
}

QStringList ListFolderFiles(const QString& folder, const QString& pattern)
{
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    DIR* dir = ::opendir(nativePath(prefix).constData());
    if (!dir) {
        const int error = errno;
        // A folder that is gone (or was never one) has no files: a scan that met it a moment earlier goes on.
        if (error == ENOENT || error == ENOTDIR)
            return {};
        throw Failure(QStringLiteral("Cannot list the folder \"%1\": %2").arg(prefix, errorText(error)));
    }
    QStringList names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        if (entry->d_type == DT_DIR)
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        if (name == u"." || name == u"..")
            continue;
        // Opening the file also leaves out folders whose entry type the file system does not tell.
        if (matchesWildcard(name, pattern) && FileCanBeOpened(prefix + name))
            names.append(name);
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0)
        throw Failure(QStringLiteral("Cannot list the folder \"%1\": %2").arg(prefix, errorText(error)));
    return names;
}

bool FileCanBeOpened(const QString& path)
{
    if (path.isEmpty())
        return false;
    // Only regular files are opened at all: opening a device can act on it.
    struct stat before = {};
    if (::stat(nativePath(path).constData(), &before) != 0 || !S_ISREG(before.st_mode))
        return false;
    // Non-blocking, so that a pipe put in the file's place meanwhile never waits for a writer.
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info = {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
}

bool NameHasUnsafeChars(const QString& name)
{
    for (const QChar c : name) {
        const char16_t code = c.unicode();
        if (code < 32 || (code >= 127 && code <= 159) || code == u'?')
            return true;
    }
    return false;
}

} // namespace quarrymark
