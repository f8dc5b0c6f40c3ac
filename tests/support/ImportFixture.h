/*
 * Gives each test a Fixture holding its own database, a temporary folder, the run context and the
 * scripted person. The constructor points the context at that database and keeps its runs in the
 * folder, so each run only touches what the fixture owns. Helpers write files into the folder,
 * queue them for the run, run the import and then query the tables.
 */
#pragma once

#include "FileFixtures.h"
#include "ScriptedUserInterface.h"
#include "TestDatabase.h"
#include "TestRunContext.h"

#include "import/ImportRun.h"
#include "platform/ApplicationTitle.h"

#include <QTemporaryDir>

namespace quarrymark::test {

// The location that every error report of a run names, used by error() to build expected entries.
inline const ErrorLocation kRunLocation = ErrorLocation::handler(QStringLiteral("Form2.PushButton1_Click"));

inline ScriptedUserInterface::Shown done()
{
    return ScriptedUserInterface::messageShown(QStringLiteral("Done."));
}

// A null value, written into expected rows for an SQL NULL.
inline QVariant n()
{
    return QVariant();
}

// One test's world: a database of its own, a folder for its files, the window's state and the person.
class Fixture
{
public:
    // Settings and the runs folder are set here, before any run reads them.
    Fixture()
    {
        context.settings = database.connectionSettings();
        context.runs = folder.filePath(QStringLiteral("runs"));
    }

    QString file(const QString& name, const QByteArray& bytes) { return writeFile(folder.filePath(name), bytes); }

    // Files are imported in the order addFile queued them.
    void addFile(const QString& name, const QByteArray& bytes) { context.files.append(file(name, bytes)); }

    void run(const SendTuning& tuning = {}) { RunImport(context, ui, tuning); }

    QList<QVariantList> rows(const QString& table)
    {
        return database.connection().rows(QStringLiteral("SELECT * FROM `%1`").arg(table));
    }
    QStringList tables() { return database.connection().firstColumn(QStringLiteral("SHOW TABLES")); }
    QStringList columns(const QString& table)
    {
        return database.connection().firstColumn(QStringLiteral("SHOW COLUMNS FROM `%1`").arg(table));
    }
    ScriptedUserInterface::Shown error(const QString& description, int label)
    {
        return ScriptedUserInterface::errorShown(description, kRunLocation, label);
    }

    TestDatabase database;
    QTemporaryDir folder;
    TestRunContext context;
    ScriptedUserInterface ui;
};

} // namespace quarrymark::test
