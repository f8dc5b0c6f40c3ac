#pragma once

#include <QString>

namespace quarrymark {

// The folder of the program's support files (Samples/, HAND-M.CUR, drag.ico, x/o.cjs) for a program that lies
// in applicationFolder: that folder itself when it holds them (a build folder, or files copied beside the
// program), otherwise share/quarrymark beside the program's bin/ folder, or beside the libexec/ that holds a
// set-up program's libexec/quarrymark/ (an installation). When neither holds them, the program's own folder, so
// that every support file counts as missing.
QString supportFolder(const QString& applicationFolder);

} // namespace quarrymark
