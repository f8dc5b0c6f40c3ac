/*
 * Makes a message-box caption from a product name: the last space-separated word is dropped, then
 * more while over 40 characters, and the rest is cut to 40; ApplicationTitle builds it once and
 * reuses it.
 */
#include "ApplicationTitle.h"

namespace quarrymark {
namespace {

constexpr qsizetype kMaximumTitleLength = 40;

QString cutBeforeLastSpace(const QString& text)
{
    const qsizetype space = text.lastIndexOf(u' ');
    return space < 0 ? text : text.left(space);
}

} // namespace

QString MakeApplicationTitle(const QString& productName)
{
    QString title = cutBeforeLastSpace(productName);
    while (title.size() > kMaximumTitleLength && title.contains(u' '))
        title = cutBeforeLastSpace(title);
    return title.left(kMaximumTitleLength);
}

QString ApplicationTitle()
{
    static const QString title = MakeApplicationTitle(QLatin1String(kProductName));
    return title;
}

} // namespace quarrymark
