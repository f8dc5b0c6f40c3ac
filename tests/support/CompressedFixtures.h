#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// Compressed files and archives made in the test from the text they hold, through the libraries' own encoders.
namespace quarrymark::test {

// One gzip member of the text (level as gzip's -1 to -9).
QByteArray gzipped(const QByteArray& text, int level = 6);
// One zstd frame of the text, its content size left out of the header when streamed (as a pipe makes it).
QByteArray zstdCompressed(const QByteArray& text, int level = 3, bool streamed = false);
QByteArray xzCompressed(const QByteArray& text);
QByteArray bzip2Compressed(const QByteArray& text);

using ArchivedFiles = QList<std::pair<QString, QByteArray>>;
// A zip archive of the files (deflated), and a tar archive (ustar) of them, not compressed.
QByteArray zipArchive(const ArchivedFiles& files);
QByteArray tarArchive(const ArchivedFiles& files);

// The text in a format by name: "gzip", "zstd", "bzip2", "xz", "zip" (one file), "tar.gz" (one file).
QByteArray compressedAs(const QString& format, const QByteArray& text);

} // namespace quarrymark::test
