#pragma once

#include "ImportOptions.h"
#include "TextLayout.h"
#include "platform/SettingKey.h"

#include <QString>

#include <span>

namespace quarrymark {

// The word that stands for "no such character" or "no such text" in a layout option's value: the quote and
// escape characters and the NULL text. It is every such option's default, so that a script can give it to
// override a stored setting.
inline constexpr char kNoLayoutValue[] = "none";

// What is wrong with the text of a layout option's value.
enum class LayoutTextFault {
    None,
    NotANumber, // a count that is no whole number
    NotAllowed, // any other value the option does not take
};

// One layout option that takes a value, written the same way in the settings file (its key), on the command
// line (--flag VALUE) and in the command line's options line. The on/off layout options (RepairNames,
// DetectLayout) are check boxes and switches like the other on/off options.
struct LayoutSetting
{
    SettingKey key;
    const char* flag; // the long option, without its dashes
    LayoutPart part;  // the part of the layout it gives
    bool forCreate;   // which runs it matters to
    bool forAppend;
    const char* takes; // what its value may be, for a message: "a number of lines, 0 or more"
    // Sets the option's part of the layout from the text, or says what is wrong and leaves the layout alone.
    LayoutTextFault (*read)(const QString& text, TextLayout& layout);
    // The option's part of the layout as text; read gives it back.
    QString (*text)(const TextLayout& layout);
};

// Every layout option that takes a value, in the order of their keys: SkipLines, HeaderLines, FooterLines,
// QuoteChar, EscapeChar, LineEnd, Encoding, NullText.
std::span<const LayoutSetting> layoutSettings();

// The LayoutPart bits of the options a person gave by changing them from their defaults: the separator when it
// is not Comma-space, the quote when quoted fields are on or a quote character is set, and each layout option
// that takes a value when it is not at its default.
unsigned partsNotAtDefault(const ImportOptions& options);

} // namespace quarrymark
