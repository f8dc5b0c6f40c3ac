#include "CommandOptions.h"

#include "import/ImportOptionsModel.h"
#include "import/LayoutFlags.h"
#include "import/LayoutSettings.h"
#include "platform/SettingsStore.h"
#include "platform/StepGuard.h"

#include <algorithm>

namespace quarrymark::cli {

CommandOptions readOptions(const CommandLine& command, SettingsStore& store, UserInterface& ui)
{
    CommandOptions outcome;
    ImportOptions& options = outcome.options;
    if (!command.noStoredOptions) {
        for (const SettingKey key : {SettingKey::Option1,
                                     SettingKey::Option2,
                                     SettingKey::Option3,
                                     SettingKey::Option4,
                                     SettingKey::Option5,
                                     SettingKey::Option6,
                                     SettingKey::Option7,
                                     SettingKey::Check2,
                                     SettingKey::Text2,
                                     SettingKey::Text3,
                                     SettingKey::QuotedFields,
                                     SettingKey::DetectTypes,
                                     SettingKey::SkipLines,
                                     SettingKey::HeaderLines,
                                     SettingKey::FooterLines,
                                     SettingKey::QuoteChar,
                                     SettingKey::EscapeChar,
                                     SettingKey::LineEnd,
                                     SettingKey::Encoding,
                                     SettingKey::NullText,
                                     SettingKey::RepairNames,
                                     SettingKey::DetectLayout,
                                     SettingKey::MatchColumnsByName,
                                     SettingKey::IgnoreExtraColumns,
                                     SettingKey::OnDuplicate,
                                     SettingKey::AllOrNothing,
                                     SettingKey::ParallelImports}) {
            if (store.contains(key))
                outcome.stored.insert(key);
        }
        // The same restore as the window's load, on a store whose writes stay in memory: the restore "clicks"
        // the options it restores, and those clicks write. A bad stored value is reported there, once, and
        // leaves its control as it was.
        ImportOptionsModel model(store);
        StepGuard load(ui, ErrorLocation::handler(QStringLiteral("Form2.Form_Load")));
        model.restore(load, ImportOptionsModel::kFirstRestoreLabel);
        model.restoreLayout(load, ImportOptionsModel::kFirstLayoutRestoreLabel);
        model.restoreAppendOptions(load, ImportOptionsModel::kFirstAppendRestoreLabel);
        options = model.options();
        // As ticked: the switches below may still turn finding layouts off.
        options.layout.repairNames = model.layout().repairNames;
    }
    // Only what the command line gives is given (the model gives nothing): with --detect-layout, a stored
    // separator or layout option is what each file's layout is found in place of.

    for (const SwitchOption& option : switchOptions()) {
        if (const auto given = command.switches.constFind(option.which); given != command.switches.cend())
            option.set(options, *given);
    }
    if (command.switches.contains(Switch::Quoted))
        options.givenParts |= QuotePart;
    for (const LayoutSetting& setting : layoutSettings()) {
        if (const auto given = command.layoutValues.constFind(setting.key); given != command.layoutValues.cend()) {
            setting.read(*given, options.layout);
            options.givenParts |= setting.part;
        }
    }
    if (options.detectLayout)
        options.layout.repairNames = true;
    if (command.onDuplicate)
        options.onDuplicate = *command.onDuplicate;
    if (command.separatorChoice) {
        options.separatorChoice = *command.separatorChoice;
        if (*command.separatorChoice == SeparatorChoice::Other)
            options.otherSeparatorText = command.separatorText;
        options.givenParts |= SeparatorPart;
    }
    if (command.jobs)
        options.parallelImports = *command.jobs;
    if (command.createPattern) {
        options.createNewTable = true;
        options.tableNamePattern = *command.createPattern;
    } else if (command.appendTable) {
        options.createNewTable = false;
    }
    // The names come from the first line unless the command line gives them; the stored choice of asking
    // for them is not followed, as nobody is asked.
    options.namesFromFirstLine = !command.columnNames;

    const bool skipFirstLine = command.switches.value(Switch::SkipFirstLine, false);
    const TextLayout plain;
    const bool headerLinesGiven =
        command.layoutValues.contains(SettingKey::HeaderLines) && options.layout.headerLines != plain.headerLines;
    // An append run always names its table here: the window's selection is never stored.
    if (!options.createNewTable && !command.appendTable)
        outcome.usageError = QStringLiteral("The stored settings append to a table: name it with --append TABLE, or "
                                            "give --create PATTERN.");
    else if (command.columnNames && !options.createNewTable)
        outcome.usageError = QStringLiteral("--names names the columns of new tables, but this run appends.");
    else if (skipFirstLine && options.createNewTable)
        outcome.usageError = QStringLiteral("--skip-first-line is for appending, but %1 creates new tables.")
                                 .arg(command.createPattern || command.noStoredOptions
                                          ? QStringLiteral("this run")
                                          : QStringLiteral("the stored settings say this run"));
    // A new table has no key a line could repeat: asking for a policy there is a mistake worth saying.
    else if (command.onDuplicate && *command.onDuplicate != DuplicatePolicy::Report && options.createNewTable)
        outcome.usageError = QStringLiteral("--on-duplicate is for appending, but %1 creates new tables.")
                                 .arg(command.createPattern || command.noStoredOptions
                                          ? QStringLiteral("this run")
                                          : QStringLiteral("the stored settings say this run"));
    else if (!options.createNewTable && options.matchColumnsByName && options.layout.headerLines < 1)
        outcome.usageError = QStringLiteral("--match-names matches the names of the header: give --header-lines 1 "
                                            "or more.");
    else if (!options.createNewTable && options.matchColumnsByName && command.switches.value(Switch::SkipFirstLine))
        outcome.usageError = QStringLiteral("--skip-first-line does not apply with --match-names: the header lines "
                                            "are never sent.");
    // An append run names its table with --append (checked above). It sends every line after the skipped ones
    // (and the first one, with --skip-first-line): header lines would be sent as rows; matching names, the header
    // lines are the names and are never sent.
    else if (headerLinesGiven && !options.createNewTable && !options.matchColumnsByName)
        outcome.usageError = QStringLiteral("--header-lines is for new tables, but this run appends (--skip-lines "
                                            "and --skip-first-line leave lines out).");
    return outcome;
}

QString optionsLine(const CommandLine& command, const CommandOptions& outcome)
{
    const ImportOptions& options = outcome.options;
    const auto storedAny = [&](std::initializer_list<SettingKey> keys) {
        return std::any_of(keys.begin(), keys.end(), [&](SettingKey key) { return outcome.stored.contains(key); });
    };
    QStringList inForce;
    QStringList fromSettings;
    const auto add = [&](const QString& words, bool given, bool stored) {
        inForce.append(words);
        if (!given && stored)
            fromSettings.append(words);
    };

    QString separator;
    switch (options.separatorChoice) {
    case SeparatorChoice::CommaSpace:
        separator = QStringLiteral("--comma-space");
        break;
    case SeparatorChoice::Comma:
        separator = QStringLiteral("--comma");
        break;
    case SeparatorChoice::Other:
        separator = QStringLiteral("--separator ") + shellWord(options.otherSeparatorText);
        break;
    }
    add(separator, command.separatorChoice.has_value(),
        storedAny({SettingKey::Option5, SettingKey::Option6, SettingKey::Option7}) ||
            (options.separatorChoice == SeparatorChoice::Other && storedAny({SettingKey::Text3})));
    if (options.createNewTable)
        add(QStringLiteral("--create ") + shellWord(options.tableNamePattern), command.createPattern.has_value(),
            storedAny({SettingKey::Option1, SettingKey::Option2, SettingKey::Text2}));
    else
        add(QStringLiteral("--append ") + shellWord(*command.appendTable), true, false);
    if (command.columnNames)
        add(QStringLiteral("--names ") + shellWord(command.columnNames->join(u',')), true, false);
    for (const SwitchOption& option : switchOptions()) {
        if (!(options.createNewTable ? option.forCreate : option.forAppend))
            continue;
        const bool on = option.isOn(options);
        if (!on && !option.namedWhenOff)
            continue;
        // Matching names, the header is never sent: a stored first line to skip does not apply (and given, it
        // is a mistake), so the line does not name it.
        if (on && option.which == Switch::SkipFirstLine && !options.createNewTable && options.matchColumnsByName)
            continue;
        add((on ? QStringLiteral("--") : QStringLiteral("--no-")) + QLatin1String(option.name),
            command.switches.contains(option.which), outcome.stored.contains(option.storedAs));
    }
    // Named only away from its default, and only where it matters: an append.
    if (!options.createNewTable && options.onDuplicate != DuplicatePolicy::Report)
        add(QStringLiteral("--on-duplicate ") + duplicatePolicyName(options.onDuplicate),
            command.onDuplicate.has_value(), outcome.stored.contains(SettingKey::OnDuplicate));
    const TextLayout plain;
    for (const LayoutSetting& setting : layoutSettings()) {
        // Appending by column names reads the header lines too.
        const bool namesFromHeader =
            !options.createNewTable && options.matchColumnsByName && setting.key == SettingKey::HeaderLines;
        if (!(options.createNewTable ? setting.forCreate : setting.forAppend) && !namesFromHeader)
            continue;
        const QString text = setting.text(options.layout);
        if (text == setting.text(plain))
            continue;
        add(QStringLiteral("--%1 %2").arg(QLatin1String(setting.flag), shellWord(text)),
            command.layoutValues.contains(setting.key), outcome.stored.contains(setting.key));
    }
    // Named only away from its default, as it came after the line took its form.
    if (options.createNewTable && options.parallelImports != 1)
        add(QStringLiteral("--jobs %1").arg(options.parallelImports), command.jobs.has_value(),
            outcome.stored.contains(SettingKey::ParallelImports));
    return QStringLiteral("options: %1; %2")
        .arg(inForce.join(u' '), fromSettings.isEmpty()
                                     ? QStringLiteral("none from the settings file")
                                     : QStringLiteral("from the settings file: ") + fromSettings.join(u' '));
}

} // namespace quarrymark::cli
