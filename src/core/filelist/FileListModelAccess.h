#pragma once

#include "FileListAccess.h"
#include "FileListModel.h"

namespace quarrymark {

// The file list model as the adders see it.
class FileListModelAccess : public FileListAccess
{
public:
    explicit FileListModelAccess(FileListModel& model) : m_model(model) {}

    int count() const override { return m_model.count(); }
    QString entryText(int row) const override { return m_model.text(row + 1); }
    void append(const QString& text) override { m_model.append(text); }

private:
    FileListModel& m_model;
};

} // namespace quarrymark
