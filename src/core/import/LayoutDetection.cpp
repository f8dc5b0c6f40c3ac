#include "LayoutDetection.h"

namespace quarrymark {

// Placeholder until detection lands: judges nothing, so every run uses the options given.
FoundLayout findLayout(QByteArrayView, bool)
{
    FoundLayout found;
    found.reason = QStringLiteral("Layout detection is not built yet.");
    return found;
}

FoundLayout findFileLayout(const QString&)
{
    return findLayout({}, true);
}

ImportOptions withFoundLayout(const ImportOptions& options, const FoundLayout&)
{
    return options;
}

} // namespace quarrymark
