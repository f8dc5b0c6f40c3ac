#pragma once

#include <QByteArrayView>
#include <QStringView>

namespace quarrymark {

// How a line becomes fields when its fields are not quoted. Every place that cuts such a line (the first
// line's names and count, the values of the rows sent, the preview, SplitFields) cuts it here, by one rule:
// - the line is cut at every occurrence of the separator, scanning from the left, occurrences never
//   overlapping: k occurrences give k + 1 fields, and adjacent or outer separators give empty fields;
// - nothing is trimmed, and quotes of any kind mean nothing;
// - an empty line has no field; an empty separator gives the whole line as one field.
// The import cuts a line's UTF-8 bytes (FieldCutter); SplitFields, which takes and gives UTF-16 text, cuts
// that text with the same code. It is all inline: every value of every row sent passes through it.

// Where the separator next stands in the text, at or after `from`; -1 when it does not (an empty separator
// never cuts).
template <typename View> qsizetype findSeparator(View text, View separator, qsizetype from = 0)
{
    return separator.isEmpty() ? -1 : text.indexOf(separator, from);
}

// Gives a line's fields one at a time, left to right. Once the line is used up (or when it is empty) next()
// gives empty fields, as the row of a short line takes its missing values.
template <typename View> class BasicFieldCutter
{
public:
    BasicFieldCutter(View line, View separator) : m_line(line), m_separator(separator), m_fieldsLeft(!line.isEmpty()) {}

    // Whether the line has a field not given yet.
    bool hasNext() const { return m_fieldsLeft; }

    View next()
    {
        if (!m_fieldsLeft)
            return {};
        const qsizetype at = findSeparator(m_line, m_separator, m_from);
        if (at < 0) {
            m_fieldsLeft = false;
            return m_line.sliced(m_from);
        }
        const View field = m_line.sliced(m_from, at - m_from);
        m_from = at + m_separator.size();
        return field;
    }

    // How many fields the line has.
    static qsizetype count(View line, View separator)
    {
        qsizetype fields = 0;
        for (BasicFieldCutter cutter(line, separator); cutter.hasNext(); cutter.next())
            ++fields;
        return fields;
    }

    // Whether the line has two fields or more.
    static bool hasTwoFields(View line, View separator)
    {
        BasicFieldCutter cutter(line, separator);
        cutter.next();
        return cutter.hasNext();
    }

private:
    View m_line;
    View m_separator;
    qsizetype m_from = 0;
    bool m_fieldsLeft;
};

using FieldCutter = BasicFieldCutter<QByteArrayView>;

} // namespace quarrymark
