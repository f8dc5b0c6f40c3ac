#include "ImportFileReader.h"

#include "FileSignature.h"
#include "QuotedFieldParser.h"
#include "platform/ErrorReport.h"
#include "platform/Failure.h"
#include "platform/TextDecoding.h"

#include <QScopeGuard>

#include <algorithm>
#include <cstring>
#include <limits>

namespace quarrymark {
namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF");
const QByteArray kUtf16LittleEndianMark("\xFF\xFE");
const QByteArray kUtf16BigEndianMark("\xFE\xFF");

// Removes every carriage return in place; a line without one (the common case) is not touched.
void removeCarriageReturns(QByteArray& text)
{
    const char* start = text.constData();
    const void* first = text.isEmpty() ? nullptr : std::memchr(start, '\r', text.size());
    if (!first)
        return;
    qsizetype kept = static_cast<const char*>(first) - start;
    char* data = text.data(); // a shared text is copied here, so the offset is taken before
    const qsizetype size = text.size();
    for (qsizetype i = kept; i < size; ++i) {
        if (data[i] != '\r')
            data[kept++] = data[i];
    }
    text.truncate(kept);
}

bool isUtf16(FileEncoding encoding)
{
    return encoding == FileEncoding::Utf16LittleEndian || encoding == FileEncoding::Utf16BigEndian;
}

// The byte-order mark a file of these facts starts with, which is not part of its text; empty when none.
QByteArray byteOrderMark(const FileFacts& facts)
{
    if (!facts.byteOrderMark)
        return QByteArray();
    switch (facts.encoding) {
    case FileEncoding::Utf16LittleEndian:
        return kUtf16LittleEndianMark;
    case FileEncoding::Utf16BigEndian:
        return kUtf16BigEndianMark;
    case FileEncoding::Utf8:
        break;
    case FileEncoding::Windows1252:
    case FileEncoding::Iso8859_1:
        return QByteArray();
    }
    return kUtf8Mark;
}

// How line ends are written in a file's bytes: a line feed (or a carriage return) is one byte, or in UTF-16
// one two-byte unit whose other byte is zero. Every search of the reader's for a line end goes through here.
// The bytes searched always start at a whole unit (the text starts after the mark, and a line ends after a
// whole unit), so in UTF-16 the units lie at even positions. With carriage-return ends a line ends at a
// carriage return instead (a line feed right after it belongs to that end).
class LineEnds
{
public:
    explicit LineEnds(FileEncoding encoding, bool carriageReturn = false)
        : m_encoding(encoding), m_carriageReturn(carriageReturn)
    {
    }

    // The bytes of one unit: 1, or 2 in UTF-16.
    qsizetype unitSize() const { return isUtf16(m_encoding) ? 2 : 1; }
    // The line end as the file writes it: a line feed, or with carriage-return ends a carriage return.
    QByteArrayView lineFeed() const
    {
        switch (m_encoding) {
        case FileEncoding::Utf16LittleEndian:
            return m_carriageReturn ? QByteArrayView("\r\0", 2) : QByteArrayView("\n\0", 2);
        case FileEncoding::Utf16BigEndian:
            return m_carriageReturn ? QByteArrayView("\0\r", 2) : QByteArrayView("\0\n", 2);
        case FileEncoding::Utf8:
        case FileEncoding::Windows1252:
        case FileEncoding::Iso8859_1:
            break;
        }
        return m_carriageReturn ? QByteArrayView("\r", 1) : QByteArrayView("\n", 1);
    }
    // Whether a line feed unit stands at `at` (a whole unit's start) in bytes.
    bool lineFeedAt(QByteArrayView bytes, qsizetype at) const
    {
        return at + unitSize() <= bytes.size() && LineEnds(m_encoding).lineFeed() == bytes.sliced(at, unitSize());
    }
    // How many of `size` bytes make whole units: where a search goes on once more bytes follow them.
    qsizetype wholeUnits(qsizetype size) const { return size - size % unitSize(); }

    // Where the next line end starts in bytes, searched from `from` (a whole unit's start): the next line
    // feed, or with carriageReturnEnds the next carriage return or line feed; -1 when there is none.
    qsizetype find(QByteArrayView bytes, qsizetype from, bool carriageReturnEnds) const
    {
        if (m_carriageReturn)
            return findCarriageReturn(bytes, from);
        if (!isUtf16(m_encoding)) {
            const qsizetype lineFeedAt = bytes.indexOf('\n', from);
            if (!carriageReturnEnds)
                return lineFeedAt;
            const qsizetype carriageReturnAt =
                bytes.first(lineFeedAt < 0 ? bytes.size() : lineFeedAt).indexOf('\r', from);
            return carriageReturnAt >= 0 ? carriageReturnAt : lineFeedAt;
        }
        const char* data = bytes.data();
        const qsizetype lowByte = m_encoding == FileEncoding::Utf16BigEndian ? 1 : 0;
        for (qsizetype i = from; i + 1 < bytes.size(); i += 2) {
            const char low = data[i + lowByte];
            if (data[i + 1 - lowByte] == 0 && (low == '\n' || (carriageReturnEnds && low == '\r')))
                return i;
        }
        return -1;
    }

    // Where the next carriage return is in bytes, searched from `from`; -1 when there is none.
    qsizetype findCarriageReturn(QByteArrayView bytes, qsizetype from) const
    {
        if (!isUtf16(m_encoding))
            return bytes.indexOf('\r', from);
        const char* data = bytes.data();
        const qsizetype lowByte = m_encoding == FileEncoding::Utf16BigEndian ? 1 : 0;
        for (qsizetype i = from; i + 1 < bytes.size(); i += 2) {
            if (data[i + 1 - lowByte] == 0 && data[i + lowByte] == '\r')
                return i;
        }
        return -1;
    }

private:
    FileEncoding m_encoding;
    bool m_carriageReturn;
};

// How the lines of a file of these facts end in its bytes.
LineEnds lineEndsOf(const FileFacts& facts)
{
    return LineEnds(facts.encoding, facts.lineEnd == LineEndChoice::Cr);
}

// The byte a quote or escape character is in the bytes the parser reads; 0 for none (or one that is not a
// single byte).
char asciiByte(QChar c)
{
    return (c.isNull() || c.unicode() >= 0x80) ? 0 : char(c.unicode());
}

} // namespace

QString encodingLabel(const FileFacts& facts)
{
    switch (facts.encoding) {
    case FileEncoding::Utf8:
        return facts.byteOrderMark ? QStringLiteral("UTF-8 with BOM") : QStringLiteral("UTF-8");
    case FileEncoding::Windows1252:
        return QStringLiteral("Windows-1252");
    case FileEncoding::Utf16LittleEndian:
        return QStringLiteral("UTF-16 LE");
    case FileEncoding::Utf16BigEndian:
        return QStringLiteral("UTF-16 BE");
    case FileEncoding::Iso8859_1:
        return QStringLiteral("ISO-8859-1");
    }
    return QString();
}

void ImportFileReader::setQuotedFields(bool quoted, const QString& separator)
{
    m_quoted = quoted;
    m_quote = quoted ? '"' : 0;
    m_separator = separator.toUtf8();
}

void ImportFileReader::setOptions(const ImportOptions& options)
{
    const TextLayout& layout = options.layout;
    m_separator = options.separator().toUtf8();
    m_quote = asciiByte(options.quoteCharacter());
    m_escape = asciiByte(layout.escape);
    m_quoted = m_quote != 0 || m_escape != 0;
    m_lineEndChoice = layout.lineEnd;
    m_encodingChoice = layout.encoding;
    m_skipLines = std::max(layout.skipLines, 0);
    m_footerLines = std::max(layout.footerLines, 0);
    m_headerOnItsLine = options.createNewTable && options.namesFromFirstLine && layout.headerLines > 0;
    m_countLines = options.allOrNothing;
}

void ImportFileReader::open()
{
    openFile(-1);
}

void ImportFileReader::openStart(qint64 bytes)
{
    openFile(std::max<qint64>(bytes, 0));
}

QByteArray ImportFileReader::readStartBytes(qint64 bytes, bool& wholeText)
{
    // Through the byte source, so that a compressed file's start is the text it holds (whose size the file's
    // own does not tell).
    m_source.open();
    const auto close = qScopeGuard([this] { m_source.close(); });
    m_size = m_source.fileSize();
    QByteArray start(qsizetype(std::max<qint64>(bytes, 0)), Qt::Uninitialized);
    qint64 got = 0;
    wholeText = false;
    while (got < start.size()) {
        qint64 read = 0;
        try {
            read = m_source.read(start.data() + got, start.size() - got);
        } catch (const Failure&) {
            // Not a guard: the start before damage is what there is to look at; the import reports the damage.
            if (m_source.fault() != SourceFault::Damaged)
                throw;
            break;
        }
        if (read <= 0) {
            wholeText = true;
            break;
        }
        got += read;
    }
    start.truncate(qsizetype(got));
    // A plain file's text is its bytes, so its size tells even when the part read ends exactly at its end.
    wholeText = wholeText || (!m_source.decoded() && m_size <= got);
    return start;
}

void ImportFileReader::openFile(qint64 limit)
{
    m_signature = FileSignature::Text;
    m_source.open();
    // A file that fails while it is first passed over is not open: nothing reads on from half its facts.
    auto closeUnlessExamined = qScopeGuard([this] { m_source.close(); });
    m_size = m_source.fileSize();
    // A binary file, or a compressed one inside another, would be read as a column of Windows-1252 garbage: it
    // is refused whole. A compressed file is judged by the text it decodes to.
    m_signature = judgeFileStart(m_source.peek(kSignatureBytes));
    // UTF-16 chosen for a file without a mark: its NUL bytes are half of its characters.
    const bool utf16Chosen =
        m_encodingChoice == EncodingChoice::Utf16LittleEndian || m_encodingChoice == EncodingChoice::Utf16BigEndian;
    if (m_signature == FileSignature::NulBytes && utf16Chosen)
        m_signature = FileSignature::Text;
    if (m_signature != FileSignature::Text)
        throw Failure(notTextDescription(m_path, m_signature));
    // A plain file's size is its text's; a decoded text's is learnt by the pass over it.
    const qint64 known = m_source.decoded() ? -1 : m_size;
    m_end = limit < 0 ? known : known < 0 ? limit : std::min(known, limit);
    examine();
    closeUnlessExamined.dismiss();
    rewindToText();
}

void ImportFileReader::examine()
{
    // A UTF-16 mark decides at once; otherwise one pass over the bytes decides between UTF-8 and
    // Windows-1252. The same pass learns whether there is a line feed at all, and, while there is none,
    // where the first carriage return stands (lines that end with CR alone).
    m_facts = FileFacts{};
    // m_end < 0: the text's size is not known; the pass reads to its end.
    const bool toTheEnd = m_end < 0;
    m_facts.wholeFile = toTheEnd || m_end == m_size;
    const QByteArray start = m_source.peek(toTheEnd ? kUtf8Mark.size() : std::min<qint64>(m_end, kUtf8Mark.size()));
    switch (m_encodingChoice) {
    case EncodingChoice::Auto:
        if (start.startsWith(kUtf16LittleEndianMark))
            m_facts.encoding = FileEncoding::Utf16LittleEndian;
        else if (start.startsWith(kUtf16BigEndianMark))
            m_facts.encoding = FileEncoding::Utf16BigEndian;
        break;
    case EncodingChoice::Utf8:
        m_facts.encoding = FileEncoding::Utf8;
        break;
    case EncodingChoice::Windows1252:
        m_facts.encoding = FileEncoding::Windows1252;
        break;
    case EncodingChoice::Iso8859_1:
        m_facts.encoding = FileEncoding::Iso8859_1;
        break;
    case EncodingChoice::Utf16LittleEndian:
        m_facts.encoding = FileEncoding::Utf16LittleEndian;
        break;
    case EncodingChoice::Utf16BigEndian:
        m_facts.encoding = FileEncoding::Utf16BigEndian;
        break;
    }
    const bool utf16 = isUtf16(m_facts.encoding);
    // UTF-8 is checked when it is to be judged, or when it is chosen (its invalid bytes are then replaced).
    const bool checkUtf8 = m_encodingChoice == EncodingChoice::Auto ? !utf16 : m_encodingChoice == EncodingChoice::Utf8;
    const LineEnds lineEnds(m_facts.encoding);
    // With carriage-return ends, any carriage return makes a second line; otherwise one matters only while no
    // line feed has come.
    const bool carriageReturnEnds = m_lineEndChoice == LineEndChoice::Cr;

    Utf8Validator validator;
    qint64 firstCarriageReturn = -1;
    // Line feeds and carriage returns, while they are counted (a byte each, so not in UTF-16).
    const bool countLines = m_countLines && !utf16;
    qint64 lineFeeds = 0;
    qint64 carriageReturns = 0;
    bool readToTheEnd = false;
    QByteArray cutUnit; // the start of a unit that the last chunk's end cut, searched again with the next chunk
    QByteArray chunk;
    bool damaged = false;
    for (;;) {
        const qint64 left = toTheEnd ? m_chunkSize : m_end - m_source.pos();
        chunk.resize(qsizetype(std::min<qint64>(m_chunkSize, std::max<qint64>(left, 0))));
        qint64 got = 0;
        try {
            got = chunk.isEmpty() ? 0 : m_source.read(chunk.data(), chunk.size());
        } catch (const Failure&) {
            // Not a guard: damage ends the text judged here; reading meets it again, after the lines before it.
            if (m_source.fault() != SourceFault::Damaged)
                throw;
            damaged = true;
        }
        chunk.truncate(qsizetype(got));
        if (chunk.isEmpty()) {
            if (toTheEnd || damaged || m_source.pos() < m_end) {
                // The text ended here (or at its damage, for the part read): that is its size.
                m_facts.wholeFile = m_facts.wholeFile || !damaged;
                m_end = damaged && toTheEnd ? std::numeric_limits<qint64>::max() : m_source.pos();
            }
            readToTheEnd = !damaged;
            break;
        }
        if (countLines) {
            lineFeeds += chunk.count('\n');
            carriageReturns += chunk.count('\r');
        }
        // The mark itself is valid UTF-8, so it needs no care here.
        if (checkUtf8 && validator.valid())
            validator.feed(chunk.constData(), chunk.size());
        const bool lookForCarriageReturn = firstCarriageReturn < 0 && (carriageReturnEnds || !m_facts.hasLineFeed);
        if (!m_facts.hasLineFeed || lookForCarriageReturn) {
            const QByteArray bytes = cutUnit.isEmpty() ? chunk : cutUnit + chunk;
            const qint64 bytesStart = m_source.pos() - bytes.size();
            const bool lineFeedHere = !m_facts.hasLineFeed && lineEnds.find(bytes, 0, false) >= 0;
            if (lookForCarriageReturn && (carriageReturnEnds || !lineFeedHere)) {
                if (const qsizetype at = lineEnds.findCarriageReturn(bytes, 0); at >= 0)
                    firstCarriageReturn = bytesStart + at;
            }
            m_facts.hasLineFeed = m_facts.hasLineFeed || lineFeedHere;
            cutUnit = bytes.sliced(lineEnds.wholeUnits(bytes.size()));
        }
        // A decoded text of unknown size is read to its end, which tells its size.
        const bool lineEndsKnown = m_facts.hasLineFeed && (!carriageReturnEnds || firstCarriageReturn >= 0);
        if (!checkUtf8 && lineEndsKnown && !toTheEnd)
            break; // nothing more to learn: the bytes need no check
    }
    m_facts.carriageReturnsAlone = !m_facts.hasLineFeed && firstCarriageReturn >= 0;
    const bool autoCarriageReturn = m_lineEndChoice == LineEndChoice::Auto && m_facts.carriageReturnsAlone &&
                                    firstCarriageReturn < kLineEndSampleBytes;
    if (carriageReturnEnds || autoCarriageReturn) {
        m_facts.lineEnd = LineEndChoice::Cr;
        m_facts.hasLineFeed = firstCarriageReturn >= 0;
    }
    if (countLines && readToTheEnd) {
        m_facts.linesAtMost = (m_facts.lineEnd == LineEndChoice::Cr ? carriageReturns : lineFeeds) + 1;
        m_facts.textBytes = m_source.pos();
    }
    if (m_encodingChoice != EncodingChoice::Auto) {
        const QByteArray mark = byteOrderMark(FileFacts{m_facts.encoding, true});
        m_facts.byteOrderMark = !mark.isEmpty() && start.startsWith(mark);
        m_facts.invalidUtf8 = checkUtf8 && !(m_facts.wholeFile ? validator.validAtEnd() : validator.valid());
    } else if (utf16) {
        m_facts.byteOrderMark = true;
    } else {
        // A part may end inside a character; only the whole file must end on a whole one.
        const bool utf8 = m_facts.wholeFile && !damaged ? validator.validAtEnd() : validator.valid();
        m_facts.encoding = utf8 ? FileEncoding::Utf8 : FileEncoding::Windows1252;
        m_facts.byteOrderMark = utf8 && start.startsWith(kUtf8Mark);
    }
}

void ImportFileReader::rewindToText()
{
    m_textStart = byteOrderMark(m_facts).size();
    seekText(m_textStart);
    m_lineNumber = 0;
    m_noMoreLines = m_end <= m_textStart;
    m_cutAtLimit = false;
    m_heldBack.clear();
    m_footerLeftOut.clear();
    m_recordsRead = 0;
    skipLeadingLines();
}

void ImportFileReader::skipLeadingLines()
{
    QByteArray skipped;
    bool endsWithLineFeed = false;
    for (int n = 0; n < m_skipLines && nextRawLine(skipped, endsWithLineFeed); ++n)
        ++m_lineNumber;
    // Nothing after the lines skipped: the file has no first line.
    if (m_skipLines > 0 && !m_noMoreLines && m_position >= m_buffer.size() && fileOffset(m_position) >= m_end)
        m_noMoreLines = true;
}

void ImportFileReader::seekText(qint64 offset)
{
    // A decoded text is decoded again from its start up to the place (a quote's line is at most
    // kQuotedRecordLimit and a line back, but a decoder cannot go back).
    m_source.seek(offset);
    m_buffer.clear();
    m_position = 0;
    m_atEnd = false;
}

bool ImportFileReader::readChunk()
{
    if (m_atEnd)
        return false;
    const qint64 left = m_end - m_source.pos();
    // Read straight into the buffer: growing it by resize lets a long line's buffer be enlarged in place
    // rather than copied (as appending another array would), and no chunk is copied either.
    const qsizetype held = m_buffer.size();
    qint64 got = 0;
    if (left > 0) {
        m_buffer.resize(held + qsizetype(std::min<qint64>(m_chunkSize, left)));
        // A read that throws (damage in a compressed file) leaves the unfinished line out of the buffer's text.
        const auto keepWhatWasRead = qScopeGuard([&] { m_buffer.resize(held + qsizetype(std::max<qint64>(got, 0))); });
        got = m_source.read(m_buffer.data() + held, m_buffer.size() - held);
    }
    if (got <= 0) {
        m_atEnd = true;
        return false;
    }
    return true;
}

QByteArray ImportFileReader::toUtf8(const QByteArray& raw) const
{
    switch (m_facts.encoding) {
    case FileEncoding::Utf8:
        // Chosen for a file that is not UTF-8: its invalid sequences become U+FFFD, so that the server is
        // never sent invalid text.
        return m_facts.invalidUtf8 ? utf8ToText(raw).toUtf8() : raw;
    case FileEncoding::Windows1252:
        return windows1252ToUtf8(raw);
    case FileEncoding::Iso8859_1:
        return latin1ToUtf8(raw);
    case FileEncoding::Utf16LittleEndian:
    case FileEncoding::Utf16BigEndian: {
        QByteArray text;
        appendUtf16AsUtf8(text, raw.constData(), raw.size(), m_facts.encoding == FileEncoding::Utf16BigEndian);
        return text;
    }
    }
    return raw;
}

qint64 ImportFileReader::bytesRead() const
{
    if (!m_source.isOpen())
        return 0;
    // A decoded text's place is not a place in the file: the compressed bytes the decoder has taken stand for it.
    // Once its text is all read, a decoded file counts as read whole (an archive's index after it included).
    if (m_source.decoded())
        return m_atEnd ? m_size : m_source.fileBytesRead();
    return m_source.pos() - (m_buffer.size() - m_position);
}

qint64 ImportFileReader::fileOffset(qsizetype bufferPosition) const
{
    return m_source.pos() - (m_buffer.size() - bufferPosition);
}

RefusedLinesFormat ImportFileReader::refusedLinesFormat() const
{
    return {byteOrderMark(m_facts), lineEndsOf(m_facts).lineFeed().toByteArray()};
}

void ImportFileReader::requireOpen() const
{
    if (!m_source.isOpen())
        throw Failure(QStringLiteral("The file %1 is not open.").arg(m_path));
}

qsizetype ImportFileReader::findLineEnd(qsizetype from, bool carriageReturnEnds) const
{
    return lineEndsOf(m_facts).find(m_buffer, from, carriageReturnEnds);
}

qsizetype ImportFileReader::searchedUpTo() const
{
    // A unit cut by the end of the buffer is looked at again once it is whole.
    return lineEndsOf(m_facts).wholeUnits(m_buffer.size());
}

void ImportFileReader::takeLine(QByteArray& raw, qsizetype end, qsizetype next)
{
    // A line that fills most of the buffer (one longer than a chunk always does) takes the buffer itself, and
    // only the little after it is copied: a line of many megabytes is never held twice.
    if (m_position == 0 && end > m_buffer.size() - next) {
        QByteArray rest = m_buffer.sliced(next);
        raw = std::move(m_buffer);
        raw.truncate(end);
        m_buffer = std::move(rest);
        m_position = 0;
        return;
    }
    raw = m_buffer.mid(m_position, end - m_position);
    m_position = next;
}

bool ImportFileReader::nextRawLine(QByteArray& raw, bool& endsWithLineFeed, qsizetype* lineEndSize)
{
    if (m_noMoreLines)
        return false;
    const LineEnds ends = lineEndsOf(m_facts);
    const bool carriageReturnEnds = m_facts.lineEnd == LineEndChoice::Cr;
    const qsizetype unit = ends.unitSize();
    qsizetype searchFrom = m_position;
    for (;;) {
        const qsizetype end = findLineEnd(searchFrom, false);
        // A carriage return at the buffer's end may be half of a CR LF pair: it is taken once the next unit
        // is known.
        const bool pairUnknown = end >= 0 && carriageReturnEnds && end + unit >= m_buffer.size() && !m_atEnd;
        if (end >= 0 && !pairUnknown) {
            qsizetype next = end + unit;
            if (carriageReturnEnds && ends.lineFeedAt(m_buffer, next))
                next += unit;
            if (lineEndSize)
                *lineEndSize = next - end;
            takeLine(raw, end, next);
            endsWithLineFeed = true;
            return true;
        }
        // Keep only the unfinished line before reading on, so the buffer stays about one chunk long. It is moved
        // to the buffer's start, where the next chunk finds the room the last one had.
        const qsizetype moved = m_position;
        if (m_position > 0) {
            const qsizetype unfinished = m_buffer.size() - m_position;
            std::memmove(m_buffer.data(), m_buffer.constData() + m_position, size_t(unfinished));
            m_buffer.truncate(unfinished);
            m_position = 0;
        }
        searchFrom = pairUnknown ? end - moved : searchedUpTo();
        if (!readChunk()) {
            if (pairUnknown)
                continue; // the end of the file: the carriage return ends the line alone
            raw = m_buffer;
            m_buffer.clear();
            m_noMoreLines = true;
            endsWithLineFeed = false;
            return true;
        }
    }
}

bool ImportFileReader::firstRecord(FileLine& record)
{
    requireOpen();
    rewindToText();
    record = FileLine{};
    if (m_quoted) {
        const bool any = nextRecord(record, true);
        rewindToText();
        return any;
    }
    const bool any = !m_noMoreLines;
    // Lines were skipped and nothing follows them: no first line.
    if (!any && m_skipLines > 0)
        return false;
    const qsizetype start = m_position; // after the lines skipped
    qsizetype end = findLineEnd(start, true);
    while (end < 0) {
        const qsizetype searched = searchedUpTo();
        if (!readChunk())
            break;
        end = findLineEnd(searched, true);
    }
    record.number = m_lineNumber + 1;
    // The buffer becomes the line, which may be many megabytes; reading starts afresh anyway.
    record.raw = std::move(m_buffer);
    if (end >= 0)
        record.raw.truncate(end);
    if (start > 0)
        record.raw.remove(0, start);
    record.text = toUtf8(record.raw);
    rewindToText();
    return any;
}

void ImportFileReader::rewind()
{
    requireOpen();
    rewindToText();
}

bool ImportFileReader::nextLine(FileLine& line)
{
    requireOpen();
    // Only the whole file has footer lines: a look at its start gives every record it reads.
    if (m_footerLines == 0 || !m_facts.wholeFile)
        return readRecord(line);
    // The last footerLines records are held back until the file ends, then left out.
    while (qsizetype(m_heldBack.size()) <= m_footerLines) {
        FileLine next;
        if (!readRecord(next))
            break;
        // The empty text after the file's last line end is no line.
        if (next.raw.isEmpty() && m_noMoreLines)
            break;
        m_heldBack.push_back(std::move(next));
    }
    if (qsizetype(m_heldBack.size()) > m_footerLines) {
        line = std::move(m_heldBack.front());
        m_heldBack.pop_front();
        return true;
    }
    for (const FileLine& footer : m_heldBack)
        m_footerLeftOut.append({footer.number, utf8TextStart(footer.text, FailureRecord::kLineStartLength)});
    m_heldBack.clear();
    return false;
}

bool ImportFileReader::readRecord(FileLine& line)
{
    if (m_quoted)
        return nextRecord(line, false);
    bool endsWithLineFeed = false;
    if (!nextRawLine(line.raw, endsWithLineFeed))
        return false;
    m_cutAtLimit = !endsWithLineFeed && !m_facts.wholeFile;
    line.number = ++m_lineNumber;
    line.text = toUtf8(line.raw);
    removeCarriageReturns(line.text);
    return true;
}

bool ImportFileReader::nextRecord(FileLine& record, bool firstOfFile)
{
    QByteArray raw;
    bool endsWithLineFeed = false;
    qsizetype lineEndSize = 0;
    if (!nextRawLine(raw, endsWithLineFeed, &lineEndSize))
        return false;
    // The first record of a file whose first line names columns keeps to its own physical line.
    const bool headerRecord = m_headerOnItsLine && m_recordsRead == 0;
    ++m_recordsRead;
    m_cutAtLimit = false;
    record.number = ++m_lineNumber;
    record.raw = raw;
    record.unclosedQuoteLine = 0;
    record.unclosedQuote = UnclosedQuote::None;
    QByteArray text = toUtf8(raw);
    raw = QByteArray();
    // A UTF-8 record's text is its bytes until its carriage returns go: the two share one buffer, which is
    // let go of by the text while the bytes change, so that a long record is not copied.
    const bool textIsRaw = m_facts.encoding == FileEncoding::Utf8 && !m_facts.invalidUtf8;
    const LineEnds ends = lineEndsOf(m_facts);

    QuotedFieldParser parser(m_separator);
    parser.setQuote(m_quote);
    parser.setEscape(m_escape);
    parser.setCarriageReturnEnds(firstOfFile && m_facts.lineEnd == LineEndChoice::Lf);
    parser.begin(record);
    QuotedFieldParser::Status status = parser.parse(text, record);

    // Where the line that holds the open quote ends: in the record's text and bytes, and in the file.
    struct OpeningLine
    {
        qint64 number = 0;
        qsizetype textSize = 0;
        qsizetype rawSize = 0;
        qint64 fileOffset = 0;
        bool endsWithLineFeed = false;
    } opening;
    qsizetype lineStart = 0;
    while (status != QuotedFieldParser::Status::Complete) {
        const bool insideQuotes = status == QuotedFieldParser::Status::InsideQuotes;
        const qsizetype endBetween = lineEndSize; // how the line read last ended
        if (insideQuotes && parser.openQuoteAt() >= lineStart)
            opening = {m_lineNumber, text.size(), record.raw.size(), fileOffset(m_position), endsWithLineFeed};
        UnclosedQuote unclosed = UnclosedQuote::None;
        if (headerRecord && insideQuotes)
            unclosed = UnclosedQuote::InHeader;
        else if (!endsWithLineFeed)
            unclosed = UnclosedQuote::AtEnd;
        else if (record.raw.size() >= kQuotedRecordLimit)
            unclosed = UnclosedQuote::TooLong;
        else if (!nextRawLine(raw, endsWithLineFeed, &lineEndSize))
            unclosed = UnclosedQuote::AtEnd;
        if (unclosed != UnclosedQuote::None && !insideQuotes) {
            // An escaped line end with no line after it: the escape is data, and the record ends.
            parser.endAfterEscape(record);
            m_cutAtLimit = unclosed == UnclosedQuote::AtEnd && !m_facts.wholeFile;
            status = QuotedFieldParser::Status::Complete;
            break;
        }
        if (unclosed == UnclosedQuote::AtEnd && !m_facts.wholeFile) {
            // Only the start of the file is read: the field goes on past it, and what was read is given.
            parser.cutShort(record);
            m_cutAtLimit = true;
            break;
        }
        if (unclosed != UnclosedQuote::None) {
            // The quote never closes (or, in the column names, not on its own line): the record ends with the
            // line where it opened, that quote and the rest of that line read as data, and reading goes on
            // after that line.
            const qsizetype quoteAt = parser.openQuoteAt();
            if (textIsRaw) {
                text = QByteArray();
                record.raw.truncate(opening.rawSize);
                text = record.raw;
            } else {
                text.truncate(opening.textSize);
                record.raw.truncate(opening.rawSize);
            }
            parser.begin(record, quoteAt);
            if (parser.parse(text, record) != QuotedFieldParser::Status::Complete)
                parser.endAfterEscape(record);
            seekText(opening.fileOffset);
            m_lineNumber = opening.number;
            m_noMoreLines = !opening.endsWithLineFeed;
            record.unclosedQuoteLine = opening.number;
            record.unclosedQuote = unclosed;
            break;
        }
        ++m_lineNumber;
        // The line end between the lines is data (inside quotes, or escaped): as a line feed, or with
        // carriage-return ends as the file wrote it.
        QByteArray lineEnd = ends.lineFeed().toByteArray();
        QByteArray textLineEnd("\n");
        if (m_facts.lineEnd == LineEndChoice::Cr) {
            textLineEnd = endBetween > ends.unitSize() ? QByteArray("\r\n") : QByteArray("\r");
            if (endBetween > ends.unitSize())
                lineEnd += LineEnds(m_facts.encoding).lineFeed();
        }
        lineStart = text.size() + textLineEnd.size();
        if (textIsRaw)
            text = QByteArray();
        record.raw += lineEnd;
        record.raw += raw;
        if (textIsRaw) {
            text = record.raw;
        } else {
            text += textLineEnd;
            text += toUtf8(raw);
        }
        raw = QByteArray();
        status = parser.parse(text, record);
    }
    if (status == QuotedFieldParser::Status::Complete) {
        if (firstOfFile)
            text.truncate(parser.recordEnd());
        if (!endsWithLineFeed && !m_facts.wholeFile && record.unclosedQuote == UnclosedQuote::None)
            m_cutAtLimit = true;
    }
    removeCarriageReturns(text);
    record.text = std::move(text);
    return true;
}

} // namespace quarrymark
