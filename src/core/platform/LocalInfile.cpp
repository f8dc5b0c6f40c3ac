#include "LocalInfile.h"

#include "ServerErrors.h"

#include <algorithm>
#include <cstring>

namespace quarrymark::localinfile {

int init(void** handle, const char* fileName, void* userData)
{
    auto* source = static_cast<LocalInfileSource*>(userData);
    *handle = source;
    source->position = 0;
    source->asked = fileName ? QByteArray(fileName) : QByteArray();
    source->refused = !fileName || source->name.isEmpty() || source->name != QByteArrayView(fileName);
    return source->refused ? 1 : 0;
}

int read(void* handle, char* buffer, unsigned int size)
{
    auto* source = static_cast<LocalInfileSource*>(handle);
    if (source->refused)
        return -1;
    const qsizetype count = std::min<qsizetype>(size, source->data.size() - source->position);
    std::memcpy(buffer, source->data.data() + source->position, std::size_t(count));
    source->position += count;
    return int(count);
}

void end(void*) {}

int error(void* handle, char* message, unsigned int size)
{
    const auto* source = static_cast<const LocalInfileSource*>(handle);
    // The name is the server's: on a statement of the import's own it differs from the rows' name, on any other
    // statement there are no rows at all. Either way the person learns which file was wanted.
    const QByteArray text = "The server asked for a file other than the rows being sent; none was sent (it asked for " +
                            source->asked + ").";
    if (size > 0) {
        const std::size_t count = std::min<std::size_t>(std::size_t(text.size()), size - 1);
        std::memcpy(message, text.constData(), count);
        message[count] = '\0';
    }
    return int(servererror::kLocalInfileRejected);
}

} // namespace quarrymark::localinfile
