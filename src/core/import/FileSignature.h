#pragma once

#include <QByteArrayView>
#include <QString>

namespace quarrymark {

// What a file's start says about the file, where that is anything but text to import.
enum class FileSignature {
    Text,
    Gzip,
    Zip,
    Zstd,
    Bzip2,
    Xz,
    NulBytes, // binary data: a NUL byte in the first line, where a text file has its names or its first values
};

// How much of a file's start is looked at.
inline constexpr qsizetype kSignatureBytes = 64 * 1024;

// Judges a file by its first bytes (up to kSignatureBytes): the signature of a compressed format, else a NUL
// byte before the first line feed, unless the file starts with a UTF-16 byte-order mark (where NUL bytes are
// half the text). Binary formats put NUL bytes in their first bytes; a NUL inside a later value of a text file
// is data, and reaches its column escaped like any other character. Compressed formats are not read yet;
// when they are, their signature says how to read them.
FileSignature judgeFileStart(QByteArrayView start);

// "The file PATH is not a text file (it starts like a gzip file)." and the like; empty for Text.
QString notTextDescription(const QString& path, FileSignature signature);

} // namespace quarrymark
