/*
 * Holds the table of layout settings. Each entry pairs a key, a flag name, the LayoutPart bit, a
 * description of the allowed values, a reader that parses text into a TextLayout and a writer that
 * turns a TextLayout back into text. Each reader returns a LayoutTextFault and changes the layout
 * only when it returns None. An absent character or marker is written as kNoLayoutValue, which the
 * readers accept back. partsNotAtDefault compares each setting's written text with that of a
 * default TextLayout, the same test layoutFlags applies.
 */
#include "LayoutSettings.h"

#include <array>

namespace quarrymark {
namespace {

QString noValue()
{
    return QString::fromLatin1(kNoLayoutValue);
}

LayoutTextFault readCount(const QString& text, int& count)
{
    bool ok = false;
    // Surrounding spaces are ignored, so " 3 " reads as 3; "x", or a number too large for an int,
    // gives NotANumber, and "-1" gives NotAllowed.
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        return LayoutTextFault::NotANumber;
    if (value < 0)
        return LayoutTextFault::NotAllowed;
    count = value;
    return LayoutTextFault::None;
}

QString characterText(QChar character)
{
    // A null character is written as the no-value text, so readQuote and readEscape read it back
    // as null.
    return character.isNull() ? noValue() : QString(character);
}

LayoutTextFault readQuote(const QString& text, TextLayout& layout)
{
    // Only the no-value text, a double quote or an apostrophe is accepted; any longer text is
    // NotAllowed.
    if (text == noValue())
        layout.quote = QChar();
    else if (text == u"\"" || text == u"'")
        layout.quote = text.front();
    else
        return LayoutTextFault::NotAllowed;
    return LayoutTextFault::None;
}

// One character of its own; a line break would end the line it is meant to escape in.
LayoutTextFault readEscape(const QString& text, TextLayout& layout)
{
    if (text == noValue()) {
        layout.escape = QChar();
        return LayoutTextFault::None;
    }
    // size() counts UTF-16 units, so a character outside the basic plane is two units and is
    // rejected; isSurrogate rejects a lone surrogate.
    if (text.size() != 1 || text.front() == u'\n' || text.front() == u'\r' || text.front().isSurrogate())
        return LayoutTextFault::NotAllowed;
    layout.escape = text.front();
    return LayoutTextFault::None;
}

// An empty marker would make every empty field NULL, the first one of a line included, which the plain rule for
// empty fields does otherwise: it is not a marker.
LayoutTextFault readNullText(const QString& text, TextLayout& layout)
{
    if (text.isEmpty())
        return LayoutTextFault::NotAllowed;
    if (text == noValue())
        layout.nullText.reset();
    else
        layout.nullText = text;
    return LayoutTextFault::None;
}

constexpr char kCountOfLines[] = "a number of lines, 0 or more";

// The order of entries here does not set the order of flags, because layoutFlags looks each part
// up by its bit.
constexpr std::array kSettings{
    LayoutSetting{SettingKey::SkipLines, "skip-lines", SkipLinesPart, true, true, kCountOfLines,
                  [](const QString& text, TextLayout& layout) { return readCount(text, layout.skipLines); },
                  [](const TextLayout& layout) { return QString::number(layout.skipLines); }},
    LayoutSetting{SettingKey::HeaderLines, "header-lines", HeaderLinesPart, true, false, kCountOfLines,
                  [](const QString& text, TextLayout& layout) { return readCount(text, layout.headerLines); },
                  [](const TextLayout& layout) { return QString::number(layout.headerLines); }},
    LayoutSetting{SettingKey::FooterLines, "footer-lines", FooterLinesPart, true, true, kCountOfLines,
                  [](const QString& text, TextLayout& layout) { return readCount(text, layout.footerLines); },
                  [](const TextLayout& layout) { return QString::number(layout.footerLines); }},
    LayoutSetting{SettingKey::QuoteChar, "quote", QuotePart, true, true, "none, \" or '", readQuote,
                  [](const TextLayout& layout) { return characterText(layout.quote); }},
    LayoutSetting{SettingKey::EscapeChar, "escape", EscapePart, true, true, "none or one character", readEscape,
                  [](const TextLayout& layout) { return characterText(layout.escape); }},
    LayoutSetting{SettingKey::LineEnd, "line-end", LineEndPart, true, true, "lf, cr or auto",
                  [](const QString& text, TextLayout& layout) {
                      // Unknown text gives no choice and NotAllowed, and the layout is left as it
                      // was.
                      const std::optional<LineEndChoice> choice = parseLineEnd(text);
                      if (!choice)
                          return LayoutTextFault::NotAllowed;
                      layout.lineEnd = *choice;
                      return LayoutTextFault::None;
                  },
                  [](const TextLayout& layout) { return lineEndName(layout.lineEnd); }},
    LayoutSetting{SettingKey::Encoding, "encoding", EncodingPart, true, true,
                  "auto, utf-8, windows-1252, iso-8859-1, utf-16le or utf-16be",
                  [](const QString& text, TextLayout& layout) {
                      const std::optional<EncodingChoice> choice = parseEncoding(text);
                      if (!choice)
                          return LayoutTextFault::NotAllowed;
                      layout.encoding = *choice;
                      return LayoutTextFault::None;
                  },
                  [](const TextLayout& layout) { return encodingName(layout.encoding); }},
    LayoutSetting{SettingKey::NullText, "null", NullTextPart, true, true, "none or a text", readNullText,
                  [](const TextLayout& layout) { return layout.nullText.value_or(noValue()); }},
};

} // namespace

// A span over a static constexpr array, so it stays valid for the whole program.
std::span<const LayoutSetting> layoutSettings()
{
    return kSettings;
}

unsigned partsNotAtDefault(const ImportOptions& options)
{
    unsigned parts = 0;
    // The separator and quotedFields are not table settings, so they are checked here by hand.
    if (options.separatorChoice != SeparatorChoice::CommaSpace)
        parts |= SeparatorPart;
    // QuotePart is set whenever fields are quoted, even if the quote character's text is the
    // default.
    if (options.quotedFields)
        parts |= QuotePart;
    const TextLayout plain;
    for (const LayoutSetting& setting : kSettings) {
        if (setting.text(options.layout) != setting.text(plain))
            parts |= setting.part;
    }
    return parts;
}

} // namespace quarrymark
