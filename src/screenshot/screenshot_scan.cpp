#include "screenshot/screenshot_scan.h"

#include <cerrno>
#include <charconv>

#include <dirent.h>

#include <QFile>
#include <QFileInfo>

#include "screenshot/screenshot_recognition.h"

namespace tolva {

QString ScreenshotScan::key(const Candidate& candidate) {
    const double seconds = double(candidate.date.toMSecsSinceEpoch()) / 1000.0;
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, seconds).ptr;
    return candidate.path + QLatin1Char('|') + QString::fromLatin1(text, int(end - text));
}

ScreenshotScan::Outcome ScreenshotScan::findNewest(const QString& folder, const QDateTime& after,
                                                   const std::set<QString>& known, const QDateTime& now,
                                                   const QString& customName) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        const int error = errno;
        return {error == EACCES || error == EPERM ? Result::accessDenied : Result::none, {}};
    }
    Outcome best;
    QDateTime bestDate;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name.startsWith(QLatin1Char('.'))) continue;
        if (!ScreenshotRecognition::isImageFileName(name)) continue;
        const QString path = folder + QLatin1Char('/') + name;
        const QFileInfo info(path);
        // No links (to folders or loops), no FIFOs or devices.
        if (info.isSymLink() || !info.isFile()) continue;
        QDateTime date = info.birthTime();
        if (!date.isValid()) date = info.lastModified();
        if (!date.isValid() || date < after) continue;
        const Candidate candidate{path, date};
        if (known.count(key(candidate))) continue;
        if (!ScreenshotRecognition::isScreenshot(path, customName)) continue;
        const QDateTime ordered = std::min(date, now);
        if (best.result != Result::candidate || ordered > bestDate) {
            best = {Result::candidate, candidate};
            bestDate = ordered;
        }
    }
    ::closedir(dir);
    return best;
}

}  // namespace tolva
