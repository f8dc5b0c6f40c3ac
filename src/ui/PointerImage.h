#pragma once

#include <QCursor>
#include <QString>

#include <optional>

namespace quarrymark {

// The hand pointer and the drag pointer, files beside the program.
inline constexpr auto kHandPointerFile = "HAND-M.CUR";
inline constexpr auto kDragPointerFile = "drag.ico";

// Loads a Windows pointer (.cur) or icon (.ico) file as a pointer. A .cur file's own hotspot is used; an
// icon has none, so it points with its top-left corner. Nothing when the file is missing or not a
// readable image, so the caller keeps the standard pointer.
std::optional<QCursor> loadPointerFile(const QString& path);

} // namespace quarrymark
