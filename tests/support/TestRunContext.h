#pragma once

#include "import/ImportRun.h"

namespace quarrymark::test {

// The main window as the import run sees it, held in plain values.
class TestRunContext : public ImportRunContext
{
public:
    int fileCount() const override { return int(files.size()); }
    QString filePath(int position) const override { return files.at(position - 1); }
    ImportOptions options() const override { return importOptions; }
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
