#pragma once

#include "actions/MainWindowActions.h"

#include <QWidget>

#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QTreeView;

namespace Ui {
class Form2;
}

namespace quarrymark {

class FileListModel;
class ImportOptionsModel;
class LoginWindow;
class PreviewDialog;
class ProgressPanel;
class QtUserInterface;
class SettingsStore;
class TableListModel;
class UserInterface;
class WindowPointer;
enum class OptionControl;

// The main window (Form2): the file list, the import options and the buttons that act on them.
// The controls keep the system's names (ListView1, Option5, PushButton1, ...); the accessors give them
// readable ones.
class MainWindow : public QWidget, private MainWindowView
{
    Q_OBJECT

public:
    // The window as designed, its two lists bound to their models; the options are bound at load().
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The window's load, once, on first use: plain colours, icon, the options restored through their own
    // handlers, the hand pointer from programFolder, caption, the file list's column. ui is what the
    // window shows and asks through; without one it uses its own dialogs and its own hourglass.
    void load(SettingsStore& store, const QString& programFolder, UserInterface* ui = nullptr);
    // Where the connection values are read at the moment a connection opens, and where "Switch MySQL
    // Database" goes back to.
    void setLoginWindow(LoginWindow* login);

    FileListModel& fileListModel() const;
    TableListModel& tableListModel() const;
    // Null until load().
    ImportOptionsModel* optionsModel() const;
    UserInterface& userInterface() const;
    WindowPointer& pointer() const;

    // The program is ending: a running import or folder scan stops at its next pump.
    void stopOperations();
    // True while "Start Importing" runs.
    bool importRunning() const { return m_importRunning; }
    // The window that follows "Start Importing" (its own dialogs only); null until a run first showed it.
    ProgressPanel* progressPanel() const;

    // The file list and the buttons around it.
    QTreeView* fileList() const;            // ListView1
    QPushButton* moveUpButton() const;      // PushButton2 "Move Up"
    QPushButton* moveDownButton() const;    // PushButton7 "Move Down"
    QPushButton* addFilesButton() const;    // PushButton3 "Add Text File(s)"
    QPushButton* addFolderButton() const;   // PushButton4 "Add All File(s) In Folder"
    QPushButton* loadSamplesButton() const; // PushButton9 "Load Sample/Example Files"
    QPushButton* clearListButton() const;   // PushButton10 "Clear List"

    // Separation options (Frame1).
    QGroupBox* separatorFrame() const;        // Frame1
    QLabel* separatorLabel() const;           // Label3
    QRadioButton* commaSpaceOption() const;   // Option5
    QRadioButton* commaOption() const;        // Option6
    QRadioButton* otherOption() const;        // Option7
    QLineEdit* otherSeparatorBox() const;     // Text3
    QPushButton* separatorHelpButton() const; // PushButton6 "?"
    QButtonGroup* separatorGroup() const;     // Option5, Option6, Option7
    // Added beside the separators: "Fields may be enclosed in double quotes" (Alt+Q).
    QCheckBox* quotedFieldsBox() const; // QuotedFields

    // Create / append options (Frame2 with Frame3 and Frame4).
    QGroupBox* createAppendFrame() const;           // Frame2
    QRadioButton* createTableOption() const;        // Option1
    QRadioButton* appendTableOption() const;        // Option2
    QButtonGroup* modeGroup() const;                // Option1, Option2
    QGroupBox* createFrame() const;                 // Frame3
    QLabel* tableNameLabel() const;                 // Label5
    QLineEdit* tableNameBox() const;                // Text2
    QRadioButton* namesFromFirstLineOption() const; // Option3
    QRadioButton* namesTypedOption() const;         // Option4
    QButtonGroup* columnNamingGroup() const;        // Option3, Option4
    QGroupBox* appendFrame() const;                 // Frame4
    QLabel* appendTableLabel() const;               // Label2
    QListView* tableList() const;                   // List1
    QCheckBox* skipFirstLineBox() const;            // Check2
    QPushButton* appendHelpButton() const;          // PushButton8 "?"
    // Added beside "Create New Table From Text File": "Detect column types from the whole file" (Alt+D).
    QCheckBox* detectTypesBox() const; // DetectTypes

    // The control that the options' enabling rules name.
    QWidget* optionControl(OptionControl control) const;

    QPushButton* startImportButton() const;    // PushButton1 "Start Importing"
    QPushButton* switchDatabaseButton() const; // PushButton5 "Switch MySQL Database"

    // "Preview…" of the selected file-list entry: in the list's context menu, and F3 on the list.
    QAction* previewAction() const;
    // The preview of a file-list entry, opened by previewAction; null until first opened.
    PreviewDialog* previewDialog() const;

    // Width of the file list's single column, in pixels (4500 twips).
    static constexpr int kFileColumnWidth = 300;

signals:
    // The window was closed (while an import ran, the person agreed): the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class ImportContext;

    // What the handlers ask of the window.
    void applyPlainColours() override;
    void showApplicationIcon() override;
    void loadHandPointer(const QString& programFolder) override;
    void setCaption(const QString& caption) override;
    void setUpFileListColumn() override;
    void scrollFileListTo(int position) override;
    void focusFileList() override;
    void showLoginWindow() override;
    void hideWindow() override;

    void bindFileList();
    void bindTableList();
    void bindOptions();
    void bindAddedOptions();
    void bindPreview();
    void showFileContextMenu(const QPoint& position);
    void previewSelectedEntry();
    // Reads the previewed file again with the options as they are now.
    void refreshPreview();
    // The options as the controls show them now (the defaults before load).
    ImportOptions currentOptions() const;
    QRadioButton* optionButton(int option) const;

    std::unique_ptr<Ui::Form2> m_form;
    std::unique_ptr<QtUserInterface> m_ownUi;
    UserInterface* m_ui = nullptr;
    FileListModel* m_files = nullptr;
    TableListModel* m_tables = nullptr;
    ImportOptionsModel* m_options = nullptr;
    WindowPointer* m_pointer = nullptr;
    LoginWindow* m_login = nullptr;
    QAction* m_previewAction = nullptr;
    PreviewDialog* m_preview = nullptr;
    bool m_loaded = false;
    bool m_syncingSelection = false;
    bool m_removingRows = false;
    bool m_importRunning = false;
};

} // namespace quarrymark
