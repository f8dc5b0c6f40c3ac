#pragma once

#include "ByteSource.h"
#include "FileLine.h"
#include "FileSignature.h"
#include "RunLog.h"

#include <QByteArray>
#include <QString>

namespace quarrymark {

enum class FileEncoding { Utf8, Windows1252, Utf16LittleEndian, Utf16BigEndian };

// What one pass over a file tells: how it is decoded and whether it has more than one line.
struct FileFacts
{
    FileEncoding encoding = FileEncoding::Utf8;
    bool byteOrderMark = false; // the file starts with a byte-order mark, which is not part of its text
    bool hasLineFeed = false;
    bool wholeFile = true; // judged from the whole file; false when only its start was read
};

// "UTF-8", "UTF-8 with BOM", "UTF-16 LE", "UTF-16 BE" or "Windows-1252".
QString encodingLabel(const FileFacts& facts);

// Reads a text file for import, a chunk at a time, so memory does not grow with the file. The bytes come from a
// ByteSource: a compressed file (or an archive holding one file) is read as the text it decodes to, and every
// rule below holds of that text.
//
// Encoding: a file that starts with a UTF-16 byte-order mark (little or big endian) is UTF-16; otherwise it
// is UTF-8 when the whole of it is valid UTF-8 (a UTF-8 byte-order mark is dropped), else Windows-1252. Only
// the file's first bytes can be a mark; a U+FEFF anywhere else is a character.
//
// Records: lines are cut at line feeds with every carriage return removed; the first line is read on its
// own and ends at the first carriage return or line feed. With quoted fields on (setQuotedFields), a record
// ends at a line feed outside quotes, its fields are cut by QuotedFieldParser, and a quoted field that never
// closes (at the end of the file, or once its record has kQuotedRecordLimit bytes) is taken as data: the
// record ends with the line where that quote opened, and reading goes on with the line after it.
class ImportFileReader
{
public:
    explicit ImportFileReader(QString path) : m_path(path), m_source(std::move(path)) {}

    const QString& path() const { return m_path; }

    // How records are cut; set before reading. The separator is only needed with quoted fields.
    void setQuotedFields(bool quoted, const QString& separator);

    // Opens the file and passes over it once to learn its facts. Throws Failure when it cannot be opened or
    // read, or when its start says it is no text file (see signature).
    void open();
    // Opens the file for a look at its start: the facts are judged from its first `bytes` bytes only, and
    // reading ends there. Throws Failure when it cannot be opened or read, or is no text file.
    void openStart(qint64 bytes);
    const FileFacts& facts() const { return m_facts; }
    // What the file's start says it is, once an open has looked: Text, or why the open refused it.
    FileSignature signature() const { return m_signature; }
    // Whether the file holds a line feed, that is, more than one line.
    bool hasLineFeed() const { return m_facts.hasLineFeed; }
    // The file's size on disk and how much of it the line reader has read, for showing progress (of a compressed
    // file, the compressed bytes: the only size known in advance).
    qint64 size() const { return m_size; }
    qint64 bytesRead() const;

    // The first line: its text is what stands before the first carriage return or line feed (CR LF counts as
    // one), as UTF-8; with quoted fields, the first record, whose text ends at the first of them outside quotes,
    // with its fields. False for an empty file. Leaves the line reader at the start. Throws Failure when the
    // file is not open or cannot be read.
    bool firstRecord(FileLine& record);

    // The next line (or record); false after the last. An empty file has no lines; a file ending in a line
    // feed has an empty last line. Throws Failure when the file is not open or cannot be read.
    bool nextLine(FileLine& line);
    // Puts the line reader back at the start of the file's text, as after open; the facts stay.
    void rewind();
    // The lines read so far by nextLine.
    qint64 linesRead() const { return m_lineNumber; }
    // Opened with openStart: whether the last record given was cut short by the end of the part read.
    bool cutAtLimit() const { return m_cutAtLimit; }

    // How this file's refused lines are written back so that they read as the file did: its byte-order mark
    // first, and its own line feed (two bytes in UTF-16) after each line.
    RefusedLinesFormat refusedLinesFormat() const;

    // What went wrong with a compressed file's bytes, once something has: damage met by a read (which threw), or
    // a checksum that failed at the end (which did not).
    SourceFault sourceFault() const { return m_source.fault(); }
    // The file's bytes as they are read (decoded where the file is compressed).
    ByteSource& source() { return m_source; }
    const ByteSource& source() const { return m_source; }

    // Test hook: reads in chunks of this many bytes (of the file on disk as well as of its decoded text).
    void setChunkSize(qsizetype bytes)
    {
        m_chunkSize = bytes;
        m_source.setFileChunkSize(bytes);
    }

private:
    // Throws Failure when the file is not open.
    void requireOpen() const;
    void openFile(qint64 limit);
    void examine();
    void rewindToText();
    void seekText(qint64 offset);
    // Appends the next chunk of the file's bytes to the buffer; false at the end of the file (or of the part
    // read).
    bool readChunk();
    // The bytes of the next line, without its line feed; false after the last line. endsWithLineFeed tells
    // whether a line feed ended it.
    bool nextRawLine(QByteArray& raw, bool& endsWithLineFeed);
    // Hands out the buffer's bytes from m_position to end as raw; reading goes on at next.
    void takeLine(QByteArray& raw, qsizetype end, qsizetype next);
    // Where the next line end starts in the buffer, searching from `from`: the next line feed, or with
    // carriageReturnEnds the next carriage return or line feed; -1 when none yet.
    qsizetype findLineEnd(qsizetype from, bool carriageReturnEnds) const;
    // Where the search goes on once the buffer holds more.
    qsizetype searchedUpTo() const;
    // The position in the file of a place in the buffer.
    qint64 fileOffset(qsizetype bufferPosition) const;
    bool nextRecord(FileLine& record, bool firstOfFile);
    void decode(const QByteArray& raw, QByteArray& text) const;
    QByteArray toUtf8(const QByteArray& raw) const;

    QString m_path;
    ByteSource m_source;
    FileFacts m_facts;
    FileSignature m_signature = FileSignature::Text;
    bool m_quoted = false;
    QByteArray m_separator;
    qint64 m_size = 0;
    // Where reading stops: the end of the text (known once a pass has met it), or of the part read.
    qint64 m_end = 0;
    qint64 m_textStart = 0;
    qsizetype m_chunkSize = 1 << 20;
    QByteArray m_buffer; // file bytes not yet handed out, from m_position on
    qsizetype m_position = 0;
    qint64 m_lineNumber = 0;
    bool m_atEnd = false;
    bool m_noMoreLines = false;
    bool m_cutAtLimit = false;
};

} // namespace quarrymark
