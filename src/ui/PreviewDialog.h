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
// the types of the records shown. Modeless; the main window owns it and shows each new preview in it.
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

private:
    void showRecords(const FilePreview& preview);

    std::unique_ptr<Ui::PreviewDialog> m_form;
    QString m_path;
};

} // namespace quarrymark
