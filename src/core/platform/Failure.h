#pragma once

#include <QString>

#include <exception>

namespace quarrymark {

// The one failure type of the core. It carries the description shown in the error report: for database
// failures the server's or the client library's own message, with their number for it.
class Failure : public std::exception
{
public:
    explicit Failure(QString description, unsigned int errorCode = 0)
        : m_description(std::move(description)), m_errorCode(errorCode), m_utf8(m_description.toUtf8())
    {
    }

    const QString& description() const { return m_description; }
    // The server's or the client library's error number; 0 when the failure has none.
    unsigned int errorCode() const { return m_errorCode; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    unsigned int m_errorCode = 0;
    QByteArray m_utf8;
};

} // namespace quarrymark
