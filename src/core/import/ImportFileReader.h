#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quarrymark {

// Reads a text file for import, one line at a time. The file is decoded as UTF-8 when it is valid UTF-8
// (a byte-order mark is dropped), otherwise as Windows-1252. Lines are cut at line feeds with every
// carriage return removed; the first line is read on its own and ends at the first carriage return or
// line feed.
class ImportFileReader
{
public:
    explicit ImportFileReader(QString path) : m_path(std::move(path)) {}

    // Throws Failure when the file cannot be opened or read.
    void open();
    bool isOpen() const { return m_open; }

    // The text before the first carriage return or line feed (CR LF counts as one). Throws Failure when
    // the file is not open.
    QString firstLine() const;

    // The next line, without its line feed and with carriage returns removed; false after the last line.
    // An empty file has no lines; a file ending in a line feed has an empty last line. Throws Failure when
    // the file is not open.
    bool nextLine(QString& line);

private:
    void requireOpen() const;

    QString m_path;
    QString m_text;
    qsizetype m_position = 0;
    bool m_open = false;
    bool m_exhausted = false;
};

// The first line and every line of a file, as the import reads them.
struct ImportFileText
{
    QString firstLine;
    QStringList lines;

    bool operator==(const ImportFileText&) const = default;
};

// Throws Failure when the file cannot be read.
ImportFileText ReadFileForImport(const QString& path);

// The text of a file's bytes: UTF-8 when valid (without a byte-order mark), else Windows-1252.
QString decodeFileText(const QByteArray& bytes);

} // namespace quarrymark
