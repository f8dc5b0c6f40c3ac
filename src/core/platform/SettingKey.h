#pragma once

#include <QString>

#include <span>

namespace quarrymark {

// Every key the program keeps between runs. Their stored names and defaults are in one table
// (settingDefinitions); nothing else spells a key.
enum class SettingKey {
    Option1,
    Option2,
    Option3,
    Option4,
    Option5,
    Option6,
    Option7,
    Check2,
    Text2,
    Text3,
    MyServer,
    MyUser,
    MyPassword,
    MyDatabase,
    MyPort,
    Extension,
    LastFolder,
    Snapshot,
    QuotedFields,
    DetectTypes,
    // How a file's text is laid out (TextLayout), and whether each file's layout is found.
    SkipLines,
    HeaderLines,
    FooterLines,
    QuoteChar,
    EscapeChar,
    LineEnd,
    Encoding,
    NullText,
    RepairNames,
    DetectLayout,
    // Append mode: columns matched by the header's names, and the file's extra columns left out.
    MatchColumnsByName,
    IgnoreExtraColumns,
    // What an append does with a line whose key the table holds: report, skip or replace.
    OnDuplicate,
    // Each file in one transaction: stored whole or not at all.
    AllOrNothing,
    // How many files a run of new tables imports at once.
    ParallelImports, // the last key: a new one goes after it, and its row at the end of the table
};

struct SettingDefinition
{
    SettingKey key;
    const char* name;
    QString (*defaultValue)();
    // Kept in the secret store, never in the settings file.
    bool secret = false;
};

std::span<const SettingDefinition> settingDefinitions();
const SettingDefinition& settingDefinition(SettingKey key);
QString settingName(SettingKey key);

} // namespace quarrymark
