#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace quarrymark {

// The text of a file's bytes: UTF-8 when valid (without a byte-order mark), else Windows-1252.
QString decodeFileText(const QByteArray& bytes);

// UTF-8 bytes as text, every character kept: a U+FEFF at the start stays a character. (QString::fromUtf8
// drops a leading byte-order mark, which is right only for the very first bytes of a file.) Every text the
// program takes from a file's lines or from the server goes through here.
QString utf8ToText(QByteArrayView bytes);
// The first `length` UTF-16 units of utf8ToText(bytes), decoding only as many bytes as they can take: a line
// of many megabytes is not turned into text whole to quote its start.
QString utf8TextStart(QByteArrayView bytes, qsizetype length);

// Appends UTF-16 code units (two bytes each, in the given byte order) to out as UTF-8. A surrogate without
// its partner, and an odd last byte, become U+FFFD.
void appendUtf16AsUtf8(QByteArray& out, const char* data, qsizetype size, bool bigEndian);

// Appends the Windows-1252 characters of the bytes to the text.
void appendWindows1252(QString& text, const char* data, qsizetype size);
// The same characters as UTF-8, with no text in between; bytes of plain ASCII are given back as they are
// (shared, not copied).
QByteArray windows1252ToUtf8(const QByteArray& bytes);

// The ISO-8859-1 (Latin-1) characters of the bytes as UTF-8; bytes of plain ASCII are given back as they are.
QByteArray latin1ToUtf8(const QByteArray& bytes);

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
