/*
 * Keeps the list of sample file paths in the settings store in a scrambled form, and reads it back
 * again. The paths are joined with "|", their UTF-8 bytes are taken one per character, and each
 * code is shifted by a repeating key within the range 1 to 255. registerSampleFiles writes this
 * list under SettingKey::Snapshot. LoadSampleFiles reads it back from the same key, appends the
 * listed files that exist, and then asks whether to open the samples folder.
 */
#include "SampleFiles.h"

#include "DesktopFolders.h"
#include "FileHelpers.h"
#include "filelist/FileListAccess.h"
#include "platform/SettingsStore.h"
#include "platform/TextDecoding.h"
#include "platform/UserInterface.h"

#include <QDir>

namespace quarrymark {
namespace {

constexpr char16_t kCodeRange = 255;

QString keyText()
{
    return QString::fromLatin1(kSampleListKey);
}

// One key character per text character, the key taken from its start again after its end.
template <typename Combine>
QString applyKey(const QString& text, const QString& key, UserInterface* ui, Combine combine)
{
    QString result;
    result.reserve(text.size());
    qsizetype keyPosition = 0;
    for (const QChar c : text) {
        if (ui)
            ui->pumpEvents();
        // With an empty key k stays 0 and the key position never moves.
        const int k = key.isEmpty() ? 0 : key.at(keyPosition).unicode();
        // The key position wraps, so a key of length 8 is used again from its start at the ninth
        // character.
        if (!key.isEmpty())
            keyPosition = (keyPosition + 1) % key.size();
        result.append(QChar(char16_t(combine(int(c.unicode()), k))));
    }
    return result;
}

} // namespace

QString DescrambleText(const QString& text, const QString& key, UserInterface* ui)
{
    // Undoing a scrambled code: if the text code is 105 and the key code is 110, d is -5 and the
    // result is 250.
    return applyKey(text, key, ui, [](int c, int k) {
        const int d = c - k;
        return d <= 0 ? d + kCodeRange : d;
    });
}

QString scrambleText(const QString& text, const QString& key)
{
    // Scrambling wraps around 255: 250 plus 110 is 360, which is stored as 105.
    return applyKey(text, key, nullptr, [](int p, int k) {
        const int d = p + k;
        return d > kCodeRange ? d - kCodeRange : d;
    });
}

QString sampleListText(const QStringList& paths)
{
    // fromLatin1 turns each UTF-8 byte into one code from 0 to 255, so a non-ASCII letter in a
    // path takes two characters.
    return scrambleText(QString::fromLatin1(paths.join(u'|').toUtf8()), keyText());
}

QStringList sampleListPaths(const QString& stored, UserInterface* ui)
{
    // Codes above 255 cannot come from a writer; they turn into "?" and so name no file.
    const QString text = decodeFileText(DescrambleText(stored, keyText(), ui).toLatin1());
    // An empty text is checked first because splitting it would give one empty piece instead of
    // none.
    if (text.isEmpty())
        return {};
    return text.split(u'|', Qt::KeepEmptyParts);
}

QString samplesFolder(const QString& programFolder)
{
    return programFolder + QStringLiteral("/Samples/");
}

QStringList sampleFilesIn(const QString& folder)
{
    const QDir dir(folder);
    QStringList paths;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        paths.append(dir.absoluteFilePath(name));
    return paths;
}

void registerSampleFiles(SettingsStore& settings, const QString& programFolder)
{
    // LoadSampleFiles reads this same key, so nothing can be loaded until this has run.
    settings.writeText(SettingKey::Snapshot, sampleListText(sampleFilesIn(samplesFolder(programFolder))));
}

QString sampleFolderQuestion()
{
    return QStringLiteral("Would you like this software to open the folder where these sample files are stored (so "
                          "that you can view them before working with them)?");
}

void LoadSampleFiles(FileListAccess& list, SettingsStore& settings, UserInterface& ui, DesktopFolders& desktop,
                     const QString& programFolder)
{
    // ListHasItem scans the list as it grows, so a path stored twice is appended only once.
    for (const QString& path : sampleListPaths(settings.readText(SettingKey::Snapshot), &ui)) {
        if (FileIsPresent(path) && !ListHasItem(list, path))
            list.append(path);
    }
    // The question is asked even when no file was added.
    if (ui.question(sampleFolderQuestion()))
        desktop.openFolder(samplesFolder(programFolder));
}

} // namespace quarrymark
