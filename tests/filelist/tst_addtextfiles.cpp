/*
 * Tests the "add text files" action and the packing of picked paths into one answer string.
 * filePickAnswerFor joins the picked paths with NUL characters. It writes the shared folder first
 * and then the bare names, or an empty folder piece and then whole paths when the files span
 * folders. It flags too many files when the result would pass the limit. addTextFilesClicked asks
 * a FilePicker, splits its answer back into paths and appends them to the list. A too-many answer
 * shows a message, and a picker failure shows an error; in both cases the list is left unchanged.
 */
#include "ScriptedUserInterface.h"
#include "TestRegistry.h"

#include "actions/MainWindowActions.h"
#include "filelist/FileListModel.h"
#include "filelist/FileListModelAccess.h"
#include "platform/Failure.h"

#include <QTest>

using namespace quarrymark;
using quarrymark::test::ScriptedUserInterface;
using Shown = ScriptedUserInterface::Shown;

namespace {

// Answers with a fixed answer (or fails), and records what it was asked to show.
class ScriptedPicker : public FilePicker
{
public:
    // Records every request before deciding, so a test can check the request even when the pick
    // fails; a non-empty failure text wins over the answer.
    FilePickAnswer pickFiles(const FilePickRequest& request) override
    {
        requests.append(request);
        if (!failure.isEmpty())
            throw Failure(failure);
        return answer;
    }

    FilePickAnswer answer;
    QString failure;
    QList<FilePickRequest> requests;
};

// A one-character string holding U+0000, the separator inside a multi-file answer.
QString nul()
{
    return QString(QChar(0));
}

} // namespace

class AddTextFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void answerFromPickedFiles_data()
    {
        QTest::addColumn<QStringList>("picked");
        QTest::addColumn<QString>("expected");

        // An empty pick maps to an empty file name, the same answer a cancelled dialog gives.
        QTest::newRow("none: cancel") << QStringList() << QString();
        QTest::newRow("one file") << QStringList{"/data/a.txt"} << "/data/a.txt";
        QTest::newRow("three files in a folder") << QStringList{"/data/a.txt", "/data/b.csv", "/data/c.txt"}
                                                 << "/data" + nul() + "a.txt" + nul() + "b.csv" + nul() + "c.txt";
        // In the root the folder piece is "/" itself, so the names follow it with no doubled
        // separator.
        QTest::newRow("two files in the root")
            << QStringList{"/a.txt", "/b.txt"} << "/" + nul() + "a.txt" + nul() + "b.txt";
        // No one folder: an empty folder piece, then every path whole.
        QTest::newRow("files from two folders")
            << QStringList{"/data/a.txt", "/data/sub/b.csv", "/data/c.txt"}
            << nul() + "/data/a.txt" + nul() + "/data/sub/b.csv" + nul() + "/data/c.txt";
    }

    void answerFromPickedFiles()
    {
        QFETCH(QStringList, picked);
        QFETCH(QString, expected);
        // Every row expects tooManyFiles false, since these answers are far below
        // kFilePickAnswerLimit.
        QCOMPARE(filePickAnswerFor(picked, kFilePickAnswerLimit), (FilePickAnswer{expected, false}));
    }

    void answerLimit_data()
    {
        QTest::addColumn<int>("secondNameLength");
        QTest::addColumn<bool>("tooMany");

        // "/d", a NUL, the first name (14998), a NUL, the second name.
        QTest::newRow("exactly the limit") << 14998 << false;
        // Trace: "/d" (2) + NUL (1) + 14998 + NUL (1) + 14998 = 30000 characters, which is
        // accepted; a second name of 14999 makes 30001, which gives an empty name with
        // tooManyFiles set.
        QTest::newRow("one character over") << 14999 << true;
    }

    void answerLimit()
    {
        QFETCH(int, secondNameLength);
        QFETCH(bool, tooMany);
        const QStringList picked{"/d/" + QString(14998, u'a'), "/d/" + QString(secondNameLength, u'b')};
        const FilePickAnswer answer = filePickAnswerFor(picked, kFilePickAnswerLimit);
        // Size and flag go into one list so a single failure shows both; the bool is widened to
        // qsizetype.
        QCOMPARE((QList<qsizetype>{answer.fileName.size(), answer.tooManyFiles}),
                 (QList<qsizetype>{tooMany ? 0 : 30000, tooMany}));
    }

    void pickedFilesAreAppended_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("cancel") << QString() << QStringList{"/data/a.txt"};
        // The returned path is appended as it stands; the doubled slash is not cleaned.
        QTest::newRow("one file, as returned") << "/data//x.txt" << QStringList{"/data/a.txt", "/data//x.txt"};
        // Nothing is filtered: a file already listed is appended again.
        QTest::newRow("listed file again") << "/data/a.txt" << QStringList{"/data/a.txt", "/data/a.txt"};
        // Names are appended after the existing entry in the order the answer holds them, not
        // sorted.
        QTest::newRow("three files in dialog order")
            << "/data" + nul() + "c.txt" + nul() + "a.txt" + nul() + "b.csv"
            << QStringList{"/data/a.txt", "/data/c.txt", "/data/a.txt", "/data/b.csv"};
        QTest::newRow("two files in the root, one separator")
            << "/" + nul() + "a.txt" + nul() + "b.txt" << QStringList{"/data/a.txt", "/a.txt", "/b.txt"};
        // A leading NUL, an empty folder piece, means each following piece is a whole path.
        QTest::newRow("whole paths, as picked") << nul() + "/data/sub/b.csv" + nul() + "/other/c.txt"
                                                << QStringList{"/data/a.txt", "/data/sub/b.csv", "/other/c.txt"};
    }

    void pickedFilesAreAppended()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, expected);
        FileListModel model;
        model.append("/data/a.txt");
        FileListModelAccess list(model);
        ScriptedPicker picker;
        // The second member false means the answer is not over the limit.
        picker.answer = {answer, false};
        ScriptedUserInterface ui;

        addTextFilesClicked(picker, list, ui);

        QCOMPARE(model.entries(), expected);
        // A successful pick shows nothing to the user.
        QCOMPARE(ui.shown, QList<Shown>());
        // Exactly one request is made, carrying these fixed values, including the 30000 limit
        // checked above.
        QCOMPARE(picker.requests,
                 QList<FilePickRequest>({{"Add File(s) - Hold Ctrl to select multiple files",
                                          {"Text Files (*.txt)", "CSV Files (*.csv)", "All Files (*.*)"},
                                          true,
                                          30000,
                                          QString()}}));
    }

    void tooManyFilesAddsNothing()
    {
        FileListModel model;
        FileListModelAccess list(model);
        ScriptedPicker picker;
        // A too-many answer has an empty name, so the action must look at the flag rather than
        // treat it as a cancel.
        picker.answer = {QString(), true};
        ScriptedUserInterface ui;
        addTextFilesClicked(picker, list, ui);
        QCOMPARE(model.entries(), QStringList());
        QCOMPARE(ui.shown,
                 QList({ScriptedUserInterface::messageShown(
                     "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.")}));
    }

    void dialogFailureIsReported()
    {
        FileListModel model;
        FileListModelAccess list(model);
        ScriptedPicker picker;
        // A non-empty failure makes pickFiles throw instead of answering.
        picker.failure = "The dialog cannot be shown.";
        ScriptedUserInterface ui;
        addTextFilesClicked(picker, list, ui);
        QCOMPARE(model.entries(), QStringList());
        // The thrown Failure is caught inside addTextFilesClicked and shown as an error with this
        // handler location and number, not passed on to the caller.
        QCOMPARE(ui.shown,
                 QList({ScriptedUserInterface::errorShown("The dialog cannot be shown.",
                                                          ErrorLocation::handler("Form2.PushButton3_Click"), 112)}));
    }
};

QUARRYMARK_TEST(AddTextFilesTest)
#include "tst_addtextfiles.moc"
