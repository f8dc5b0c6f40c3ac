#pragma once

#include "ImportOptions.h"
#include "TextLayout.h"
#include "platform/SettingKey.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace quarrymark {

class SettingsStore;
class StepGuard;
struct FoundLayout;

// The controls whose enabled state the create / append mode sets, named as the window's controls. Frame3
// is never switched itself (its contents are, one by one), so it is always enabled. DetectTypes is the check
// box added beside them ("Detect column types from the whole file"): types only matter to a table being made.
enum class OptionControl {
    Option3,
    Option4,
    Frame2,
    Frame3,
    Frame4,
    Check2,
    Label2,
    List1,
    Label5,
    Text2,
    DetectTypes,
    ParallelImports // with its label: appends go one file at a time, whatever it says
};

// One control's new enabled state. The model only says what changes; the window applies it.
struct ControlEnabling
{
    OptionControl control;
    bool enabled = true;

    bool operator==(const ControlEnabling&) const = default;
};

using EnablingChanges = QList<ControlEnabling>;

// The enabling rules of the two modes, in the order the controls are set.
EnablingChanges createModeEnabling();
EnablingChanges appendModeEnabling();
// The rules of the controls added beside those, applied after them (and told by their own signal, so that
// the mode's own rules stay exactly as they were).
EnablingChanges createModeAddedEnabling();
EnablingChanges appendModeAddedEnabling();

// One key of the restore at window load: reads its stored value and gives it to its control as a user
// change would. Throws Failure when the stored text does not fit the control; the control then keeps its
// state.
struct RestoreStep
{
    SettingKey key;
    std::function<void()> run;
};

// The state of the main window's option controls (Option1 to Option7 in their three groups, Check2, Text2,
// Text3, and the two check boxes added beside them: QuotedFields and DetectTypes), of the text layout
// (TextLayout: the "Text layout…" dialog's options) and of "Find each file's layout" (DetectLayout), and of the
// controls the mode enables and disables. Every change is written to the settings store at once, as the
// control's own handler would; signals tell a window what to mirror.
class ImportOptionsModel : public QObject
{
    Q_OBJECT

public:
    static constexpr int kOptionCount = 7;
    // The window's load colours the window (100) and sets its icon (102) before it restores the options.
    static constexpr int kFirstRestoreLabel = 104;
    // The layout options are restored after the rest of the load (the file list's column, 132), so that every
    // earlier step keeps its label.
    static constexpr int kFirstLayoutRestoreLabel = 134;
    // The options added after them (OnDuplicate, MatchColumnsByName, IgnoreExtraColumns, AllOrNothing,
    // ParallelImports) follow
    // the layout's.
    static constexpr int kFirstAppendRestoreLabel = 154;

    // Starts in the state of a freshly created window: Option5, Option1 and Option3 selected; Frame4, Check2,
    // Label2 and List1 disabled. Nothing is read or written until restore or a change.
    explicit ImportOptionsModel(SettingsStore& store, QObject* parent = nullptr);

    // The option record the run reads; the append selection lives in the table list and is passed in. While
    // each file's layout is found, names are always repaired. givenParts stays empty: the window gives the
    // parts not at their defaults (partsNotAtDefault), the command line those of its flags.
    ImportOptions options(int appendTable = -1) const;

    // Option buttons are numbered as their controls, 1 to 7.
    bool isSelected(int option) const;
    const QString& text2() const { return m_text2; }
    const QString& text3() const { return m_text3; }
    bool quotedFields() const { return m_quotedFields; }
    bool detectTypes() const { return m_detectTypes; }
    // The layout as the dialog shows it (repairNames as ticked, whether or not detection forces it on).
    const TextLayout& layout() const { return m_layout; }
    bool detectLayout() const { return m_detectLayout; }
    bool matchColumnsByName() const { return m_matchColumnsByName; }
    bool ignoreExtraColumns() const { return m_ignoreExtraColumns; }
    DuplicatePolicy onDuplicate() const { return m_onDuplicate; }
    bool allOrNothing() const { return m_allOrNothing; }
    // "Import files in parallel": how many files a run of new tables imports at once.
    int parallelImports() const { return m_parallelImports; }
    // Controls the rules never touch are always enabled.
    bool isEnabled(OptionControl control) const;

    // A click on an option button: selects it, clears the rest of its group and writes every key of the
    // group. Option1 and Option2 then apply their mode's enabling rules; those changes are returned (empty
    // for the other groups). Throws std::out_of_range for a number outside 1..7.
    EnablingChanges clickOption(int option);
    // A click on Check2 that leaves it with this value (0 or 1): writes the value.
    void clickCheck2(int value);
    // A click on the QuotedFields or DetectTypes check box that leaves it ticked or not: writes True or False.
    void clickQuotedFields(bool ticked);
    void clickDetectTypes(bool ticked);
    void clickDetectLayout(bool ticked);
    // The append options' "Match columns by the names in the first line" and its companion that leaves a file's
    // extra columns out: write True or False.
    void clickMatchColumnsByName(bool ticked);
    void clickIgnoreExtraColumns(bool ticked);
    // A choice in the OnDuplicate box: writes the policy's word. The policy already chosen is no change.
    void chooseOnDuplicate(quarrymark::DuplicatePolicy policy);
    // A click on "All or nothing per file" (AllOrNothing): writes True or False.
    void clickAllOrNothing(bool ticked);
    // A change of "Import files in parallel" (1 to kMostParallelImports): writes the number. The number the model
    // holds already is no change and writes nothing.
    void changeParallelImports(int jobs);
    // A change of any of the layout's controls: writes the key of every part that differs (SkipLines,
    // HeaderLines, FooterLines, QuoteChar, EscapeChar, LineEnd, Encoding, NullText, RepairNames, in that order).
    // The layout the model holds already is no change and writes nothing.
    void changeLayout(const TextLayout& layout);
    // "Use these settings" of the preview: the separator, quoted fields and every layout option become the ones
    // found (names repaired, as they are while layouts are found), and "Find each file's layout" is switched
    // off, so that every file is read so from now on.
    void useFoundLayout(const FoundLayout& found);
    // A change of the text of Text2 or Text3: writes the text. Setting the text the box already holds is
    // no change and writes nothing.
    void changeText2(const QString& text);
    void changeText3(const QString& text);

    // The restore of the window's load, in its order: Check2, Text2, Text3, Option5, Option6, Option7,
    // Option1, Option2, Option3, Option4; then the keys added after them, QuotedFields and DetectTypes.
    QList<RestoreStep> restoreSteps();
    // Runs every restore step through the guard, labelled firstLabel, firstLabel + 2, ...; a failing key is
    // reported and the rest are still restored.
    void restore(StepGuard& guard, int firstLabel = kFirstRestoreLabel);
    // The layout's restore, after the load's own steps: SkipLines, HeaderLines, FooterLines, QuoteChar,
    // EscapeChar, LineEnd, Encoding, NullText, RepairNames, DetectLayout; then ParallelImports. A stored value the
    // option does not take is reported and the option keeps its default.
    QList<RestoreStep> layoutRestoreSteps();
    void restoreLayout(StepGuard& guard, int firstLabel = kFirstLayoutRestoreLabel);
    // The restore of the options added after the layout's, in the order they were added: OnDuplicate,
    // MatchColumnsByName, IgnoreExtraColumns, AllOrNothing, ParallelImports. A stored value the option does not take is
    // reported and the option keeps what it had.
    QList<RestoreStep> appendRestoreSteps();
    void restoreAppendOptions(StepGuard& guard, int firstLabel = kFirstAppendRestoreLabel);

signals:
    void optionSelectionChanged(int option, bool selected);
    void check2Changed(int value);
    void text2Changed(const QString& text);
    void text3Changed(const QString& text);
    void quotedFieldsChanged(bool ticked);
    void detectTypesChanged(bool ticked);
    void detectLayoutChanged(bool ticked);
    void matchColumnsByNameChanged(bool ticked);
    void ignoreExtraColumnsChanged(bool ticked);
    void onDuplicateChanged(quarrymark::DuplicatePolicy policy);
    void allOrNothingChanged(bool ticked);
    void parallelImportsChanged(int jobs);
    // Once per change of the layout, after its keys are written.
    void layoutChanged(const quarrymark::TextLayout& layout);
    // The mode's own rules (createModeEnabling, appendModeEnabling) ...
    void enabledChanged(quarrymark::OptionControl control, bool enabled);
    // ... and then the added ones (createModeAddedEnabling, appendModeAddedEnabling).
    void addedControlEnabledChanged(quarrymark::OptionControl control, bool enabled);
    // After every write to the settings store, in the order of the writes.
    void settingWritten(quarrymark::SettingKey key, const QString& value);

private:
    void write(SettingKey key, const QString& value);
    void setSelected(int option, bool selected);
    EnablingChanges applyEnabling(const EnablingChanges& changes);
    void applyAddedEnabling(const EnablingChanges& changes);
    bool setEnabled(const ControlEnabling& change);
    void restoreCheckBox(SettingKey key, bool current, void (ImportOptionsModel::*click)(bool));
    void restoreOption(int option);

    SettingsStore& m_store;
    bool m_selected[kOptionCount] = {true, false, true, false, true, false, false};
    int m_check2 = 0;
    QString m_text2;
    QString m_text3;
    bool m_quotedFields = false;
    bool m_detectTypes = false;
    TextLayout m_layout;
    bool m_detectLayout = false;
    bool m_matchColumnsByName = false;
    bool m_ignoreExtraColumns = false;
    DuplicatePolicy m_onDuplicate = DuplicatePolicy::Report;
    bool m_allOrNothing = false;
    int m_parallelImports = 1;
    QList<ControlEnabling> m_enabled;
};

} // namespace quarrymark
