#include "MainWindowActions.h"

#include "filelist/FileListAccess.h"
#include "filelist/FileListModel.h"
#include "folders/DesktopFolders.h"
#include "folders/FileHelpers.h"
#include "folders/FolderScan.h"
#include "folders/SampleFiles.h"
#include "import/ImportOptionsModel.h"
#include "import/ImportRun.h"
#include "import/RunResume.h"
#include "import/TableColumns.h"
#include "platform/ApplicationTitle.h"
#include "platform/Connection.h"
#include "platform/ConnectionString.h"
#include "platform/Failure.h"
#include "platform/SettingsStore.h"
#include "platform/StepGuard.h"
#include "platform/UserInterface.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>

namespace quarrymark {
namespace {

ErrorLocation form2(const char* handler)
{
    return ErrorLocation::handler(QStringLiteral("Form2.") + QLatin1String(handler));
}

// A move puts a copy of the selected text in its new place and then removes the old entry; an entry is
// nothing but its text, so nothing else needs carrying over. Up: the copy goes in above the entry before it
// (p - 1) and the old entry, pushed to p + 1, goes. Down: the copy goes in below the entry after it (p + 2)
// and the old entry at p goes.
void moveSelectedEntry(FileListModel& files, MainWindowView& window, UserInterface& ui, const char* handler, bool up)
{
    StepGuard guard(ui, form2(handler));
    if (guard.condition(100, [&] { return ui.isBusy(); }))
        return;
    if (guard.condition(102, [&] { return files.count() == 0; }))
        return;
    int p = 0;
    guard.step(104, [&] { p = files.selectedPosition(); });
    // With nothing selected there is nothing to move.
    if (p == 0)
        return;
    if (guard.condition(106, [&] { return up ? p <= 1 : p >= files.count(); })) {
        guard.step(118, [&] { window.focusFileList(); });
        return;
    }
    const int moved = up ? p - 1 : p + 1;
    guard.step(108, [&] { files.insert(up ? p - 1 : p + 2, files.text(p)); });
    guard.step(110, [&] { files.remove(up ? p + 1 : p); });
    guard.step(112, [&] { files.select(moved); });
    guard.step(114, [&] { window.scrollFileListTo(moved); });
    guard.step(116, [&] { window.focusFileList(); });
}

} // namespace

void loadMainWindow(MainWindowView& window, ImportOptionsModel& options, UserInterface& ui,
                    const QString& programFolder)
{
    StepGuard guard(ui, form2("Form_Load"));
    guard.step(100, [&] { window.applyPlainColours(); });
    guard.step(102, [&] { window.showApplicationIcon(); });
    options.restore(guard, ImportOptionsModel::kFirstRestoreLabel);
    const int afterRestore =
        ImportOptionsModel::kFirstRestoreLabel + 2 * static_cast<int>(options.restoreSteps().size());
    guard.step(afterRestore, [&] { window.loadHandPointer(programFolder); });
    guard.step(afterRestore + 2, [&] { window.setCaption(QLatin1String(kProductName)); });
    guard.step(afterRestore + 4, [&] { window.setUpFileListColumn(); });
    options.restoreLayout(guard, ImportOptionsModel::kFirstLayoutRestoreLabel);
    options.restoreAppendOptions(guard, ImportOptionsModel::kFirstAppendRestoreLabel);
}

void startImportingClicked(ImportRunContext& context, UserInterface& ui, bool& importRunning)
{
    // A press while a run goes on does nothing (RunImport), and the flag stays as that run set it.
    const bool before = importRunning;
    const auto restore = qScopeGuard([&] { importRunning = before; });
    importRunning = true;
    RunImport(context, ui);
}

void resumeClicked(const QString& reportFile, ImportRunContext& context, UserInterface& ui, bool& importRunning)
{
    const bool before = importRunning;
    const auto restore = qScopeGuard([&] { importRunning = before; });
    importRunning = true;
    ResumeRun(reportFile, context, ui, InDoubtAnswer::Ask);
}

FilePickRequest resumeRunRequest(const QString& runsFolder)
{
    FilePickRequest request;
    request.title = QStringLiteral("Resume last run");
    request.filters = {QStringLiteral("Run reports (report.json)"), QStringLiteral("All Files (*.*)")};
    request.multipleSelection = false;
    request.answerLimit = kFilePickAnswerLimit;
    request.folder = runsFolder;
    return request;
}

void resumeLastRunClicked(FilePicker& picker, ImportRunContext& context, UserInterface& ui, bool& importRunning)
{
    // Nothing while a run or a scan goes on, as for "Start Importing".
    if (ui.isBusy())
        return;
    FilePickAnswer answer;
    StepGuard guard(ui, ErrorLocation::handler(QStringLiteral("RunResume.Check")));
    if (!guard.step(100, [&] { answer = picker.pickFiles(resumeRunRequest(context.runsFolder())); }))
        return;
    // One file picked: its full path.
    if (answer.fileName.isEmpty())
        return;
    resumeClicked(answer.fileName, context, ui, importRunning);
}

QString stopImportQuestion()
{
    return QStringLiteral("An import is running. Stop it and quit?");
}

bool mayEndProgram(UserInterface& ui, bool importRunning)
{
    return !importRunning || ui.question(stopImportQuestion());
}

void moveUpClicked(FileListModel& files, MainWindowView& window, UserInterface& ui)
{
    moveSelectedEntry(files, window, ui, "PushButton2_Click", true);
}

void moveDownClicked(FileListModel& files, MainWindowView& window, UserInterface& ui)
{
    moveSelectedEntry(files, window, ui, "PushButton7_Click", false);
}

void clearListClicked(FileListModel& files, UserInterface& ui)
{
    StepGuard guard(ui, form2("PushButton10_Click"));
    guard.step(100, [&] {
        if (!ui.isBusy())
            files.clear();
    });
}

void removeSelectedEntry(FileListModel& files, UserInterface& ui)
{
    if (ui.isBusy() || files.count() == 0 || files.selectedPosition() == 0)
        return;
    files.remove(files.selectedPosition());
}

FilePickRequest addTextFilesRequest()
{
    return {
        QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"),
        {QStringLiteral("Text Files (*.txt)"), QStringLiteral("CSV Files (*.csv)"), QStringLiteral("All Files (*.*)")},
        true,
        kFilePickAnswerLimit,
        QString()};
}

QString tooManyFilesMessage()
{
    return QStringLiteral("You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.");
}

void addTextFilesClicked(FilePicker& picker, FileListAccess& list, UserInterface& ui)
{
    StepGuard guard(ui, form2("PushButton3_Click"));
    const FilePickRequest request = addTextFilesRequest();
    FilePickAnswer answer;
    guard.step(112, [&] { answer = picker.pickFiles(request); });
    if (answer.tooManyFiles) {
        ui.message(tooManyFilesMessage());
        return;
    }
    if (guard.condition(114, [&] { return answer.fileName.isEmpty(); }))
        return;

    QStringList pieces;
    guard.step(116, [&] { pieces = answer.fileName.split(QChar(0)); });
    const qsizetype n = pieces.size() - 1;
    if (guard.condition(118, [&] { return n == 0; })) {
        QString path;
        guard.step(120, [&] { path = pieces.value(0); });
        guard.step(122, [&] { list.append(path); });
        return;
    }
    if (guard.condition(124, [&] { return n < 1; }))
        return;
    // Without a folder piece the picks came from several folders and each piece is a whole path.
    const bool wholePaths = pieces.at(0).isEmpty();
    for (qsizetype i = 1; i <= n; ++i) {
        QString path;
        guard.step(136, [&] { path = wholePaths ? pieces.at(i) : pieces.at(0) + u'/' + pieces.at(i); });
        // A folder that ends in a separator (the root) would otherwise leave a doubled one; a whole path is
        // taken as it was picked.
        if (!wholePaths)
            guard.step(138, [&] { path = CleanPath(path); });
        guard.step(140, [&] { list.append(path); });
    }
}

QString extensionPrompt()
{
    return QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all "
                          "doc files, etc.)");
}

void addAllFilesInFolderClicked(UserInterface& ui, DesktopFolders& desktop, SettingsStore& settings,
                                FileListAccess& list)
{
    // A second scan started from inside the first (the scan lets events through) would end the busy state
    // while the first still runs.
    if (ui.isBusy())
        return;
    StepGuard guard(ui, form2("PushButton4_Click"));
    QString extension;
    QString folder;

    guard.step(100, [&] {
        extension = ui.askText(extensionPrompt(), ApplicationTitle(), settings.readText(SettingKey::Extension));
    });
    if (guard.condition(102, [&] { return extension.isEmpty(); }))
        return;
    guard.step(104, [&] { settings.writeText(SettingKey::Extension, extension); });
    guard.step(106, [&] {
        folder = desktop.pickFolder(QStringLiteral("Please select folder:"), settings.readText(SettingKey::LastFolder));
    });
    if (guard.condition(108, [&] { return folder.isEmpty(); }))
        return;
    guard.step(110, [&] { settings.writeText(SettingKey::LastFolder, folder); });
    guard.step(112, [&] { ui.setBusy(true); });
    guard.step(114, [&] { AddFolderTreeFiles(folder, QStringLiteral("*.") + extension, list, ui); });
    guard.step(116, [&] { ui.setBusy(false); });
}

void loadSampleFilesClicked(FileListAccess& list, SettingsStore& settings, UserInterface& ui, DesktopFolders& desktop,
                            const QString& programFolder)
{
    StepGuard guard(ui, form2("PushButton9_Click"));
    guard.step(100, [&] { LoadSampleFiles(list, settings, ui, desktop, programFolder); });
}

void switchDatabaseClicked(MainWindowView& window, UserInterface& ui)
{
    StepGuard guard(ui, form2("PushButton5_Click"));
    guard.step(100, [&] { window.showLoginWindow(); });
    guard.step(102, [&] { window.hideWindow(); });
}

QString separatorHelpText()
{
    return QStringLiteral("Text files should look like this:\r\n\r\nName,State\r\nOscar,NH\r\nJane,MA\r\n\r\n"
                          "To import tab-delimited text files, input {TAB} in \"Other\" textbox");
}

QString appendHelpText()
{
    return QStringLiteral("If you are using the \"Append\" feature, make sure the number of columns in the text file "
                          "match the number of columns in the table.\r\rAlso when appending, the data types (such as "
                          "Text, Varchar, Float, Date, etc.) of the text file and table must be the same. In other "
                          "words, you can't import characters in a text file to a Integer field in MySQL");
}

void separatorHelpClicked(UserInterface& ui)
{
    StepGuard guard(ui, form2("PushButton6_Click"));
    guard.step(100, [&] { ui.message(separatorHelpText()); });
}

void appendHelpClicked(UserInterface& ui)
{
    StepGuard guard(ui, form2("PushButton8_Click"));
    guard.step(100, [&] { ui.message(appendHelpText()); });
}

QStringList droppedPaths(const QList<QUrl>& urls, const QString& thisHost)
{
    QStringList paths;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        // Qt reads a host in a file address as a network share (//host/path); "localhost" and this
        // machine's own name name this machine, so the path alone is the file.
        const QString host = url.host();
        if (host.isEmpty())
            paths.append(url.toLocalFile());
        else if (host.compare(u"localhost", Qt::CaseInsensitive) == 0 ||
                 host.compare(thisHost, Qt::CaseInsensitive) == 0)
            paths.append(url.path(QUrl::FullyDecoded));
    }
    return paths;
}

void filesDropped(const QStringList& paths, FileListAccess& list, UserInterface& ui)
{
    for (const QString& path : paths) {
        if (IsFolder(path)) {
            try {
                AddFolderTreeFiles(path, QStringLiteral("*.*"), list, ui);
            } catch (const Failure&) {
                // Not a guard: the drop has no report of its own, so a folder that cannot be listed keeps
                // what was found before it and the next dropped path follows.
            }
        } else if (fileAttributes(path)) {
            list.append(path);
        }
    }
}

namespace {

// Where the preview's fields go in the table; a table whose columns cannot be read says why.
QList<TableColumn> remembered(const PreviewTable& table)
{
    const PreviewColumnsMemo* memo = table.memo;
    if (memo && memo->table == table.name && memo->settings == table.settings)
        return memo->columns;
    return {};
}

void remember(const PreviewTable& table, const QList<TableColumn>& columns)
{
    if (table.memo && !columns.isEmpty())
        *table.memo = PreviewColumnsMemo{table.name, table.settings, columns};
}

void showColumnsOf(const PreviewTable& table, const ImportOptions& options, EntryPreview& entry)
{
    QList<TableColumn> columns = remembered(table);
    try {
        if (columns.isEmpty()) {
            Connection connection;
            connection.open(BuildConnectionString(table.settings));
            columns = readTableColumns(connection, table.name);
            remember(table, columns);
        }
    } catch (const Failure& failure) {
        // Not a guard: the preview says why it cannot show where the fields go, and shows the records.
        entry.preview.matchRefusal =
            QStringLiteral("The columns of the table %1 could not be read: %2").arg(table.name, failure.description());
        return;
    }
    if (columns.isEmpty()) {
        entry.preview.matchRefusal =
            QStringLiteral("The columns of the table %1 could not be read: does it exist?").arg(table.name);
        return;
    }
    showColumnMatch(entry.preview, matchColumns(entry.preview.headerNames, columns, options.ignoreExtraColumns,
                                                table.name, QFileInfo(entry.path).fileName()));
}

} // namespace

EntryPreview previewEntry(const QString& path, const ImportOptions& options, const std::optional<PreviewTable>& table)
{
    EntryPreview result;
    result.path = path;
    try {
        if (!options.detectLayout)
            result.preview = previewFile(path, options);
        result.found = findFileLayout(path);
        if (options.detectLayout)
            result.preview = previewFile(path, withFoundLayout(options, result.found));
    } catch (const Failure& failure) {
        // Not a guard: the preview window shows why the file could not be read, in place of its table.
        result.failure = failure.description();
        return result;
    }
    if (table && !table->name.isEmpty() && !options.createNewTable && options.matchColumnsByName)
        showColumnsOf(*table, options, result);
    return result;
}

} // namespace quarrymark
