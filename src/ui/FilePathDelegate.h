#pragma once

#include <QStyledItemDelegate>

class QFontMetrics;

namespace quarrymark {

// Draws a file-list entry so that its file name stays in view: a path wider than its column loses the end of
// its folders, where the ellipsis goes ("/home/ada/da…/loads.csv"), and a name too wide on its own loses its
// own middle. The entry itself, and what the list gives a screen reader or a drag, stay the whole path.
class FilePathDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The path as it fits in width pixels of that font.
    static QString elidedPath(const QString& path, const QFontMetrics& metrics, int width);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace quarrymark
