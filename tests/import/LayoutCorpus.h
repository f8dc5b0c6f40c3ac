/*
 * Reads the layout test corpus: files.txt names each file on a line of its own, and each name's
 * .expected.json gives the command-line words that read it, the expected column names and rows,
 * and any reason detection cannot judge it. optionsFromFlags turns those words back into
 * ImportOptions and sets a bit in givenParts for each part a word names.
 */
#pragma once

#include "import/ImportOptions.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace quarrymark::test {

// One file of tests/data/layouts and what its .expected.json says of it.
struct CorpusFile
{
    QString name;
    QString path;
    QStringList flags;                  // the options that read it, as command-line words
    // Left unset when the expected file has no columns array, which is a different case from an
    // empty list of names.
    std::optional<QStringList> columns; // the column names the server holds
    QList<QVariantList> rows;           // as the server stores them: text, or a null QVariant for NULL
    QString cannotJudge;                // why detection cannot judge it; empty when it can
};

inline QString layoutCorpusFolder()
{
    return QStringLiteral(QUARRYMARK_LAYOUT_CORPUS);
}

// Every file of the corpus, in the order of its list (files.txt).
inline QList<CorpusFile> layoutCorpus()
{
    const QDir folder(layoutCorpusFolder());
    QFile list(folder.filePath(QStringLiteral("files.txt")));
    QList<CorpusFile> files;
    // Without files.txt the corpus is simply empty.
    if (!list.open(QIODevice::ReadOnly))
        return files;
    for (const QByteArray& line : list.readAll().split('\n')) {
        // Blank lines, including the one after the final newline, are skipped.
        if (line.isEmpty())
            continue;
        CorpusFile file;
        file.name = QString::fromUtf8(line);
        file.path = folder.filePath(file.name);
        QFile expectedFile(file.path + QStringLiteral(".expected.json"));
        // A name whose expected file cannot be opened is left out of the corpus without any
        // message.
        if (!expectedFile.open(QIODevice::ReadOnly))
            continue;
        // Text that is not a JSON object gives an empty object, so every field of the file keeps
        // its default.
        const QJsonObject expected = QJsonDocument::fromJson(expectedFile.readAll()).object();
        for (const QJsonValue& flag : expected.value(QStringLiteral("flags")).toArray())
            file.flags.append(flag.toString());
        // Set only when the key holds an array, so a missing key leaves the optional empty.
        if (const QJsonValue columns = expected.value(QStringLiteral("columns")); columns.isArray()) {
            QStringList names;
            for (const QJsonValue& name : columns.toArray())
                names.append(name.toString());
            file.columns = names;
        }
        for (const QJsonValue& row : expected.value(QStringLiteral("rows")).toArray()) {
            QVariantList values;
            for (const QJsonValue& value : row.toArray())
                values.append(value.isNull() ? QVariant() : QVariant(value.toString()));
            file.rows.append(values);
        }
        // An absent key gives an empty string, which means detection can judge the file.
        file.cannotJudge = expected.value(QStringLiteral("cannot_judge")).toString();
        files.append(file);
    }
    return files;
}

// The options the words give, on top of the defaults, each part they name counted as given: the words
// layoutFlags writes, read back.
inline ImportOptions optionsFromFlags(const QStringList& flags)
{
    ImportOptions options;
    for (qsizetype i = 0; i < flags.size(); ++i) {
        const QString& flag = flags.at(i);
        // The word after the flag, or an empty string when the flag is the last word.
        const QString value = i + 1 < flags.size() ? flags.at(i + 1) : QString();
        // A flag that takes a value also moves i past that value; for example, with
        // {"--separator", ";", "--quoted"}, i goes from 0 to 2, and --quoted then consumes no
        // further word.
        bool takesValue = true;
        if (flag == u"--comma" || flag == u"--comma-space") {
            options.separatorChoice = flag == u"--comma" ? SeparatorChoice::Comma : SeparatorChoice::CommaSpace;
            options.givenParts |= SeparatorPart;
            takesValue = false;
        } else if (flag == u"--separator") {
            options.separatorChoice = SeparatorChoice::Other;
            options.otherSeparatorText = value;
            options.givenParts |= SeparatorPart;
        } else if (flag == u"--quoted") {
            options.quotedFields = true;
            options.givenParts |= QuotePart;
            takesValue = false;
        } else if (flag == u"--quote") {
            options.layout.quote = value.front();
            options.givenParts |= QuotePart;
        } else if (flag == u"--escape") {
            options.layout.escape = value.front();
            options.givenParts |= EscapePart;
        } else if (flag == u"--line-end") {
            // A line-end word that cannot be parsed falls back to Lf, yet the part still counts as
            // given.
            options.layout.lineEnd = parseLineEnd(value).value_or(LineEndChoice::Lf);
            options.givenParts |= LineEndPart;
        } else if (flag == u"--encoding") {
            // An encoding word that cannot be parsed falls back to Auto.
            options.layout.encoding = parseEncoding(value).value_or(EncodingChoice::Auto);
            options.givenParts |= EncodingPart;
        } else if (flag == u"--skip-lines") {
            // A value that is not a number reads as 0.
            options.layout.skipLines = value.toInt();
            options.givenParts |= SkipLinesPart;
        } else if (flag == u"--header-lines") {
            options.layout.headerLines = value.toInt();
            options.givenParts |= HeaderLinesPart;
        } else if (flag == u"--footer-lines") {
            options.layout.footerLines = value.toInt();
            options.givenParts |= FooterLinesPart;
        } else if (flag == u"--null") {
            options.layout.nullText = value;
            options.givenParts |= NullTextPart;
        } else if (flag == u"--repair-names") {
            options.layout.repairNames = true;
            takesValue = false;
        }
        if (takesValue)
            ++i;
    }
    return options;
}

} // namespace quarrymark::test
