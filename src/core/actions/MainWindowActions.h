#pragma once

#include "filelist/FilePicker.h"
#include "import/FilePreview.h"
#include "import/LayoutDetection.h"
#include "import/TableColumns.h"
#include "platform/ConnectionSettings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QSysInfo>

class QUrl;

namespace quarrymark {

class DesktopFolders;
class FileListAccess;
class FileListModel;
class ImportOptionsModel;
class ImportRunContext;
class SettingsStore;
class UserInterface;

// The main window as its handlers need it beyond the person's side; the window implements it.
class MainWindowView
{
public:
    virtual ~MainWindowView() = default;

    // The load's own steps on the window: the button-face colours, the application icon, the hand pointer
    // (from the program folder), the caption, and the file list's one column.
    virtual void applyPlainColours() = 0;
    virtual void showApplicationIcon() = 0;
    virtual void loadHandPointer(const QString& programFolder) = 0;
    virtual void setCaption(const QString& caption) = 0;
    virtual void setUpFileListColumn() = 0;

    // Scrolls the file list so that the entry at the position is visible.
    virtual void scrollFileListTo(int position) = 0;
    // Gives the file list the keyboard focus.
    virtual void focusFileList() = 0;

    // "Switch MySQL Database": the login window comes back, this one goes.
    virtual void showLoginWindow() = 0;
    virtual void hideWindow() = 0;
};

// The handlers of the main window (Form2). Each reports a failing step through the common error report as
// "in Tabloom2021/08/31." + location + " at line " + label, then goes on with the next step.
//
// | Control                               | Handler                     | Location                  | Labels    |
// |---------------------------------------|-----------------------------|---------------------------|-----------|
// | the window's load (once)              | loadMainWindow              | Form2.Form_Load           | 100-154   |
// | PushButton1 "Start Importing"         | startImportingClicked       | Form2.PushButton1_Click   | RunImport |
// | PushButton2 "Move Up"                 | moveUpClicked               | Form2.PushButton2_Click   | 100-118   |
// | PushButton7 "Move Down"               | moveDownClicked             | Form2.PushButton7_Click   | 100-118   |
// | PushButton10 "Clear List"             | clearListClicked            | Form2.PushButton10_Click  | 100       |
// | Delete key, double-click on ListView1 | removeSelectedEntry         | (no report)               |           |
// | PushButton3 "Add Text File(s)"        | addTextFilesClicked         | Form2.PushButton3_Click   | 112-140   |
// | PushButton4 "Add All File(s) In ..."  | addAllFilesInFolderClicked  | Form2.PushButton4_Click   | 100-116   |
// | PushButton9 "Load Sample/Example ..." | loadSampleFilesClicked      | Form2.PushButton9_Click   | 100       |
// | PushButton5 "Switch MySQL Database"   | switchDatabaseClicked       | Form2.PushButton5_Click   | 100, 102  |
// | PushButton6 "?" (separators)          | separatorHelpClicked        | Form2.PushButton6_Click   | 100       |
// | PushButton8 "?" (append)              | appendHelpClicked           | Form2.PushButton8_Click   | 100       |
// | files dropped on ListView1            | filesDropped                | (no report)               |           |
// | "Preview…" on a ListView1 entry       | previewEntry                | (shown in the preview)    |           |
// | "Resume last run…" on ListView1       | resumeLastRunClicked        | RunResume.Check           | 100-120   |
// | the progress panel's "Resume"         | resumeClicked               | RunResume.Check           | 100-120   |
// | closing either window                 | mayEndProgram               | (no report)               |           |
//
// The labels of "Start Importing" belong to the import run (import/ImportRun.cpp), which reports under
// the button's location itself.

// The window's load: plain colours (100), icon (102), the options restored through their own handlers
// (104-122, then the added check boxes QuotedFields and DetectTypes at 124 and 126), then the hand pointer
// (128), the caption (130) and the file list's column (132), then the text layout's options and "Find each
// file's layout" (134-152), then the append options added after them: OnDuplicate (154).
void loadMainWindow(MainWindowView& window, ImportOptionsModel& options, UserInterface& ui,
                    const QString& programFolder);

// PushButton1 "Start Importing": RunImport on what the window shows now. importRunning is true while the
// run goes on, so that closing a window can ask first.
void startImportingClicked(ImportRunContext& context, UserInterface& ui, bool& importRunning);

// "Resume last run…" in the file list's context menu: asks for a run's report.json (the runs folder shown
// first) and resumes that run (ResumeRun), asking the person about lines in doubt in an append table.
// importRunning is true while the run goes on.
void resumeLastRunClicked(FilePicker& picker, ImportRunContext& context, UserInterface& ui, bool& importRunning);
// The request it makes: its title, a JSON filter, one file, the runs folder.
FilePickRequest resumeRunRequest(const QString& runsFolder);
// The progress panel's "Resume" at a run's end: resumes the run whose report the panel shows.
void resumeClicked(const QString& reportFile, ImportRunContext& context, UserInterface& ui, bool& importRunning);

// Closing either window ends the program. While an import runs the person is asked first; true when the
// program may end (the run then stops at its next line, keeping what is stored). A folder scan is not
// asked about: it only fills the list, which ends with the program anyway.
bool mayEndProgram(UserInterface& ui, bool importRunning);
QString stopImportQuestion();

// PushButton2 "Move Up" / PushButton7 "Move Down": the selected entry changes places with its neighbour
// (a copy goes in the new place, then the old entry is removed), stays selected and is scrolled into view;
// the list gets the focus. At the end of the list only the focus moves. Nothing while the window is busy.
void moveUpClicked(FileListModel& files, MainWindowView& window, UserInterface& ui);
void moveDownClicked(FileListModel& files, MainWindowView& window, UserInterface& ui);
// PushButton10 "Clear List": removes every entry, unless the window is busy.
void clearListClicked(FileListModel& files, UserInterface& ui);
// The Delete key and the double-click on the list: removes the selected entry, unless the window is busy.
void removeSelectedEntry(FileListModel& files, UserInterface& ui);

// PushButton3 "Add Text File(s)": asks for files and appends every picked one to the list, in the dialog's
// order, listed ones included. Too many files gives a message and adds nothing.
void addTextFilesClicked(FilePicker& picker, FileListAccess& list, UserInterface& ui);
// The request it makes: its title, the text, CSV and all-files filters, several files.
FilePickRequest addTextFilesRequest();
QString tooManyFilesMessage();

// PushButton4 "Add All File(s) In Folder": asks for an extension and a folder, remembers both, and appends
// the matching files of the whole tree (AddFolderTreeFiles) while the window is busy. Does nothing while the
// window is busy already.
void addAllFilesInFolderClicked(UserInterface& ui, DesktopFolders& desktop, SettingsStore& settings,
                                FileListAccess& list);
// The prompt of its extension question.
QString extensionPrompt();

// PushButton9 "Load Sample/Example Files": LoadSampleFiles under the button's error report; a failure ends
// the loading.
void loadSampleFilesClicked(FileListAccess& list, SettingsStore& settings, UserInterface& ui, DesktopFolders& desktop,
                            const QString& programFolder);

// PushButton5 "Switch MySQL Database": shows the login window, then hides this one.
void switchDatabaseClicked(MainWindowView& window, UserInterface& ui);

// PushButton6 and PushButton8, the two "?" buttons: their help texts in a message box.
void separatorHelpClicked(UserInterface& ui);
void appendHelpClicked(UserInterface& ui);
QString separatorHelpText();
QString appendHelpText();

// What the preview of a file-list entry shows: the file's start as the import would read it with the options
// now in force, or why it could not be read.
struct EntryPreview
{
    QString path;
    FilePreview preview;
    // The file's layout as detection finds it from its start, whether or not the options find each file's.
    FoundLayout found;
    QString failure; // empty when the file was read
};
// "Preview…" on a file-list entry (its context menu, or F3 on the list), and again at every change of an
// option while the preview is open. When the options find each file's layout, the records are read with the
// layout found (the parts given stay as given), as the import will read them. A file that cannot be read gives
// the reason, which the preview shows in place of the records: no report box, which would come back at every
// keystroke in an option's box.
// Appending by column names with a table selected: the table's columns are read on a connection of its own, and
// the preview shows where each field goes (or why the table's columns could not be read).
// The columns read last, with the table and login they belong to. The window keeps one while its preview is
// open, so that a keystroke in an option's box shows the mapping again without opening a connection; opening
// the preview again, or another table or login, reads them anew.
struct PreviewColumnsMemo
{
    QString table;
    ConnectionSettings settings;
    QList<TableColumn> columns;
};
struct PreviewTable
{
    QString name;
    ConnectionSettings settings;
    PreviewColumnsMemo* memo = nullptr; // none: read every time
};
EntryPreview previewEntry(const QString& path, const ImportOptions& options,
                          const std::optional<PreviewTable>& table = std::nullopt);

// The local files and folders named by dropped addresses, in their order: file addresses without a host,
// or with "localhost" or this machine's name as their host (letter case aside). Others give nothing.
QStringList droppedPaths(const QList<QUrl>& urls, const QString& thisHost = QSysInfo::machineHostName());
// Files and folders dropped on the list: each file is appended as it is, each folder as every file of its
// tree (AddFolderTreeFiles with "*.*"); a path whose attributes cannot be read is skipped. No report.
void filesDropped(const QStringList& paths, FileListAccess& list, UserInterface& ui);

} // namespace quarrymark
