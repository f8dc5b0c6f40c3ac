/*
 * Wires the list-filling buttons to the handlers in MainWindowActions through one QObject that
 * holds what those handlers share: a FileListModelAccess over the model, the settings, the user
 * interface, the program folder, a file picker and the desktop folders. When no picker or folder
 * service is given, the constructor builds Qt ones that the object owns; otherwise it keeps the
 * caller's pointers without owning them. connectFileListAdders creates the object as a child of
 * the owner and connects each non-null button's clicked signal to the matching slot.
 */
#include "FileListAdders.h"

#include "QtDesktopFolders.h"
#include "QtFilePicker.h"
#include "actions/MainWindowActions.h"
#include "filelist/FileListModelAccess.h"

#include <QPushButton>

namespace quarrymark {

FileListAdders::FileListAdders(FileListModel& model, SettingsStore& settings, UserInterface& ui, QWidget* owner,
                               QString programFolder, FilePicker* picker, DesktopFolders* desktop)
    : QObject(owner), m_list(std::make_unique<FileListModelAccess>(model)), m_settings(settings), m_ui(ui),
      m_programFolder(std::move(programFolder))
{
    // With no picker given, a QtFilePicker is kept in m_ownPicker, so m_picker points either at
    // that owned picker or at the caller's, which this object never deletes.
    if (!picker) {
        m_ownPicker = std::make_unique<QtFilePicker>(owner);
        picker = m_ownPicker.get();
    }
    if (!desktop) {
        m_ownDesktop = std::make_unique<QtDesktopFolders>(owner);
        desktop = m_ownDesktop.get();
    }
    m_picker = picker;
    m_desktop = desktop;
}

FileListAdders::~FileListAdders() = default;

void FileListAdders::addTextFiles()
{
    addTextFilesClicked(*m_picker, *m_list, m_ui);
}

void FileListAdders::addFolderFiles()
{
    addAllFilesInFolderClicked(m_ui, *m_desktop, m_settings, *m_list);
}

void FileListAdders::loadSamples()
{
    loadSampleFilesClicked(*m_list, m_settings, m_ui, *m_desktop, m_programFolder);
}

FileListAdders* connectFileListAdders(const FileListAdderButtons& buttons, FileListModel& model,
                                      SettingsStore& settings, UserInterface& ui, QWidget* owner,
                                      const QString& programFolder, FilePicker* picker, DesktopFolders* desktop)
{
    // The constructor makes this a child of owner, so the owner window deletes it; a null button
    // is skipped and stays unconnected.
    auto* adders = new FileListAdders(model, settings, ui, owner, programFolder, picker, desktop);
    if (buttons.addTextFiles)
        QObject::connect(buttons.addTextFiles, &QPushButton::clicked, adders, &FileListAdders::addTextFiles);
    if (buttons.addFolderFiles)
        QObject::connect(buttons.addFolderFiles, &QPushButton::clicked, adders, &FileListAdders::addFolderFiles);
    if (buttons.loadSamples)
        QObject::connect(buttons.loadSamples, &QPushButton::clicked, adders, &FileListAdders::loadSamples);
    return adders;
}

} // namespace quarrymark
