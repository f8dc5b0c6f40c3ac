#pragma once

#include "ColumnMatching.h"
#include "ColumnTypes.h"
#include "ImportOptions.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace quarrymark {

// How much of a file a preview reads: the first 64 KB, and of them at most 20 records.
inline constexpr qint64 kPreviewBytes = 64 * 1024;
inline constexpr int kPreviewRecords = 20;

// One record of a preview.
struct PreviewRecord
{
    qint64 lineNumber = 0; // in the file, of the record's first line
    // The values the import sends for it: as many as the first record has fields, each as text, or a null
    // QVariant where NULL is sent.
    QVariantList values;
    int fieldCount = 0;
    bool countDiffers = false; // its field count is not the first record's
    bool sent = false;         // the import sends it as a row (with these options)

    bool operator==(const PreviewRecord&) const = default;
};

// A file's start as the import would read it with the options in force.
struct FilePreview
{
    // "UTF-8", "UTF-8 with BOM", "UTF-16 LE", "UTF-16 BE" or "Windows-1252", judged from the part read (the
    // import judges the whole file).
    QString encoding;
    bool wholeFile = false; // the part read is the whole file
    // When the options take column names from the first record: each of its fields as CleanColumnName makes
    // it (an empty field gives an empty name; the import leaves that column out).
    QStringList columnNames;
    int firstLineFieldCount = 0;
    // From the first record on. Empty lines (no field, never sent) are left out, and so is a record cut by
    // the end of the part read, unless it is the first.
    QList<PreviewRecord> records;
    qint64 linesRead = 0; // the lines of the file these records cover, up to the last one that is not empty
    // When every record has one field with these options but one of the usual separators gives all of them
    // the same count of two or more: its name ("Comma", "Comma-space", "Tab", ";" or "|") and its text.
    QString suggestedSeparatorLabel;
    QString suggestedSeparator;
    // When quoted fields are off, the records shown do not all have the first one's field count, and their
    // lines hold double quotes: quoted fields may be what the file needs.
    bool suggestQuotedFields = false;
    // When the options create a table with detected types: the type of each value position as the
    // detection would judge it from the records shown that are sent (the import reads the whole file, so
    // its types may be wider). Empty otherwise.
    QList<ColumnType> columnTypes;
    // Appending by column names: the header's names, one per field as the file has them (columnNames then holds
    // them too); and, once a table's columns are known (showColumnMatch), where each field goes ("→ column" or
    // "left out"), the table's columns the file lacks ("column: missing: default", "NULL" or "auto-increment")
    // and why the file would be skipped. Empty otherwise.
    QStringList headerNames;
    QStringList columnTargets;
    QStringList missingColumns;
    QString matchRefusal;
};

// Puts how the preview's header names meet a table's columns into the preview (see FilePreview).
void showColumnMatch(FilePreview& preview, const ColumnMatch& match);

// A separator that looks right for a file where the one in use splits nothing.
struct SeparatorSuggestion
{
    QString label;     // "Comma", "Comma-space", "Tab", ";" or "|"
    QString separator; // its text
};

// The judgement behind the preview's separator hint: when every record of the file's start (the preview's
// part) is one field with this separator, the first of the usual ones that cuts every record into the same
// count of two fields or more; nothing otherwise. Throws Failure when the file cannot be opened or read.
std::optional<SeparatorSuggestion> suggestSeparator(const QString& path, const ImportOptions& options,
                                                    const QString& separator);

// Reads the start of a file with the import's own reader and rules (separator, quoted fields, names from
// the first line or not, first line skipped, detected types). Throws Failure when the file cannot be opened or read.
FilePreview previewFile(const QString& path, const ImportOptions& options);

} // namespace quarrymark
