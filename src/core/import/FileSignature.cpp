/*
 * Judges whether a file's first bytes are text to import. The first bytes are matched against a
 * table of compressed-format prefixes and a bzip2 check. Failing those, a start with a UTF-16 mark
 * is text. Otherwise a NUL byte in the first line marks binary data. notTextDescription turns any
 * verdict but Text into the sentence that refuses the file.
 */
#include "FileSignature.h"

#include <QByteArray>

#include <algorithm>

namespace quarrymark {
namespace {

// One prefix and the format it marks; Zip has several entries.
struct Signature
{
    FileSignature kind;
    QByteArrayView bytes;
};

// The magic numbers the formats start with. A bzip2 stream starts "BZh", its block size (1 to 9), and then
// the magic of its first block or of its end, so that a text starting "BZh1" is not taken for one.
constexpr Signature kSignatures[] = {
    {FileSignature::Gzip, QByteArrayView("\x1F\x8B", 2)},
    {FileSignature::Zip, QByteArrayView("PK\x03\x04", 4)},
    {FileSignature::Zip, QByteArrayView("PK\x05\x06", 4)}, // an empty archive
    {FileSignature::Zip, QByteArrayView("PK\x07\x08", 4)}, // a spanned archive
    {FileSignature::Zstd, QByteArrayView("\x28\xB5\x2F\xFD", 4)},
    {FileSignature::Xz, QByteArrayView("\xFD\x37\x7A\x58\x5A\x00", 6)},
};

bool isBzip2(QByteArrayView start)
{
    // Ten bytes are needed: "BZh", the block-size digit and the six-byte magic after it.
    if (start.size() < 10 || !start.startsWith(QByteArrayView("BZh")) || start.at(3) < '1' || start.at(3) > '9')
        return false;
    const QByteArrayView block = start.sliced(4, 6);
    return block == QByteArrayView("\x31\x41\x59\x26\x53\x59", 6) ||
           block == QByteArrayView("\x17\x72\x45\x38\x50\x90", 6);
}

bool startsWithUtf16Mark(QByteArrayView start)
{
    return start.startsWith(QByteArrayView("\xFF\xFE", 2)) || start.startsWith(QByteArrayView("\xFE\xFF", 2));
}

QString looksLike(FileSignature signature)
{
    switch (signature) {
    case FileSignature::Gzip:
        return QStringLiteral("it starts like a gzip file");
    case FileSignature::Zip:
        return QStringLiteral("it starts like a zip file");
    case FileSignature::Zstd:
        return QStringLiteral("it starts like a zstd file");
    case FileSignature::Bzip2:
        return QStringLiteral("it starts like a bzip2 file");
    case FileSignature::Xz:
        return QStringLiteral("it starts like an xz file");
    case FileSignature::NulBytes:
        return QStringLiteral("its first line holds NUL bytes");
    case FileSignature::Text:
        break;
    }
    return QString();
}

} // namespace

FileSignature judgeFileStart(QByteArrayView start)
{
    // Only the first kSignatureBytes are looked at, so a first line longer than that is searched
    // for NUL only as far as the cut.
    start = start.first(std::min(start.size(), kSignatureBytes));
    for (const Signature& signature : kSignatures) {
        // The table is tried before the bzip2 check and the UTF-16 mark, and the first matching
        // prefix wins.
        if (start.startsWith(signature.bytes))
            return signature.kind;
    }
    if (isBzip2(start))
        return FileSignature::Bzip2;
    if (startsWithUtf16Mark(start))
        return FileSignature::Text;
    const qsizetype lineFeed = start.indexOf('\n');
    // Without a line feed, the whole start searched is taken as the first line.
    if ((lineFeed < 0 ? start : start.first(lineFeed)).contains('\0'))
        return FileSignature::NulBytes;
    return FileSignature::Text;
}

QString notTextDescription(const QString& path, FileSignature signature)
{
    if (signature == FileSignature::Text)
        return QString();
    return QStringLiteral("The file %1 is not a text file (%2).").arg(path, looksLike(signature));
}

} // namespace quarrymark
