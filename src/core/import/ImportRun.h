#pragma once

#include "ImportOptions.h"
#include "InsertSender.h"
#include "platform/ConnectionSettings.h"
#include "platform/RunReport.h"

#include <QString>
#include <QStringList>

namespace quarrymark {

class UserInterface;

// How a file of a resumed run goes on (see RunResume.h): with the options and table its run used, from its
// first line not yet stored.
struct ResumedFile
{
    // The file's entry in the report of the run resumed.
    FileReport earlier;
    // The run resumed settled the file (or left it where nothing can go on): it is not touched, and its entry
    // is carried over.
    bool settled = false;
    ImportOptions options;
    QString appendTable;
    // The first line sent; every line before it is read and passed over.
    qint64 fromLine = 1;
    // Create mode: the table an earlier run made for the file, which its rows are appended to; empty when
    // none was made (the file is then imported as it was first meant to be).
    QString madeTable;
    // The rows of the file earlier runs stored in its table.
    qint64 rowsStoredEarlier = 0;
    std::optional<FileReport::SettledDoubt> settledDoubt;
};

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

    // A resumed run: the report.json it resumes, and how each file goes on. Empty and nothing for a new run.
    virtual QString resumedReport() const { return {}; }
    virtual std::optional<ResumedFile> resumedFile(int /*position*/) const { return std::nullopt; }
};

// "Start Importing": every file of the list, in order, into a new or an existing table. The tuning only
// changes how rows travel, never what the tables hold or what is reported.
void RunImport(ImportRunContext& context, UserInterface& ui, const SendTuning& tuning = {});

} // namespace quarrymark
