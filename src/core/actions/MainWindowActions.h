#pragma once

#include "filelist/FilePicker.h"

#include <QString>

namespace quarrymark {

class DesktopFolders;
class FileListAccess;
class FileListModel;
class SettingsStore;
class UserInterface;

// The main window as its handlers need it beyond the person's side; the window implements it.
class MainWindowView
{
public:
    virtual ~MainWindowView() = default;

    // Scrolls the file list so that the entry at the position is visible.
    virtual void scrollFileListTo(int position) = 0;
    // Gives the file list the keyboard focus.
    virtual void focusFileList() = 0;
};

// The handlers of the main window (Form2). Each reports a failing step through the common error report as
// "in Tabloom2021/08/31." + location + " at line " + label, then goes on with the next step.
//
// | Control                               | Handler                     | Location                  | Labels    |
// |---------------------------------------|-----------------------------|---------------------------|-----------|
// | PushButton2 "Move Up"                 | moveUpClicked               | Form2.PushButton2_Click   | 100-118   |
// | PushButton7 "Move Down"               | moveDownClicked             | Form2.PushButton7_Click   | 100-118   |
// | PushButton10 "Clear List"             | clearListClicked            | Form2.PushButton10_Click  | 100       |
// | Delete key, double-click on ListView1 | removeSelectedEntry         | (no report)               |           |
// | PushButton3 "Add Text File(s)"        | addTextFilesClicked         | Form2.PushButton3_Click   | 112-140   |
// | PushButton4 "Add All File(s) In ..."  | addAllFilesInFolderClicked  | Form2.PushButton4_Click   | 100-116   |
// | PushButton9 "Load Sample/Example ..." | loadSampleFilesClicked      | Form2.PushButton9_Click   | 100       |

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

} // namespace quarrymark
