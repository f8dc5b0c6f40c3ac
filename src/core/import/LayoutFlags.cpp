#include "LayoutFlags.h"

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
        QString text = options.otherSeparatorText;
        words << QStringLiteral("--separator") << text.replace(u'\t', QStringLiteral("{TAB}"));
        break;
    }
    }
    const TextLayout& layout = options.layout;
    if (!layout.quote.isNull())
        words << QStringLiteral("--quote") << QString(layout.quote);
    else if (options.quotedFields)
        words << QStringLiteral("--quoted");
    if (!layout.escape.isNull())
        words << QStringLiteral("--escape") << QString(layout.escape);
    if (layout.lineEnd != LineEndChoice::Lf)
        words << QStringLiteral("--line-end") << lineEndName(layout.lineEnd);
    if (layout.encoding != EncodingChoice::Auto)
        words << QStringLiteral("--encoding") << encodingName(layout.encoding);
    if (layout.skipLines != 0)
        words << QStringLiteral("--skip-lines") << QString::number(layout.skipLines);
    if (layout.headerLines != 1)
        words << QStringLiteral("--header-lines") << QString::number(layout.headerLines);
    if (layout.footerLines != 0)
        words << QStringLiteral("--footer-lines") << QString::number(layout.footerLines);
    if (layout.nullText)
        words << QStringLiteral("--null") << *layout.nullText;
    if (layout.repairNames)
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
    report.encoding = encodingName(used.layout.encoding == EncodingChoice::Auto ? judged : used.layout.encoding);
    report.skipLines = used.layout.skipLines;
    report.headerLines = used.layout.headerLines;
    report.footerLines = used.layout.footerLines;
    report.nullText = used.layout.nullText;
    report.repairNames = used.layout.repairNames;
    report.given = partNames(used.givenParts);
    report.found = partNames(foundParts & ~used.givenParts);
    report.flags = shellWords(layoutFlags(used));
    return report;
}

QString shellWord(const QString& word)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+$"));
    static const QRegularExpression safeInDoubleQuotes(QStringLiteral("^[^\"$`\\\\!]*$"));
    if (plain.match(word).hasMatch())
        return word;
    if (word.contains(u'\'') && safeInDoubleQuotes.match(word).hasMatch())
        return u'"' + word + u'"';
    QString quoted = word;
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
