#pragma once

#include "MemorySecretStore.h"
#include "ParallelImports.h"
#include "ScriptedUserInterface.h"
#include "TestDatabase.h"

#include "LoginWindow.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>

namespace quarrymark::test {

// A settings file and a program folder of the test's own, and the scripted person who answers.
struct WindowFixture
{
    QTemporaryDir folder;
    MemorySecretStore secrets;
    std::unique_ptr<SettingsStore> store;
    ScriptedUserInterface ui;

    WindowFixture()
    {
        QDir(folder.path()).mkpath(QStringLiteral("program"));
        reopenStore();
        // The tests' number of files at once, as a person would have set it before.
        if (const int jobs = testParallelImports(); jobs != 1)
            store->writeText(SettingKey::ParallelImports, QString::number(jobs));
    }

    QString settingsPath() const { return folder.filePath(QStringLiteral("Veltrane.ini")); }
    // Holds no skin and no pointer file unless a test puts them there.
    QString programFolder() const { return folder.filePath(QStringLiteral("program")); }

    // The store as the next start of the program finds it.
    void reopenStore() { store = std::make_unique<SettingsStore>(settingsPath(), &secrets); }

    // The settings file's text, without the line of the tests' number of files at once (when not 1).
    QString settingsFileText() const
    {
        QFile file(settingsPath());
        QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        if (const int jobs = testParallelImports(); jobs != 1)
            text.remove(QStringLiteral("ParallelImports=%1\n").arg(jobs));
        return text;
    }

    void storeLogin(const TestServer& server, const QString& database, const QString& password)
    {
        store->writeText(SettingKey::MyServer, server.host);
        store->writeText(SettingKey::MyPort, server.port);
        store->writeText(SettingKey::MyUser, server.user);
        store->writeText(SettingKey::MyPassword, password);
        store->writeText(SettingKey::MyDatabase, database);
    }

    void putHandPointerInProgramFolder()
    {
        QFile::copy(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("HAND-M.CUR")),
                    QDir(programFolder()).filePath(QStringLiteral("HAND-M.CUR")));
    }

    std::unique_ptr<LoginWindow> startLogin(UserInterface* person)
    {
        auto login = std::make_unique<LoginWindow>();
        login->load(*store, programFolder(), person);
        return login;
    }
    std::unique_ptr<LoginWindow> startLogin() { return startLogin(&ui); }
};

} // namespace quarrymark::test
