#pragma once

#include "ByteSource.h"
#include "FileLine.h"
#include "FileSignature.h"
#include "ImportOptions.h"
#include "RunLog.h"

#include <QByteArray>
#include <QString>

#include <deque>

namespace quarrymark {

enum class FileEncoding { Utf8, Windows1252, Utf16LittleEndian, Utf16BigEndian, Iso8859_1 };

// What one pass over a file tells: how it is decoded and whether it has more than one line.
struct FileFacts
{
    FileEncoding encoding = FileEncoding::Utf8;
    bool byteOrderMark = false; // the file starts with a byte-order mark, which is not part of its text
    bool hasLineFeed = false;   // the file holds a line end of the kind in use (lineEnd), so more than one line
    bool wholeFile = true;      // judged from the whole file; false when only its start was read
    // Where lines end: Lf or Cr, as chosen, or as Auto judged the file.
    LineEndChoice lineEnd = LineEndChoice::Lf;
    // The file holds carriage returns but no line feed: its lines end with CR alone (an old Mac file).
    bool carriageReturnsAlone = false;
    // UTF-8 was chosen for a file that is not valid UTF-8: each invalid sequence reads as U+FFFD.
    bool invalidUtf8 = false;
    // Where the reader was asked to count them (a file that goes all or nothing) and the pass read the whole text:
    // the most lines it holds (its line ends and one), and the bytes of its text; 0 where not known.
    qint64 linesAtMost = 0;
    qint64 textBytes = 0;
};

// A line left out of the data, as the run report lists it: its number in the file and its start.
using LeftOutLine = FileReport::LeftOutLine;

// "UTF-8", "UTF-8 with BOM", "UTF-16 LE", "UTF-16 BE", "Windows-1252" or "ISO-8859-1".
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
//
// The options (setOptions) may change that reading:
// - the quote character (a double or a single quote) and an escape character: either one makes records go
//   through QuotedFieldParser, so that an escaped separator does not cut; a file without either keeps the
//   plain cut of FieldCutter;
// - the line end: Cr ends lines at a carriage return, a CR LF pair counting as one end (so that a Windows
//   file reads the same) and a line feed alone being data; Auto takes Cr for a file with no line feed but
//   with carriage returns in its first kLineEndSampleBytes. facts().lineEnd tells which was used;
// - the encoding: Auto is the judgement above; any other reads every file so, a byte-order mark of that
//   encoding still left out. A file read as UTF-8 that is not valid UTF-8 has each invalid sequence read as
//   U+FFFD;
// - skipLines physical lines before the first line are left out unread (a quote in them means nothing), and
//   line numbers stay the file's own;
// - footerLines: the file's last records (the empty text after a last line end is none) are held back and,
//   once the file ends, left out; footerLinesLeftOut() lists them;
// - the first line of a file whose first line gives the column names ends at its own physical line end even
//   inside quotes: a quote that does not close on it is taken as data (headerQuoteLine tells), so that a
//   stray quote never pulls data lines into the names.
class ImportFileReader
{
public:
    explicit ImportFileReader(QString path) : m_path(path), m_source(std::move(path)) {}

    const QString& path() const { return m_path; }

    // How records are cut; set before reading. The separator is only needed with quoted fields.
    void setQuotedFields(bool quoted, const QString& separator);
    // How records are read, from the options: the separator, the quote in force (quoteCharacter()), the
    // layout's escape character, line end, encoding, lines to skip and footer lines, and whether the first
    // line names columns (create mode with names from it). Set before opening.
    void setOptions(const ImportOptions& options);

    // Opens the file and passes over it once to learn its facts. Throws Failure when it cannot be opened or
    // read, or when its start says it is no text file (see signature).
    void open();
    // Opens the file for a look at its start: the facts are judged from its first `bytes` bytes only, and
    // reading ends there. Throws Failure when it cannot be opened or read, or is no text file.
    void openStart(qint64 bytes);
    // The first `bytes` bytes of the file's text as they stand (decompressed, not decoded), for a look at its
    // layout before it is read; wholeText tells whether they are all of it (a compressed file's size on disk
    // does not). Stops before damage in a compressed file. Throws Failure when it cannot be opened or read.
    QByteArray readStartBytes(qint64 bytes, bool& wholeText);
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
    // The footer lines left out, once nextLine has given the last record; in the order of the file.
    const QList<LeftOutLine>& footerLinesLeftOut() const { return m_footerLeftOut; }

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
    bool nextRawLine(QByteArray& raw, bool& endsWithLineFeed, qsizetype* lineEndSize = nullptr);
    // Hands out the buffer's bytes from m_position to end as raw; reading goes on at next.
    void takeLine(QByteArray& raw, qsizetype end, qsizetype next);
    // Where the next line end starts in the buffer, searching from `from`: the next line feed, or with
    // carriageReturnEnds the next carriage return or line feed; -1 when none yet.
    qsizetype findLineEnd(qsizetype from, bool carriageReturnEnds) const;
    // Where the search goes on once the buffer holds more.
    qsizetype searchedUpTo() const;
    // The position in the file of a place in the buffer.
    qint64 fileOffset(qsizetype bufferPosition) const;
    // The next record as the file holds it, footer lines not yet held back.
    bool readRecord(FileLine& record);
    bool nextRecord(FileLine& record, bool firstOfFile);
    // Leaves out the lines before the first line.
    void skipLeadingLines();
    void decode(const QByteArray& raw, QByteArray& text) const;
    QByteArray toUtf8(const QByteArray& raw) const;

    QString m_path;
    ByteSource m_source;
    FileFacts m_facts;
    FileSignature m_signature = FileSignature::Text;
    bool m_quoted = false;
    QByteArray m_separator;
    char m_quote = '"';
    char m_escape = 0;
    LineEndChoice m_lineEndChoice = LineEndChoice::Lf;
    EncodingChoice m_encodingChoice = EncodingChoice::Auto;
    // The pass that judges the encoding counts the line ends (FileFacts::linesAtMost).
    bool m_countLines = false;
    int m_skipLines = 0;
    int m_footerLines = 0;
    bool m_headerOnItsLine = false;  // the first line names columns: its quotes close on it or are data
    qint64 m_recordsRead = 0;        // records read since the start of the text
    std::deque<FileLine> m_heldBack; // records that may be footer lines
    QList<LeftOutLine> m_footerLeftOut;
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
