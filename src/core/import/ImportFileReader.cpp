#include "ImportFileReader.h"

#include "platform/Failure.h"

#include <array>
#include <cstring>

namespace quarrymark {
namespace {

const QByteArray kByteOrderMark("\xEF\xBB\xBF");

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; its five unassigned codes map to themselves.
constexpr std::array<char16_t, 32> kWindows1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void appendWindows1252(QString& text, const char* data, qsizetype size)
{
    const qsizetype start = text.size();
    text.resize(start + size);
    QChar* out = text.data() + start;
    for (qsizetype i = 0; i < size; ++i) {
        const auto code = static_cast<unsigned char>(data[i]);
        out[i] = (code >= 0x80 && code <= 0x9F) ? QChar(kWindows1252High[code - 0x80]) : QChar(code);
    }
}

} // namespace

void Utf8Validator::feed(const char* data, qsizetype size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    for (qsizetype i = 0; i < size && m_valid; ++i) {
        const unsigned char b = bytes[i];
        if (m_pending > 0) {
            if (b < m_lower || b > m_upper) {
                m_valid = false;
                return;
            }
            --m_pending;
            m_lower = 0x80;
            m_upper = 0xBF;
            continue;
        }
        if (b < 0x80) {
            // Plain ASCII runs are the common case: skip them eight bytes at a time.
            while (i + 8 <= size) {
                quint64 word;
                std::memcpy(&word, bytes + i, 8);
                if (word & 0x8080808080808080ULL)
                    break;
                i += 8;
            }
            if (i < size && bytes[i] >= 0x80)
                --i; // look at the non-ASCII byte in the next turn
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF) {
            m_pending = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            m_pending = 2;
            if (b == 0xE0)
                m_lower = 0xA0; // no overlong forms
            else if (b == 0xED)
                m_upper = 0x9F; // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            m_pending = 3;
            if (b == 0xF0)
                m_lower = 0x90;
            else if (b == 0xF4)
                m_upper = 0x8F; // nothing above U+10FFFF
        } else {
            m_valid = false;
        }
    }
}

QString decodeFileText(const QByteArray& bytes)
{
    Utf8Validator validator;
    const QByteArray body = bytes.startsWith(kByteOrderMark) ? bytes.mid(kByteOrderMark.size()) : bytes;
    validator.feed(body.constData(), body.size());
    if (validator.validAtEnd())
        return QString::fromUtf8(body);
    QString text;
    appendWindows1252(text, bytes.constData(), bytes.size());
    return text;
}

void ImportFileReader::open(std::optional<FileFacts> known)
{
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Could not open the file %1: %2").arg(m_path, m_file.errorString()));
    if (known)
        m_facts = *known;
    else
        examineWholeFile();
    rewindToText();
}

void ImportFileReader::examineWholeFile()
{
    // One pass over the bytes decides the encoding and whether there is a line feed at all.
    Utf8Validator validator;
    QByteArray chunk;
    bool first = true;
    m_facts.hasLineFeed = false;
    for (;;) {
        chunk = m_file.read(m_chunkSize);
        if (chunk.isEmpty()) {
            if (m_file.error() != QFileDevice::NoError)
                throw Failure(QStringLiteral("Could not read the file %1: %2").arg(m_path, m_file.errorString()));
            break;
        }
        qsizetype skip = 0;
        if (first && chunk.startsWith(kByteOrderMark))
            skip = kByteOrderMark.size();
        first = false;
        if (validator.valid())
            validator.feed(chunk.constData() + skip, chunk.size() - skip);
        if (!m_facts.hasLineFeed)
            m_facts.hasLineFeed = chunk.contains('\n');
    }
    m_facts.encoding = validator.validAtEnd() ? FileEncoding::Utf8 : FileEncoding::Windows1252;
}

void ImportFileReader::rewindToText()
{
    m_file.seek(0);
    m_textStart = 0;
    if (m_facts.encoding == FileEncoding::Utf8 && m_file.peek(kByteOrderMark.size()) == kByteOrderMark)
        m_textStart = kByteOrderMark.size();
    m_file.seek(m_textStart);
    m_buffer.clear();
    m_position = 0;
    m_atEnd = false;
    m_noMoreLines = m_file.size() == m_textStart;
}

bool ImportFileReader::readChunk()
{
    if (m_atEnd)
        return false;
    const QByteArray chunk = m_file.read(m_chunkSize);
    if (chunk.isEmpty()) {
        if (m_file.error() != QFileDevice::NoError)
            throw Failure(QStringLiteral("Could not read the file %1: %2").arg(m_path, m_file.errorString()));
        m_atEnd = true;
        return false;
    }
    if (m_facts.encoding == FileEncoding::Utf8) {
        m_buffer += chunk;
    } else {
        QString text;
        appendWindows1252(text, chunk.constData(), chunk.size());
        m_buffer += text.toUtf8();
    }
    return true;
}

void ImportFileReader::requireOpen() const
{
    if (!m_file.isOpen())
        throw Failure(QStringLiteral("The file %1 is not open.").arg(m_path));
}

QString ImportFileReader::firstLine()
{
    requireOpen();
    // Reads from the start whatever was read before; the line readers' place is kept.
    const qint64 place = m_file.pos();
    const QByteArray buffer = m_buffer;
    const qsizetype position = m_position;
    const bool atEnd = m_atEnd;
    const bool noMoreLines = m_noMoreLines;
    rewindToText();

    qsizetype searched = 0;
    qsizetype end = -1;
    for (;;) {
        for (; searched < m_buffer.size(); ++searched) {
            const char c = m_buffer.at(searched);
            if (c == '\r' || c == '\n') {
                end = searched;
                break;
            }
        }
        if (end >= 0 || !readChunk())
            break;
    }
    const QString line = QString::fromUtf8(end >= 0 ? m_buffer.left(end) : m_buffer);

    m_file.seek(place);
    m_buffer = buffer;
    m_position = position;
    m_atEnd = atEnd;
    m_noMoreLines = noMoreLines;
    return line;
}

bool ImportFileReader::nextLine(QString& line)
{
    QByteArray bytes;
    if (!nextLineUtf8(bytes))
        return false;
    line = QString::fromUtf8(bytes);
    return true;
}

bool ImportFileReader::nextLineUtf8(QByteArray& line)
{
    requireOpen();
    if (m_noMoreLines)
        return false;
    qsizetype searchFrom = m_position;
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n', searchFrom);
        if (end >= 0) {
            line = m_buffer.mid(m_position, end - m_position);
            m_position = end + 1;
            break;
        }
        // Keep only the unfinished line before reading on, so the buffer stays about one chunk long.
        m_buffer.remove(0, m_position);
        m_position = 0;
        searchFrom = m_buffer.size();
        if (!readChunk()) {
            line = m_buffer;
            m_buffer.clear();
            m_noMoreLines = true;
            break;
        }
    }
    if (line.contains('\r'))
        line.replace("\r", "");
    return true;
}

ImportFileText ReadFileForImport(const QString& path)
{
    ImportFileReader reader(path);
    reader.open();
    ImportFileText result;
    result.firstLine = reader.firstLine();
    QString line;
    while (reader.nextLine(line))
        result.lines.append(line);
    return result;
}

} // namespace quarrymark
