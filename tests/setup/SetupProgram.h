#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace quarrymark::test {

// A set-up program run as a child process for a user of its own: HOME, the user's settings folder and the
// system-wide settings folders all lie in one temporary folder, so nothing of this machine is read or written.
class SetupUser
{
public:
    SetupUser() : m_configHome(m_home.filePath(QStringLiteral("config"))) {}

    bool isValid() const { return m_home.isValid(); }
    // The user's settings file and the folder the system-wide defaults are read from ($XDG_CONFIG_DIRS).
    QString settingsFile() const { return m_configHome + QStringLiteral("/Veltrane/Veltrane.ini"); }
    QString systemFolder() const { return m_home.filePath(QStringLiteral("xdg")); }

    struct Outcome
    {
        int exitCode = -1;
        QString output;
    };

    Outcome run(const QString& program, const QStringList& arguments) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_configHome);
        environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), systemFolder());
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        process.closeWriteChannel();
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
            return {};
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
    }

private:
    QTemporaryDir m_home;
    QString m_configHome;
};

} // namespace quarrymark::test
