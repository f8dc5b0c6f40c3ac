/*
 * Keeps the order of files imported side by side and passes a worker's reads of the run's context
 * through a call queue. FileOrder holds each file's prepared and ended flags and its name to list
 * under one mutex, and wakes waiters whenever a file changes. QueuedRunContext wraps each context
 * read in a lambda handed to the call queue, adding the names of earlier files to the table list.
 */
#include "ImportQueue.h"

#include "platform/CallQueue.h"

namespace quarrymark {

FileOrder::FileOrder(int fileCount) : m_files(fileCount) {}

void FileOrder::tablePrepared(int number, const QString& listedName)
{
    const std::lock_guard lock(m_mutex);
    // Files are numbered from 1, so file n sits at index n - 1.
    FileState& file = m_files[number - 1];
    // A second report for the same file keeps the first name.
    if (file.prepared)
        return;
    file.prepared = true;
    file.name = listedName;
    m_changed.notify_all();
}

void FileOrder::fileEnded(int number)
{
    const std::lock_guard lock(m_mutex);
    // Ending also marks the file prepared, so a file that ends without a table still lets the next
    // one start.
    m_files[number - 1].prepared = true;
    m_files[number - 1].ended = true;
    m_changed.notify_all();
}

void FileOrder::waitForEarlierFiles(int number)
{
    std::unique_lock lock(m_mutex);
    // The predicate is checked again on each notify; for file 1 the loop is empty and it returns
    // at once.
    m_changed.wait(lock, [&] {
        for (int n = 1; n < number; ++n) {
            if (!m_files.at(n - 1).ended)
                return false;
        }
        return true;
    });
}

bool FileOrder::prepared(int number) const
{
    const std::lock_guard lock(m_mutex);
    return m_files.at(number - 1).prepared;
}

bool FileOrder::ended(int number) const
{
    const std::lock_guard lock(m_mutex);
    return m_files.at(number - 1).ended;
}

QStringList FileOrder::namesToList(int number) const
{
    const std::lock_guard lock(m_mutex);
    QStringList names;
    for (int n = 1; n < number; ++n) {
        if (!m_files.at(n - 1).name.isEmpty())
            names.prepend(m_files.at(n - 1).name);
    }
    return names;
}

QString FileOrder::takeNameToList(int number)
{
    const std::lock_guard lock(m_mutex);
    QString name;
    // The swap leaves an empty name behind, so each name is handed out once.
    std::swap(name, m_files[number - 1].name);
    return name;
}

template <typename Fn> auto QueuedRunContext::read(Fn&& fn) const
{
    decltype(fn()) value{};
    m_calls.call([&] { value = fn(); });
    return value;
}

int QueuedRunContext::fileCount() const
{
    return read([&] { return m_target.fileCount(); });
}

QString QueuedRunContext::filePath(int position) const
{
    return read([&] { return m_target.filePath(position); });
}

QStringList QueuedRunContext::tableList() const
{
    // Read on the window's thread, where names are listed: a name is either listed or still to be, never both.
    return read([&] { return m_order.namesToList(m_fileNumber) + m_target.tableList(); });
}

QString QueuedRunContext::selectedTable() const
{
    return read([&] { return m_target.selectedTable(); });
}

ConnectionSettings QueuedRunContext::connectionSettings() const
{
    return read([&] { return m_target.connectionSettings(); });
}

QString QueuedRunContext::runsFolder() const
{
    return read([&] { return m_target.runsFolder(); });
}

qsizetype QueuedRunContext::fileChunkBytes() const
{
    return read([&] { return m_target.fileChunkBytes(); });
}

} // namespace quarrymark
