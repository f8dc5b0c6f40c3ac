/*
 * Turns the import's text settings into strings: the separator from its choice, a line's fields,
 * column names kept to ASCII letters and digits, and table names built from a pattern, a file
 * number and a file's name. MakeTableName expands "[counter]" first and "[file]" second, and only
 * works out the file part when the pattern holds it. TableListHas checks a name against the table
 * list without regard to case.
 */
#include "TextRules.h"

#include "FieldCutter.h"

namespace quarrymark {

QString ResolveSeparator(SeparatorChoice choice, const QString& otherText)
{
    switch (choice) {
    case SeparatorChoice::CommaSpace:
        return QStringLiteral(", ");
    case SeparatorChoice::Comma:
        return QStringLiteral(",");
    case SeparatorChoice::Other:
        break;
    }
    // Only this exact text stands for a tab, so "{tab}" or " {TAB}" are sent as typed.
    if (otherText == u"{TAB}")
        return QStringLiteral("\t");
    return otherText;
}

QStringList SplitFields(const QString& line, const QString& separator)
{
    QStringList fields;
    for (BasicFieldCutter<QStringView> cutter(line, separator); cutter.hasNext();)
        fields.append(cutter.next().toString());
    return fields;
}

QString FilterCharacters(const QString& text, const QString& characterSet, bool keep)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        // A character is kept when whether the set holds it equals keep, so keep = false drops the
        // set's characters.
        if (characterSet.contains(c, Qt::CaseSensitive) == keep)
            result.append(c);
    }
    return result;
}

QString CleanColumnName(const QString& text)
{
    // Only these ASCII characters count, so accented letters, underscores and spaces go: "Order
    // Id_2" gives "OrderId2".
    static const QString kLettersAndDigits =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    return FilterCharacters(text, kLettersAndDigits, true);
}

QString MakeTableName(const QString& pattern, int fileNumber)
{
    QString name = pattern;
    return name.replace(QStringLiteral("[counter]"), QString::number(fileNumber), Qt::CaseSensitive);
}

QString MakeTableName(const QString& pattern, int fileNumber, const QString& filePath)
{
    QString name = MakeTableName(pattern, fileNumber);
    // The file's name is only worked out where the pattern asks for it.
    if (name.contains(QStringLiteral("[file]")))
        name.replace(QStringLiteral("[file]"), fileTableName(filePath, fileNumber), Qt::CaseSensitive);
    return name;
}

QString fileTableName(const QString& filePath, int fileNumber)
{
    // Without a '/', lastIndexOf gives -1 and the slice starts at 0, so the whole path is the
    // name.
    QString name = filePath.sliced(filePath.lastIndexOf(u'/') + 1);
    const auto dropExtension = [&name] {
        // dot > 0 leaves a name whose only dot is its first character, such as ".csv", whole.
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot > 0)
            name.truncate(dot);
    };
    // A compressed file keeps the extension of what it holds before its own: both go.
    for (const QLatin1String compressed :
         {QLatin1String(".gz"), QLatin1String(".zst"), QLatin1String(".bz2"), QLatin1String(".xz")}) {
        // The size check keeps a name that is only the extension, such as ".gz", from counting as
        // compressed. For "orders.csv.gz", the drop here gives "orders.csv" and the drop after the
        // loop gives "orders".
        if (name.size() > compressed.size() && name.endsWith(compressed, Qt::CaseInsensitive)) {
            dropExtension();
            break;
        }
    }
    dropExtension();
    const QString cleaned = CleanColumnName(name);
    // A name with no ASCII letter or digit left, such as "été.csv", gives the file number.
    return cleaned.isEmpty() ? QString::number(fileNumber) : cleaned;
}

QString withoutCompressionExtension(const QString& fileName)
{
    for (const QLatin1String compressed : {QLatin1String(".gz"), QLatin1String(".zst"), QLatin1String(".bz2"),
                                           QLatin1String(".xz"), QLatin1String(".zip")}) {
        // Only the first matching extension is removed, and the case of the rest is kept:
        // "Data.CSV.GZ" gives "Data.CSV".
        if (fileName.size() > compressed.size() && fileName.endsWith(compressed, Qt::CaseInsensitive))
            return fileName.first(fileName.size() - compressed.size());
    }
    return fileName;
}

bool TableListHas(const QStringList& tableList, const QString& name)
{
    // Both sides are lowered with toLower, so names that differ only in case match. Once found is
    // true it stays true for the rest of the loop.
    const QString wanted = name.toLower();
    bool found = false;
    for (const QString& entry : tableList)
        found = found || entry.toLower() == wanted;
    return found;
}

} // namespace quarrymark
