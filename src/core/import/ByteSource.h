#pragma once

#include "FileDigest.h"
#include "FileSignature.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

struct archive;

namespace quarrymark {

// What went wrong with a compressed file's bytes, once something has.
enum class SourceFault {
    None,
    Damaged,       // the compressed data is cut short or corrupt: the bytes end where the damage starts
    ChecksumAtEnd, // every byte came out, but the checksum stored at the end does not match them
    TooMuchMemory, // the decoder would need more than kDecoderMemoryLimit
    SeveralFiles,  // an archive that holds more than one file
};

// The most memory a decoder may ask for: an xz file whose decoder needs more, or a zstd file whose window is
// larger, is refused before it is read.
inline constexpr quint64 kDecoderMemoryLimit = quint64(256) << 20;

// How many of the last decoded bytes are kept for a seek back: the reader goes back to the line where an
// unclosed quote opened, at most about a quoted record's limit and a chunk behind.
inline constexpr qint64 kDecodedHistory = qint64(4) << 20;

class StreamDecoder;

// The bytes of one file as they are meant to be read: a plain file's own bytes, or the bytes a compressed file
// (gzip, also several members one after another, zstd, bzip2, xz) decodes to, or the one file inside a zip or
// tar archive (itself plain or compressed). The kind is known by the file's first bytes, never by its name.
//
// Decoding is streaming: memory does not grow with the file. A decoded file cannot be seeked: the last
// kDecodedHistory bytes or more given are kept, so that a seek back among them reads them again; a seek further
// back starts decoding again from the file's start, and a seek forward decodes and drops the bytes between.
//
// Damage found while decoding is given late: the bytes decoded before it come first, and the read after them
// throws a Failure (fault() says which). A checksum that fails at the very end throws nothing: the bytes all
// came out, reading ends normally and fault() says ChecksumAtEnd.
//
// Archive members' names are shown in a message at most; they are never used as paths.
class ByteSource
{
public:
    explicit ByteSource(QString path);
    ~ByteSource();
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    const QString& path() const { return m_path; }

    // Opens the file and finds how it is to be read. Throws Failure when it cannot be opened or read, or when
    // its decoder would need too much memory.
    void open();
    void close();
    bool isOpen() const { return m_file.isOpen(); }

    // Reads up to `max` bytes of the file's text into `data`; 0 at the end. Throws Failure on damage (after
    // the bytes before it have been given) or when the file cannot be read.
    qint64 read(char* data, qint64 max);
    // The next `max` bytes (fewer at the end, or where damage starts), leaving the position where it was.
    QByteArray peek(qint64 max);
    // Back to the first byte.
    void restart();
    // To a position in the bytes read (see the class's note on decoded files).
    void seek(qint64 offset);
    // The position in the bytes read.
    qint64 pos() const { return m_position; }

    // Whether the bytes are decoded (a compressed file or an archive) rather than the file's own.
    bool decoded() const { return m_stream != nullptr || m_archive != nullptr; }
    // The file's size on disk, the only size known in advance.
    qint64 fileSize() const { return m_fileSize; }
    // How much of the file on disk has been read so far, for showing progress.
    qint64 fileBytesRead() const;
    // The format the file is read as: "gzip", "zstd", "bzip2", "xz", with " + zip" or " + tar" for an archive,
    // or "zip", "tar"; empty for a plain file.
    QString formatName() const;

    // What went wrong, once something has; the decoder's own words in faultDetail. A checksum failure stays
    // known after a restart.
    SourceFault fault() const
    {
        return m_fault == SourceFault::None && m_checksumFailed ? SourceFault::ChecksumAtEnd : m_fault;
    }
    const QString& faultDetail() const { return m_faultDetail; }

    // The SHA-256 of the file's bytes on disk (the compressed bytes of a compressed file), learnt on the way
    // while they are read: empty until every byte of the file has passed once, in order, since it was opened.
    // Bytes read again after a seek back are not counted twice.
    QByteArray fileDigest() const;

    // Test hook: reads the file on disk in pieces of this many bytes.
    void setFileChunkSize(qint64 bytes) { m_fileChunk = bytes; }
    // Test hook: keeps this many of the last decoded bytes (or up to twice as many) for a seek back.
    void setHistorySize(qint64 bytes) { m_historySize = bytes; }

private:
    void openChain();
    void closeChain();
    // The file's own bytes.
    qint64 readFile(char* data, qint64 max);
    // The bytes after the stream decoder, if any.
    qint64 readStream(char* data, qint64 max);
    // The bytes after the archive reader, if any: what read() gives.
    qint64 readArchive(char* data, qint64 max);
    bool refillInput();
    // Adds the bytes just read from the file at `at` to the digest, where they follow those already in it.
    void digest(qint64 at, const char* data, qint64 size);
    // Keeps the bytes just given, for a seek back.
    void keep(const char* data, qint64 size);
    void startArchive();
    // Moves to the archive's first file; false when there is none.
    bool firstArchiveFile();
    // At the end of the archive's file: every other file's name, which makes the archive one not read.
    void checkNoOtherFile();
    [[noreturn]] void fail(SourceFault fault, const QString& detail);
    [[noreturn]] void throwFault() const;
    // libarchive's read callback: the next piece of the bytes before the archive reader.
    qint64 archiveInput(const void** buffer);
    friend struct ArchiveCallbacks;

    QString m_path;
    QFile m_file;
    qint64 m_fileSize = 0;
    qint64 m_fileChunk = 256 * 1024;
    qint64 m_position = 0;
    // The file's bytes passed so far, from its first, and how many.
    FileDigest m_digest;
    qint64 m_digested = 0;
    // The last decoded bytes given, which end at m_historyEnd; a position before that reads from here.
    QByteArray m_history;
    qint64 m_historyEnd = 0;
    qint64 m_historySize = kDecodedHistory;
    FileSignature m_compression = FileSignature::Text;

    std::unique_ptr<StreamDecoder> m_stream;
    QByteArray m_input; // compressed bytes read from the file, from m_inputPosition on not yet decoded
    qsizetype m_inputPosition = 0;
    bool m_fileEnded = false;
    bool m_streamEnded = false;

    // A zip or tar archive, read by libarchive from the bytes before it.
    enum class Container { None, Zip, Tar };
    Container m_container = Container::None;
    struct archive* m_archive = nullptr;
    // The first bytes of a decoded file, read to see whether an archive follows: given first, to the archive
    // reader or to read().
    QByteArray m_head;
    qsizetype m_headPosition = 0;
    QByteArray m_archivePiece; // the piece the archive reader reads from
    QString m_memberName;
    bool m_memberEnded = false;

    SourceFault m_fault = SourceFault::None;
    QString m_faultDetail;
    bool m_checksumFailed = false;
};

} // namespace quarrymark
