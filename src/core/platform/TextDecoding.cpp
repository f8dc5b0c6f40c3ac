/*
 * Converts file and server bytes between encodings. decodeFileText checks the bytes with
 * Utf8Validator and decodes them as UTF-8 when valid, otherwise as Windows-1252 through
 * appendWindows1252. The ...ToUtf8 converters first count the extra bytes each non-ASCII code
 * needs, so they can give pure ASCII back unchanged and otherwise fill one buffer of exact size.
 * Utf8Validator keeps its pending count and allowed continuation range between feed calls, so
 * input may come in pieces, and validAtEnd means something only after the last piece.
 * appendUtf16AsUtf8 joins surrogate pairs and encodes each code point through appendUtf8.
 */
#include "TextDecoding.h"

#include <QStringDecoder>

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

} // namespace

// Grows the text once by size units and fills them in place; a byte outside 0x80..0x9F keeps its
// own value as the code point.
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

QByteArray windows1252ToUtf8(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    // The exact size first, so that a long line is written once into room made once.
    qsizetype extra = 0;
    // A byte from 0xA0 up, or a table entry below U+0800, needs two UTF-8 bytes (one extra); a
    // table entry from U+0800 needs three (two extra).
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char code = data[i];
        if (code >= 0x80)
            extra += (code <= 0x9F && kWindows1252High[code - 0x80] >= 0x800) ? 2 : 1;
    }
    if (extra == 0)
        return bytes;
    // Room for every output byte, so the second pass writes without growing the array.
    QByteArray out(size + extra, Qt::Uninitialized);
    char* to = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char code = data[i];
        const char16_t c = (code >= 0x80 && code <= 0x9F) ? kWindows1252High[code - 0x80] : char16_t(code);
        if (c < 0x80) {
            *to++ = char(c);
        } else if (c < 0x800) {
            *to++ = char(0xC0 | (c >> 6));
            *to++ = char(0x80 | (c & 0x3F));
        } else {
            *to++ = char(0xE0 | (c >> 12));
            *to++ = char(0x80 | ((c >> 6) & 0x3F));
            *to++ = char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

QByteArray latin1ToUtf8(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype extra = 0;
    for (qsizetype i = 0; i < size; ++i)
        extra += data[i] >= 0x80 ? 1 : 0;
    if (extra == 0)
        return bytes;
    QByteArray out(size + extra, Qt::Uninitialized);
    char* to = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char code = data[i];
        // E.g. byte 0xE9 becomes 0xC3 0xA9: 0xC0 | (0xE9 >> 6) and 0x80 | (0xE9 & 0x3F).
        if (code < 0x80) {
            *to++ = char(code);
        } else {
            *to++ = char(0xC0 | (code >> 6));
            *to++ = char(0x80 | (code & 0x3F));
        }
    }
    return out;
}

void Utf8Validator::feed(const char* data, qsizetype size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    // Stops at the first fault; once invalid, the state stays invalid for every later feed.
    for (qsizetype i = 0; i < size && m_valid; ++i) {
        const unsigned char b = bytes[i];
        // A continuation byte must lie in [m_lower, m_upper]; after it the range goes back to
        // 0x80..0xBF, since a lead byte narrows only the byte right after it.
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
            // i now points at the first unchecked byte; stepping back one lets the loop's ++i land
            // on it when it is non-ASCII, while an ASCII byte there may be skipped.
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
            // Lead bytes 0x80..0xC1 and 0xF5..0xFF start no valid sequence: stray continuations,
            // overlong two-byte forms, or code points beyond the range.
            m_valid = false;
        }
    }
}

QString decodeFileText(const QByteArray& bytes)
{
    Utf8Validator validator;
    // The mark is dropped only for validation and the UTF-8 path; the Windows-1252 fallback
    // decodes every byte, a leading mark's included.
    const QByteArray body = bytes.startsWith(kByteOrderMark) ? bytes.mid(kByteOrderMark.size()) : bytes;
    validator.feed(body.constData(), body.size());
    if (validator.validAtEnd())
        return utf8ToText(body);
    QString text;
    appendWindows1252(text, bytes.constData(), bytes.size());
    return text;
}

QString utf8ToText(QByteArrayView bytes)
{
    // Stateless: every call starts afresh, and with ConvertInitialBom that start keeps a U+FEFF.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QString utf8TextStart(QByteArrayView bytes, qsizetype length)
{
    // No UTF-16 unit takes more than four bytes of UTF-8 (nor does the U+FFFD of an invalid sequence), so
    // these bytes give at least `length` units even when their end cuts a character.
    const qsizetype enough = 4 * length + 4;
    // E.g. length 10 decodes at most 44 bytes; left then cuts the excess units.
    return utf8ToText(bytes.size() > enough ? bytes.first(enough) : bytes).left(length);
}

namespace {

void appendUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

constexpr char32_t kReplacement = 0xFFFD;

} // namespace

void appendUtf16AsUtf8(QByteArray& out, const char* data, qsizetype size, bool bigEndian)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const auto unit = [&](qsizetype i) -> char32_t {
        return bigEndian ? (char32_t(bytes[i]) << 8 | bytes[i + 1]) : (char32_t(bytes[i + 1]) << 8 | bytes[i]);
    };
    const auto isHigh = [](char32_t u) { return u >= 0xD800 && u <= 0xDBFF; };
    const auto isLow = [](char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
    // Each two-byte unit yields at most three UTF-8 bytes and a four-byte pair yields four, so
    // size plus half of it is enough.
    out.reserve(out.size() + size + size / 2);
    qsizetype i = 0;
    for (; i + 1 < size; i += 2) {
        char32_t c = unit(i);
        if (isHigh(c)) {
            if (i + 3 < size && isLow(unit(i + 2))) {
                // E.g. D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
                i += 2;
            } else {
                c = kReplacement;
            }
        } else if (isLow(c)) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    // An odd size leaves one byte that makes no unit.
    if (i < size)
        appendUtf8(out, kReplacement);
}

} // namespace quarrymark
