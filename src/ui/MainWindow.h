#pragma once

#include <QWidget>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace Ui {
class Form2;
}

namespace quarrymark {

// The main window (Form2): the file list, the import options and the buttons that act on them.
// The controls keep the system's names (ListView1, Option5, PushButton1, ...); the accessors give them
// readable ones.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The file list and the buttons around it.
    QTreeWidget* fileList() const;          // ListView1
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
    QListWidget* tableList() const;                 // List1
    QCheckBox* skipFirstLineBox() const;            // Check2
    QPushButton* appendHelpButton() const;          // PushButton8 "?"

    QPushButton* startImportButton() const;    // PushButton1 "Start Importing"
    QPushButton* switchDatabaseButton() const; // PushButton5 "Switch MySQL Database"

    // Width of the file list's single column, in pixels (4500 twips).
    static constexpr int kFileColumnWidth = 300;

private:
    std::unique_ptr<Ui::Form2> m_form;
};

} // namespace quarrymark
