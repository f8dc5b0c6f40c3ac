/*
 * Checks the main import window's layout and starting state by building a fresh MainWindow in each
 * test and finding its children by object name through child<>. The controls_data and controls
 * pair pins each control's class, parent, caption, geometry and own enabled flag, one row per
 * control. Other tests cover the window size, the tab order, the three exclusive option groups,
 * the file list's single column, button fonts and icons, and room for option captions. The
 * long-path test puts a style proxy on the list to capture the texts actually drawn. The
 * elidedPaths cases call FilePathDelegate::elidedPath directly with a fixed-width font, so widths
 * can be counted in characters.
 */
#include "Child.h"
#include "TestRegistry.h"
#include "WidgetChecks.h"

#include "FilePathDelegate.h"
#include "MainWindow.h"
#include "filelist/FileListModel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

using namespace quarrymark;
using namespace quarrymark::test;

namespace {

// The texts item views hand to the style to draw, in the order drawn.
class DrawnTextStyle : public QProxyStyle
{
public:
    // Records the text of each item-view cell before passing the call on, so the test sees what
    // the delegate chose to show after eliding rather than the model's full string.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        // Only CE_ItemViewItem carries a QStyleOptionViewItem, so the static_cast is limited to
        // that element; every other element passes straight through untouched.
        if (element == CE_ItemViewItem)
            texts << static_cast<const QStyleOptionViewItem*>(option)->text;
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    // Mutable because drawControl is const; entries build up across paints, so an index into it
    // means the draw order within one grab.
    mutable QStringList texts;
};

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row is named after the control's object name, so a failing row shows which control
    // differs.
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("enabled");

        // enabled defaults to true; only rows inside the append frame, and the frame itself, pass
        // false.
        const auto row = [](const char* name, const char* kind, const char* container, const char* caption,
                            QRect geometry, bool enabled = true) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind)
                                << QString::fromLatin1(container) << QString::fromUtf8(caption) << geometry << enabled;
        };
        // Geometry is relative to the parent named in container, so a control moved into another
        // frame fails on both container and geometry.
        row("ListView1", "QTreeView", "Form2", "", {8, 8, 456, 169});
        row("PushButton2", "QPushButton", "Form2", "Move Up", {472, 8, 56, 80});
        row("PushButton7", "QPushButton", "Form2", "Move Down", {472, 96, 56, 80});
        row("PushButton3", "QPushButton", "Form2", "Add Text File(s)", {8, 184, 256, 27});
        row("PushButton4", "QPushButton", "Form2", "Add All File(s) In Folder", {272, 184, 256, 27});
        row("Option5", "QRadioButton", "Frame1", "Comma-space", {24, 43, 113, 17});
        row("Option6", "QRadioButton", "Frame1", "Comma", {24, 67, 73, 17});
        row("Option7", "QRadioButton", "Frame1", "Other", {24, 90, 57, 17});
        row("Text3", "QLineEdit", "Frame1", "", {88, 88, 161, 23});
        row("PushButton6", "QPushButton", "Frame1", "?", {256, 88, 33, 23});
        row("Option1", "QRadioButton", "Frame2", "Create New Table From Text File", {16, 20, 233, 17});
        row("Option2", "QRadioButton", "Frame2", "Append To Existing Table From Text File", {16, 144, 273, 17});
        row("Text2", "QLineEdit", "Frame3", "", {112, 17, 329, 23});
        row("Option3", "QRadioButton", "Frame3", "First line in file will be used to create table column names",
            {16, 43, 345, 17});
        row("Option4", "QRadioButton", "Frame3", "You will specify columns names after clicking 'Start'",
            {16, 67, 345, 17});
        row("List1", "QListView", "Frame4", "", {152, 20, 289, 79}, false);
        row("Check2", "QCheckBox", "Frame4", "Ignore first line in file because it is a header row (title row)",
            {16, 106, 348, 17}, false);
        row("PushButton1", "QPushButton", "Form2", "Start Importing", {8, 695, 256, 27});
        row("PushButton5", "QPushButton", "Form2", "Switch MySQL Database", {272, 695, 256, 27});
        row("Frame2", "QGroupBox", "Form2", "Create / Append Options", {8, 380, 520, 307});
        row("Frame3", "QGroupBox", "Frame2", "Create Options", {24, 40, 473, 93});
        row("Frame1", "QGroupBox", "Form2", "Separation Options", {8, 252, 520, 125});
        row("Frame4", "QGroupBox", "Frame2", "Append Options", {24, 164, 473, 133}, false);
        row("Label5", "QLabel", "Frame3", "Table Name:", {16, 20, 81, 17});
        row("Label2", "QLabel", "Frame4", "Append To This Table:", {16, 20, 129, 17}, false);
        row("Label3", "QLabel", "Frame1", "In text file, fields are separated by:", {16, 20, 209, 17});
        // PushButton8 sits in Frame4 yet expects true: its own flag is set, and it is unusable
        // only through its disabled frame, as createModeIsSelectedAtFirst checks with isEnabled.
        row("PushButton8", "QPushButton", "Frame4", "?", {16, 40, 33, 23});
        row("PushButton9", "QPushButton", "Form2", "Load Sample/Example Files", {8, 218, 256, 27});
        row("PushButton10", "QPushButton", "Form2", "Clear List", {272, 218, 256, 27});
    }

    // Builds a new window for each row, so no earlier row's state carries over.
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, container);
        QFETCH(QString, caption);
        QFETCH(QRect, geometry);
        QFETCH(bool, enabled);

        MainWindow window;
        auto* control = child<QWidget>(window, name);
        // inherits() also accepts subclasses, so a control may be a class derived from the listed
        // kind.
        QVERIFY(control->inherits(qPrintable(kind)));
        QCOMPARE(control->parentWidget()->objectName(), container);
        QCOMPARE(captionOf(control), caption);
        QCOMPARE(control->geometry(), geometry);
        // Compares the control's own flag, not isEnabled, which would also be false for every
        // child of the disabled Frame4.
        QCOMPARE(explicitlyEnabled(control), enabled);
    }

    void windowIsTheFormWithItsClientArea()
    {
        MainWindow window;
        // Form2 is also the container name the controls rows use for the window's direct children.
        QCOMPARE(window.objectName(), QStringLiteral("Form2"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Quarrymark"));
        // The lowest and rightmost controls end at x 528 (272 + 256) and y 722 (695 + 27), leaving
        // 8 pixels on the right and 7 below.
        QCOMPARE(window.size(), QSize(536, 729));
    }

    void tabOrderFollowsTheForm()
    {
        MainWindow window;
        // The chain holds only focusable controls: labels and group boxes are absent. PushButton9
        // and PushButton10 come last, even though they sit above the start buttons on screen.
        QCOMPARE(tabOrder(child<QTreeView>(window, "ListView1")),
                 QStringList({"ListView1",   "PushButton2", "PushButton7", "PushButton3", "PushButton4", "Option5",
                              "Option6",     "Option7",     "Text3",       "PushButton6", "Option1",     "Option2",
                              "Text2",       "Option3",     "Option4",     "List1",       "Check2",      "PushButton1",
                              "PushButton5", "PushButton8", "PushButton9", "PushButton10"}));
    }

    void createModeIsSelectedAtFirst()
    {
        MainWindow window;
        QStringList checked;
        // A group with nothing checked gives a null checkedButton, so this loop also requires each
        // group to start with one button checked.
        for (const QButtonGroup* group :
             {child<QButtonGroup>(window, "separatorGroup"), child<QButtonGroup>(window, "modeGroup"),
              child<QButtonGroup>(window, "columnNamingGroup")}) {
            QVERIFY(group->exclusive());
            checked << group->checkedButton()->objectName();
        }
        // Comma-space separator, create mode and column names from the first line are the starting
        // choices.
        QCOMPARE(checked, QStringList({"Option5", "Option1", "Option3"}));
        QVERIFY(!child<QCheckBox>(window, "Check2")->isChecked());
        // Everything inside the disabled append frame is unusable, its help button included.
        QVERIFY(!child<QPushButton>(window, "PushButton8")->isEnabled());
        // The create frame stays enabled while the append frame does not, in line with create mode
        // being selected first.
        QVERIFY(child<QGroupBox>(window, "Frame3")->isEnabled());
    }

    void optionGroupsAreExplicit()
    {
        MainWindow window;
        // Sorted, so the comparison ignores the order in which buttons joined the group.
        const auto names = [](const QButtonGroup* group) {
            QStringList result;
            for (const QAbstractButton* button : group->buttons())
                result << button->objectName();
            result.sort();
            return result;
        };
        QCOMPARE(
            QList<QStringList>({names(child<QButtonGroup>(window, "separatorGroup")),
                                names(child<QButtonGroup>(window, "modeGroup")),
                                names(child<QButtonGroup>(window, "columnNamingGroup"))}),
            QList<QStringList>({{"Option5", "Option6", "Option7"}, {"Option1", "Option2"}, {"Option3", "Option4"}}));

        // Selecting one member clears the others of its group only.
        child<QRadioButton>(window, "Option2")->click();
        // Option2 belongs to modeGroup and Option7 to separatorGroup; columnNamingGroup must still
        // hold its first choice, Option3. The expected list follows the order separator, mode,
        // naming.
        child<QRadioButton>(window, "Option7")->click();
        QCOMPARE(
            QList<QAbstractButton*>({child<QButtonGroup>(window, "separatorGroup")->checkedButton(),
                                     child<QButtonGroup>(window, "modeGroup")->checkedButton(),
                                     child<QButtonGroup>(window, "columnNamingGroup")->checkedButton()}),
            QList<QAbstractButton*>({child<QRadioButton>(window, "Option7"), child<QRadioButton>(window, "Option2"),
                                     child<QRadioButton>(window, "Option3")}));
    }

    void fileListHasOneColumn()
    {
        MainWindow window;
        QTreeView* list = child<QTreeView>(window, "ListView1");
        // One column, headed Text Files and 300 pixels wide.
        QCOMPARE(list->model()->columnCount(), 1);
        QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Text Files"));
        QCOMPARE(list->columnWidth(0), 300);
        QVERIFY(!list->isHeaderHidden());
        QVERIFY(!list->rootIsDecorated());
        QVERIFY(list->acceptDrops());
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
        // The list starts empty; in these tests, entries arrive only through
        // fileListModel().append.
        QCOMPARE(list->model()->rowCount(), 0);
        QCOMPARE(list->toolTip(),
                 QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | line "
                                "to right and out of window to reveal full names."));
    }

    // A path wider than the column loses the end of its folders, not the file's name, which stays in view;
    // the whole path is in the entry's tooltip, before the list's own advice. The column keeps its width.
    void longPathsKeepTheirFileNameInView()
    {
        MainWindow window;
        QTreeView* list = child<QTreeView>(window, "ListView1");
        const QString path =
            QStringLiteral("/home/ada/data/archive/very/long/folder/name/and/more/shipments-with-a-long-name.txt");
        // The short path becomes row 0 and the long one row 1, which gives texts.value(0) and
        // texts.value(1) a fixed meaning below.
        window.fileListModel().append(QStringLiteral("/data/short.txt"));
        window.fileListModel().append(path);
        window.show();
        // Waits until the window is exposed, so layout and column width are settled before the
        // list is painted.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // What the list draws: the texts its entries reach the style with, once they are laid out.
        auto* drawn = new DrawnTextStyle;
        // Parented to the list so the proxy is deleted with it; setStyle does not take ownership
        // of the style it is given.
        drawn->setParent(list);
        list->setStyle(drawn);
        // grab() paints the viewport offscreen, which calls drawControl once for each visible
        // entry.
        list->viewport()->grab();
        // value() yields an empty string instead of asserting when fewer than two texts were
        // drawn, so the comparison below fails cleanly.
        const QString shown = drawn->texts.value(1);
        // Text room is the column width minus the focus-frame margin plus one pixel on each side;
        // with a margin of 2 that is 300 - 2 * 3 = 294 pixels.
        const int room = list->columnWidth(0) - 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        // The short path is drawn whole. The long one keeps its leading folders, ends with an
        // ellipsis and the full file name, and fits the room. The column stays at 300.
        QCOMPARE(QList<QVariant>({drawn->texts.value(0), list->columnWidth(0), shown.startsWith(u"/home/ada/"),
                                  shown.endsWith(u"\u2026/shipments-with-a-long-name.txt"),
                                  list->fontMetrics().horizontalAdvance(shown) <= room}),
                 QList<QVariant>({QStringLiteral("/data/short.txt"), 300, true, true, true}));

        const QString advice = list->toolTip();
        // Sends a synthetic tooltip event to the viewport and reads any tooltip it raised, hiding
        // it afterwards so the next call starts clean. An empty string means no tooltip appeared.
        const auto toolTipAt = [&](const QPoint& point) {
            QHelpEvent event(QEvent::ToolTip, point, list->viewport()->mapToGlobal(point));
            QCoreApplication::sendEvent(list->viewport(), &event);
            const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
            QToolTip::hideText();
            return text;
        };
        const QPoint onEntry = list->visualRect(window.fileListModel().index(1)).center();
        // A point 3 pixels above the viewport's bottom edge, below both entries, where only the
        // list's own tooltip applies.
        const QPoint belowEntries = QPoint(onEntry.x(), list->viewport()->height() - 3);
        // Over an entry, the tooltip is the full path, a blank line, then the list's advice.
        QCOMPARE(QStringList({toolTipAt(onEntry), toolTipAt(belowEntries)}),
                 QStringList({path + QStringLiteral("\n\n") + advice, advice}));
    }

    // In a font whose characters are all one width, in columns of characters.
    void elidedPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("shown");
        // "/data/a.csv" is 11 characters, exactly the 11 columns, so nothing is elided.
        QTest::newRow("fits") << "/data/a.csv" << 11 << "/data/a.csv";
        // The 32-character path in 24 columns keeps the 10-character "/loads.csv" tail and the
        // ellipsis, leaving 13 characters of folders taken from the front.
        QTest::newRow("the folders give way")
            << "/home/ada/data/archive/loads.csv" << 24 << "/home/ada/dat\u2026/loads.csv";
        // 11 columns hold just the ellipsis and the 10-character "/loads.csv", so no folder
        // character fits.
        QTest::newRow("no folder fits") << "/home/ada/loads.csv" << 11 << "\u2026/loads.csv";
        // At 10 columns the ellipsis plus tail would need 11, so the folders and their separator
        // go and the 9-character name shows whole.
        QTest::newRow("only the name fits") << "/home/ada/loads.csv" << 10 << "loads.csv";
        // The name then loses its own middle, as Qt elides it.
        QTest::newRow("the name alone is too wide")
            << "/home/ada/a-very-long-file-name.csv" << 13 << "a-ver\u2026e.csv";
        // A 20-character name with no folder into 9 columns: middle elision keeps 4 characters
        // from the front and 4 from the back, around the ellipsis.
        QTest::newRow("a name without folders") << "just-a-long-name.csv" << 9 << "just\u2026.csv";
    }

    void elidedPaths()
    {
        QFETCH(QString, path);
        QFETCH(int, columns);
        QFETCH(QString, shown);
        // A fixed-width face at 12 pixels gives every character the same advance, which is what
        // lets the rows count widths in characters.
        QFont mono(QStringLiteral("Liberation Mono"));
        mono.setPixelSize(12);
        const QFontMetrics metrics(mono);
        // The width passed is the advance of that many 'x' characters; for example, 11 columns is
        // the width of eleven x's.
        QCOMPARE(FilePathDelegate::elidedPath(path, metrics, metrics.horizontalAdvance(QString(columns, u'x'))), shown);
    }

    void moveButtonsCarryTheirArrows()
    {
        MainWindow window;
        for (QPushButton* button :
             {child<QPushButton>(window, "PushButton2"), child<QPushButton>(window, "PushButton7")}) {
            // Each move button carries a 32x32 icon in exactly one size, and the two images must
            // differ, so up and down do not show the same arrow.
            QCOMPARE(button->iconSize(), QSize(32, 32));
            QVERIFY(!button->icon().isNull());
            QCOMPARE(button->icon().availableSizes(), QList<QSize>({QSize(32, 32)}));
        }
        QVERIFY(child<QPushButton>(window, "PushButton2")->icon().pixmap(32).toImage() !=
                child<QPushButton>(window, "PushButton7")->icon().pixmap(32).toImage());
    }

    void pushButtonsUseTheLargerFont()
    {
        MainWindow window;
        QStringList wrong;
        for (const QPushButton* button : window.findChildren<QPushButton*>()) {
            // Exact match on 11.25 points and bold; every button that differs is listed by name,
            // so one failure shows all offenders.
            if (button->font().pointSizeF() != 11.25 || !button->font().bold())
                wrong << button->objectName();
        }
        QCOMPARE(wrong, QStringList());
        // The form's ten, and "Text layout…" added beside them.
        QCOMPARE(window.findChildren<QPushButton*>().size(), 11);
        // A non-button control stays at 9 points, so the larger size must not spread past the
        // buttons.
        QCOMPARE(child<QLineEdit>(window, "Text2")->font().pointSizeF(), 9.0);
    }

    void optionCaptionsAreNotCutOff()
    {
        MainWindow window;
        QStringList cut;
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            // Only radio buttons and check boxes are measured; push buttons are skipped.
            const bool radio = qobject_cast<QRadioButton*>(button);
            if (!radio && !qobject_cast<QCheckBox*>(button))
                continue;
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            // Asks the button's own style where the caption goes, given this button's state and
            // text.
            const QRect text = button->style()->subElementRect(
                radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
            // A caption counts as cut if its area runs past the widget's right edge, or is
            // narrower than the caption's advance in the button's font.
            if (text.right() >= button->width() ||
                text.width() < button->fontMetrics().horizontalAdvance(button->text()))
                cut << button->objectName();
        }
        QCOMPARE(cut, QStringList());
    }

    // The controls the benchmark and the screenshots drive by their readable names.
    void accessorsNameTheControls()
    {
        MainWindow window;
        const QList<QWidget*> controls{window.commaOption(), window.tableNameBox(), window.detectTypesBox(),
                                       window.startImportButton()};
        QStringList names;
        for (const QWidget* control : controls)
            names << control->objectName();
        // DetectTypes has no row in the controls table; this is the only place its name is
        // checked.
        QCOMPARE(names, QStringList({"Option6", "Text2", "DetectTypes", "PushButton1"}));
    }
};

// The Q_OBJECT class is declared in this source file, so its moc output is included right after
// registration.
QUARRYMARK_TEST(MainWindowTest)
#include "tst_mainwindow.moc"
