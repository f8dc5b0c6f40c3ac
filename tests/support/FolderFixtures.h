#pragma once

#include "FileFixtures.h"
#include "ScriptedUserInterface.h"

#include "filelist/FileListAccess.h"
#include "folders/DesktopFolders.h"
#include "platform/Failure.h"

#include <QDir>
#include <QFile>
#include <QQueue>
#include <QStringList>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarrymark::test {

// The file list as a plain list of texts.
class StringFileList : public FileListAccess
{
public:
    StringFileList() = default;
    explicit StringFileList(QStringList entries) : entries(std::move(entries)) {}

    int count() const override { return int(entries.size()); }
    QString entryText(int row) const override { return entries.at(row); }
    void append(const QString& text) override { entries.append(text); }

    QStringList entries;
};

// Chooses folders from a queue (an empty queue answers like Cancel) and records every request.
class ScriptedDesktop : public DesktopFolders
{
public:
    struct PickRequest
    {
        QString title;
        QString startFolder;
        bool operator==(const PickRequest&) const = default;
    };

    QString pickFolder(const QString& title, const QString& startFolder) override
    {
        picks.append({title, startFolder});
        return answers.isEmpty() ? QString() : answers.dequeue();
    }
    void openFolder(const QString& path) override { opened.append(path); }

    QQueue<QString> answers;
    QList<PickRequest> picks;
    QStringList opened;
};

// Remembers the default answer of every prompt as well.
class PromptRecordingUserInterface : public ScriptedUserInterface
{
public:
    QString askText(const QString& prompt, const QString& title, const QString& defaultAnswer) override
    {
        defaults.append(defaultAnswer);
        return ScriptedUserInterface::askText(prompt, title, defaultAnswer);
    }

    QStringList defaults;
};

// The names in the order in which the file system lists the folder, which the scan keeps.
inline QStringList inListingOrder(const QString& folder, QStringList names)
{
    QStringList listed;
    if (DIR* dir = ::opendir(QFile::encodeName(folder).constData())) {
        while (const dirent* entry = ::readdir(dir))
            listed.append(QFile::decodeName(entry->d_name));
        ::closedir(dir);
    }
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString& a, const QString& b) { return listed.indexOf(a) < listed.indexOf(b); });
    return names;
}

// Takes away root's right to read everything for as long as it lives, so that a folder without permissions
// is refused as it would be for an ordinary user. Without root it changes nothing.
class UnprivilegedScope
{
public:
    UnprivilegedScope() : m_dropped(::geteuid() == 0 && ::seteuid(kNobody) == 0) {}
    ~UnprivilegedScope()
    {
        if (m_dropped && ::seteuid(0) != 0)
            std::abort();
    }
    UnprivilegedScope(const UnprivilegedScope&) = delete;
    UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;

    // True when this process can now be refused by file permissions.
    bool effective() const { return ::geteuid() != 0; }

private:
    static constexpr uid_t kNobody = 65534;
    bool m_dropped;
};

} // namespace quarrymark::test
