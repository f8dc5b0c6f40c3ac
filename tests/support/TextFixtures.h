#pragma once

#include <QByteArray>
#include <QString>

namespace quarrymark::test {

// The text as UTF-16 code units in the given byte order, without a byte-order mark.
inline QByteArray utf16Units(const QString& text, bool bigEndian)
{
    QByteArray bytes;
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// The text as a UTF-16 file holds it: the byte-order mark, then the code units.
inline QByteArray utf16File(const QString& text, bool bigEndian)
{
    return (bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE")) + utf16Units(text, bigEndian);
}

// A number without what does not change it (sign of zero, leading zeros, trailing zeros after the point),
// so that "1.5" and "1.50" read the same. Exact: no floating point.
inline QString canonicalNumber(QString text)
{
    bool negative = text.startsWith(u'-');
    if (negative)
        text.remove(0, 1);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    while (text.size() > 1 && text.startsWith(u'0') && text.at(1) != u'.')
        text.remove(0, 1);
    return (negative && text != u"0") ? u'-' + text : text;
}

} // namespace quarrymark::test
