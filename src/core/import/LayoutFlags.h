#pragma once

#include "ImportOptions.h"
#include "platform/RunReport.h"

#include <QString>
#include <QStringList>

namespace quarrymark {

// The command-line words that read a file as these options do: its separator (--comma, --comma-space or
// --separator TEXT, a tab as {TAB}), then each layout part that is not at its default (--quoted or --quote
// CHAR, --escape CHAR, --line-end, --encoding, --skip-lines, --header-lines, --footer-lines, --null TEXT,
// --repair-names). Each word as it is, not quoted for a shell.
QStringList layoutFlags(const ImportOptions& options);

// The run report's account of the layout a file is read with: the options used, the parts given
// (used.givenParts) and those found (foundParts: the LayoutPart bits detection decided and the options did not
// give), and the words that reproduce it. The encoding is the options' own, or when they leave it to the reader,
// what the reader judged (judged).
FileLayoutReport layoutReport(const ImportOptions& used, unsigned foundParts, EncodingChoice judged);

// A word as a POSIX shell takes it back unchanged: plain words as they are; a word holding an apostrophe and
// nothing a shell looks into between double quotes, between double quotes; anything else between apostrophes
// (an apostrophe inside written '\'').
QString shellWord(const QString& word);
// The words, each as shellWord writes it, joined by spaces.
QString shellWords(const QStringList& words);

} // namespace quarrymark
