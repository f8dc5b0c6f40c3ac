#pragma once

#include <QString>
#include <QStringList>

namespace quarrymark {

enum class SeparatorChoice { CommaSpace, Comma, Other };

// The separator string of a choice: ", ", ",", or the "Other" text unchanged except that exactly
// "{TAB}" stands for one tab character.
QString ResolveSeparator(SeparatorChoice choice, const QString& otherText);

// Cuts a line at every occurrence of the separator, left to right, without overlaps. No quoting rules,
// no trimming. An empty line gives no fields; an empty separator gives the whole line as one field. The
// rule is FieldCutter's (FieldCutter.h), by which the import cuts every line.
QStringList SplitFields(const QString& line, const QString& separator);

// Keeps (keep = true) or drops (keep = false) the characters that occur in the set, compared by exact code.
QString FilterCharacters(const QString& text, const QString& characterSet, bool keep);

// Only the ASCII letters and digits of the text, in order.
QString CleanColumnName(const QString& text);

// The pattern with every "[counter]" replaced by the file number in decimal.
QString MakeTableName(const QString& pattern, int fileNumber);
// The same, and every "[file]" then replaced by fileTableName(filePath, fileNumber). A pattern without
// "[file]" gives exactly what MakeTableName(pattern, fileNumber) gives.
QString MakeTableName(const QString& pattern, int fileNumber, const QString& filePath);

// What "[file]" stands for: the file's name without its folder and its last extension, and without a
// compression extension (.gz, .zst, .bz2, .xz) before that ("orders.csv.gz" and "orders.csv" give "orders"),
// cleaned as a column name is (CleanColumnName). A name that cleans to nothing gives the file number, as
// "[counter]" does.
QString fileTableName(const QString& filePath, int fileNumber);

// A file's name without the extension of the compression or the archive it is in (.gz, .zst, .bz2, .xz, .zip),
// as the text it holds would be named: "orders.csv.gz" gives "orders.csv". Any other name is given as it is.
QString withoutCompressionExtension(const QString& fileName);

// Whether the list holds the name, compared without regard to case.
bool TableListHas(const QStringList& tableList, const QString& name);

} // namespace quarrymark
