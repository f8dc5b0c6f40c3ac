#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <optional>

namespace quarrymark {

enum class FileEncoding { Utf8, Windows1252 };

// What one pass over a file tells: how it is decoded and whether it has more than one line.
struct FileFacts
{
    FileEncoding encoding = FileEncoding::Utf8;
    bool hasLineFeed = false;
};

// Reads a text file for import, a chunk at a time, so memory does not grow with the file. The file is
// decoded as UTF-8 when the whole of it is valid UTF-8 (a byte-order mark is dropped), otherwise as
// Windows-1252. Lines are cut at line feeds with every carriage return removed; the first line is read on
// its own and ends at the first carriage return or line feed.
class ImportFileReader
{
public:
    explicit ImportFileReader(QString path) : m_path(std::move(path)) {}

    // Throws Failure when the file cannot be opened or read. Facts already known (from another reader of
    // the same file) spare the pass over the whole file.
    void open(std::optional<FileFacts> known = std::nullopt);
    bool isOpen() const { return m_file.isOpen(); }
    // Throws Failure when the file is not open.
    void requireOpen() const;
    const FileFacts& facts() const { return m_facts; }
    // Whether the file holds a line feed, that is, more than one line.
    bool hasLineFeed() const { return m_facts.hasLineFeed; }

    // The text before the first carriage return or line feed (CR LF counts as one). Throws Failure when
    // the file is not open or cannot be read.
    QString firstLine();

    // The next line, without its line feed and with carriage returns removed; false after the last line.
    // An empty file has no lines; a file ending in a line feed has an empty last line. Throws Failure when
    // the file is not open or cannot be read.
    bool nextLine(QString& line);
    // The same line as UTF-8 text (the form statements are built from).
    bool nextLineUtf8(QByteArray& line);

    // Test hook: reads in chunks of this many bytes.
    void setChunkSize(qsizetype bytes) { m_chunkSize = bytes; }

private:
    void examineWholeFile();
    void rewindToText();
    // Appends the next chunk's text, as UTF-8, to the buffer; false at the end of the file.
    bool readChunk();

    QString m_path;
    QFile m_file;
    FileFacts m_facts;
    qint64 m_textStart = 0;
    qsizetype m_chunkSize = 1 << 20;
    QByteArray m_buffer;
    qsizetype m_position = 0;
    bool m_atEnd = false;
    bool m_noMoreLines = false;
};

// The first line and every line of a file, as the import reads them (whole: for small files and tests).
struct ImportFileText
{
    QString firstLine;
    QStringList lines;

    bool operator==(const ImportFileText&) const = default;
};

// Throws Failure when the file cannot be read.
ImportFileText ReadFileForImport(const QString& path);

} // namespace quarrymark
