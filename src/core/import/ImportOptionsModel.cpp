/*
 * Keeps the state of the import window's option controls and turns it into the ImportOptions
 * record a run reads. Each change is written to a SettingsStore at once. A click or change method
 * records the new value, emits its own signal and stores it through write, which emits
 * settingWritten after the store's write. The mode buttons Option1 and Option2 also apply an
 * enabling rule list to m_enabled. Restore at window load goes the other way: each RestoreStep
 * reads one stored key and replays it through the same click or change method, so a restored value
 * is handled like a user's change. The three restore lists run through a StepGuard with labels two
 * apart, so their order and their first labels decide each step's label.
 */
#include "ImportOptionsModel.h"

#include "LayoutDetection.h"
#include "LayoutSettings.h"
#include "platform/Failure.h"
#include "platform/SettingsStore.h"
#include "platform/StepGuard.h"

#include <stdexcept>

namespace quarrymark {
namespace {

// An inclusive range of option numbers forming one exclusive group; groupOf makes every instance,
// and the group {5, 7} holds 5, 6 and 7.
struct OptionGroup
{
    int first;
    int last;
};

// The three groups, each a run of consecutive option numbers.
OptionGroup groupOf(int option)
{
    // Callers check the number first with requireOption, or pass a fixed one, so any number above
    // 4 falls in the separator group: option 6 gives {5, 7}.
    if (option <= 2)
        return {1, 2};
    if (option <= 4)
        return {3, 4};
    return {5, 7};
}

SettingKey optionKey(int option)
{
    // The number must be 1 to 7, because option - 1 indexes this seven-entry table: Option1 reads
    // keys[0] and Option7 reads keys[6].
    static constexpr SettingKey keys[] = {SettingKey::Option1, SettingKey::Option2, SettingKey::Option3,
                                          SettingKey::Option4, SettingKey::Option5, SettingKey::Option6,
                                          SettingKey::Option7};
    return keys[option - 1];
}

void requireOption(int option)
{
    // kOptionCount is 7, so only 1..7 pass. isSelected and clickOption call this before they index
    // m_selected or look up a group.
    if (option < 1 || option > ImportOptionsModel::kOptionCount)
        throw std::out_of_range("option button number out of range");
}

} // namespace

// The constructor also seeds m_enabled from this list and its added list. Only controls with an
// entry in m_enabled can be switched later, because setEnabled never adds one.
EnablingChanges createModeEnabling()
{
    using enum OptionControl;
    return {{Option3, true}, {Option4, true}, {Frame2, true}, {Frame4, false}, {Check2, false},
            {Label2, false}, {List1, false},  {Label5, true}, {Text2, true}};
}

// Names the same nine controls as createModeEnabling with every state reversed except Frame2,
// which both modes enable.
EnablingChanges appendModeEnabling()
{
    using enum OptionControl;
    return {{Frame4, true}, {Check2, true}, {Option3, false}, {Option4, false}, {Frame2, true},
            {Label2, true}, {List1, true},  {Label5, false},  {Text2, false}};
}

// Type detection and parallel imports only act on new tables, so create mode enables both and
// append mode disables them.
EnablingChanges createModeAddedEnabling()
{
    return {{OptionControl::DetectTypes, true}, {OptionControl::ParallelImports, true}};
}

EnablingChanges appendModeAddedEnabling()
{
    return {{OptionControl::DetectTypes, false}, {OptionControl::ParallelImports, false}};
}

// A freshly created window is in the create-mode state of the rules.
ImportOptionsModel::ImportOptionsModel(SettingsStore& store, QObject* parent)
    : QObject(parent), m_store(store), m_text2(settingDefinition(SettingKey::Text2).defaultValue()),
      m_text3(settingDefinition(SettingKey::Text3).defaultValue()),
      m_enabled(createModeEnabling() + createModeAddedEnabling())
{
}

// The append table is not held by the model; the caller's index is copied as given, -1 meaning
// none.
ImportOptions ImportOptionsModel::options(int appendTable) const
{
    ImportOptions result;
    // The run reads the buttons in this order, so "Other" is what remains when neither of the others is set.
    if (isSelected(5))
        result.separatorChoice = SeparatorChoice::CommaSpace;
    else if (isSelected(6))
        result.separatorChoice = SeparatorChoice::Comma;
    else
        result.separatorChoice = SeparatorChoice::Other;
    result.otherSeparatorText = m_text3;
    // Option2 is not read. The mode group always has exactly one member selected, so Option1 clear
    // means append mode.
    result.createNewTable = isSelected(1);
    result.namesFromFirstLine = isSelected(3);
    result.tableNamePattern = m_text2;
    // Check2's value, which restore only admits as 0 or 1, goes straight into skipFirstLine.
    result.skipFirstLine = m_check2;
    result.appendTable = appendTable;
    result.quotedFields = m_quotedFields;
    result.detectTypes = m_detectTypes;
    result.layout = m_layout;
    // For example, m_layout.repairNames false with m_detectLayout true gives true here, while
    // layout() still reports false as the dialog shows it.
    result.layout.repairNames = m_layout.repairNames || m_detectLayout;
    result.detectLayout = m_detectLayout;
    result.matchColumnsByName = m_matchColumnsByName;
    result.ignoreExtraColumns = m_ignoreExtraColumns;
    result.onDuplicate = m_onDuplicate;
    result.allOrNothing = m_allOrNothing;
    result.parallelImports = m_parallelImports;
    return result;
}

std::optional<int> parallelImportsFromText(const QString& text)
{
    bool ok = false;
    // Surrounding spaces are allowed: " 4 " gives 4, while "17", "0" and "four" give no value.
    const int jobs = text.trimmed().toInt(&ok);
    if (!ok || jobs < 1 || jobs > kMostParallelImports)
        return std::nullopt;
    return jobs;
}

void ImportOptionsModel::changeParallelImports(int jobs)
{
    // Unlike the click methods, an unchanged number neither emits nor writes.
    if (jobs == m_parallelImports)
        return;
    m_parallelImports = jobs;
    emit parallelImportsChanged(jobs);
    write(SettingKey::ParallelImports, QString::number(jobs));
}

bool ImportOptionsModel::isSelected(int option) const
{
    requireOption(option);
    return m_selected[option - 1];
}

bool ImportOptionsModel::isEnabled(OptionControl control) const
{
    // Linear search of m_enabled. Controls no rule list names, such as Frame3, have no entry and
    // read as enabled.
    for (const ControlEnabling& state : m_enabled) {
        if (state.control == control)
            return state.enabled;
    }
    return true;
}

EnablingChanges ImportOptionsModel::clickOption(int option)
{
    requireOption(option);
    const OptionGroup group = groupOf(option);
    // Sets every member of the group, so exactly one stays selected. Signals fire only for members
    // whose state flips: clicking 6 while 5 is selected emits (5, false) then (6, true).
    for (int member = group.first; member <= group.last; ++member)
        setSelected(member, member == option);
    // Every key of the group is written with its final state, changed or not, so clicking an
    // already selected button still writes all of them.
    for (int member = group.first; member <= group.last; ++member)
        write(optionKey(member), boolToText(m_selected[member - 1]));

    // Only the mode buttons switch controls. The mode's own rules go first with enabledChanged,
    // then the added ones with addedControlEnabledChanged. Only the former list is returned,
    // whole, including entries that already had that state.
    if (option == 1) {
        const EnablingChanges changes = applyEnabling(createModeEnabling());
        applyAddedEnabling(createModeAddedEnabling());
        return changes;
    }
    if (option == 2) {
        const EnablingChanges changes = applyEnabling(appendModeEnabling());
        applyAddedEnabling(appendModeAddedEnabling());
        return changes;
    }
    return {};
}

void ImportOptionsModel::clickCheck2(int value)
{
    // Emits only when the value changes, but writes every time, so a click that leaves the box as
    // it was still stores its value. The check-box handlers below follow the same rule.
    if (value != m_check2) {
        m_check2 = value;
        emit check2Changed(value);
    }
    write(SettingKey::Check2, QString::number(value));
}

void ImportOptionsModel::clickQuotedFields(bool ticked)
{
    if (ticked != m_quotedFields) {
        m_quotedFields = ticked;
        emit quotedFieldsChanged(ticked);
    }
    write(SettingKey::QuotedFields, boolToText(ticked));
}

void ImportOptionsModel::clickDetectTypes(bool ticked)
{
    if (ticked != m_detectTypes) {
        m_detectTypes = ticked;
        emit detectTypesChanged(ticked);
    }
    write(SettingKey::DetectTypes, boolToText(ticked));
}

void ImportOptionsModel::clickDetectLayout(bool ticked)
{
    if (ticked != m_detectLayout) {
        m_detectLayout = ticked;
        emit detectLayoutChanged(ticked);
    }
    write(SettingKey::DetectLayout, boolToText(ticked));
}

void ImportOptionsModel::clickMatchColumnsByName(bool ticked)
{
    if (ticked != m_matchColumnsByName) {
        m_matchColumnsByName = ticked;
        emit matchColumnsByNameChanged(ticked);
    }
    write(SettingKey::MatchColumnsByName, boolToText(ticked));
}

void ImportOptionsModel::clickIgnoreExtraColumns(bool ticked)
{
    if (ticked != m_ignoreExtraColumns) {
        m_ignoreExtraColumns = ticked;
        emit ignoreExtraColumnsChanged(ticked);
    }
    write(SettingKey::IgnoreExtraColumns, boolToText(ticked));
}

void ImportOptionsModel::clickAllOrNothing(bool ticked)
{
    if (ticked != m_allOrNothing) {
        m_allOrNothing = ticked;
        emit allOrNothingChanged(ticked);
    }
    write(SettingKey::AllOrNothing, boolToText(ticked));
}

void ImportOptionsModel::changeLayout(const TextLayout& layout)
{
    // An equal layout returns before anything is written or emitted.
    if (layout == m_layout)
        return;
    const TextLayout before = m_layout;
    m_layout = layout;
    // Writes only the settings whose text for the new layout differs from their text for the old
    // one, in layoutSettings' order; repairNames is compared separately afterwards.
    for (const LayoutSetting& setting : layoutSettings()) {
        const QString text = setting.text(layout);
        if (text != setting.text(before))
            write(setting.key, text);
    }
    if (layout.repairNames != before.repairNames)
        write(SettingKey::RepairNames, boolToText(layout.repairNames));
    // Emitted once, after every write, so a listener that reads the store sees it already updated.
    emit layoutChanged(m_layout);
}

void ImportOptionsModel::useFoundLayout(const FoundLayout& found)
{
    // The separator is selected through clickOption, so its group's keys are written as a click
    // would write them.
    switch (found.separatorChoice) {
    case SeparatorChoice::CommaSpace:
        clickOption(5);
        break;
    case SeparatorChoice::Comma:
        clickOption(6);
        break;
    case SeparatorChoice::Other:
        // For Other, the separator text is set before Option7 is clicked, so the text is already
        // stored when Option7 becomes selected.
        changeText3(found.otherSeparatorText);
        clickOption(7);
        break;
    }
    clickQuotedFields(found.quotedFields);
    TextLayout layout = found.layout;
    // Names stay repaired, as options() forces them while detection is on, so switching detection
    // off below keeps the same reading.
    layout.repairNames = true;
    changeLayout(layout);
    // Detection goes off last, after the found values are stored, so later files are read with
    // those values instead of being detected again.
    clickDetectLayout(false);
}

void ImportOptionsModel::changeText2(const QString& text)
{
    // Unlike the click methods, unchanged text returns without emitting or writing.
    if (text == m_text2)
        return;
    m_text2 = text;
    emit text2Changed(text);
    write(SettingKey::Text2, text);
}

void ImportOptionsModel::changeText3(const QString& text)
{
    if (text == m_text3)
        return;
    m_text3 = text;
    emit text3Changed(text);
    write(SettingKey::Text3, text);
}

QList<RestoreStep> ImportOptionsModel::restoreSteps()
{
    QList<RestoreStep> steps;
    // Check2 admits only 0 and 1. Any other stored value throws with the raw stored text before
    // anything changes.
    steps.append({SettingKey::Check2, [this] {
                      const int value = m_store.readInt(SettingKey::Check2);
                      if (value != 0 && value != 1)
                          throw Failure(QStringLiteral("Invalid property value: the setting Check2 holds \"%1\".")
                                            .arg(m_store.readText(SettingKey::Check2)));
                      // Assigning the value the box already shows is no click.
                      if (value != m_check2)
                          clickCheck2(value);
                  }});
    steps.append({SettingKey::Text2, [this] { changeText2(m_store.readText(SettingKey::Text2)); }});
    steps.append({SettingKey::Text3, [this] { changeText3(m_store.readText(SettingKey::Text3)); }});
    // The separator buttons come before the mode buttons. A stored True for Option1 or Option2
    // clicks it, so the mode's enabling rules apply during restore too. With the other steps this
    // makes 12, labelled 104 to 126 by restore's default.
    for (int option : {5, 6, 7, 1, 2, 3, 4})
        steps.append({optionKey(option), [this, option] { restoreOption(option); }});
    // The check boxes added beside the options come last, so every earlier step keeps its place and label.
    steps.append({SettingKey::QuotedFields, [this] {
                      restoreCheckBox(SettingKey::QuotedFields, m_quotedFields, &ImportOptionsModel::clickQuotedFields);
                  }});
    steps.append({SettingKey::DetectTypes, [this] {
                      restoreCheckBox(SettingKey::DetectTypes, m_detectTypes, &ImportOptionsModel::clickDetectTypes);
                  }});
    return steps;
}

QList<RestoreStep> ImportOptionsModel::layoutRestoreSteps()
{
    QList<RestoreStep> steps;
    for (const LayoutSetting& setting : layoutSettings()) {
        // Each step applies its stored text to a copy of the current layout. A fault throws before
        // changeLayout, so the layout keeps its value.
        steps.append({setting.key, [this, &setting] {
                          const QString text = m_store.readText(setting.key);
                          TextLayout layout = m_layout;
                          switch (setting.read(text, layout)) {
                          case LayoutTextFault::None:
                              break;
                          case LayoutTextFault::NotANumber:
                              throw Failure(QStringLiteral("Type mismatch: the setting %1 holds \"%2\".")
                                                .arg(settingName(setting.key), text));
                          case LayoutTextFault::NotAllowed:
                              throw Failure(QStringLiteral("Invalid property value: the setting %1 holds \"%2\".")
                                                .arg(settingName(setting.key), text));
                          }
                          // changeLayout writes back only the parts that differ, so restoring a
                          // value the layout already holds writes nothing.
                          changeLayout(layout);
                      }});
    }
    steps.append({SettingKey::RepairNames, [this] {
                      TextLayout layout = m_layout;
                      layout.repairNames = m_store.readBool(SettingKey::RepairNames);
                      changeLayout(layout);
                  }});
    steps.append({SettingKey::DetectLayout, [this] {
                      restoreCheckBox(SettingKey::DetectLayout, m_detectLayout, &ImportOptionsModel::clickDetectLayout);
                  }});
    return steps;
}

void ImportOptionsModel::restoreLayout(StepGuard& guard, int firstLabel)
{
    int label = firstLabel;
    for (const RestoreStep& step : layoutRestoreSteps()) {
        // Labels advance by 2 from firstLabel: by default the first step gets 134 and the next
        // 136.
        guard.step(label, step.run);
        label += 2;
    }
}

QList<RestoreStep> ImportOptionsModel::appendRestoreSteps()
{
    QList<RestoreStep> steps;
    steps.append(
        {SettingKey::OnDuplicate, [this] {
             const QString text = m_store.readText(SettingKey::OnDuplicate);
             const std::optional<DuplicatePolicy> policy = readDuplicatePolicy(text);
             // A word that readDuplicatePolicy rejects throws before the policy changes.
             if (!policy)
                 throw Failure(
                     QStringLiteral("Invalid property value: the setting OnDuplicate holds \"%1\".").arg(text));
             if (*policy != m_onDuplicate)
                 chooseOnDuplicate(*policy);
         }});
    // Each option added later comes after the ones before it, so that every earlier step keeps its label.
    steps.append({SettingKey::MatchColumnsByName, [this] {
                      restoreCheckBox(SettingKey::MatchColumnsByName, m_matchColumnsByName,
                                      &ImportOptionsModel::clickMatchColumnsByName);
                  }});
    steps.append({SettingKey::IgnoreExtraColumns, [this] {
                      restoreCheckBox(SettingKey::IgnoreExtraColumns, m_ignoreExtraColumns,
                                      &ImportOptionsModel::clickIgnoreExtraColumns);
                  }});
    steps.append({SettingKey::AllOrNothing, [this] {
                      restoreCheckBox(SettingKey::AllOrNothing, m_allOrNothing, &ImportOptionsModel::clickAllOrNothing);
                  }});
    steps.append({SettingKey::ParallelImports, [this] {
                      const QString text = m_store.readText(SettingKey::ParallelImports);
                      const std::optional<int> jobs = parallelImportsFromText(text);
                      // Parsed again only to pick the message: "20" is a number outside 1..16 and
                      // reports an invalid value, "x" reports a type mismatch.
                      bool number = false;
                      text.trimmed().toInt(&number);
                      if (!jobs)
                          throw Failure((number ? QStringLiteral("Invalid property value: the setting %1 holds \"%2\".")
                                                : QStringLiteral("Type mismatch: the setting %1 holds \"%2\"."))
                                            .arg(settingName(SettingKey::ParallelImports), text));
                      // The stored number is shown as it is: nothing is written back.
                      if (*jobs != m_parallelImports) {
                          // Sets the member directly rather than through changeParallelImports,
                          // which would write the key back.
                          m_parallelImports = *jobs;
                          emit parallelImportsChanged(*jobs);
                      }
                  }});
    return steps;
}

void ImportOptionsModel::restoreAppendOptions(StepGuard& guard, int firstLabel)
{
    int label = firstLabel;
    for (const RestoreStep& step : appendRestoreSteps()) {
        // Five steps, labelled 154, 156, 158, 160 and 162 by default.
        guard.step(label, step.run);
        label += 2;
    }
}

void ImportOptionsModel::chooseOnDuplicate(DuplicatePolicy policy)
{
    // An unchanged policy returns before emitting or writing.
    if (policy == m_onDuplicate)
        return;
    m_onDuplicate = policy;
    emit onDuplicateChanged(policy);
    write(SettingKey::OnDuplicate, duplicatePolicyName(policy));
}

void ImportOptionsModel::restoreCheckBox(SettingKey key, bool current, void (ImportOptionsModel::*click)(bool))
{
    // As with Check2, assigning the state the box already shows is no click, so a fresh store writes nothing.
    const bool stored = m_store.readBool(key);
    // Calls the given click method through the member pointer only when the stored state differs,
    // so its signal and write happen as for a user's click.
    if (stored != current)
        (this->*click)(stored);
}

void ImportOptionsModel::restore(StepGuard& guard, int firstLabel)
{
    int label = firstLabel;
    for (const RestoreStep& step : restoreSteps()) {
        guard.step(label, step.run);
        label += 2;
    }
}

// Used for the seven option keys in restoreSteps' order; each True clicks, so a later True in a
// group overrides an earlier one.
void ImportOptionsModel::restoreOption(int option)
{
    // A stored True acts as a click. A stored False leaves the group as it is: it either names a member that
    // is not selected anyway, or it would leave the group with no member selected, which a group never has.
    if (m_store.readBool(optionKey(option)))
        clickOption(option);
}

void ImportOptionsModel::write(SettingKey key, const QString& value)
{
    // The store is written before settingWritten is emitted, so a listener that reads the store
    // sees the new value.
    m_store.writeText(key, value);
    emit settingWritten(key, value);
}

void ImportOptionsModel::setSelected(int option, bool selected)
{
    // option is 1-based; callers pass only members of a group already checked by requireOption.
    bool& current = m_selected[option - 1];
    if (current == selected)
        return;
    current = selected;
    emit optionSelectionChanged(option, selected);
}

EnablingChanges ImportOptionsModel::applyEnabling(const EnablingChanges& changes)
{
    for (const ControlEnabling& change : changes) {
        // Emits only for controls whose state actually flips, but the whole list is returned to
        // the caller.
        if (setEnabled(change))
            emit enabledChanged(change.control, change.enabled);
    }
    return changes;
}

void ImportOptionsModel::applyAddedEnabling(const EnablingChanges& changes)
{
    for (const ControlEnabling& change : changes) {
        if (setEnabled(change))
            emit addedControlEnabledChanged(change.control, change.enabled);
    }
}

bool ImportOptionsModel::setEnabled(const ControlEnabling& change)
{
    for (ControlEnabling& state : m_enabled) {
        // A control with no entry is not added and reports no change; only an existing entry whose
        // state differs is updated.
        if (state.control == change.control && state.enabled != change.enabled) {
            state.enabled = change.enabled;
            return true;
        }
    }
    return false;
}

} // namespace quarrymark
