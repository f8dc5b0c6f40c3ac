#pragma once

#include "ImportRun.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>

namespace quarrymark {

class CallQueue;

// What the files of a run imported side by side keep in list order, shared by the window's thread and the
// workers: a file starts once the file before it has made its table (or ended without one), so tables are made
// in list order; a file's boxes wait until every file before it has ended, so the person sees them as in a run of
// one file at a time; and the names to list wait for the files before them.
class FileOrder
{
public:
    explicit FileOrder(int fileCount);

    // From the file's worker: its table is made or refused (`listedName` is the name to list when the file ends;
    // empty for none), or it ends without one.
    void tablePrepared(int number, const QString& listedName);
    void fileEnded(int number);
    // From the file's worker: returns once every file before it has ended.
    void waitForEarlierFiles(int number);

    bool prepared(int number) const;
    bool ended(int number) const;
    // The names that files before `number` will list and have not yet, newest first as the list shows them.
    QStringList namesToList(int number) const;
    // From the window's thread, for an ended file: the name it lists (empty for none), which is then listed.
    QString takeNameToList(int number);

private:
    struct FileState
    {
        bool prepared = false;
        bool ended = false;
        QString name;
    };

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<FileState> m_files;
};

// The run's context as a worker sees it: every value is read on the window's thread, as in a run of one file at a
// time (the options when the file starts); the table list holds the names the files before this one will list, and a
// name to list is left to the run, which lists the names in list order as the files end.
class QueuedRunContext : public ImportRunContext
{
public:
    // `options`: the options as they were when the run started the file (a file reads them once, as it starts).
    QueuedRunContext(ImportRunContext& target, CallQueue& calls, const FileOrder& order, int fileNumber,
                     ImportOptions options)
        : m_target(target), m_calls(calls), m_order(order), m_fileNumber(fileNumber), m_options(std::move(options))
    {
    }

    int fileCount() const override;
    QString filePath(int position) const override;
    ImportOptions options() const override { return m_options; }
    QStringList tableList() const override;
    QString selectedTable() const override;
    void addTableAtTop(const QString&) override {}
    ConnectionSettings connectionSettings() const override;
    QString runsFolder() const override;
    qsizetype fileChunkBytes() const override;

private:
    template <typename Fn> auto read(Fn&& fn) const;

    ImportRunContext& m_target;
    CallQueue& m_calls;
    const FileOrder& m_order;
    int m_fileNumber;
    ImportOptions m_options;
};

} // namespace quarrymark
