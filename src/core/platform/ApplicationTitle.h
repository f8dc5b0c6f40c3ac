#pragma once

#include <QString>

namespace quarrymark {

inline constexpr auto kProductName = "Quarrymark";

// The title made from a product name: cut before the last space, repeatedly while longer than 40
// characters. A name without any space is its own title.
QString MakeApplicationTitle(const QString& productName);

// The caption of every message box that names no title of its own.
QString ApplicationTitle();

} // namespace quarrymark
