#pragma once

#include <QString>
#include <QStringList>

namespace quarrymark {

class DesktopFolders;
class FileListAccess;
class SettingsStore;
class UserInterface;

// The fixed key with which the list of sample paths is kept.
inline constexpr auto kSampleListKey = "marigold";

// Undoes scrambleText: each character code less the code of the key character at its place (the key
// repeats), plus 255 when that is not above zero. Same length as the text. Lets pending events run once per
// character when a user interface is given.
QString DescrambleText(const QString& text, const QString& key, UserInterface* ui = nullptr);

// Each character code (1 to 255) plus the code of the key character at its place, less 255 above 255.
QString scrambleText(const QString& text, const QString& key);

// The stored form of the sample paths: joined by "|", the UTF-8 bytes taken as codes 1 to 255, scrambled.
QString sampleListText(const QStringList& paths);
// The sample paths in their stored form; empty pieces are kept, an empty list gives no pieces.
QStringList sampleListPaths(const QString& stored, UserInterface* ui = nullptr);

// The folder of the sample files beside the program, with a trailing "/".
QString samplesFolder(const QString& programFolder);

// The sample files of the folder, sorted by name, as full paths.
QStringList sampleFilesIn(const QString& folder);

// Records the sample files beside the program in the settings store, for LoadSampleFiles to find (the
// installation step; the program itself never writes this).
void registerSampleFiles(SettingsStore& settings, const QString& programFolder);

// Appends every recorded sample file that exists and is not listed yet (exact text), then offers to open
// the samples folder. Throws Failure; the button's handler, loadSampleFilesClicked, reports it.
void LoadSampleFiles(FileListAccess& list, SettingsStore& settings, UserInterface& ui, DesktopFolders& desktop,
                     const QString& programFolder);

QString sampleFolderQuestion();

} // namespace quarrymark
