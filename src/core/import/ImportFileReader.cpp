#include "ImportFileReader.h"

#include "platform/Failure.h"
#include "platform/TextDecoding.h"

namespace quarrymark {
namespace {

const QByteArray kByteOrderMark("\xEF\xBB\xBF");

} // namespace

void ImportFileReader::open()
{
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Could not open the file %1: %2").arg(m_path, m_file.errorString()));
    m_size = m_file.size();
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
    m_lineNumber = 0;
    m_atEnd = false;
    m_noMoreLines = m_size == m_textStart;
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
    m_buffer += chunk;
    return true;
}

QByteArray ImportFileReader::toUtf8(const QByteArray& raw) const
{
    if (m_facts.encoding == FileEncoding::Utf8)
        return raw;
    QString text;
    appendWindows1252(text, raw.data(), raw.size());
    return text.toUtf8();
}

qint64 ImportFileReader::bytesRead() const
{
    return m_file.isOpen() ? m_file.pos() - (m_buffer.size() - m_position) : 0;
}

void ImportFileReader::requireOpen() const
{
    if (!m_file.isOpen())
        throw Failure(QStringLiteral("The file %1 is not open.").arg(m_path));
}

QByteArray ImportFileReader::firstLine()
{
    requireOpen();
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
    const QByteArray line = toUtf8(end >= 0 ? m_buffer.first(end) : m_buffer);
    rewindToText();
    return line;
}

bool ImportFileReader::nextLine(FileLine& line)
{
    requireOpen();
    if (m_noMoreLines)
        return false;
    qsizetype searchFrom = m_position;
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n', searchFrom);
        if (end >= 0) {
            line.raw = m_buffer.mid(m_position, end - m_position);
            m_position = end + 1;
            break;
        }
        // Keep only the unfinished line before reading on, so the buffer stays about one chunk long.
        m_buffer.remove(0, m_position);
        m_position = 0;
        searchFrom = m_buffer.size();
        if (!readChunk()) {
            line.raw = m_buffer;
            m_buffer.clear();
            m_noMoreLines = true;
            break;
        }
    }
    line.number = ++m_lineNumber;
    line.text = toUtf8(line.raw);
    if (line.text.contains('\r'))
        line.text.replace("\r", "");
    return true;
}

} // namespace quarrymark
