#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace quarrymark {

enum class FileEncoding { Utf8, Windows1252 };

// What one pass over a file tells: how it is decoded and whether it has more than one line.
struct FileFacts
{
    FileEncoding encoding = FileEncoding::Utf8;
    bool hasLineFeed = false;
};

// One line of a file as the import reads it.
struct FileLine
{
    qint64 number = 0; // in the file, counted from 1
    QByteArray text;   // UTF-8, without its line feed, every carriage return removed
    QByteArray raw;    // the bytes as they stand in the file, without the line feed
};

// Reads a text file for import, a chunk at a time, so memory does not grow with the file. The file is
// decoded as UTF-8 when the whole of it is valid UTF-8 (a byte-order mark is dropped), otherwise as
// Windows-1252. Lines are cut at line feeds with every carriage return removed; the first line is read on
// its own and ends at the first carriage return or line feed.
class ImportFileReader
{
public:
    explicit ImportFileReader(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }

    // Opens the file and passes over it once to learn its facts. Throws Failure when it cannot be opened or
    // read.
    void open();
    bool isOpen() const { return m_file.isOpen(); }
    // Throws Failure when the file is not open.
    void requireOpen() const;
    const FileFacts& facts() const { return m_facts; }
    // Whether the file holds a line feed, that is, more than one line.
    bool hasLineFeed() const { return m_facts.hasLineFeed; }
    // The file's size and how much of it the line reader has read, for showing progress.
    qint64 size() const { return m_size; }
    qint64 bytesRead() const;

    // The text before the first carriage return or line feed (CR LF counts as one), as UTF-8. Leaves the line
    // reader at the start. Throws Failure when the file is not open or cannot be read.
    QByteArray firstLine();

    // The next line; false after the last line. An empty file has no lines; a file ending in a line feed has
    // an empty last line. Throws Failure when the file is not open or cannot be read.
    bool nextLine(FileLine& line);

    // Test hook: reads in chunks of this many bytes.
    void setChunkSize(qsizetype bytes) { m_chunkSize = bytes; }

private:
    void examineWholeFile();
    void rewindToText();
    // Appends the next chunk of the file's bytes to the buffer; false at the end of the file.
    bool readChunk();
    QByteArray toUtf8(const QByteArray& raw) const;

    QString m_path;
    QFile m_file;
    FileFacts m_facts;
    qint64 m_size = 0;
    qint64 m_textStart = 0;
    qsizetype m_chunkSize = 1 << 20;
    QByteArray m_buffer; // file bytes not yet handed out, from m_position on
    qsizetype m_position = 0;
    qint64 m_lineNumber = 0;
    bool m_atEnd = false;
    bool m_noMoreLines = false;
};

} // namespace quarrymark
