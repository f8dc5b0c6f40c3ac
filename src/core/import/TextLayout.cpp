/*
 * Converts the line-end and encoding choices to the names that settings and the run report write,
 * and back again. Two constant tables of choice-and-name pairs hold the names, and two shared
 * templates search them in order.
 */
#include "TextLayout.h"

#include <array>
#include <utility>

namespace quarrymark {

namespace {

constexpr std::array kLineEndNames = {
    std::pair{LineEndChoice::Lf, "lf"},
    std::pair{LineEndChoice::Cr, "cr"},
    std::pair{LineEndChoice::Auto, "auto"},
};

constexpr std::array kEncodingNames = {
    std::pair{EncodingChoice::Auto, "auto"},
    std::pair{EncodingChoice::Utf8, "utf-8"},
    std::pair{EncodingChoice::Windows1252, "windows-1252"},
    std::pair{EncodingChoice::Iso8859_1, "iso-8859-1"},
    std::pair{EncodingChoice::Utf16LittleEndian, "utf-16le"},
    std::pair{EncodingChoice::Utf16BigEndian, "utf-16be"},
};

// Gives the name of the first pair whose choice matches. A choice that is not in the table gives
// an empty string.
template <typename Choice, std::size_t N>
QString nameOf(const std::array<std::pair<Choice, const char*>, N>& names, Choice choice)
{
    for (const auto& [each, name] : names)
        if (each == choice)
            return QString::fromLatin1(name);
    return {};
}

// Compares the text with each name without regard to case, so "UTF-16LE" gives Utf16LittleEndian.
// Text that matches no name gives nullopt.
template <typename Choice, std::size_t N>
std::optional<Choice> choiceNamed(const std::array<std::pair<Choice, const char*>, N>& names, const QString& text)
{
    for (const auto& [each, name] : names)
        if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return each;
    return std::nullopt;
}

} // namespace

QString lineEndName(LineEndChoice choice)
{
    return nameOf(kLineEndNames, choice);
}

std::optional<LineEndChoice> parseLineEnd(const QString& name)
{
    return choiceNamed(kLineEndNames, name);
}

QString encodingName(EncodingChoice choice)
{
    return nameOf(kEncodingNames, choice);
}

std::optional<EncodingChoice> parseEncoding(const QString& name)
{
    return choiceNamed(kEncodingNames, name);
}

} // namespace quarrymark
