/*
 * Turns the options a file was imported with into command-line words and a run-report record.
 * layoutFlags writes the separator flag, then walks the settings in kFlagOrder and writes a flag
 * only where a setting's text differs from that of a default TextLayout. layoutReport fills a
 * FileLayoutReport from the options and passes those words through shellWords. settingOf and
 * partNames look parts up in the settings table and the name table, and shellWord quotes each word
 * so a POSIX shell reads it back unchanged.
 */
#include "LayoutFlags.h"

#include "LayoutSettings.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace quarrymark {
namespace {

// The parts in the order and by the names the run report uses.
constexpr std::array kPartNames{
    std::pair{SeparatorPart, "separator"},
    std::pair{QuotePart, "quote"},
    std::pair{EscapePart, "escape"},
    std::pair{LineEndPart, "line_end"},
    std::pair{EncodingPart, "encoding"},
    std::pair{SkipLinesPart, "skip_lines"},
    std::pair{HeaderLinesPart, "header_lines"},
    std::pair{FooterLinesPart, "footer_lines"},
    std::pair{NullTextPart, "null"},
};

// The order in which the layout's flags are written after the separator's.
constexpr std::array kFlagOrder{QuotePart,     EscapePart,      LineEndPart,     EncodingPart,
                                SkipLinesPart, HeaderLinesPart, FooterLinesPart, NullTextPart};

// A linear search of the settings table; the Q_UNREACHABLE below requires every part in kFlagOrder
// to have an entry in layoutSettings().
const LayoutSetting& settingOf(LayoutPart part)
{
    for (const LayoutSetting& setting : layoutSettings()) {
        if (setting.part == part)
            return setting;
    }
    Q_UNREACHABLE();
}

// Names come out in kPartNames order, not bit order; a parts value of 0 gives an empty list.
QStringList partNames(unsigned parts)
{
    QStringList names;
    for (const auto& [part, name] : kPartNames) {
        if ((parts & part) != 0)
            names.append(QString::fromLatin1(name));
    }
    return names;
}

} // namespace

QStringList layoutFlags(const ImportOptions& options)
{
    QStringList words;
    switch (options.separatorChoice) {
    case SeparatorChoice::CommaSpace:
        words << QStringLiteral("--comma-space");
        break;
    case SeparatorChoice::Comma:
        words << QStringLiteral("--comma");
        break;
    case SeparatorChoice::Other: {
        // A copy, since replace changes the string in place; a separator of a tab then '|' is
        // written as "{TAB}|".
        QString text = options.otherSeparatorText;
        words << QStringLiteral("--separator") << text.replace(u'\t', QStringLiteral("{TAB}"));
        break;
    }
    }
    // Each value as the settings file and the flags write it, given only where it is not the default's.
    const TextLayout plain;
    for (const LayoutPart part : kFlagOrder) {
        const LayoutSetting& setting = settingOf(part);
        const QString text = setting.text(options.layout);
        // Comparing the written text rather than the fields makes a flag appear exactly when its
        // text would differ from a plain layout's.
        if (text != setting.text(plain))
            words << QStringLiteral("--") + QLatin1String(setting.flag) << text;
        else if (part == QuotePart && options.quotedFields)
            words << QStringLiteral("--quoted");
    }
    // Written outside the loop because it is not one of the table's settings.
    if (options.layout.repairNames)
        words << QStringLiteral("--repair-names");
    return words;
}

FileLayoutReport layoutReport(const ImportOptions& used, unsigned foundParts, EncodingChoice judged)
{
    FileLayoutReport report;
    report.separator = used.separator();
    report.quote = used.quoteCharacter().isNull() ? QString() : QString(used.quoteCharacter());
    report.escape = used.layout.escape.isNull() ? QString() : QString(used.layout.escape);
    report.lineEnd = lineEndName(used.layout.lineEnd);
    // Auto is replaced by what the reader judged, so the report always names a concrete encoding
    // unless the judged value is itself Auto.
    report.encoding = encodingName(used.layout.encoding == EncodingChoice::Auto ? judged : used.layout.encoding);
    report.skipLines = used.layout.skipLines;
    report.headerLines = used.layout.headerLines;
    report.footerLines = used.layout.footerLines;
    report.nullText = used.layout.nullText;
    report.repairNames = used.layout.repairNames;
    report.given = partNames(used.givenParts);
    // A part both given and found is listed only as given.
    report.found = partNames(foundParts & ~used.givenParts);
    report.flags = shellWords(layoutFlags(used));
    return report;
}

QString shellWord(const QString& word)
{
    // An empty word fails this match, has no apostrophe, and so comes out as ''.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+$"));
    static const QRegularExpression safeInDoubleQuotes(QStringLiteral("^[^\"$`\\\\!]*$"));
    if (plain.match(word).hasMatch())
        return word;
    if (word.contains(u'\'') && safeInDoubleQuotes.match(word).hasMatch())
        return u'"' + word + u'"';
    QString quoted = word;
    // For example, a$b'c becomes 'a$b'\''c': the quoting is closed, an escaped apostrophe is
    // added, and quoting reopens.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString shellWords(const QStringList& words)
{
    QStringList shellReady;
    for (const QString& word : words)
        shellReady.append(shellWord(word));
    return shellReady.join(u' ');
}

} // namespace quarrymark
