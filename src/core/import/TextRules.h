#pragma once

#include <QString>
#include <QStringList>

namespace quarrymark {

enum class SeparatorChoice { CommaSpace, Comma, Other };

// The separator string of a choice: ", ", ",", or the "Other" text unchanged except that exactly
// "{TAB}" stands for one tab character.
QString ResolveSeparator(SeparatorChoice choice, const QString& otherText);

// Cuts a line at every occurrence of the separator, left to right, without overlaps. No quoting rules,
// no trimming. An empty line gives no fields; an empty separator gives the whole line as one field.
QStringList SplitFields(const QString& line, const QString& separator);

// Keeps (keep = true) or drops (keep = false) the characters that occur in the set, compared by exact code.
QString FilterCharacters(const QString& text, const QString& characterSet, bool keep);

// Only the ASCII letters and digits of the text, in order.
QString CleanColumnName(const QString& text);

// The pattern with every "[counter]" replaced by the file number in decimal.
QString MakeTableName(const QString& pattern, int fileNumber);

// Whether the list holds the name, compared without regard to case.
bool TableListHas(const QStringList& tableList, const QString& name);

} // namespace quarrymark
