/*
 * Fills a non-modal preview dialog from one EntryPreview: path, encoding and line-count labels,
 * separator and quotes hints, the layout judged for the file, and a table of its first records.
 * showPreview sets the labels, then hands the entry to showFoundLayout and the FilePreview to
 * showRecords; when the read failed, only the failure text shows and the table is emptied. The
 * table has a "Fields" column followed by one column per first-line field, optional "Type" and
 * "Goes to" rows above the records, and a notes label that explains whichever marks appear. The
 * judged layout is kept in m_found so the layout button can emit a copy of it.
 */
#include "PreviewDialog.h"

#include "WindowLook.h"
#include "import/SqlText.h"
#include "ui_PreviewDialog.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidgetItem>

#include <algorithm>

namespace quarrymark {
namespace {

// A marked field count, and a value sent as NULL or a record not sent, are told apart by more than colour:
// the count says what it differs from, NULL is written out, and every such cell explains itself.
const QColor kMarkedBackground(255, 214, 170);
// Shades both the "Type" and the "Goes to" rows, setting them apart from record rows.
const QColor kTypesBackground(226, 236, 250);
// Upper bound in pixels on a column's width after it is sized to its contents; long values are cut
// there rather than widening the table.
constexpr int kWidestColumn = 240;

// Cuts a value to kShownValueLength characters, turns each line break into one ↵ and appends …
// only when characters were dropped.
QString shownValue(const QString& value)
{
    QString text = value.left(PreviewDialog::kShownValueLength);
    // A quoted field may hold line breaks; a row stays one line high.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\u21b5"));
    // The CRLF pair is replaced first; replacing lone \n and \r before it would turn "a\r\nb" into
    // "a↵↵b" instead of "a↵b".
    text.replace(u'\n', u'\u21b5');
    text.replace(u'\r', u'\u21b5');
    // Tests the full value's length, not the cut text, so a value of exactly kShownValueLength
    // characters gets no ellipsis.
    if (value.size() > PreviewDialog::kShownValueLength)
        text += u'\u2026';
    return text;
}

// Leaving out Qt::ItemIsEditable makes every cell selectable but read-only.
QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// The caveat depends on whether the preview read the whole file; otherwise it names the sampled
// size as kPreviewBytes in KB.
QString encodingText(const FilePreview& preview)
{
    return preview.wholeFile
               ? QStringLiteral("Encoding: %1 (judged from the whole file)").arg(preview.encoding)
               : QStringLiteral("Encoding: %1 (judged from the first %2 KB; the import judges the whole file)")
                     .arg(preview.encoding)
                     .arg(kPreviewBytes / 1024);
}

} // namespace

// Builds the form, then hides the four optional labels so that only showPreview decides when they
// appear.
PreviewDialog::PreviewDialog(QWidget* parent) : QDialog(parent), m_form(std::make_unique<Ui::PreviewDialog>())
{
    m_form->setupUi(this);
    setModal(false);
    setWindowIcon(applicationIcon());
    ApplyPlainColours(this);
    applyPushButtonFont(*this);
    connect(m_form->Buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    QTableWidget* table = m_form->RecordsTable;
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Each row is one text line high plus 6 pixels, matching shownValue's single-line values.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    m_form->HintLabel->hide();
    m_form->QuotesHintLabel->hide();
    m_form->FailureLabel->hide();
    m_form->NotesLabel->hide();
    // A copy: the options it sets show a new preview, which replaces the layout shown.
    connect(m_form->UseLayoutButton, &QPushButton::clicked, this,
            [this] { emit useLayoutRequested(FoundLayout(m_found)); });
}

PreviewDialog::~PreviewDialog() = default;

// Every label is set on each call, even to empty text, so nothing from the previously shown file
// remains.
void PreviewDialog::showPreview(const EntryPreview& entry)
{
    m_path = entry.path;
    setWindowTitle(QStringLiteral("Preview - ") + QFileInfo(entry.path).fileName());
    m_form->PathLabel->setText(entry.path);
    // An empty failure string is what marks a successful read.
    const bool read = entry.failure.isEmpty();
    m_form->FailureLabel->setText(entry.failure);
    m_form->FailureLabel->setVisible(!read);
    m_form->EncodingLabel->setVisible(read);
    m_form->LinesLabel->setVisible(read);
    const FilePreview& preview = entry.preview;
    m_form->EncodingLabel->setText(read ? encodingText(preview) : QString());
    m_form->LinesLabel->setText(read ? QStringLiteral("Lines read: %1").arg(preview.linesRead) : QString());
    const bool hint = read && !preview.suggestedSeparatorLabel.isEmpty();
    m_form->HintLabel->setText(
        hint ? QStringLiteral("This file looks separated by '%1'").arg(preview.suggestedSeparatorLabel) : QString());
    m_form->HintLabel->setVisible(hint);
    const bool quotesHint = read && preview.suggestQuotedFields;
    m_form->QuotesHintLabel->setText(
        quotesHint ? QStringLiteral("Field counts differ and the lines hold double quotes: perhaps tick \"Fields may "
                                    "be enclosed in double quotes\"")
                   : QString());
    m_form->QuotesHintLabel->setVisible(quotesHint);
    showFoundLayout(entry);
    // On failure an empty FilePreview is passed, giving zero rows and columns and thus clearing
    // the old records.
    showRecords(read ? preview : FilePreview{});
}

// Shown whether or not the options find each file's layout: it is how a person learns a file's layout without
// opening it elsewhere, and the button keeps it.
void PreviewDialog::showFoundLayout(const EntryPreview& entry)
{
    // Kept so the layout button can emit the layout shown now, even after the options change.
    m_found = entry.found;
    const bool read = entry.failure.isEmpty();
    m_form->FoundLayoutGroup->setVisible(read);
    m_form->FoundLayoutLabel->setText(m_found.judged
                                          ? m_found.explanation.join(u'\n')
                                          : QStringLiteral("Cannot judge this file's layout: %1").arg(m_found.reason));
    // Enabled only for a read file whose layout was judged; otherwise the label gives the reason
    // instead.
    m_form->UseLayoutButton->setEnabled(read && m_found.judged);
}

void PreviewDialog::showRecords(const FilePreview& preview)
{
    QTableWidget* table = m_form->RecordsTable;
    // clear() removes the items and header labels of the previous preview before the counts are
    // reset.
    table->clear();
    const int valueCount = preview.firstLineFieldCount;
    const bool types = !preview.columnTypes.isEmpty();
    const bool targets = !preview.columnTargets.isEmpty();
    // Fixed rows stack above the records: with both types and targets, Type is row 0, Goes to row
    // 1 and records start at 2; with neither, records start at 0.
    const int targetsRow = types ? 1 : 0;
    const int firstRecordRow = targetsRow + (targets ? 1 : 0);
    table->setColumnCount(preview.records.isEmpty() ? 0 : valueCount + 1);
    table->setRowCount(preview.records.isEmpty() ? 0 : firstRecordRow + int(preview.records.size()));

    QStringList headers{QStringLiteral("Fields")};
    // Column count follows the first line's field count; columnNames.value() yields empty text for
    // a position past its end.
    for (int position = 0; position < valueCount; ++position) {
        // The names a new table's columns get; c1, c2, ... where the first line does not name them.
        headers.append(preview.columnNames.isEmpty() ? QStringLiteral("c%1").arg(position + 1)
                                                     : preview.columnNames.value(position));
    }
    table->setHorizontalHeaderLabels(headers);

    QStringList rowLabels;
    if (types) {
        rowLabels.append(QStringLiteral("Type"));
        QTableWidgetItem* label = cell(QString());
        label->setBackground(kTypesBackground);
        table->setItem(0, 0, label);
        for (int position = 0; position < valueCount; ++position) {
            QTableWidgetItem* item = cell(columnTypeText(preview.columnTypes.value(position)));
            item->setBackground(kTypesBackground);
            item->setToolTip(QStringLiteral("Judged from the records shown only; the import reads every line."));
            table->setItem(0, position + 1, item);
        }
    }
    if (targets) {
        // Appending by column names: the table column each field fills.
        rowLabels.append(QStringLiteral("Goes to"));
        QTableWidgetItem* label = cell(QString());
        label->setBackground(kTypesBackground);
        table->setItem(targetsRow, 0, label);
        for (int position = 0; position < valueCount; ++position) {
            QTableWidgetItem* item = cell(preview.columnTargets.value(position));
            item->setBackground(kTypesBackground);
            table->setItem(targetsRow, position + 1, item);
        }
    }

    bool anyMarked = false;
    bool anyNotSent = false;
    for (qsizetype r = 0; r < preview.records.size(); ++r) {
        const PreviewRecord& record = preview.records.at(r);
        const int row = firstRecordRow + int(r);
        // Vertical header labels carry the file's line numbers, not record indexes.
        rowLabels.append(QString::number(record.lineNumber));
        QTableWidgetItem* count = cell(QString::number(record.fieldCount));
        // A differing count shows both numbers, for example "5 ≠ 4" when the first line has 4
        // fields.
        if (record.countDiffers) {
            anyMarked = true;
            count->setText(QStringLiteral("%1 \u2260 %2").arg(record.fieldCount).arg(preview.firstLineFieldCount));
            count->setBackground(kMarkedBackground);
            count->setToolTip(QStringLiteral("%1 fields; the first line has %2.")
                                  .arg(record.fieldCount)
                                  .arg(preview.firstLineFieldCount));
        }
        table->setItem(row, 0, count);
        anyNotSent = anyNotSent || !record.sent;
        for (int position = 0; position < valueCount; ++position) {
            // A record shorter than the first line shows NULL in its missing positions, since
            // value() past the end gives a null QVariant.
            const QVariant value = record.values.value(position);
            QTableWidgetItem* item = cell(value.isNull() ? QStringLiteral("NULL") : shownValue(value.toString()));
            if (value.isNull()) {
                QFont font = item->font();
                font.setItalic(true);
                item->setFont(font);
                item->setForeground(Qt::gray);
                item->setToolTip(QStringLiteral("Sent as NULL"));
            }
            // Applied after the NULL styling, so for an unsent record this tooltip replaces "Sent
            // as NULL".
            if (!record.sent) {
                item->setForeground(Qt::gray);
                item->setToolTip(QStringLiteral("Not sent as a row with these options"));
                // What the grey says, for a screen reader.
                item->setData(Qt::AccessibleDescriptionRole, QStringLiteral("not sent"));
            }
            table->setItem(row, position + 1, item);
        }
    }
    table->setVerticalHeaderLabels(rowLabels);
    // Leaves no cell current, so no cell of the previous file stays highlighted.
    table->setCurrentItem(nullptr);
    table->resizeColumnsToContents();
    // Each column is first sized to its contents, then capped at kWidestColumn.
    for (int column = 0; column < table->columnCount(); ++column)
        table->setColumnWidth(column, std::min(table->columnWidth(column), kWidestColumn));

    // Notes are added only for marks that actually appear, so the label hides when nothing needs
    // explaining.
    QStringList notes;
    if (anyMarked)
        notes.append(QStringLiteral("Marked: records whose field count differs from the first line's."));
    if (anyNotSent)
        notes.append(QStringLiteral("Grey: records the import does not send as rows with these options."));
    if (types)
        notes.append(QStringLiteral("Types judged from the records shown only; the import reads the whole file."));
    if (!preview.missingColumns.isEmpty())
        notes.append(QStringLiteral("Table columns not in the file: ") +
                     preview.missingColumns.join(QStringLiteral("; ")));
    if (!preview.matchRefusal.isEmpty())
        notes.append(QStringLiteral("The file would be skipped: ") + preview.matchRefusal);
    m_form->NotesLabel->setText(notes.join(u'\n'));
    m_form->NotesLabel->setVisible(!notes.isEmpty());
}

} // namespace quarrymark
