#pragma once

#include <QByteArray>
#include <QString>

namespace quarrymark {

// The text of a file's bytes: UTF-8 when valid (without a byte-order mark), else Windows-1252.
QString decodeFileText(const QByteArray& bytes);

// Appends the Windows-1252 characters of the bytes to the text.
void appendWindows1252(QString& text, const char* data, qsizetype size);

// Checks UTF-8 a piece at a time; a sequence may be split between pieces.
class Utf8Validator
{
public:
    void feed(const char* data, qsizetype size);
    // Valid so far and, at the end of the input, no sequence left unfinished.
    bool validAtEnd() const { return m_valid && m_pending == 0; }
    bool valid() const { return m_valid; }

private:
    bool m_valid = true;
    int m_pending = 0;                            // continuation bytes still expected
    unsigned char m_lower = 0x80, m_upper = 0xBF; // range of the next continuation byte
};

} // namespace quarrymark
