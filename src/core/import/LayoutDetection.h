#pragma once

#include "ImportOptions.h"
#include "TextLayout.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace quarrymark {

// How much of a file's start detection reads.
inline constexpr qint64 kLayoutSampleBytes = 1 << 20;

// A file's layout as detection found it from the file's start.
struct FoundLayout
{
    // False when the start cannot be judged (one column, too few lines): reason says why in one sentence, and
    // the run uses the options given.
    bool judged = false;
    QString reason;
    SeparatorChoice separatorChoice = SeparatorChoice::CommaSpace;
    QString otherSeparatorText;
    bool quotedFields = false; // fields enclosed in double quotes (layout.quote stays null then)
    TextLayout layout;
    unsigned found = 0; // the LayoutPart bits detection decided
    // Why, one line per part found, e.g. "separator ';': 9 fields on 20 of 20 lines".
    QStringList explanation;

    bool operator==(const FoundLayout&) const = default;
};

// Finds the layout of a file from its first bytes (at most kLayoutSampleBytes of them; wholeFile when they are
// the whole file).
FoundLayout findLayout(QByteArrayView start, bool wholeFile);

// Reads the file's first kLayoutSampleBytes and finds its layout. Throws Failure when it cannot be read.
FoundLayout findFileLayout(const QString& path);

// The options a run uses for one file: the parts the options give (options.givenParts), and every other part
// the found layout decided. Options not found (the table name, append or create, types, ...) stay.
ImportOptions withFoundLayout(const ImportOptions& options, const FoundLayout& found);

} // namespace quarrymark
