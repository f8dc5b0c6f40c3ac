/*
 * Drives the preview dialog from the main window. Each test builds a WindowFixture, writes or
 * picks a file, loads a MainWindow from the fixture's store with that file selected, sets options
 * through the window's own controls and triggers the preview action. Results are read back as
 * text: tableTexts flattens the records table into a header line and one line per row, and
 * labelText reports hidden labels as "(hidden)", so visibility and content compare in one string.
 * Tests cover encodings, field-count marks and greyed rows, live updates as options change, quoted
 * fields, non-text and missing files, the list's context menu and F3 key, and a right press that
 * must not reorder entries.
 */
#include "Child.h"
#include "CompressedFixtures.h"
#include "FileFixtures.h"
#include "TestRegistry.h"
#include "TextFixtures.h"
#include "WindowFixture.h"

#include "MainWindow.h"
#include "PreviewDialog.h"
#include "filelist/FileListModel.h"
#include "folders/SampleFiles.h"
#include "import/ImportOptionsModel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>

using namespace quarrymark;
using quarrymark::test::utf16File;
using namespace quarrymark::test;

namespace {

// The name is appended with no separator added, so the folder string returned must carry its own
// trailing one.
QString samplePath(const char* name)
{
    return samplesFolder(QCoreApplication::applicationDirPath()) + QLatin1String(name);
}

// What the preview's table shows, a line per row: the row's header, then every cell, joined by "|"; the
// first line holds the column headers.
QStringList tableTexts(const PreviewDialog& dialog)
{
    const auto* table = child<QTableWidget>(dialog, QStringLiteral("RecordsTable"));
    QStringList lines;
    QStringList headers;
    for (int column = 0; column < table->columnCount(); ++column)
        headers << table->horizontalHeaderItem(column)->text();
    lines << headers.join(u'|');
    for (int row = 0; row < table->rowCount(); ++row) {
        // Each row line starts with the vertical header text, then the cells. A missing item
        // prints "(none)", so an absent cell differs from an empty one.
        QStringList cells{table->verticalHeaderItem(row)->text()};
        for (int column = 0; column < table->columnCount(); ++column)
            cells << (table->item(row, column) ? table->item(row, column)->text() : QStringLiteral("(none)"));
        lines << cells.join(u'|');
    }
    return lines;
}

QString labelText(const PreviewDialog& dialog, const char* name)
{
    const auto* label = child<QLabel>(dialog, name);
    // isVisibleTo the dialog rather than isVisible, so the result does not depend on the dialog
    // itself being shown, as after it is closed in followsTheOptions.
    return label->isVisibleTo(&dialog) ? label->text() : QStringLiteral("(hidden)");
}

} // namespace

class PreviewTest : public QObject
{
    Q_OBJECT

private:
    // The main window, loaded from the fixture's store, with these files in its list and the first selected.
    std::unique_ptr<MainWindow> loadMain(WindowFixture& f, const QStringList& files)
    {
        auto main = std::make_unique<MainWindow>();
        // Loads from the fixture's store and program folder, with the fixture's scripted user
        // interface, whose shown list unreadableFileSaysWhy inspects.
        main->load(*f.store, f.programFolder(), &f.ui);
        for (const QString& file : files)
            main->fileListModel().append(file);
        // Positions count from 1: select(1) picks the first entry, and selectedPosition() reads 2
        // for the second entry in contextMenuAndKey.
        main->fileListModel().select(1);
        main->show();
        return main;
    }

    QString write(WindowFixture& f, const QString& name, const QByteArray& bytes)
    {
        // writeFile returns the path it wrote, which the tests then add to the list.
        return writeFile(f.folder.filePath(name), bytes);
    }

private slots:
    // The same table whatever the file's encoding; the label says how it was judged.
    void eachEncodingShowsTheSameTable_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        // Two tab-separated fields per line with CRLF endings; the non-ASCII letters make each
        // encoding's bytes differ.
        const QString text = QStringLiteral("Name\tTown\r\nZo\u00eb\tPenzance\r\n\u0141ukasz\tSt Just\r\n");
        // An empty file column means the bytes are written to people.txt; a named file loads that
        // sample instead, and its bytes are unused.
        QTest::newRow("utf-8") << "" << text.toUtf8() << "UTF-8";
        QTest::newRow("utf-8 with bom") << ""
                                        << "\xEF\xBB\xBF" + text.toUtf8() << "UTF-8 with BOM";
        QTest::newRow("utf-16 be") << "" << utf16File(text, true) << "UTF-16 BE";
        // Windows-1252 has no Ł: the fixture has an L there.
        QTest::newRow("windows-1252") << "" << QString(text).replace(u'\u0141', u'L').toLatin1() << "Windows-1252";
        // The sample row checks only the header line and one record, since its full contents are
        // not spelled out here.
        QTest::newRow("sample, utf-16 le") << "CrewRoster.txt" << QByteArray() << "UTF-16 LE";
    }

    void eachEncodingShowsTheSameTable()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        WindowFixture f;
        const QString path =
            file.isEmpty() ? write(f, QStringLiteral("people.txt"), bytes) : samplePath(qPrintable(file));
        const auto main = loadMain(f, {path});
        // Other with "{TAB}" typed in the box makes the tab the field separator, as the two-field
        // rows below show.
        child<QRadioButton>(main, "Option7")->click();
        child<QLineEdit>(main, "Text3")->setText(QStringLiteral("{TAB}"));
        main->previewAction()->trigger();

        PreviewDialog* dialog = main->previewDialog();
        // The dialog is shown non-modal, with the main window as its parent.
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->parentWidget(), main.get());
        QCOMPARE(labelText(*dialog, "EncodingLabel"),
                 QStringLiteral("Encoding: %1 (judged from the whole file)").arg(encoding));
        QCOMPARE(labelText(*dialog, "HintLabel"), QStringLiteral("(hidden)"));
        const QStringList table = tableTexts(*dialog);
        if (file.isEmpty()) {
            const QString l = encoding == u"Windows-1252" ? QStringLiteral("L") : QStringLiteral("\u0141");
            // The header line is "Fields" followed by names from the first record. Each row gives
            // its record number, its field count (2), then the fields; the first line is itself
            // row 1.
            QCOMPARE(table, QStringList({"Fields|Name|Town", "1|2|Name|Town", "2|2|Zo\u00eb|Penzance",
                                         "3|2|" + l + "ukasz|St Just"}));
            // Three lines read, one per CRLF-ended line of the fixture.
            QCOMPARE(labelText(*dialog, "LinesLabel"), QStringLiteral("Lines read: 3"));
        } else {
            QCOMPARE(table.first(), QStringLiteral("Fields|Name|Role|Village|Since"));
            QCOMPARE(table.at(2), QStringLiteral("2|4|Zo\u00eb Trevithick|driller|M\u00ean Scryfa|2014"));
        }
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Preview - ") + QFileInfo(path).fileName());
    }

    // Records whose field count is not the first line's are marked in their count; records not sent are
    // said to be so; values sent as NULL read NULL.
    void countsMarksAndNulls()
    {
        WindowFixture f;
        // The header has 3 fields. "2,Bo" has 2, "3,Cy,Truro,extra" has 4, "alone" has 1, and
        // "4,," has 3, two of them empty.
        const QString path = write(f, QStringLiteral("ragged.csv"),
                                   "id,name,town\n1,Ada,Penzance\n2,Bo\n3,Cy,Truro,extra\nalone\n4,,\n");
        const auto main = loadMain(f, {path});
        child<QRadioButton>(main, "Option6")->click();
        main->previewAction()->trigger();
        const PreviewDialog& dialog = *main->previewDialog();
        // Counts other than 3 read "n ≠ 3". Missing and empty fields show NULL. The fourth field
        // of row 4 has no column, so it is not shown.
        QCOMPARE(tableTexts(dialog),
                 QStringList({"Fields|id|name|town", "1|3|id|name|town", "2|3|1|Ada|Penzance", "3|2 \u2260 3|2|Bo|NULL",
                              "4|4 \u2260 3|3|Cy|Truro", "5|1 \u2260 3|alone|NULL|NULL", "6|3|4|NULL|NULL"}));
        const auto* table = child<QTableWidget>(dialog, QStringLiteral("RecordsTable"));
        QList<bool> marked;
        for (int row = 0; row < table->rowCount(); ++row)
            marked << (table->item(row, 0)->background().style() != Qt::NoBrush);
        // The count cell gets a background exactly on rows 3, 4 and 5, the records with 2, 4 and 1
        // fields.
        QCOMPARE(marked, QList<bool>({false, false, true, true, true, false}));
        // The first line names the columns and "alone" has one field: neither is sent.
        QList<bool> grey;
        for (int row = 0; row < table->rowCount(); ++row)
            grey << (table->item(row, 1)->foreground().color() == QColor(Qt::gray));
        // Grey text on rows 1 and 5 only; rows 3 and 4 have the wrong count yet are still sent.
        QCOMPARE(grey, QList<bool>({true, false, false, false, true, false}));
        QCOMPARE(labelText(dialog, "NotesLabel"),
                 QStringLiteral("Marked: records whose field count differs from the first line's.\n"
                                "Grey: records the import does not send as rows with these options."));
    }

    // The hint names the separator that fits; the table follows every change of an option, and the types
    // row comes and goes with the box.
    void followsTheOptions()
    {
        WindowFixture f;
        // Previewed first under the starting comma-space separator.
        const auto main = loadMain(f, {samplePath("BlastRecords.txt")});
        main->previewAction()->trigger();
        const PreviewDialog& dialog = *main->previewDialog();
        QCOMPARE(labelText(dialog, "HintLabel"), QStringLiteral("This file looks separated by ';'"));
        // Under that separator the first line yields a single column.
        QCOMPARE(tableTexts(dialog).first(), QStringLiteral("Fields|DateSiteFaceHolesChargekgTonnesbroken"));

        child<QRadioButton>(main, "Option7")->click();
        // Choosing Other with ';' splits the lines into six fields and hides the hint.
        child<QLineEdit>(main, "Text3")->setText(QStringLiteral(";"));
        QCOMPARE(labelText(dialog, "HintLabel"), QStringLiteral("(hidden)"));
        // Column headers drop the spaces of the first line's names, while row 1 still shows those
        // names as written.
        QCOMPARE(tableTexts(dialog).mid(0, 3), QStringList({"Fields|Date|Site|Face|Holes|Chargekg|Tonnesbroken",
                                                            "1|6|Date|Site|Face|Holes|Charge kg|Tonnes broken",
                                                            "2|6|2021-03-01|Hollins Edge|North|24|410|3800"}));

        // Ticking DetectTypes inserts a Type row at index 1, with an empty count cell, ahead of
        // the records.
        child<QCheckBox>(main, "DetectTypes")->click();
        QCOMPARE(tableTexts(dialog).at(1), QStringLiteral("Type||DATE|TEXT|TEXT|BIGINT|BIGINT|BIGINT"));
        QVERIFY(labelText(dialog, "NotesLabel")
                    .contains(u"Types judged from the records shown only; the import reads the whole file."));

        // Names typed at the start: the columns are numbered; append mode has no types.
        child<QRadioButton>(main, "Option4")->click();
        // With names typed at the start, the six columns are numbered c1 to c6.
        QCOMPARE(tableTexts(dialog).first(), QStringLiteral("Fields|c1|c2|c3|c4|c5|c6"));
        child<QRadioButton>(main, "Option2")->click();
        QCOMPARE(tableTexts(dialog).at(1), QStringLiteral("1|6|Date|Site|Face|Holes|Charge kg|Tonnes broken"));

        // A closed preview is not read again.
        const_cast<PreviewDialog&>(dialog).close();
        child<QRadioButton>(main, "Option1")->click();
        QCOMPARE(tableTexts(dialog).at(1), QStringLiteral("1|6|Date|Site|Face|Holes|Charge kg|Tonnes broken"));
    }

    void quotedFieldsSplitAsTheImportDoes()
    {
        WindowFixture f;
        // Holds a comma inside quotes, doubled quotes, a line break inside quotes and an empty
        // quoted field.
        const QString path = write(f, QStringLiteral("quoted.csv"),
                                   "name,town,note\n\"Pellow, Ada\",Penzance,\"said \"\"hello\"\"\"\n"
                                   "\"two\nlines\",x,\"\"\n");
        const auto main = loadMain(f, {path});
        child<QRadioButton>(main, "Option6")->click();
        main->previewAction()->trigger();
        const PreviewDialog& dialog = *main->previewDialog();
        // Without quote handling, the quoted comma splits the name, giving 4 fields against 3.
        QCOMPARE(tableTexts(dialog).at(2), QStringLiteral("2|4 \u2260 3|Pellow| Ada|Penzance"));
        // The counts differ where double quotes stand: the second hint line names the check box.
        QCOMPARE(labelText(dialog, "QuotesHintLabel"),
                 QStringLiteral("Field counts differ and the lines hold double quotes: perhaps tick \"Fields may be "
                                "enclosed in double quotes\""));
        child<QCheckBox>(main, "QuotedFields")->click();
        // With QuotedFields ticked, quotes are removed and doubled quotes collapse to one. The
        // two-line record stays a single row 3, its line break drawn as ↵, and the empty quoted
        // field shows empty.
        QCOMPARE(tableTexts(dialog).mid(2),
                 QStringList({"2|3|Pellow, Ada|Penzance|said \"hello\"", "3|3|two\u21b5lines|x|"}));
        QCOMPARE(labelText(dialog, "QuotesHintLabel"), QStringLiteral("(hidden)"));
    }

    // A file compressed twice says what it holds instead of showing its bytes as text.
    void notATextFileSaysWhatItIs()
    {
        WindowFixture f;
        const QString path =
            write(f, QStringLiteral("orders.csv.gz"), quarrymark::test::gzipped(quarrymark::test::gzipped("a,b\n")));
        const auto main = loadMain(f, {path});
        main->previewAction()->trigger();
        const PreviewDialog& dialog = *main->previewDialog();
        QCOMPARE(labelText(dialog, "FailureLabel"),
                 QStringLiteral("The file %1 is not a text file (it starts like a gzip file).").arg(path));
        // A failed read leaves no columns and no rows, so tableTexts yields only an empty header
        // line.
        QCOMPARE(tableTexts(dialog), QStringList({""}));
    }

    void unreadableFileSaysWhy()
    {
        WindowFixture f;
        // The file is never written, so opening it fails.
        const QString path = f.folder.filePath(QStringLiteral("gone.txt"));
        const auto main = loadMain(f, {path});
        main->previewAction()->trigger();
        const PreviewDialog& dialog = *main->previewDialog();
        QVERIFY(labelText(dialog, "FailureLabel").startsWith(QStringLiteral("Could not open the file ") + path));
        QCOMPARE(labelText(dialog, "EncodingLabel"), QStringLiteral("(hidden)"));
        QCOMPARE(tableTexts(dialog), QStringList({""}));
        // The failure shows only inside the dialog: the scripted user interface recorded nothing
        // shown.
        QCOMPARE(f.ui.shown, QList<ScriptedUserInterface::Shown>());
    }

    // The context menu previews the entry under the pointer; F3 previews the selected one; one dialog
    // serves every preview.
    void contextMenuAndKey()
    {
        WindowFixture f;
        const QString first = write(f, QStringLiteral("first.csv"), "a,b\n1,2\n");
        const QString second = write(f, QStringLiteral("second.csv"), "c,d\n3,4\n");
        const auto main = loadMain(f, {first, second});
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QTreeView* list = child<QTreeView>(main, "ListView1");
        const QPoint onSecond = list->visualRect(main->fileListModel().index(1)).center();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, onSecond, list->viewport()->mapToGlobal(onSecond));
        // sendEvent must return with the menu still open as the active popup, so the menu cannot
        // run its own nested loop here.
        QApplication::sendEvent(list->viewport(), &menuEvent);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Preview\u2026"));
        QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("Resume last run\u2026"));
        // The right click also selected the entry under the pointer, position 2 counting from 1.
        QCOMPARE(main->fileListModel().selectedPosition(), 2);
        menu->actions().at(0)->trigger();
        // The popup is closed after triggering, so it does not grab the key and mouse events that
        // follow.
        menu->close();
        QCOMPARE(main->previewDialog()->path(), second);

        main->fileListModel().select(1);
        // Makes the main window active and focuses the list, so F3 reaches the list as it would
        // from a user.
        QApplication::setActiveWindow(main.get());
        list->setFocus();
        QTest::keyClick(list, Qt::Key_F3);
        QCOMPARE(main->previewDialog()->path(), first);
        // Both previews used the one dialog; no second PreviewDialog was created.
        QCOMPARE(main->findChildren<PreviewDialog*>().size(), 1);

        // Over no entry there is no menu.
        const QPoint empty(5, list->viewport()->height() - 3);
        // 5 pixels in from the left and 3 above the bottom, below both entries.
        QContextMenuEvent below(QContextMenuEvent::Mouse, empty, list->viewport()->mapToGlobal(empty));
        QApplication::sendEvent(list->viewport(), &below);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
    }

    // A right press opens the menu, which takes the release: moving over the list afterwards, with no button
    // held, exchanges nothing.
    void rightClickArmsNoDrag()
    {
        WindowFixture f;
        const auto main = loadMain(f, {QStringLiteral("/data/a.txt"), QStringLiteral("/data/b.txt")});
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QTreeView* list = child<QTreeView>(main, "ListView1");
        const QPoint onFirst = list->visualRect(main->fileListModel().index(0)).center();
        const QPoint onSecond = list->visualRect(main->fileListModel().index(1)).center();
        // The right press comes first, as from a user, before the context menu event that follows
        // it.
        QTest::mousePress(list->viewport(), Qt::RightButton, {}, onFirst);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, onFirst, list->viewport()->mapToGlobal(onFirst));
        QApplication::sendEvent(list->viewport(), &menuEvent);
        // Closes the menu if it opened, so the move below reaches the list directly.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QMouseEvent move(QEvent::MouseMove, onSecond, list->viewport()->mapToGlobal(onSecond), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
        // The entries keep their order after a buttonless move over the second entry.
        QCOMPARE(main->fileListModel().entries(), QStringList({"/data/a.txt", "/data/b.txt"}));
    }
};

// The Q_OBJECT class is declared in this source file, so its moc output is included after
// registration.
QUARRYMARK_TEST(PreviewTest)
#include "tst_preview.moc"
