#pragma once

#include "ImportOptions.h"
#include "InsertSender.h"
#include "platform/ConnectionSettings.h"

#include <QString>
#include <QStringList>

namespace quarrymark {

class UserInterface;

// What the import run reads and changes while it runs. Every getter is asked at the moment the run needs
// the value, so a change the person makes during a run is seen by the files not yet started.
class ImportRunContext
{
public:
    virtual ~ImportRunContext() = default;

    // The file list: count, and the text of the entry at a 1-based position.
    virtual int fileCount() const = 0;
    virtual QString filePath(int position) const = 0;

    // The option controls as they are now (the append selection included).
    virtual ImportOptions options() const = 0;

    // The table list: its entries, the selected entry's text (null when nothing is selected), and a new
    // name put at the top.
    virtual QStringList tableList() const = 0;
    virtual QString selectedTable() const = 0;
    virtual void addTableAtTop(const QString& name) = 0;

    // The five connection values as they are now.
    virtual ConnectionSettings connectionSettings() const = 0;

    // Where the run keeps its report and refused lines (a folder per run is made inside).
    virtual QString runsFolder() const;

    // Test hook: files are read in pieces of this many bytes; 0 for the usual size.
    virtual qsizetype fileChunkBytes() const { return 0; }
};

// "Start Importing": every file of the list, in order, into a new or an existing table. The tuning only
// changes how rows travel, never what the tables hold or what is reported.
void RunImport(ImportRunContext& context, UserInterface& ui, const SendTuning& tuning = {});

} // namespace quarrymark
