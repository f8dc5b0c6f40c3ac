#pragma once

#include "filelist/FilePicker.h"

#include <QString>

namespace quarrymark {

class DesktopFolders;
class FileListAccess;
class SettingsStore;
class UserInterface;

// The handlers of the main window (Form2). Each reports a failing step through the common error report as
// "in Tabloom2021/08/31." + location + " at line " + label, then goes on with the next step.
//
// | Control                               | Handler                     | Location                  | Labels    |
// |---------------------------------------|-----------------------------|---------------------------|-----------|
// | PushButton3 "Add Text File(s)"        | addTextFilesClicked         | Form2.PushButton3_Click   | 112-140   |
// | PushButton4 "Add All File(s) In ..."  | addAllFilesInFolderClicked  | Form2.PushButton4_Click   | 100-116   |
// | PushButton9 "Load Sample/Example ..." | loadSampleFilesClicked      | Form2.PushButton9_Click   | 100       |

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
