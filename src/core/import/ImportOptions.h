#pragma once

#include "OnDuplicate.h"
#include "TextLayout.h"
#include "TextRules.h"

#include <QString>

#include <optional>

namespace quarrymark {

// The options of an import as the run sees them.
struct ImportOptions
{
    SeparatorChoice separatorChoice = SeparatorChoice::CommaSpace;
    QString otherSeparatorText = QStringLiteral(":");
    bool createNewTable = true;
    bool namesFromFirstLine = true;
    QString tableNamePattern = QStringLiteral("NewTable[counter]");
    int skipFirstLine = 0;
    int appendTable = -1; // index into the table list; -1 = none selected
    // Fields may be enclosed in double quotes (and then hold the separator and line breaks); off, every
    // occurrence of the separator cuts and double quotes are dropped from the values.
    bool quotedFields = false;
    // Create mode: each new column gets the narrowest type that holds every value the file will send it
    // (read in a pass over the whole file first); off, every column is TEXT.
    bool detectTypes = false;
    // How the file's text is laid out beyond the separator (lines to skip, header lines, quote and escape
    // characters, ...). Every default is the plain reading above.
    TextLayout layout;
    // Each file's layout is found from its start before it is read; the parts in givenParts stay as given.
    bool detectLayout = false;
    unsigned givenParts = 0; // LayoutPart bits the person gave
    // Append mode: the header's names say which table column each field fills (the header is not imported,
    // and the first-line skip does not apply); off, the fields fill the table's columns in its order.
    bool matchColumnsByName = false;
    // With columns matched by name: the file's columns the table lacks are left out rather than the file.
    bool ignoreExtraColumns = false;
    // Append mode: what becomes of a line whose key the table already holds (a new table has no key).
    DuplicatePolicy onDuplicate = DuplicatePolicy::Report;
    // Each file goes in one transaction: it is stored whole or, when a line is refused, the connection goes or
    // the run is cancelled, not at all (a table made for it is dropped again).
    bool allOrNothing = false;
    // Create mode: how many files are imported at once, each on a connection of its own; 1 is one at a time.
    int parallelImports = 1;

    // The character that may enclose fields: the layout's quote, else a double quote when quoted fields are
    // on, else none (a null QChar).
    QChar quoteCharacter() const
    {
        if (!layout.quote.isNull())
            return layout.quote;
        return quotedFields ? QChar(u'"') : QChar();
    }

    QString separator() const { return ResolveSeparator(separatorChoice, otherSeparatorText); }

    bool operator==(const ImportOptions&) const = default;
};

// The most files a run imports at once.
inline constexpr int kMostParallelImports = 16;
// The number of files at once a text gives: a whole number from 1 to kMostParallelImports, else none.
std::optional<int> parallelImportsFromText(const QString& text);

} // namespace quarrymark
