#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QPushButton;
class QWidget;

namespace quarrymark {

class DesktopFolders;
class FileListAccess;
class FileListModel;
class FilePicker;
class SettingsStore;
class UserInterface;

// The three buttons that fill the file list.
struct FileListAdderButtons
{
    QPushButton* addTextFiles = nullptr;   // PushButton3 "Add Text File(s)"
    QPushButton* addFolderFiles = nullptr; // PushButton4 "Add All File(s) In Folder"
    QPushButton* loadSamples = nullptr;    // PushButton9 "Load Sample/Example Files"
};

// Keeps what the buttons' handlers share; a child of the owner window, so it lives as long as the window.
class FileListAdders : public QObject
{
    Q_OBJECT

public:
    FileListAdders(FileListModel& model, SettingsStore& settings, UserInterface& ui, QWidget* owner,
                   QString programFolder, FilePicker* picker, DesktopFolders* desktop);
    ~FileListAdders() override;

    void addTextFiles();
    void addFolderFiles();
    void loadSamples();

private:
    std::unique_ptr<FileListAccess> m_list;
    SettingsStore& m_settings;
    UserInterface& m_ui;
    QString m_programFolder;
    std::unique_ptr<FilePicker> m_ownPicker;
    std::unique_ptr<DesktopFolders> m_ownDesktop;
    FilePicker* m_picker;
    DesktopFolders* m_desktop;
};

// Connects the three buttons to "Add Text File(s)", "Add All File(s) In Folder" and "Load Sample/Example
// Files" on the model. The file dialog and the folder services are Qt's, modal to the owner, unless others
// are given (they must then outlive the owner). programFolder holds Samples/. Returns the connecting object,
// owned by the owner window.
FileListAdders* connectFileListAdders(const FileListAdderButtons& buttons, FileListModel& model,
                                      SettingsStore& settings, UserInterface& ui, QWidget* owner,
                                      const QString& programFolder, FilePicker* picker = nullptr,
                                      DesktopFolders* desktop = nullptr);

} // namespace quarrymark
