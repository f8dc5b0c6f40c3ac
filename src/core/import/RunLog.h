#pragma once

#include "platform/RunReport.h"

#include <QByteArray>
#include <QFile>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace quarrymark {

// How a file's refused lines are written back so that the file they make reads as the original did: the
// bytes before the first line (a byte-order mark where the file needs one) and after each line.
struct RefusedLinesFormat
{
    QByteArray start;
    QByteArray lineEnd = "\n";
};

// The folder of one run under the runs folder (named after the run's start), readable by its owner only:
// report.json, and for every file with refused lines "<n>-<file name>.refused.txt" with those lines exactly
// as read and "<n>-<file name>.refused.log" with "line number<TAB>message" per line. Nothing secret goes in.
// Writing never stops the import: the first failure is kept in the report's writeError.
class RunLog
{
public:
    RunLog(QString runsFolder, const QDateTime& started);
    ~RunLog();

    // Appends a refused line to its file's two files and names them in the file's report.
    void refusedLine(FileReport& file, const RefusedLinesFormat& format, QByteArrayView raw, qint64 lineNumber,
                     const QString& message);
    // Writes report.json; sets the report's folder (and writeError when something could not be written).
    void writeReport(RunReport& report);

    // The run's folder, the runs folder the default place: $XDG_DATA_HOME/Veltrane/Quarrymark/runs.
    static QString defaultRunsFolder();

private:
    bool ensureFolder();
    bool openRefusedFiles(FileReport& file, const RefusedLinesFormat& format);
    void fail(const QString& what);

    QString m_runsFolder;
    QDateTime m_started;
    QString m_folder;
    QString m_error;
    int m_refusedFileNumber = 0;
    std::unique_ptr<QFile> m_refusedLines;
    std::unique_ptr<QFile> m_refusedLog;
};

// The report as JSON (its layout is described in the README).
QJsonObject runReportJson(const RunReport& report);

} // namespace quarrymark
