/*
 * Draws a push button with its icon centred above a word-wrapped caption. sizeHint measures the
 * caption wrapped at three icon widths and stacks it under the icon with a small gap, adding the
 * style's button margin on every side. paintEvent lets the style draw only the bevel, then places
 * the picture and the text itself inside the contents rectangle, which is shifted while the button
 * is down or checked.
 */
#include "IconAboveTextButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace quarrymark {

IconAboveTextButton::IconAboveTextButton(QWidget* parent) : QPushButton(parent) {}

QSize IconAboveTextButton::sizeHint() const
{
    const QSize picture = iconSize();
    // The caption may wrap at three icon widths; the 1000-pixel height only gives boundingRect
    // room to grow. For example, a 32-pixel icon lets each caption line reach 96 pixels.
    const QRect caption =
        fontMetrics().boundingRect(QRect(0, 0, picture.width() * 3, 1000), Qt::AlignHCenter | Qt::TextWordWrap, text());
    const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, this);
    return {qMax(picture.width(), caption.width()) + 2 * margin,
            picture.height() + kSpacing + caption.height() + 2 * margin};
}

void IconAboveTextButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);

    // The style draws the bevel only; picture and caption are placed here.
    QStyleOptionButton bevel = option;
    bevel.text.clear();
    bevel.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, bevel);

    QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    if (isDown() || isChecked())
        contents.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                           style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));

    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    const QRect textBounds = fontMetrics().boundingRect(contents, flags, text());
    // Without an icon, neither its height nor the gap is reserved, so the caption alone is
    // centred.
    const QSize picture = icon().isNull() ? QSize(0, 0) : iconSize();
    const int gap = picture.isEmpty() ? 0 : kSpacing;
    // The icon, gap and caption are centred together as one block; when they are taller than the
    // contents, qMax keeps the block at the top instead of letting it start above it.
    const int top = contents.top() + qMax(0, (contents.height() - picture.height() - gap - textBounds.height()) / 2);

    if (!picture.isEmpty()) {
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        const QPixmap pixmap = icon().pixmap(picture, devicePixelRatio(), mode);
        painter.drawPixmap(contents.left() + (contents.width() - picture.width()) / 2, top, pixmap);
    }
    const QRect textRect(contents.left(), top + picture.height() + gap, contents.width(),
                         contents.bottom() - (top + picture.height() + gap) + 1);
    painter.drawItemText(textRect, flags, palette(), isEnabled(), text(), QPalette::ButtonText);
}

} // namespace quarrymark
