#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace quarrymark {

// The text that stands for NULL in a file, when one is set. A field equal to it as written in the file is sent
// as NULL; written between quotes it is that text (a quoted field read with quoted fields on, or, with them
// off, a field whose double quotes the INSERT drops: "NA" is the text NA). Unset, no field matches.
class NullMarker
{
public:
    NullMarker() = default;
    explicit NullMarker(const std::optional<QString>& text)
        : m_text(text ? text->toUtf8() : QByteArray()), m_set(text.has_value())
    {
    }

    bool isSet() const { return m_set; }
    qsizetype size() const { return m_text.size(); }
    bool matches(QByteArrayView field) const
    {
        return m_set && field.size() == m_text.size() && field == QByteArrayView(m_text);
    }

private:
    QByteArray m_text;
    bool m_set = false;
};

} // namespace quarrymark
