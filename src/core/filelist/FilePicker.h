#pragma once

#include <QString>
#include <QStringList>

namespace quarrymark {

// What a file-open dialog is asked to show.
struct FilePickRequest
{
    QString title;
    QStringList filters; // in the order offered, each "Label (patterns)"
    bool multipleSelection = true;
    // The longest answer the dialog can give; a longer one is refused as too many files.
    int answerLimit = 0;
    // The folder the dialog shows first; empty for its own choice.
    QString folder;

    bool operator==(const FilePickRequest&) const = default;
};

// The dialog's answer: empty on Cancel; the full path when one file was picked; otherwise the folder, then
// each picked file's bare name, separated by single NUL characters. A person can pick from several folders
// (typing "a.txt" "sub/b.csv", say): the folder piece is then empty and every later piece is a whole path
// as picked. tooManyFiles when the answer would not fit in the answer limit (then fileName is empty).
struct FilePickAnswer
{
    QString fileName;
    bool tooManyFiles = false;

    bool operator==(const FilePickAnswer&) const = default;
};

// The file-open dialog behind "Add Text File(s)".
class FilePicker
{
public:
    virtual ~FilePicker() = default;

    // Shows the dialog modally. Throws Failure when it cannot be shown.
    virtual FilePickAnswer pickFiles(const FilePickRequest& request) = 0;
};

// The room the dialog has for its answer.
inline constexpr int kFilePickAnswerLimit = 30000;

// Builds the dialog's answer from the picked files (full paths, in the dialog's order).
FilePickAnswer filePickAnswerFor(const QStringList& pickedFiles, int answerLimit);

} // namespace quarrymark
