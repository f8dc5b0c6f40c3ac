#pragma once

#include "actions/MainWindowActions.h"

#include <QDialog>

#include <memory>

namespace Ui {
class PreviewDialog;
}

namespace quarrymark {

// The preview of one file-list entry: the file's first records as the import would read them with the
// options in force, shown as a table (a column per value the import sends, named as the new table's
// columns would be), with the encoding, the lines read, the separator hint and, when types are detected,
// the types of the records shown, and the layout detection finds for the file with the reasons, which "Use these
// settings" makes the main window's options. Modeless; the main window owns it and shows each new preview in it.
class PreviewDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PreviewDialog(QWidget* parent = nullptr);
    ~PreviewDialog() override;

    // Shows what previewEntry found, replacing what was shown.
    void showPreview(const EntryPreview& entry);
    // The file shown.
    const QString& path() const { return m_path; }

    // The longest part of a value a cell shows; the rest is cut off with "…".
    static constexpr int kShownValueLength = 200;

signals:
    // "Use these settings": the layout found for the file shown, to become the main window's options.
    void useLayoutRequested(const quarrymark::FoundLayout& found);

private:
    void showRecords(const FilePreview& preview);
    void showFoundLayout(const EntryPreview& entry);

    std::unique_ptr<Ui::PreviewDialog> m_form;
    QString m_path;
    FoundLayout m_found;
};

} // namespace quarrymark
