/*
 * Turns the five connection values into an ODBC-style string of KEY=value pieces separated by ";",
 * and reads such a string back. Building wraps in braces each value that needsBraces flags.
 * Parsing walks the text with a Scanner whose position each call moves past the piece's separator.
 * For that reason the parse loop calls key() and then value() for every piece that skipBlankPiece
 * does not consume. Keys it does not know are read and dropped, and a key given twice keeps its
 * last value; empty text gives all five values empty.
 */
#include "ConnectionString.h"

#include "Failure.h"

namespace quarrymark {
namespace {

// Empty values are written bare ("SERVER=;"). Braces are needed only to hide a ";", "=", a brace,
// or a space at either end.
bool needsBraces(const QString& value)
{
    if (value.isEmpty())
        return false;
    return value.contains(u';') || value.contains(u'{') || value.contains(u'}') || value.contains(u'=') ||
           value.front().isSpace() || value.back().isSpace();
}

// A value as it goes into the string: plain when it cannot be misread, else in braces with "}" doubled.
QString bracedIfNeeded(const QString& value)
{
    if (!needsBraces(value))
        return value;
    QString doubled = value;
    // Only "}" is doubled, because the reader ends a braced value only at a lone "}"; a "{" inside
    // needs no escape. Example: "x}y" becomes "{x}}y}".
    doubled.replace(u'}', QStringLiteral("}}"));
    return u'{' + doubled + u'}';
}

class Scanner
{
public:
    explicit Scanner(const QString& text) : m_text(text) {}

    bool atEnd() const { return m_pos >= m_text.size(); }

    // Empty pieces (";;", a trailing blank) set nothing.
    bool skipBlankPiece()
    {
        // A piece made only of spaces, up to the next ";" or the end, is consumed along with its
        // separator. A piece with any other character is left for key().
        qsizetype end = m_text.indexOf(u';', m_pos);
        if (end < 0)
            end = m_text.size();
        if (!QStringView(m_text).mid(m_pos, end - m_pos).trimmed().isEmpty())
            return false;
        m_pos = end + 1;
        return true;
    }

    QString key()
    {
        const qsizetype equals = m_text.indexOf(u'=', m_pos);
        const qsizetype semicolon = m_text.indexOf(u';', m_pos);
        // A ";" before the first "=" means the current piece has no "=". For example,
        // "SERVER;PORT=1" fails here instead of reading "SERVER;PORT" as a key.
        if (equals < 0 || (semicolon >= 0 && semicolon < equals))
            throw Failure(QStringLiteral("Invalid connection string: a piece has no \"=\"."));
        // Keys are trimmed, but values written plainly are not, so "PORT= 1" yields " 1".
        QString result = m_text.mid(m_pos, equals - m_pos).trimmed();
        m_pos = equals + 1;
        return result;
    }

    QString value()
    {
        if (m_pos < m_text.size() && m_text.at(m_pos) == u'{')
            return bracedValue();
        qsizetype end = m_text.indexOf(u';', m_pos);
        if (end < 0)
            end = m_text.size();
        QString result = m_text.mid(m_pos, end - m_pos);
        // At the last piece, end is the text's size, so m_pos goes one past it; atEnd() tests >=
        // to cover this.
        m_pos = end + 1;
        return result;
    }

private:
    QString bracedValue()
    {
        QString result;
        qsizetype pos = m_pos + 1;
        for (;;) {
            if (pos >= m_text.size())
                throw Failure(QStringLiteral("Invalid connection string: a \"{\" is never closed."));
            const QChar c = m_text.at(pos);
            if (c == u'}') {
                // Example: "{a}}b}" yields "a}b"; a lone "}" ends the value.
                if (pos + 1 < m_text.size() && m_text.at(pos + 1) == u'}') {
                    result += u'}';
                    pos += 2;
                    continue;
                }
                ++pos;
                break;
            }
            result += c;
            ++pos;
        }
        // Whatever stands between the closing brace and the next separator is passed over.
        while (pos < m_text.size() && m_text.at(pos) != u';')
            ++pos;
        m_pos = pos + 1;
        return result;
    }

    // Only a reference is kept, so the scanned string must outlive the Scanner, as
    // parseConnectionString's argument does.
    const QString& m_text;
    qsizetype m_pos = 0;
};

} // namespace

QString BuildConnectionString(const ConnectionSettings& settings)
{
    return QStringLiteral("DRIVER={MySQL ODBC 5.1 Driver};") + QStringLiteral("SERVER=") +
           bracedIfNeeded(settings.server) + u';' + QStringLiteral("USER=") + bracedIfNeeded(settings.user) + u';' +
           QStringLiteral("PASSWORD=") + bracedIfNeeded(settings.password) + u';' + QStringLiteral("DATABASE=") +
           bracedIfNeeded(settings.database) + u';' + QStringLiteral("PORT=") + bracedIfNeeded(settings.port) + u';';
}

ConnectionSettings parseConnectionString(const QString& text)
{
    ConnectionSettings result;
    Scanner scanner(text);
    while (!scanner.atEnd()) {
        if (scanner.skipBlankPiece())
            continue;
        // toUpper makes "server", "Server" and "SERVER" the same key. USER/UID and PASSWORD/PWD
        // are each accepted as one another's alternative.
        const QString key = scanner.key().toUpper();
        const QString value = scanner.value();
        if (key == u"SERVER")
            result.server = value;
        else if (key == u"USER" || key == u"UID")
            result.user = value;
        else if (key == u"PASSWORD" || key == u"PWD")
            result.password = value;
        else if (key == u"DATABASE")
            result.database = value;
        else if (key == u"PORT")
            result.port = value;
    }
    return result;
}

} // namespace quarrymark
