/*
 * Holds the one table of setting rows, each pairing a SettingKey with its stored name, a function
 * giving its default and whether it is secret, and looks rows up by the key's numeric value.
 * Compile-time checks tie the table's length and order to the enum, so indexing by a key lands on
 * that key's row. Most defaults are fixed texts; the server's default is the machine's host name,
 * read each time it is asked for.
 */
#include "SettingKey.h"

#include <QSysInfo>

#include <array>

namespace quarrymark {
namespace {

// Turns a character array into a function with no arguments, so every row's defaultValue can be a
// plain function pointer; each distinct array gives its own instantiation.
template <const char* Text> QString fixed()
{
    return QString::fromLatin1(Text);
}

// Booleans stored as the numbers 1 and 0 read like True and False, since textToBool takes any
// nonzero number as true.
constexpr char kTrueNumber[] = "1";
// The same text as kTrueNumber but a distinct array, so this default can change on its own.
constexpr char kOneFile[] = "1";
constexpr char kFalseNumber[] = "0";
constexpr char kEmpty[] = "";
constexpr char kDefaultPattern[] = "NewTable[counter]";
constexpr char kDefaultOtherSeparator[] = ":";
// A text like every default; readInt turns it into 3306.
constexpr char kDefaultPort[] = "3306";
constexpr char kDefaultExtension[] = "txt";
// Reading a key that was never written as a boolean default gives the word False.
constexpr char kFalseWord[] = "False";
// The layout options' defaults are the plain reading (TextLayout's defaults), in the words the flags use.
constexpr char kNone[] = "none";
constexpr char kLf[] = "lf";
constexpr char kAuto[] = "auto";
// A duplicate key is refused and reported, as any refused line.
constexpr char kReport[] = "report";

// Called on each read of an unstored MyServer, so a changed host name shows in the next default.
QString localHostName()
{
    return QSysInfo::machineHostName();
}

// Rows must stay one per key in SettingKey's order, or the static_asserts below stop the build.
// MyPassword is the only row marked secret, so it alone goes through the secret store.
constexpr std::array kDefinitions{
    SettingDefinition{SettingKey::Option1, "Option1", fixed<kTrueNumber>},
    SettingDefinition{SettingKey::Option2, "Option2", fixed<kFalseNumber>},
    SettingDefinition{SettingKey::Option3, "Option3", fixed<kTrueNumber>},
    SettingDefinition{SettingKey::Option4, "Option4", fixed<kFalseNumber>},
    SettingDefinition{SettingKey::Option5, "Option5", fixed<kTrueNumber>},
    SettingDefinition{SettingKey::Option6, "Option6", fixed<kFalseNumber>},
    SettingDefinition{SettingKey::Option7, "Option7", fixed<kFalseNumber>},
    SettingDefinition{SettingKey::Check2, "Check2", fixed<kFalseNumber>},
    SettingDefinition{SettingKey::Text2, "Text2", fixed<kDefaultPattern>},
    SettingDefinition{SettingKey::Text3, "Text3", fixed<kDefaultOtherSeparator>},
    SettingDefinition{SettingKey::MyServer, "MyServer", localHostName},
    SettingDefinition{SettingKey::MyUser, "MyUser", fixed<kEmpty>},
    SettingDefinition{SettingKey::MyPassword, "MyPassword", fixed<kEmpty>, true},
    SettingDefinition{SettingKey::MyDatabase, "MyDatabase", fixed<kEmpty>},
    SettingDefinition{SettingKey::MyPort, "MyPort", fixed<kDefaultPort>},
    SettingDefinition{SettingKey::Extension, "Extension", fixed<kDefaultExtension>},
    SettingDefinition{SettingKey::LastFolder, "LastFolder", fixed<kEmpty>},
    SettingDefinition{SettingKey::Snapshot, "Snapshot", fixed<kFalseWord>},
    SettingDefinition{SettingKey::QuotedFields, "QuotedFields", fixed<kFalseWord>},
    SettingDefinition{SettingKey::DetectTypes, "DetectTypes", fixed<kFalseWord>},
    SettingDefinition{SettingKey::SkipLines, "SkipLines", fixed<kFalseNumber>},
    SettingDefinition{SettingKey::HeaderLines, "HeaderLines", fixed<kTrueNumber>},
    SettingDefinition{SettingKey::FooterLines, "FooterLines", fixed<kFalseNumber>},
    SettingDefinition{SettingKey::QuoteChar, "QuoteChar", fixed<kNone>},
    SettingDefinition{SettingKey::EscapeChar, "EscapeChar", fixed<kNone>},
    SettingDefinition{SettingKey::LineEnd, "LineEnd", fixed<kLf>},
    SettingDefinition{SettingKey::Encoding, "Encoding", fixed<kAuto>},
    SettingDefinition{SettingKey::NullText, "NullText", fixed<kNone>},
    SettingDefinition{SettingKey::RepairNames, "RepairNames", fixed<kFalseWord>},
    SettingDefinition{SettingKey::DetectLayout, "DetectLayout", fixed<kFalseWord>},
    SettingDefinition{SettingKey::MatchColumnsByName, "MatchColumnsByName", fixed<kFalseWord>},
    SettingDefinition{SettingKey::IgnoreExtraColumns, "IgnoreExtraColumns", fixed<kFalseWord>},
    SettingDefinition{SettingKey::OnDuplicate, "OnDuplicate", fixed<kReport>},
    SettingDefinition{SettingKey::AllOrNothing, "AllOrNothing", fixed<kFalseWord>},
    SettingDefinition{SettingKey::ParallelImports, "ParallelImports", fixed<kOneFile>},
};

// settingDefinition(key) indexes the table by the key's value: every key has its row, in the enum's order.
constexpr bool inKeyOrder()
{
    // Compares each row's key with its position: row 0 must be Option1, row 10 MyServer, and so
    // on.
    for (std::size_t i = 0; i < kDefinitions.size(); ++i) {
        if (kDefinitions[i].key != static_cast<SettingKey>(i))
            return false;
    }
    return true;
}
// Catches a missing or extra row: ParallelImports is 34, so the table needs 35 rows.
static_assert(kDefinitions.size() == static_cast<std::size_t>(SettingKey::ParallelImports) + 1,
              "every SettingKey has a row in the settings table (ParallelImports is the last key)");
static_assert(inKeyOrder(), "the settings table lists the keys in the order of SettingKey");

} // namespace

std::span<const SettingDefinition> settingDefinitions()
{
    // The span views the static table, so it stays valid for the whole run.
    return kDefinitions;
}

const SettingDefinition& settingDefinition(SettingKey key)
{
    // Valid for every enumerator, because the asserts above fix the table's order and length.
    return kDefinitions[static_cast<std::size_t>(key)];
}

QString settingName(SettingKey key)
{
    // The stored names are ASCII, so Latin-1 decoding keeps them unchanged.
    return QString::fromLatin1(settingDefinition(key).name);
}

} // namespace quarrymark
