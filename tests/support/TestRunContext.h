#pragma once

#include "ParallelImports.h"

#include "import/ImportRun.h"

namespace quarrymark::test {

// The main window as the import run sees it, held in plain values.
class TestRunContext : public ImportRunContext
{
public:
    int fileCount() const override { return int(files.size()); }
    QString filePath(int position) const override { return files.at(position - 1); }
    // A test that leaves the number of files at once alone runs with the tests' number.
    ImportOptions options() const override
    {
        ImportOptions options = importOptions;
        if (options.parallelImports == 1 && !oneFileAtATime)
            options.parallelImports = testParallelImports();
        return options;
    }
    // A test whose point is the order of one file at a time (a stop leaves the files after it not started)
    // keeps it whatever the tests' number.
    bool oneFileAtATime = false;
    QStringList tableList() const override { return tables; }
    QString selectedTable() const override { return selected >= 0 ? tables.at(selected) : QString(); }
    void addTableAtTop(const QString& name) override
    {
        tables.prepend(name);
        if (selected >= 0)
            ++selected;
    }
    ConnectionSettings connectionSettings() const override
    {
        ++settingsReads;
        return settings;
    }
    qsizetype fileChunkBytes() const override { return chunkBytes; }

    QStringList files;
    ImportOptions importOptions;
    QStringList tables;
    int selected = -1;
    QString runsFolder() const override { return runs.isEmpty() ? ImportRunContext::runsFolder() : runs; }

    ConnectionSettings settings;
    mutable int settingsReads = 0;
    QString runs;             // where run reports go; empty for the user's own folder
    qsizetype chunkBytes = 0; // test hook: the reader's piece size; 0 for the usual
};

} // namespace quarrymark::test
