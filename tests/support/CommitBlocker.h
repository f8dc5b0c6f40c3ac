#pragma once

#include "platform/Connection.h"
#include "platform/Failure.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <thread>

namespace quarrymark::test {

// Makes a COMMIT go unanswered. Once told to, it takes a backup stage on a session of its own that holds every
// COMMIT of the server (BACKUP STAGE BLOCK_COMMIT) while plain InnoDB writes go on; then it kills the first
// connection to `database` that the server shows in a COMMIT for a second, and lets the commits go again.
// What becomes of the killed transaction is the server's: a single server undoes it ("Waiting for backup
// lock"); a Galera node, which stops replicating for the stage, has it waiting for certification, and
// commits it once the stage ends. The stages before that one hold DDL, so the file's table must be there
// before it is told. It all happens on a thread of its own, as the import waits in its COMMIT.
class CommitBlocker
{
public:
    CommitBlocker(const QString& connectionString, const QString& database)
        : m_thread([this, connectionString, database] { watch(connectionString, database); })
    {
    }
    ~CommitBlocker() { join(); }
    CommitBlocker(const CommitBlocker&) = delete;
    CommitBlocker& operator=(const CommitBlocker&) = delete;

    // Holds the server's commits from now on; returns once they are held (false when the stage could not be
    // taken within a minute).
    bool block()
    {
        m_block = true;
        for (int wait = 0; wait < 6000 && !m_blocked && !m_failed; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return m_blocked;
    }
    void join()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool killed() const { return m_killed; }

private:
    void watch(const QString& connectionString, const QString& database)
    {
        try {
            Connection admin;
            admin.open(connectionString);
            while (!m_block && !m_stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (m_stop)
                return;
            admin.execute(QStringLiteral("BACKUP STAGE START"));
            admin.execute(QStringLiteral("BACKUP STAGE BLOCK_COMMIT"));
            m_blocked = true;
            while (!m_stop && !m_killed) {
                const QStringList ids = admin.firstColumn(
                    QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '%1' AND INFO = 'COMMIT' "
                                   "AND TIME >= 1 AND ID <> CONNECTION_ID()")
                        .arg(database));
                if (!ids.isEmpty()) {
                    admin.execute(QStringLiteral("KILL CONNECTION %1").arg(ids.first()));
                    m_killed = true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            admin.execute(QStringLiteral("BACKUP STAGE END"));
        } catch (const Failure&) {
            // The test sees it: the commits were never held, or nothing was killed.
            m_failed = true;
        }
    }

    std::atomic<bool> m_block{false};
    std::atomic<bool> m_blocked{false};
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_killed{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace quarrymark::test
