#include "TextRules.h"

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
    if (otherText == u"{TAB}")
        return QStringLiteral("\t");
    return otherText;
}

QStringList SplitFields(const QString& line, const QString& separator)
{
    if (line.isEmpty())
        return {};
    if (separator.isEmpty())
        return {line};
    return line.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

QString FilterCharacters(const QString& text, const QString& characterSet, bool keep)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (characterSet.contains(c, Qt::CaseSensitive) == keep)
            result.append(c);
    }
    return result;
}

QString CleanColumnName(const QString& text)
{
    static const QString kLettersAndDigits =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    return FilterCharacters(text, kLettersAndDigits, true);
}

QString MakeTableName(const QString& pattern, int fileNumber)
{
    QString name = pattern;
    return name.replace(QStringLiteral("[counter]"), QString::number(fileNumber), Qt::CaseSensitive);
}

bool TableListHas(const QStringList& tableList, const QString& name)
{
    const QString wanted = name.toLower();
    bool found = false;
    for (const QString& entry : tableList)
        found = found || entry.toLower() == wanted;
    return found;
}

} // namespace quarrymark
