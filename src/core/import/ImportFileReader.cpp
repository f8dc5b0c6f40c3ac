#include "ImportFileReader.h"

#include "platform/Failure.h"

#include <QFile>
#include <QStringDecoder>

#include <array>

namespace quarrymark {
namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; its five unassigned codes map to themselves.
constexpr std::array<char16_t, 32> kWindows1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString decodeWindows1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        *out++ = (code >= 0x80 && code <= 0x9F) ? QChar(kWindows1252High[code - 0x80]) : QChar(code);
    }
    return text;
}

} // namespace

QString decodeFileText(const QByteArray& bytes)
{
    static const QByteArray kBom("\xEF\xBB\xBF");
    const QByteArray body = bytes.startsWith(kBom) ? bytes.mid(kBom.size()) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    return decodeWindows1252(bytes);
}

void ImportFileReader::open()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Could not open the file %1: %2").arg(m_path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Failure(QStringLiteral("Could not read the file %1: %2").arg(m_path, file.errorString()));
    m_text = decodeFileText(bytes);
    m_position = 0;
    m_exhausted = m_text.isEmpty();
    m_open = true;
}

void ImportFileReader::requireOpen() const
{
    if (!m_open)
        throw Failure(QStringLiteral("The file %1 is not open.").arg(m_path));
}

QString ImportFileReader::firstLine() const
{
    requireOpen();
    qsizetype end = 0;
    while (end < m_text.size() && m_text.at(end) != u'\r' && m_text.at(end) != u'\n')
        ++end;
    return m_text.left(end);
}

bool ImportFileReader::nextLine(QString& line)
{
    requireOpen();
    if (m_exhausted)
        return false;
    qsizetype end = m_text.indexOf(u'\n', m_position);
    if (end < 0) {
        end = m_text.size();
        m_exhausted = true;
    }
    line = m_text.mid(m_position, end - m_position);
    line.remove(u'\r');
    m_position = end + 1;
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
