/*
 * Tests FileListDragController on a QTreeView showing a FileListModel. It covers reordering
 * entries by pressing and dragging with the mouse, the pointer image shown during such a drag, and
 * which dropped file addresses become entries. Mouse, drag and drop events are built by hand and
 * sent straight to the view's viewport, so each is handled before the send returns. Positions are
 * 1-based entry numbers turned into points at the centre of that entry's row, with 0 standing for
 * a spot in the empty area below the entries.
 */
#include "FileListState.h"
#include "FolderFixtures.h"
#include "TestRegistry.h"

#include "FileListDragController.h"
#include "PointerImage.h"
#include "QtUserInterface.h"
#include "filelist/FileListModel.h"
#include "folders/FolderScan.h"

#include <QApplication>
#include <QMimeData>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

using namespace quarrymark;
using namespace quarrymark::test;

namespace {

// Returns a new QMimeData listing each path as a local file URL; the caller owns it, and the tests
// hold it in a unique_ptr.
QMimeData* filesData(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

} // namespace

class FileListDragTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        m_view = new QTreeView(m_window.get());
        m_view->setRootIsDecorated(false);
        m_view->setSelectionMode(QAbstractItemView::SingleSelection);
        layout->addWidget(m_view);
        m_model = std::make_unique<FileListModel>();
        m_view->setModel(m_model.get());
        m_window->resize(400, 300);
        m_ui = std::make_unique<QtUserInterface>(m_window.get());
        // The controller is given the program's own folder, where it finds kDragPointerFile;
        // dragPointer replaces it with one given a temporary folder.
        m_controller = new FileListDragController(m_view, m_model.get(), *m_ui, QCoreApplication::applicationDirPath());
        // The window must be shown and exposed so that visualRect and the viewport height give
        // real coordinates for the synthetic events.
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // Deleting the window deletes the view before the interface and the model are destroyed.
        m_window.reset();
        m_ui.reset();
        m_model.reset();
    }

    void reorder_data()
    {
        QTest::addColumn<QString>("entries");
        QTest::addColumn<int>("clickedBefore"); // pressed and released before, 0 for none
        QTest::addColumn<int>("removedBefore"); // then removed, 0 for none
        QTest::addColumn<int>("pressOn");       // 0 for the empty area below the entries
        QTest::addColumn<QList<int>>("movesOver");
        // Expected states are listState strings of the entries' texts with one entry in brackets;
        // a string without brackets means no entry is marked.
        QTest::addColumn<QString>("expected");

        // Pressing B and passing over C, then D, exchanges B with each in turn: ABCD, ACBD, ACDB.
        QTest::newRow("entry 2 down over the next two") << "ABCD" << 0 << 0 << 2 << QList<int>{3, 4} << "ACD[B]";
        // Passing over a distant entry exchanges the two directly: D and A swap, while B and C
        // stay.
        QTest::newRow("entry 4 to entry 1 in one move") << "ABCD" << 0 << 0 << 4 << QList<int>{1} << "[D]BCA";
        // A over B gives BACD, over C gives BCAD, and back over B returns BACD.
        QTest::newRow("there and back") << "ABCD" << 0 << 0 << 1 << QList<int>{2, 3, 2} << "B[A]CD";
        QTest::newRow("over the empty area") << "ABCD" << 0 << 0 << 2 << QList<int>{0} << "A[B]CD";
        // A press on the empty area with no earlier click drags nothing.
        QTest::newRow("without an earlier click") << "ABCD" << 0 << 0 << 0 << QList<int>{1, 3} << "ABCD";
        // Exchanging B with an entry of the same text leaves the mark on the pressed position.
        QTest::newRow("same text stays") << "ABBD" << 0 << 0 << 2 << QList<int>{3} << "A[B]BD";
        // A press on the empty area drags the entry clicked last, here B, which then exchanges
        // with C.
        QTest::newRow("last clicked entry, from the empty area") << "ABCD" << 2 << 0 << 0 << QList<int>{3} << "AC[B]D";
        // remove(2) takes out B, as the expected ACD shows, so the later press on the empty area
        // has no entry to drag.
        QTest::newRow("clicked entry removed since") << "ABCD" << 2 << 2 << 0 << QList<int>{1, 2} << "ACD";
    }

    void reorder()
    {
        QFETCH(QString, entries);
        QFETCH(int, clickedBefore);
        QFETCH(int, removedBefore);
        QFETCH(int, pressOn);
        QFETCH(QList<int>, movesOver);
        QFETCH(QString, expected);
        for (const QChar entry : entries)
            m_model->append(entry);
        if (clickedBefore) {
            press(clickedBefore);
            release(clickedBefore);
        }
        if (removedBefore)
            m_model->remove(removedBefore);

        press(pressOn);
        for (const int position : movesOver)
            move(position);
        // Every row has at least one move, and the release happens where the last move went.
        release(movesOver.last());

        QCOMPARE(listState(*m_model), expected);
    }

    void movingWithoutAButtonExchangesNothing()
    {
        for (const char* entry : {"A", "B", "C"})
            m_model->append(entry);
        press(1);
        release(1);
        // These moves still report the left button as held, so it is the earlier release, not the
        // event's buttons, that stops the exchanges.
        move(2);
        move(3);
        QCOMPARE(listState(*m_model), QStringLiteral("[A]BC"));
    }

    void viewSelectionFollowsTheMovedText()
    {
        for (const char* entry : {"A", "B", "C", "D"})
            m_model->append(entry);
        press(1);
        move(2);
        move(3);
        release(3);
        // A, pressed and carried over B and C, ends third at model row 2, and the selection goes
        // with it.
        QCOMPARE(m_view->selectionModel()->selectedRows(), QModelIndexList({m_model->index(2)}));
    }

    void exchangeHighOnTheScreenScrollsTheEntryAboveIntoView_data()
    {
        QTest::addColumn<int>("screenY");
        QTest::addColumn<int>("expectedTopRow");

        QTest::newRow("high: the entry above comes into view") << 300 << 9;
        QTest::newRow("middle: nothing scrolls") << 330 << 10;
    }

    void exchangeHighOnTheScreenScrollsTheEntryAboveIntoView()
    {
        QFETCH(int, screenY);
        QFETCH(int, expectedTopRow);
        // Forty entries make the list scroll, so the row above the top one can come into view.
        for (int i = 0; i < 40; ++i)
            m_model->append(QString::number(i));
        // The hook supplies the screen Y the controller reads for the exchange; each data row
        // gives a different value.
        m_controller->setScreenYForTesting([screenY] { return screenY; });
        m_view->scrollTo(m_model->index(10), QAbstractItemView::PositionAtTop);
        QCOMPARE(topRow(), 10);

        // Entry "11" sits at position 12, one below the top visible row. Moving it over position
        // 11 puts it in the top row, and text(11) confirms "11" now sits at position 11.
        press(12);
        move(11);
        release(11);
        QCOMPARE(m_model->text(11), QStringLiteral("11"));
        // At screen Y 300 the row above comes into view and the top row becomes 9; at 330 the view
        // stays at 10.
        QCOMPARE(topRow(), expectedTopRow);
    }

    void dragPointer_data()
    {
        // An empty value means no pointer file is written at all.
        QTest::addColumn<QByteArray>("file"); // the content of drag.ico; "real" for the program's own
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("expected");

        QTest::newRow("program's pointer") << QByteArray("real") << false << true;
        QTest::newRow("missing file") << QByteArray() << false << false;
        QTest::newRow("not an image") << QByteArray("not an icon at all") << false << false;
        QTest::newRow("window busy") << QByteArray("real") << true << false;
    }

    void dragPointer()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, busy);
        QFETCH(bool, expected);
        QTemporaryDir program;
        const QString pointerFile = program.filePath(QString::fromLatin1(kDragPointerFile));
        if (file == "real")
            QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/drag.ico", pointerFile));
        else if (!file.isEmpty())
            writeFile(pointerFile, file);
        // The controller from init is replaced by one that reads the pointer from this temporary
        // folder.
        delete m_controller;
        m_controller = new FileListDragController(m_view, m_model.get(), *m_ui, program.path());
        m_model->append("A");
        m_ui->setBusy(busy);

        press(1);
        // The viewport gets its own cursor during the press only when the pointer file loads as an
        // image and the interface is not busy.
        QCOMPARE(m_view->viewport()->testAttribute(Qt::WA_SetCursor), expected);
        if (expected)
            QVERIFY(!m_view->viewport()->cursor().pixmap().isNull());
        release(1);
        // Release takes the viewport's cursor away again in every row, and the drag never changes
        // the busy state.
        QCOMPARE(m_view->viewport()->testAttribute(Qt::WA_SetCursor), false);
        QCOMPARE(m_ui->isBusy(), busy);
    }

    void otherDataIsRefused()
    {
        m_model->append("/kept.txt");
        QMimeData text;
        text.setText("/etc/hostname");
        QMimeData remote;
        // A plain-text path and a web address are both refused at drag-over, and dropping them
        // anyway adds nothing.
        remote.setUrls({QUrl("https://example.org/a.txt")});
        for (QMimeData* data : {&text, &remote}) {
            QCOMPARE(dragOver(data), false);
            drop(data);
        }
        QCOMPARE(m_model->entries(), QStringList({"/kept.txt"}));
    }

    // file://localhost/... and file://<this machine>/... name local files as file:///... does; some file
    // managers send them. A file of another host is refused.
    void fileAddressesNamingThisHostAreLocalFiles()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        for (const char* name : {"a.txt", "b c.txt", "d.txt"})
            writeFile(root + u'/' + QString::fromLatin1(name));
        const auto onHost = [](const QString& path, const QString& host) {
            QUrl url = QUrl::fromLocalFile(path);
            url.setHost(host);
            return url;
        };
        QMimeData local;
        // Hosts are compared without regard to case, as "LocalHost" shows, and the path with a
        // space arrives as the file's real name.
        local.setUrls({onHost(root + "/a.txt", "localhost"), onHost(root + "/b c.txt", QSysInfo::machineHostName()),
                       onHost(root + "/d.txt", "LocalHost")});
        QMimeData remote;
        remote.setUrls({onHost(root + "/a.txt", "elsewhere.example")});

        // A list holding only the foreign-host address is refused as a whole.
        QCOMPARE(QList<bool>({dragOver(&local), dragOver(&remote)}), QList<bool>({true, false}));
        drop(&local);
        drop(&remote);
        QCOMPARE(m_model->entries(), QStringList({root + "/a.txt", root + "/b c.txt", root + "/d.txt"}));
    }

    void droppedPathsAreAppendedInOrder()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        for (const char* name : {"~report.txt", "listed.txt", "folder/x.txt", "folder/~x.txt", "folder/inner/y.csv"})
            writeFile(root + u'/' + QString::fromLatin1(name));
        QVERIFY(QDir().mkpath(root + "/empty"));
        m_model->append(root + "/listed.txt");
        // A click on an entry leaves the list a drop target.
        press(1);
        release(1);

        std::unique_ptr<QMimeData> data(filesData(
            {root + "/~report.txt", root + "/folder", root + "/missing.txt", root + "/listed.txt", root + "/empty"}));
        QCOMPARE(dragOver(data.get()), true);
        drop(data.get());
        QCOMPARE(m_model->entries(), QStringList({root + "/listed.txt", root + "/~report.txt", root + "/folder/x.txt",
                                                  root + "/folder/inner/y.csv", root + "/listed.txt"}));
    }

    void droppedTreeGivesTheScanOrder()
    {
        QTemporaryDir dir;
        const QString tree = dir.path() + "/tree";
        for (const char* name : {"a.txt", "~a.txt", ".hidden.txt", "sub/b.csv", "sub/~b.csv", "locked/d.txt"})
            writeFile(tree + u'/' + QString::fromLatin1(name));
        // A folder whose name holds the BEL control character.
        writeFile(tree + QStringLiteral("/bell\u0007name/c.txt"));
        QStringList many;
        // 101 files named f000 to f100, three digits each.
        for (int i = 0; i < 101; ++i) {
            many.append(QStringLiteral("f%1.txt").arg(i, 3, 10, QChar(u'0')));
            writeFile(tree + "/many/" + many.last());
        }
        // A link to the tree placed inside the tree itself, which a scan following links would
        // enter again and again.
        QVERIFY(QFile::link(tree, tree + "/loop"));
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::ExeOther;
        // Every folder on the path is set readable and searchable by all; the locked folder gets
        // no permission bits at all.
        for (const QString& folder : {dir.path(), tree, tree + "/sub", tree + "/many"})
            QVERIFY(QFile::setPermissions(folder, open));
        QVERIFY(QFile::setPermissions(tree + "/locked", QFile::Permissions()));

        // The tree's own file, then its children as the file system lists them; the link, the control
        // character and the locked folder are left out.
        QStringList allFiles{tree + "/a.txt"};
        QStringList textFiles{tree + "/a.txt"};
        // The text list keeps only names ending in .txt, and within sub only b.csv counts, since
        // ~b.csv is left out.
        for (const QString& child : inListingOrder(tree, {"sub", "many"})) {
            const QStringList names = child == u"sub" ? QStringList{"b.csv"} : inListingOrder(tree + "/many", many);
            for (const QString& name : names) {
                allFiles.append(tree + u'/' + child + u'/' + name);
                if (name.endsWith(".txt"))
                    textFiles.append(allFiles.last());
            }
        }

        StringFileList scannedAll;
        StringFileList scannedText;
        std::unique_ptr<QMimeData> data(filesData({tree}));
        {
            // unprivileged.effective() must hold, so that the locked folder's missing permissions
            // actually keep the scans and the drop out of it.
            UnprivilegedScope unprivileged;
            QVERIFY(unprivileged.effective());
            AddFolderTreeFiles(tree, "*.*", scannedAll, *m_ui);
            AddFolderTreeFiles(tree, "*.txt", scannedText, *m_ui);
            QVERIFY(dragOver(data.get()));
            drop(data.get());
        }
        // Permissions are given back so the temporary folder can be removed.
        QVERIFY(QFile::setPermissions(tree + "/locked", open));
        QCOMPARE(scannedAll.entries, allFiles);
        QCOMPARE(scannedText.entries, textFiles);
        // The dropped tree yields the same entries, in the same order, as the "*.*" scan.
        QCOMPARE(m_model->entries(), allFiles);
    }

private:
    QPoint point(int position) const
    {
        // The empty-area point is 20 pixels in and 4 above the viewport's bottom edge, below the
        // last entry as long as the entries do not fill the view.
        if (position == 0)
            return {20, m_view->viewport()->height() - 4};
        // Positions are 1-based, so entry n is model row n - 1.
        return m_view->visualRect(m_model->index(position - 1)).center();
    }

    void mouse(QEvent::Type type, int position, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QWidget* viewport = m_view->viewport();
        const QPoint at = point(position);
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }

    void press(int position) { mouse(QEvent::MouseButtonPress, position, Qt::LeftButton, Qt::LeftButton); }
    void move(int position) { mouse(QEvent::MouseMove, position, Qt::NoButton, Qt::LeftButton); }
    void release(int position) { mouse(QEvent::MouseButtonRelease, position, Qt::LeftButton, Qt::NoButton); }

    // The row under a point just inside the viewport's top-left corner is the first visible row,
    // or -1 when there is none.
    int topRow() const { return m_view->indexAt(QPoint(5, 2)).row(); }

    // True when the list offers to take the data.
    bool dragOver(QMimeData* data)
    {
        // Both the enter and the move happen over the empty area; a refused enter skips the move
        // event.
        QDragEnterEvent enter(point(0), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent over(point(0), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &over);
        return over.isAccepted();
    }

    void drop(QMimeData* data)
    {
        QDropEvent event(point(0), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &event);
    }

    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<FileListModel> m_model;
    std::unique_ptr<QtUserInterface> m_ui;
    QTreeView* m_view = nullptr;
    FileListDragController* m_controller = nullptr;
};

QUARRYMARK_TEST(FileListDragTest)
#include "tst_filelistdrag.moc"
