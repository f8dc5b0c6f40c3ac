#include "FilePathDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>

namespace quarrymark {

QString FilePathDelegate::elidedPath(const QString& path, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const QString ellipsis(QChar(0x2026));
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString name = path.mid(slash + 1);
    const QString tail = path.mid(slash); // the last separator and the name
    if (slash <= 0 || metrics.horizontalAdvance(ellipsis + tail) > width)
        return metrics.elidedText(name, Qt::ElideMiddle, width);

    // The longest start of the folders that leaves room for the ellipsis and the name.
    const QString folders = path.left(slash);
    qsizetype low = 0;
    qsizetype high = folders.size();
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(folders.left(middle) + ellipsis + tail) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    // Never half of a character that takes two UTF-16 units.
    if (low > 0 && folders.at(low - 1).isHighSurrogate())
        --low;
    return folders.left(low) + ellipsis + tail;
}

void FilePathDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->rect.width() <= 0 || option->text.isEmpty())
        return;
    // The room the style leaves for the text: the item's text rectangle less the margin it draws inside it.
    const QWidget* widget = option->widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, option, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    option->text = elidedPath(option->text, option->fontMetrics, text.width() - 2 * margin);
}

} // namespace quarrymark
