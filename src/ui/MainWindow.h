#pragma once

#include "actions/MainWindowActions.h"

#include <QWidget>

#include <memory>

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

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
class TextLayoutDialog;
class SettingsStore;
class TableListModel;
class UserInterface;
class WindowPointer;
enum class OptionControl;

// The main window (Form2): the file list, the import options and the buttons that act on them.
// The controls keep the system's names (ListView1, Option5, PushButton1, ...), by which tests find them; the
// few that the benchmark and the screenshots drive have readable accessors.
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

    // The program is ending: a running import or folder scan stops at its next pump.
    void stopOperations();
    // True while "Start Importing" runs.
    bool importRunning() const { return m_importRunning; }
    // The window that follows "Start Importing" (its own dialogs only); null until a run first showed it.
    ProgressPanel* progressPanel() const;

    QRadioButton* commaOption() const;      // Option6 "Comma"
    QLineEdit* tableNameBox() const;        // Text2
    QCheckBox* detectTypesBox() const;      // DetectTypes "Detect column types from the whole file"
    QSpinBox* parallelImportsBox() const;   // ParallelImports "Import files in parallel"
    QPushButton* startImportButton() const; // PushButton1 "Start Importing"

    // "Preview…" of the selected file-list entry: in the list's context menu, and F3 on the list.
    QAction* previewAction() const;
    // The preview of a file-list entry, opened by previewAction; null until first opened.
    PreviewDialog* previewDialog() const;
    QPushButton* textLayoutButton() const; // TextLayout "Text layout…"
    // The dialog of the text layout's options, opened by textLayoutButton; null until first opened.
    TextLayoutDialog* textLayoutDialog() const;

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
    void showTextLayoutDialog();
    // The control that the options' enabling rules name.
    QWidget* optionControl(OptionControl control) const;
    // The options as the controls show them now (the defaults before load), with the parts a person gave.
    ImportOptions currentOptions() const;
    // The selected table and the login, where the preview reads the columns it matches names to.
    std::optional<PreviewTable> previewTable();
    // Check2 as the mode's rules leave it, but disabled while columns are matched by name (the header is then
    // never sent), with a tip that says so.
    void showCheck2Enabled();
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
    QAction* m_resumeAction = nullptr;
    PreviewDialog* m_preview = nullptr;
    PreviewColumnsMemo m_previewColumns; // the open preview's table columns, read once
    TextLayoutDialog* m_textLayout = nullptr;
    bool m_loaded = false;
    bool m_syncingSelection = false;
    bool m_removingRows = false;
    bool m_importRunning = false;
    bool m_holdPreview = false; // while several options change at once: the preview follows once, after them
};

} // namespace quarrymark
