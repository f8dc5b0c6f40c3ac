/*
 * Builds the main window around two models: the file list (FileListModel) shown in ListView1 and
 * the table list (TableListModel) shown in List1. Each model is kept in step with its view both
 * ways, and a guard flag keeps a change from bouncing back. The constructor binds the lists and
 * the preview actions. load runs once: it creates the ImportOptionsModel from the store, binds the
 * option controls both ways, connects the buttons to the action handlers and ends with
 * loadMainWindow. Import runs see the window through ImportContext. While the preview dialog is
 * visible, it is redrawn after option and table changes.
 */
#include "MainWindow.h"

#include "FileListAdders.h"
#include "FileListDragController.h"
#include "FilePathDelegate.h"

#include "LoginWindow.h"
#include "PointerImage.h"
#include "PreviewDialog.h"
#include "ProgressPanel.h"
#include "QtFilePicker.h"
#include "QtUserInterface.h"
#include "TextLayoutDialog.h"
#include "WindowLook.h"
#include "WindowPointer.h"
#include "db/TableListModel.h"
#include "filelist/FileListModel.h"
#include "import/ImportOptionsModel.h"
#include "import/ImportRun.h"
#include "import/LayoutDetection.h"
#include "import/LayoutSettings.h"
#include "ui_MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProxyStyle>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QToolTip>
#include <QTreeView>

#include <array>

namespace quarrymark {
namespace {

// The option and check box captions were laid out for a narrow gap between the round or square mark and
// the text; with the toolkit's wider gap the longest captions would lose their last letters.
class CompactCaptionStyle : public QProxyStyle
{
public:
    // Only the gap between a round or square mark and its caption changes; every other metric
    // comes from the wrapped style.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_RadioButtonLabelSpacing || metric == PM_CheckBoxLabelSpacing)
            return kCaptionGap;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    static constexpr int kCaptionGap = 3;
};

} // namespace

// The import run's view of this window: the lists and options as they are at the moment it asks, and the
// login window's five boxes.
class MainWindow::ImportContext : public ImportRunContext
{
public:
    // Holds only a reference to the window; every read goes to the live models and options, so it
    // sees their values at the moment of the call.
    explicit ImportContext(const MainWindow& window) : m_window(window) {}

    int fileCount() const override { return m_window.m_files->count(); }
    // File positions are 1-based here, as everywhere in this window: view row 0 is position 1.
    QString filePath(int position) const override { return m_window.m_files->text(position); }
    ImportOptions options() const override { return m_window.currentOptions(); }
    QStringList tableList() const override { return m_window.m_tables->entries(); }
    QString selectedTable() const override { return m_window.m_tables->selectedText(); }
    void addTableAtTop(const QString& name) override { m_window.m_tables->addAtTop(name); }
    ConnectionSettings connectionSettings() const override
    {
        // Without a login window the settings are default-constructed.
        return m_window.m_login ? m_window.m_login->connectionSettings() : ConnectionSettings{};
    }

private:
    const MainWindow& m_window;
};

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent), m_form(std::make_unique<Ui::Form2>()), m_ownUi(std::make_unique<QtUserInterface>(this)),
      m_ui(m_ownUi.get())
{
    ensureResources();
    m_form->setupUi(this);
    // Out of the Tab order like the other added controls: the number's own text field too.
    if (auto* field = m_form->ParallelImports->findChild<QLineEdit*>())
        field->setFocusPolicy(Qt::ClickFocus);
    applyPushButtonFont(*this);
    // One proxy style serves every radio button and check box found in the form. setStyle does not
    // take ownership, so the style is parented to the window, which deletes it.
    auto* captionStyle = new CompactCaptionStyle;
    captionStyle->setParent(this);
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (qobject_cast<QRadioButton*>(button) || qobject_cast<QCheckBox*>(button))
            button->setStyle(captionStyle);
    }
    // Both models are children of the window and live as long as it does.
    m_files = new FileListModel(this);
    m_tables = new TableListModel(this);
    m_pointer = new WindowPointer(*this, [this] { return m_ui->isBusy(); });
    bindFileList();
    bindTableList();
    bindPreview();
}

MainWindow::~MainWindow() = default;

void MainWindow::bindFileList()
{
    QTreeView* view = m_form->ListView1;
    // When the selected entry goes, the view would select a neighbour; the list selects nothing then, and
    // the view follows the list. Connected before the view's own handlers, so it is in place when they run.
    connect(m_files, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { m_removingRows = true; });
    view->setModel(m_files);
    // Connected after setModel, so the flag stays set while the view's own rowsRemoved handlers
    // run, and any selection change they make is ignored.
    connect(m_files, &QAbstractItemModel::rowsRemoved, this, [this] { m_removingRows = false; });
    setUpFileListColumn();

    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Skips selection changes this window makes itself from the model's signal, and those the
        // view makes while rows are removed.
        if (m_syncingSelection || m_removingRows)
            return;
        const QModelIndexList rows = m_form->ListView1->selectionModel()->selectedRows();
        // View row 0 is list position 1; an empty selection sends position 0, which means no entry
        // is selected.
        m_files->select(rows.isEmpty() ? 0 : rows.first().row() + 1);
    });
    connect(m_files, &FileListModel::selectedPositionChanged, this, [this](int position) {
        QItemSelectionModel* selection = m_form->ListView1->selectionModel();
        // Keeps the selectionChanged handler above from writing the same position back to the
        // model.
        m_syncingSelection = true;
        if (position == 0) {
            selection->clearSelection();
        } else {
            const QModelIndex index = m_files->index(position - 1);
            // The row becomes the current and only selected one, so the view shows exactly the
            // model's position.
            selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        m_syncingSelection = false;
    });

    // The Delete key (with any modifier) and a double-click anywhere on the list remove the selected entry.
    view->installEventFilter(this);
    // Key presses reach the view itself, while double-clicks and tooltips reach its viewport, so
    // both are filtered.
    view->viewport()->installEventFilter(this);
}

void MainWindow::bindTableList()
{
    QListView* view = m_form->List1;
    view->setModel(m_tables);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_syncingSelection)
            return;
        const QModelIndexList rows = m_form->List1->selectionModel()->selectedRows();
        // In the table list, -1 means no table is selected; the file list uses 0 instead.
        m_tables->setSelectedIndex(rows.isEmpty() ? -1 : rows.first().row());
    });
    connect(m_tables, &TableListModel::selectedIndexChanged, this, [this](int index) {
        QItemSelectionModel* selection = m_form->List1->selectionModel();
        m_syncingSelection = true;
        if (index < 0)
            selection->clearSelection();
        else
            selection->setCurrentIndex(m_tables->index(index), QItemSelectionModel::ClearAndSelect);
        m_syncingSelection = false;
    });
}

QRadioButton* MainWindow::optionButton(int option) const
{
    const std::array<QRadioButton*, ImportOptionsModel::kOptionCount> buttons{
        m_form->Option1, m_form->Option2, m_form->Option3, m_form->Option4,
        m_form->Option5, m_form->Option6, m_form->Option7};
    // Options are numbered from 1, so option 1 is Option1; at() throws std::out_of_range for a
    // number outside the array.
    return buttons.at(static_cast<std::size_t>(option - 1));
}

void MainWindow::bindOptions()
{
    ImportOptionsModel* model = m_options;
    // The boxes start from the model's texts, which are the defaults until the restore changes them.
    m_form->Text2->setText(model->text2());
    m_form->Text3->setText(model->text3());
    for (int option = 1; option <= ImportOptionsModel::kOptionCount; ++option)
        connect(optionButton(option), &QRadioButton::clicked, model, [model, option] { model->clickOption(option); });
    // The model takes Check2 as 1 or 0, not as a bool.
    connect(m_form->Check2, &QCheckBox::clicked, model, [model](bool checked) { model->clickCheck2(checked ? 1 : 0); });
    connect(m_form->Text2, &QLineEdit::textChanged, model, &ImportOptionsModel::changeText2);
    connect(m_form->Text3, &QLineEdit::textChanged, model, &ImportOptionsModel::changeText3);

    // What the model changes, the controls show (a restore at load included).
    connect(model, &ImportOptionsModel::optionSelectionChanged, this, [this](int option, bool selected) {
        if (selected)
            optionButton(option)->setChecked(true);
    });
    connect(model, &ImportOptionsModel::check2Changed, this,
            [this](int value) { m_form->Check2->setChecked(value != 0); });
    connect(model, &ImportOptionsModel::text2Changed, this, [this](const QString& text) {
        // Set only when the box differs, so a change that came from typing in the box is not set
        // back into it.
        if (m_form->Text2->text() != text)
            m_form->Text2->setText(text);
    });
    connect(model, &ImportOptionsModel::text3Changed, this, [this](const QString& text) {
        if (m_form->Text3->text() != text)
            m_form->Text3->setText(text);
    });
    connect(model, &ImportOptionsModel::enabledChanged, this, [this](OptionControl control, bool enabled) {
        optionControl(control)->setEnabled(enabled);
        // Check2's enabled state also depends on column matching, so showCheck2Enabled recomputes
        // it after the plain setEnabled.
        if (control == OptionControl::Check2)
            showCheck2Enabled();
    });
    bindAddedOptions();
    // An open preview follows every change of an option.
    connect(model, &ImportOptionsModel::settingWritten, this, &MainWindow::refreshPreview);
}

void MainWindow::bindAddedOptions()
{
    ImportOptionsModel* model = m_options;
    connect(m_form->QuotedFields, &QCheckBox::clicked, model, &ImportOptionsModel::clickQuotedFields);
    connect(m_form->DetectTypes, &QCheckBox::clicked, model, &ImportOptionsModel::clickDetectTypes);
    connect(model, &ImportOptionsModel::quotedFieldsChanged, m_form->QuotedFields, &QCheckBox::setChecked);
    connect(model, &ImportOptionsModel::detectTypesChanged, m_form->DetectTypes, &QCheckBox::setChecked);
    connect(model, &ImportOptionsModel::addedControlEnabledChanged, this, [this](OptionControl control, bool enabled) {
        optionControl(control)->setEnabled(enabled);
        // The spin box's label is enabled and disabled together with it.
        if (control == OptionControl::ParallelImports)
            m_form->ParallelImportsLabel->setEnabled(enabled);
    });
    connect(m_form->DetectLayout, &QCheckBox::clicked, model, &ImportOptionsModel::clickDetectLayout);
    connect(model, &ImportOptionsModel::detectLayoutChanged, m_form->DetectLayout, &QCheckBox::setChecked);
    connect(m_form->AllOrNothing, &QCheckBox::clicked, model, &ImportOptionsModel::clickAllOrNothing);
    connect(model, &ImportOptionsModel::allOrNothingChanged, m_form->AllOrNothing, &QCheckBox::setChecked);
    connect(m_form->TextLayout, &QPushButton::clicked, this, &MainWindow::showTextLayoutDialog);
    // The box lists the policies in their order: Report, Skip, Replace. Reached by its label's key (Alt+K).
    connect(m_form->OnDuplicate, &QComboBox::activated, model,
            [model](int index) { model->chooseOnDuplicate(static_cast<DuplicatePolicy>(index)); });
    connect(model, &ImportOptionsModel::onDuplicateChanged, this,
            [this](DuplicatePolicy policy) { m_form->OnDuplicate->setCurrentIndex(static_cast<int>(policy)); });
    connect(m_form->MatchColumnsByName, &QCheckBox::clicked, model, &ImportOptionsModel::clickMatchColumnsByName);
    connect(m_form->IgnoreExtraColumns, &QCheckBox::clicked, model, &ImportOptionsModel::clickIgnoreExtraColumns);
    connect(model, &ImportOptionsModel::matchColumnsByNameChanged, this, [this](bool ticked) {
        m_form->MatchColumnsByName->setChecked(ticked);
        // Ignoring extra columns only applies while columns are matched by name, so that box is
        // enabled with the tick; Check2 moves the other way through showCheck2Enabled.
        m_form->IgnoreExtraColumns->setEnabled(ticked);
        showCheck2Enabled();
    });
    connect(model, &ImportOptionsModel::ignoreExtraColumnsChanged, m_form->IgnoreExtraColumns, &QCheckBox::setChecked);
    // The preview shows where the fields go in the table selected now.
    connect(m_tables, &TableListModel::selectedIndexChanged, this, &MainWindow::refreshPreview);
    connect(m_form->ParallelImports, &QSpinBox::valueChanged, model, &ImportOptionsModel::changeParallelImports);
    connect(model, &ImportOptionsModel::parallelImportsChanged, m_form->ParallelImports, &QSpinBox::setValue);
    // The tab order is the form's own and stays so: the added controls are reached by their keys instead.
    const auto addKey = [this](const QKeySequence& keys, QAbstractButton* button) {
        // Each shortcut is owned by the window and calls click(), so it toggles the box and emits
        // clicked just as the mouse does, reaching the same model slot.
        connect(new QShortcut(keys, this), &QShortcut::activated, button, &QAbstractButton::click);
    };
    addKey(QKeySequence(Qt::ALT | Qt::Key_Q), m_form->QuotedFields);
    addKey(QKeySequence(Qt::ALT | Qt::Key_D), m_form->DetectTypes);
    addKey(QKeySequence(Qt::ALT | Qt::Key_F), m_form->DetectLayout);
    addKey(QKeySequence(Qt::ALT | Qt::Key_W), m_form->AllOrNothing);
    addKey(QKeySequence(Qt::ALT | Qt::Key_L), m_form->TextLayout);
    addKey(QKeySequence(Qt::ALT | Qt::Key_M), m_form->MatchColumnsByName);
    addKey(QKeySequence(Qt::ALT | Qt::Key_X), m_form->IgnoreExtraColumns);
}

void MainWindow::showTextLayoutDialog()
{
    // Made on first use as a child of the window; later calls show, raise and activate the same
    // dialog.
    if (!m_textLayout)
        m_textLayout = new TextLayoutDialog(*m_options, this);
    m_textLayout->show();
    m_textLayout->raise();
    m_textLayout->activateWindow();
}

void MainWindow::bindPreview()
{
    QTreeView* view = m_form->ListView1;
    // Owned by the view and added to it; with WidgetWithChildrenShortcut, F3 triggers only while
    // the list or one of its children has the focus.
    m_previewAction = new QAction(QStringLiteral("Preview\u2026"), view);
    m_previewAction->setShortcut(QKeySequence(Qt::Key_F3));
    m_previewAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    view->addAction(m_previewAction);
    connect(m_previewAction, &QAction::triggered, this, &MainWindow::previewSelectedEntry);
    // A run's report.json picked from the runs folder, and that run resumed.
    m_resumeAction = new QAction(QStringLiteral("Resume last run\u2026"), view);
    connect(m_resumeAction, &QAction::triggered, this, [this] {
        // The picker and the context live only for this click.
        QtFilePicker picker(this);
        ImportContext context(*this);
        resumeLastRunClicked(picker, context, *m_ui, m_importRunning);
    });
    // Right-clicks go to showFileContextMenu instead of a menu built from the view's actions.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, &MainWindow::showFileContextMenu);
}

void MainWindow::showFileContextMenu(const QPoint& position)
{
    QTreeView* view = m_form->ListView1;
    const QModelIndex index = view->indexAt(position);
    // A right-click on empty space below the entries shows no menu.
    if (!index.isValid())
        return;
    // The menu is about the entry under the pointer, which becomes the selected one.
    m_files->select(index.row() + 1);
    auto* menu = new QMenu(this);
    // popup returns at once, so the menu cannot be a local; it deletes itself once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(m_previewAction);
    menu->addAction(m_resumeAction);
    menu->popup(view->viewport()->mapToGlobal(position));
}

void MainWindow::previewSelectedEntry()
{
    const int position = m_files->selectedPosition();
    // Position 0 means no entry is selected, so there is nothing to preview.
    if (position == 0)
        return;
    if (!m_preview) {
        m_preview = new PreviewDialog(this);
        // A copy: the preview shown again replaces the layout it showed. It is shown again once, after every
        // option is set, not at each of the options' writes.
        connect(m_preview, &PreviewDialog::useLayoutRequested, this, [this](FoundLayout found) {
            if (!m_options)
                return;
            m_holdPreview = true;
            m_options->useFoundLayout(found);
            m_holdPreview = false;
            refreshPreview();
        });
    }
    // Resets the columns that previewTable hands to previewEntry by pointer, so nothing from an
    // earlier preview carries over to this entry.
    m_previewColumns = {};
    m_preview->showPreview(previewEntry(m_files->text(position), currentOptions(), previewTable()));
    m_preview->show();
    m_preview->raise();
    m_preview->activateWindow();
}

ImportOptions MainWindow::currentOptions() const
{
    // Before load there is no options model, and default options are returned.
    if (!m_options)
        return {};
    // The options depend on the table selected at this moment; -1 stands for none.
    ImportOptions options = m_options->options(m_tables->selectedIndex());
    // A person who picked a separator or set a layout option gave it: a layout found for a file keeps it.
    options.givenParts = partsNotAtDefault(options);
    return options;
}

void MainWindow::refreshPreview()
{
    // Does nothing while the dialog is missing or hidden, or while a found layout's options are
    // being written.
    if (m_preview && m_preview->isVisible() && !m_holdPreview)
        m_preview->showPreview(previewEntry(m_preview->path(), currentOptions(), previewTable()));
}

std::optional<PreviewTable> MainWindow::previewTable()
{
    // Without a login window there is no connection to read, so the preview goes without a table.
    if (!m_login)
        return std::nullopt;
    return PreviewTable{m_tables->selectedText(), m_login->connectionSettings(), &m_previewColumns};
}

void MainWindow::showCheck2Enabled()
{
    const bool matching = m_options && m_options->matchColumnsByName();
    // Check2 is enabled only when the model enables it and columns are not matched by name.
    m_form->Check2->setEnabled(m_options && m_options->isEnabled(OptionControl::Check2) && !matching);
    m_form->Check2->setToolTip(matching ? QStringLiteral("Does not apply while columns are matched by the names in "
                                                         "the first line: the header is never imported.")
                                        : QString());
}

void MainWindow::load(SettingsStore& store, const QString& programFolder, UserInterface* ui)
{
    // Once only: a second call would connect every handler again.
    if (m_loaded)
        return;
    m_loaded = true;
    if (ui)
        m_ui = ui;
    // The options model exists only from here on; currentOptions and showCheck2Enabled check for
    // it because they can run earlier.
    m_options = new ImportOptionsModel(store, this);
    bindOptions();

    connect(m_form->PushButton1, &QPushButton::clicked, this, [this] {
        ImportContext context(*this);
        startImportingClicked(context, *m_ui, m_importRunning);
    });
    // Without a progress panel, no resume request is connected.
    if (ProgressPanel* panel = progressPanel())
        connect(panel, &ProgressPanel::resumeRequested, this, [this](const QString& report) {
            ImportContext context(*this);
            resumeClicked(report, context, *m_ui, m_importRunning);
        });
    connect(m_form->PushButton2, &QPushButton::clicked, this, [this] { moveUpClicked(*m_files, *this, *m_ui); });
    connect(m_form->PushButton7, &QPushButton::clicked, this, [this] { moveDownClicked(*m_files, *this, *m_ui); });
    connect(m_form->PushButton10, &QPushButton::clicked, this, [this] { clearListClicked(*m_files, *m_ui); });
    connect(m_form->PushButton5, &QPushButton::clicked, this, [this] { switchDatabaseClicked(*this, *m_ui); });
    connect(m_form->PushButton6, &QPushButton::clicked, this, [this] { separatorHelpClicked(*m_ui); });
    connect(m_form->PushButton8, &QPushButton::clicked, this, [this] { appendHelpClicked(*m_ui); });
    // Filling the list: the file dialog, a folder tree, the samples, dropping, and reordering by dragging.
    connectFileListAdders({m_form->PushButton3, m_form->PushButton4, m_form->PushButton9}, *m_files, store, *m_ui, this,
                          programFolder);
    // Parented to this window, which keeps it; the returned pointer is not needed.
    new FileListDragController(m_form->ListView1, m_files, *m_ui, programFolder, this);

    // Every push button that is a child of the window at this point gets the hand pointer.
    for (QPushButton* button : findChildren<QPushButton*>())
        m_pointer->addHandTarget(button);
    for (QWidget* widget : QList<QWidget*>{this, m_form->Frame1, m_form->Frame2, m_form->Frame3, m_form->Frame4,
                                           m_form->List1->viewport(), m_form->Text3, m_form->ListView1->viewport()})
        m_pointer->addResetTarget(widget);
    for (QWidget* widget : findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(widget) || qobject_cast<QRadioButton*>(widget) || qobject_cast<QCheckBox*>(widget))
            WindowPointer::keepPointerOver(widget);
    }
    WindowPointer::keepPointerOver(m_form->Text2);

    loadMainWindow(*this, *m_options, *m_ui, programFolder);
}

void MainWindow::setLoginWindow(LoginWindow* login)
{
    m_login = login;
}

FileListModel& MainWindow::fileListModel() const
{
    return *m_files;
}

TableListModel& MainWindow::tableListModel() const
{
    return *m_tables;
}

ProgressPanel* MainWindow::progressPanel() const
{
    // Both read the window's own QtUserInterface, not m_ui, whatever ui load was given.
    return m_ownUi->progressPanel();
}

void MainWindow::stopOperations()
{
    m_ownUi->requestStop();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Refuses the close while mayEndProgram does not agree. An accepted close only emits closed;
    // the login window's endProgram, connected to that signal, hides the windows and quits.
    if (!mayEndProgram(*m_ui, m_importRunning)) {
        event->ignore();
        return;
    }
    event->accept();
    emit closed();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Only the key is compared, so Delete removes the selected entry with any modifier held.
    if (watched == m_form->ListView1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        removeSelectedEntry(*m_files, *m_ui);
        return true;
    }
    if (watched == m_form->ListView1->viewport() && event->type() == QEvent::ToolTip) {
        // Over an entry: its whole path, which the column may show cut in the middle, then the list's own
        // advice. Elsewhere the list's advice alone, as Qt shows it.
        auto* help = static_cast<QHelpEvent*>(event);
        QTreeView* view = m_form->ListView1;
        const QModelIndex index = view->indexAt(help->pos());
        // Returning false lets Qt show the list's own tooltip away from the entries.
        if (!index.isValid())
            return false;
        const QRect entry = view->visualRect(index);
        // With the entry's rectangle given, the tip is hidden once the pointer leaves that entry.
        QToolTip::showText(help->globalPos(), m_files->text(index.row() + 1) + QStringLiteral("\n\n") + view->toolTip(),
                           view->viewport(), entry);
        return true;
    }
    if (watched == m_form->ListView1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The press before it has selected the entry under the pointer; the position itself plays no part.
        removeSelectedEntry(*m_files, *m_ui);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::applyPlainColours()
{
    ApplyPlainColours(this);
}

void MainWindow::showApplicationIcon()
{
    setWindowIcon(applicationIcon());
}

void MainWindow::loadHandPointer(const QString& programFolder)
{
    m_pointer->loadHand(QDir(programFolder).filePath(QLatin1String(kHandPointerFile)));
}

void MainWindow::setCaption(const QString& caption)
{
    setWindowTitle(caption);
}

// One column, narrower than the list. A path longer than the column loses the end of its folders, not the
// file's name (FilePathDelegate); the entry's tooltip holds the whole path, and the user may still widen the
// column by its header's divider.
void MainWindow::setUpFileListColumn()
{
    m_form->ListView1->header()->setStretchLastSection(false);
    m_form->ListView1->setColumnWidth(0, kFileColumnWidth);
    m_form->ListView1->setTextElideMode(Qt::ElideMiddle);
    // The delegate is installed only when it is not one already, so a second call adds no new one.
    if (!qobject_cast<FilePathDelegate*>(m_form->ListView1->itemDelegate()))
        m_form->ListView1->setItemDelegate(new FilePathDelegate(m_form->ListView1));
}

void MainWindow::scrollFileListTo(int position)
{
    // Turns the 1-based list position into the view's row before scrolling to it.
    m_form->ListView1->scrollTo(m_files->index(position - 1));
}

void MainWindow::focusFileList()
{
    m_form->ListView1->setFocus();
}

void MainWindow::showLoginWindow()
{
    if (m_login)
        m_login->show();
}

void MainWindow::hideWindow()
{
    hide();
}

QRadioButton* MainWindow::commaOption() const
{
    return m_form->Option6;
}

QLineEdit* MainWindow::tableNameBox() const
{
    return m_form->Text2;
}

QWidget* MainWindow::optionControl(OptionControl control) const
{
    switch (control) {
    case OptionControl::Option3:
        return m_form->Option3;
    case OptionControl::Option4:
        return m_form->Option4;
    case OptionControl::Frame2:
        return m_form->Frame2;
    case OptionControl::Frame3:
        return m_form->Frame3;
    case OptionControl::Frame4:
        return m_form->Frame4;
    case OptionControl::Check2:
        return m_form->Check2;
    case OptionControl::Label2:
        return m_form->Label2;
    case OptionControl::List1:
        return m_form->List1;
    case OptionControl::Label5:
        return m_form->Label5;
    case OptionControl::Text2:
        return m_form->Text2;
    case OptionControl::DetectTypes:
        return m_form->DetectTypes;
    case OptionControl::ParallelImports:
        return m_form->ParallelImports;
    }
    // Each enum value returns above; only a value outside the enum could reach here.
    Q_UNREACHABLE();
}

QCheckBox* MainWindow::detectTypesBox() const
{
    return m_form->DetectTypes;
}

QSpinBox* MainWindow::parallelImportsBox() const
{
    return m_form->ParallelImports;
}

QAction* MainWindow::previewAction() const
{
    return m_previewAction;
}

PreviewDialog* MainWindow::previewDialog() const
{
    return m_preview;
}

TextLayoutDialog* MainWindow::textLayoutDialog() const
{
    return m_textLayout;
}

QPushButton* MainWindow::textLayoutButton() const
{
    return m_form->TextLayout;
}

QPushButton* MainWindow::startImportButton() const
{
    return m_form->PushButton1;
}

} // namespace quarrymark
