/*
 * Saves annotated images as PNG files in a dated folder and records the result in the defaults.
 * save() first has createFolder() claim a new folder, then takes the items one at a time through
 * flattening, encoding and an atomic write, skipping those that fail. The defaults are written
 * last, after at least one file is in place, so they do not announce an empty folder.
 */
#include "pins/annotated_pin_recovery.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QLocale>

#include "common/export_error.h"
#include "common/image_exporter.h"
#include "core/annotation_flattener.h"
#include "core/atomic_file.h"
#include "platform/defaults_store.h"
#include "support/log.h"

namespace tolva {

namespace {

// Same-second saves get " (2)", " (3)", …; beyond this many something else is
// wrong.
constexpr int kMaximumSuffix = 1000;

}  // namespace

QString AnnotatedPinRecovery::fileName(int position) { return QStringLiteral("Pin %1.png").arg(position); }

AnnotatedPinRecovery::AnnotatedPinRecovery(IDefaultsStore& defaults, QString baseFolder,
                                           std::function<QDateTime()> now)
    : defaults_(defaults), baseFolder_(std::move(baseFolder)), now_(std::move(now)) {}

QString AnnotatedPinRecovery::folderName(const QDateTime& when) {
    // The C locale keeps the name the same under any user language. The quotes keep "at" as plain
    // text, since a bare "a" in the pattern stands for the AM/PM mark. With the year first, names
    // sort by time.
    return QLocale::c().toString(when, QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss"));
}

QString AnnotatedPinRecovery::createFolder() {
    const QString parent = QDir(baseFolder_).filePath(QStringLiteral("Tarnwick/Recovered Annotations"));
    // Cleared so that a value left by some earlier call is not reported as the reason; if it is
    // still 0 after a failure, the general text is logged.
    errno = 0;
    if (!AtomicFile::makeFolder(parent)) {
        // Copied at once, because logging may itself change errno.
        const int error = errno;
        qCCritical(Log::pins).noquote() << "Could not create annotation recovery folder:"
                                        << (error ? QString::fromLocal8Bit(std::strerror(error))
                                                  : QStringLiteral("The folder could not be created."));
        return {};
    }
    const QString name = folderName(now_());
    // If "2026-03-05 at 09.07.02" is taken, n = 2 tries "2026-03-05 at 09.07.02 (2)", and so on up
    // to "(1000)". Creating the folder is itself the test, so two saves cannot both claim one
    // name.
    for (int n = 1; n <= kMaximumSuffix; ++n) {
        const QString candidate =
            QDir(parent).filePath(n == 1 ? name : QStringLiteral("%1 (%2)").arg(name).arg(n));
        const std::optional<AtomicFileError> error = AtomicFile::makeNewFolder(candidate);
        if (!error) return candidate;
        // Only a name already in use is worth another try; other errors end the search.
        if (error->code != EEXIST) {
            qCCritical(Log::pins).noquote()
                << "Could not create annotation recovery folder:" << error->message();
            return {};
        }
    }
    qCCritical(Log::pins).noquote() << "Could not create annotation recovery folder:"
                                    << QStringLiteral("Too many recovery folders for one moment.");
    return {};
}

int AnnotatedPinRecovery::save(const std::vector<RecoveryItem>& items) {
    if (items.empty() || baseFolder_.isEmpty()) return 0;
    const QString folder = createFolder();
    if (folder.isEmpty()) return 0;

    int count = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const RecoveryItem& item = items[i];
        const std::optional<QImage> flattened =
            AnnotationFlattener::flattenedImage(item.image, item.document);
        if (!flattened) continue;
        const QSizeF points(item.naturalSize.width, item.naturalSize.height);
        const std::optional<QByteArray> png = ImageExporter::pngData(*flattened, points);
        std::optional<ExportError> error;
        if (!png) {
            error = ExportError::encodingFailed();
        } else {
            const QString path = QDir(folder).filePath(fileName(int(i) + 1));
            // A pin and the notes drawn on it are the user's own: owner only.
            error = ImageExporter::writeAtomically(path, *png, AtomicFileAccess::ownerOnly);
        }
        if (error) {
            qCCritical(Log::pins).noquote()
                << "Could not save an annotated pin before updating:" << error->message();
            continue;
        }
        // Counts files written, not positions: if the second of three items fails, the folder
        // holds "Pin 1.png" and "Pin 3.png" and the count is 2.
        ++count;
    }

    if (count == 0) {
        // Only this call's own folder, and only while it is empty.
        QDir().rmdir(folder);
        return 0;
    }
    defaults_.setValue(QString::fromLatin1(kFolderKey), folder);
    defaults_.setValue(QString::fromLatin1(kCountKey), count);
    return count;
}

}  // namespace tolva
