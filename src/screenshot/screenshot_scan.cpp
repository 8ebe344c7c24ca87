/*
 * Searches folders for the newest screenshot that has not been shown yet. Each entry passes a
 * chain of filters, on name, file type, date, the known set and finally recognition, and the
 * survivors compete on date and then path across all the folders. The single-folder form only
 * builds one place and hands it on.
 */
#include "screenshot/screenshot_scan.h"

#include <cerrno>
#include <charconv>

#include <dirent.h>

#include <QFile>
#include <QFileInfo>

#include "screenshot/screenshot_recognition.h"

namespace tolva {

QString ScreenshotScan::key(const Candidate& candidate) {
    // Milliseconds become seconds in the shortest text that reads back as the same double,
    // whatever the locale: 1700000000500 gives "1700000000.5". Changing this text would make files
    // in an existing known set look new.
    const double seconds = double(candidate.date.toMSecsSinceEpoch()) / 1000.0;
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, seconds).ptr;
    return candidate.path + QLatin1Char('|') + QString::fromLatin1(text, int(end - text));
}

ScreenshotScan::Outcome ScreenshotScan::findNewest(const QString& folder, const QDateTime& after,
                                                   const std::set<QString>& known, const QDateTime& now,
                                                   const QString& customName) {
    ScreenshotPlace place{folder, {}};
    // Folded the same way as hasScreenshotName folds its custom name; an empty name adds no
    // prefix.
    if (!customName.isEmpty()) place.rules.customPrefixes.append(customName.normalized(QString::NormalizationForm_C).toLower());
    return findNewest(std::vector<ScreenshotPlace>{place}, after, known, now);
}

ScreenshotScan::Outcome ScreenshotScan::findNewest(const std::vector<ScreenshotPlace>& places,
                                                   const QDateTime& after, const std::set<QString>& known,
                                                   const QDateTime& now) {
    Outcome best;
    QDateTime bestDate;
    bool denied = false;
    for (const ScreenshotPlace& place : places) {
        DIR* dir = ::opendir(QFile::encodeName(place.folder).constData());
        if (!dir) {
            const int error = errno;
            // Other failures, such as a missing folder, count as a folder without screenshots.
            if (error == EACCES || error == EPERM) denied = true;
            continue;
        }
        while (const dirent* entry = ::readdir(dir)) {
            const QString name = QFile::decodeName(entry->d_name);
            if (name.startsWith(QLatin1Char('.'))) continue;
            if (!ScreenshotRecognition::isImageFileName(name)) continue;
            const QString path = place.folder + QLatin1Char('/') + name;
            const QFileInfo info(path);
            // No links (to folders or loops), no FIFOs or devices.
            if (info.isSymLink() || !info.isFile()) continue;
            QDateTime date = info.birthTime();
            if (!date.isValid()) date = info.lastModified();
            if (!date.isValid() || date < after) continue;
            const Candidate candidate{path, date};
            // The key uses the file's real date, not the one capped at now, which would differ
            // from scan to scan.
            if (known.count(key(candidate))) continue;
            // Comes last because it may read an extended attribute from the file.
            if (!ScreenshotRecognition::isScreenshot(path, place.rules)) continue;
            // With now at 12:00, files dated 12:05 and 13:00 both count as 12:00, and the greater
            // path wins. The candidate keeps its real date.
            const QDateTime ordered = std::min(date, now);
            const bool newer = best.result != Result::candidate || ordered > bestDate ||
                               (ordered == bestDate && path > best.candidate.path);
            if (newer) {
                best = {Result::candidate, candidate};
                bestDate = ordered;
            }
        }
        ::closedir(dir);
    }
    if (best.result != Result::candidate && denied) best.result = Result::accessDenied;
    return best;
}

}  // namespace tolva
