#pragma once

#include "platform/RunReport.h"

#include <QByteArray>
#include <QFile>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quarrymark {

// How a file's refused lines are written back so that the file they make reads as the original did: the
// bytes before the first line (a byte-order mark where the file needs one) and after each line.
struct RefusedLinesFormat
{
    QByteArray start;
    QByteArray lineEnd = "\n";
};

// The folder of one run under the runs folder (named after the run's start), readable by its owner only:
// report.json, and for every file with refused lines "<n>-<file name>.refused.txt" (the name without a compression
// extension: the lines are written uncompressed) with those lines exactly
// as read and "<n>-<file name>.refused.log" with "line number<TAB>message" per line (a file name too long for
// the file system loses its middle). Nothing secret goes in. Writing never stops the import: every failure
// goes to the report's writeError, a file's refused lines that could not be written whole are removed and
// their reason kept in the file's report, and report.json is written under another name and renamed once
// whole, so it is never there empty or cut short.
class RunLog
{
public:
    RunLog(QString runsFolder, const QDateTime& started);
    // The log of a file imported beside others: it writes that file's refused lines into the folder of `run`
    // (made now if it is not yet), on the file's own thread; what it could not write goes back with absorb.
    struct SharingFolder
    {
    };
    RunLog(RunLog& run, SharingFolder);
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // Takes in what a log sharing this one's folder could not write.
    void absorb(const RunLog& sharing);

    // Appends a refused line to its file's two files and names them in the file's report.
    void refusedLine(FileReport& file, const RefusedLinesFormat& format, QByteArrayView raw, qint64 lineNumber,
                     const QString& message);
    // Appends a line left out as a duplicate to its file's "<n>-<file name>.duplicates.txt" (exactly as read, like
    // the refused lines, and kept apart from them so that each file holds its lines in the file's order and the
    // refused ones can be mended and appended without the duplicates) and names it in the file's report.
    void duplicateLine(FileReport& file, const RefusedLinesFormat& format, QByteArrayView raw);
    // The file's lines left out as duplicates no longer are (its transaction was undone, so none of its lines is
    // stored or left out): its duplicates file goes, unwritten lines and all, and the file's report no longer
    // names it.
    void forgetDuplicates(FileReport& file);
    // The file's refused lines are all written: its two files are closed (or, when they could not be written
    // whole, removed, and the file's report says why).
    void finishFile(FileReport& file);
    // Writes report.json; sets the report's folder, its reportFile once written, and writeError when
    // something could not be written.
    void writeReport(RunReport& report);

    // The run's folder, the runs folder the default place: $XDG_DATA_HOME/Veltrane/Quarrymark/runs.
    static QString defaultRunsFolder();

private:
    // Makes the run's folder once; false (with the reason in `reason`) when it cannot be made.
    bool ensureFolder(QString& reason);
    bool openRefusedFiles(FileReport& file, const RefusedLinesFormat& format);
    // The refused lines of the file being written could not be: both files go, and the reason is kept.
    void refusedFilesFailed(const QString& failedPath, const QString& reason);
    // Writes the refused lines gathered so far; false when they could not be written.
    bool writePending();
    void closeRefusedFiles();
    bool openDuplicatesFile(FileReport& file, const RefusedLinesFormat& format);
    bool writePendingDuplicates();
    void closeDuplicatesFile();
    void fail(const QString& what);

    QString m_runsFolder;
    QDateTime m_started;
    QString m_folder;
    QString m_folderError; // why the run's folder could not be made; it is not tried again
    QStringList m_errors;
    // The file whose refused lines are open: a file of the run's report, which outlives the writing; the run
    // finishes each file before the next starts.
    FileReport* m_refusedFile = nullptr;
    std::unique_ptr<QFile> m_refusedLines;
    std::unique_ptr<QFile> m_refusedLog;
    // What is still to be written to them.
    QByteArray m_pendingLines;
    QByteArray m_pendingLog;
    // The same for the lines left out as duplicates of the file being written.
    FileReport* m_duplicatesFile = nullptr;
    std::unique_ptr<QFile> m_duplicates;
    QByteArray m_pendingDuplicates;
};

// Writes the bytes as the file at `path`, whole or not at all: under a temporary name, renamed once complete
// (a file already there stays as it was when this fails). Empty on success, else why not, in the system's
// words. The permissions, when given, are the new file's.
QString saveWholeFile(const QString& path, QByteArrayView bytes,
                      std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// The report as JSON (its layout is described in the README).
QJsonObject runReportJson(const RunReport& report);

} // namespace quarrymark
