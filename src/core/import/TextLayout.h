#pragma once

#include <QChar>
#include <QString>

#include <optional>

namespace quarrymark {

// Where a file's lines end. Lf: at a line feed, a carriage return before it dropped (the first line also ends
// at a carriage return). Cr: at a carriage return alone (old Mac files). Auto: Cr for a file with no line
// feed but with carriage returns in its first kLineEndSampleBytes, else Lf.
enum class LineEndChoice { Lf, Cr, Auto };
inline constexpr qint64 kLineEndSampleBytes = 1 << 20;

// How a file's bytes are read as text. Auto: a UTF-16 byte-order mark decides, else UTF-8 when the whole file
// is valid UTF-8, else Windows-1252. The others read every file so (a byte-order mark of that encoding is
// still not part of the text).
enum class EncodingChoice { Auto, Utf8, Windows1252, Iso8859_1, Utf16LittleEndian, Utf16BigEndian };

// How a file's text is laid out, beyond its separator and the quoted-fields check box. Every default is the
// plain reading: no line skipped, one header line, no footer, no quote character beyond the check box's, no
// escape character, lines ending at LF, the encoding judged, no NULL marker, names as they are.
struct TextLayout
{
    int skipLines = 0;   // physical lines before the first line (a preamble), left out
    int headerLines = 1; // lines after them that form the header (create mode; 0: no header)
    int footerLines = 0; // last lines that are not data: held back to the file's end, left out, reported
    QChar quote;         // fields may be enclosed in this character ('"' or '\''); null: the check box decides
    QChar escape;        // inside a field, this character makes the next one literal; null: none
    LineEndChoice lineEnd = LineEndChoice::Lf;
    EncodingChoice encoding = EncodingChoice::Auto;
    std::optional<QString> nullText; // a field equal to this text is sent as NULL
    bool repairNames = false;        // column names that would make CREATE TABLE fail are repaired

    bool operator==(const TextLayout&) const = default;
};

// The parts of a file's reading that a person can give and that detection can find. Given parts win over
// found ones.
enum LayoutPart : unsigned {
    SeparatorPart = 1u << 0,
    QuotePart = 1u << 1,
    EscapePart = 1u << 2,
    LineEndPart = 1u << 3,
    EncodingPart = 1u << 4,
    SkipLinesPart = 1u << 5,
    HeaderLinesPart = 1u << 6,
    FooterLinesPart = 1u << 7,
    NullTextPart = 1u << 8,
};

// The names by which settings, flags and the run report write the choices: "lf", "cr", "auto"; "auto",
// "utf-8", "windows-1252", "iso-8859-1", "utf-16le", "utf-16be". The parsers take them in any case and give
// nothing for any other text.
QString lineEndName(LineEndChoice choice);
std::optional<LineEndChoice> parseLineEnd(const QString& name);
QString encodingName(EncodingChoice choice);
std::optional<EncodingChoice> parseEncoding(const QString& name);

} // namespace quarrymark
