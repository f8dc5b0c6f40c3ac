#include "PointerImage.h"

#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

namespace quarrymark {
namespace {

// The hotspot of the first image of a pointer file: ICONDIR (reserved, type 2, count) followed by an entry
// whose two 16-bit fields after width, height, colours and reserved are the hotspot's x and y.
QPoint hotSpotOf(const QByteArray& header)
{
    if (header.size() < 6 + 8)
        return {};
    const auto word = [&](int offset) { return qFromLittleEndian<quint16>(header.constData() + offset); };
    if (word(0) != 0 || word(2) != 2 || word(4) == 0)
        return {};
    return {word(6 + 4), word(6 + 6)};
}

} // namespace

std::optional<QCursor> loadPointerFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QPoint hotSpot = hotSpotOf(file.peek(6 + 16));

    // The icon reader handles both kinds: a pointer file is an icon file of resource type 2.
    QImageReader reader(&file, "ico");
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return QCursor(QPixmap::fromImage(image), hotSpot.x(), hotSpot.y());
}

} // namespace quarrymark
