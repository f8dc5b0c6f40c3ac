#pragma once

#include "FileFixtures.h"
#include "ParallelImports.h"
#include "TestDatabase.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace quarrymark::test {

// quarrymark-import run as a child process by a user of its own: HOME, the settings, the run reports and the
// system-wide settings all lie in one temporary folder, which is also the working folder, so that files are
// given by their names. No secret store can be reached unless a test brings one.
class CommandUser
{
public:
    CommandUser() { QDir(m_home.path()).mkpath(QStringLiteral("work")); }

    bool isValid() const { return m_home.isValid(); }
    QString workFolder() const { return m_home.filePath(QStringLiteral("work")); }
    QString settingsFile() const { return m_home.filePath(QStringLiteral("config/Veltrane/Veltrane.ini")); }
    QString runsFolder() const { return m_home.filePath(QStringLiteral("data/Veltrane/Quarrymark/runs")); }

    // Writes a file into the working folder; gives its full path.
    QString file(const QString& name, const QByteArray& bytes) const
    {
        return writeFile(QDir(workFolder()).filePath(name), bytes);
    }

    void storeSettings(const QByteArray& ini) const { writeFile(settingsFile(), ini); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_home.filePath(QStringLiteral("xdg")));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=/nonexistent/quarrymark-bus"));
        return environment;
    }

    // Starts the program; the text goes to its standard input, which is then closed.
    void start(QProcess& process, const QStringList& arguments, const QByteArray& input = {}) const
    {
        process.setProcessEnvironment(environment());
        process.setWorkingDirectory(workFolder());
        process.start(QStringLiteral(QUARRYMARK_IMPORT), jobsArguments() + arguments);
        process.waitForStarted();
        process.write(input);
        // Written now: a test may wait without running an event loop.
        process.waitForBytesWritten();
        process.closeWriteChannel();
    }

    struct Outcome
    {
        int exitCode = -1; // -1 when the program did not end by itself within the time
        QByteArray output;
        QByteArray errors;
    };

    static Outcome finish(QProcess& process, int milliseconds = 120000)
    {
        if (!process.waitForFinished(milliseconds) || process.exitStatus() != QProcess::NormalExit) {
            process.kill();
            process.waitForFinished();
            return {-1, process.readAllStandardOutput(), withoutJobs(process.readAllStandardError())};
        }
        return {process.exitCode(), process.readAllStandardOutput(), withoutJobs(process.readAllStandardError())};
    }

    // With the tests' number of files at once other than 1, every run is given it first (a test's own --jobs
    // comes later and wins), and the options line's words for it are left out of what the tests compare.
    static QStringList jobsArguments()
    {
        const int jobs = testParallelImports();
        return jobs == 1 ? QStringList() : QStringList{QStringLiteral("--jobs"), QString::number(jobs)};
    }
    static QByteArray withoutJobs(QByteArray errors)
    {
        const int jobs = testParallelImports();
        return jobs == 1 ? errors : errors.replace(" --jobs " + QByteArray::number(jobs), "");
    }

    Outcome run(const QStringList& arguments, const QByteArray& input = {}) const
    {
        QProcess process;
        start(process, arguments, input);
        return finish(process);
    }

private:
    QTemporaryDir m_home;
};

// The login options that reach a test database, and the password for --password-stdin.
inline QStringList loginArguments(const TestDatabase& database)
{
    const TestServer& server = database.server();
    return {QStringLiteral("--server"),        server.host, QStringLiteral("--port"),     server.port,
            QStringLiteral("--user"),          server.user, QStringLiteral("--database"), database.name(),
            QStringLiteral("--password-stdin")};
}

inline QByteArray passwordLine(const TestDatabase& database)
{
    return database.server().password.toUtf8() + '\n';
}

} // namespace quarrymark::test
