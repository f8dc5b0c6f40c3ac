#pragma once

#include <QString>

#include <exception>

namespace quarrymark {

// The one failure type of the core. It carries the description shown in the error report:
// for database failures the server's or the driver's own message.
class Failure : public std::exception
{
public:
    explicit Failure(QString description) : m_description(std::move(description)), m_utf8(m_description.toUtf8()) {}

    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    QByteArray m_utf8;
};

} // namespace quarrymark
