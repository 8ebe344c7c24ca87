#include "pins/annotated_pin_recovery.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include "common/export_error.h"
#include "common/image_exporter.h"
#include "core/annotation_flattener.h"
#include "platform/defaults_store.h"
#include "support/log.h"

namespace tolva {

namespace {

// Same-second saves get " (2)", " (3)", …; beyond this many something else is
// wrong.
constexpr int kMaximumSuffix = 1000;

// A window title that can stand as a file name: one path component, not
// hidden, not too long.
bool usableName(const QString& name) {
    return !name.trimmed().isEmpty() && name.size() <= 200 && !name.contains(QLatin1Char('/')) &&
           !name.contains(QChar(0)) && !name.startsWith(QLatin1Char('.'));
}

}  // namespace

QStringList AnnotatedPinRecovery::fileNames(const std::vector<RecoveryItem>& items) {
    QStringList names;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const QString base =
            usableName(items[i].name) ? items[i].name.trimmed() : QStringLiteral("Pin %1").arg(i + 1);
        QString name = base + QStringLiteral(".png");
        for (int n = 2; names.contains(name, Qt::CaseInsensitive); ++n)
            name = QStringLiteral("%1 (%2).png").arg(base).arg(n);
        names << name;
    }
    return names;
}

AnnotatedPinRecovery::AnnotatedPinRecovery(IDefaultsStore& defaults, QString baseFolder,
                                           std::function<QDateTime()> now)
    : defaults_(defaults), baseFolder_(std::move(baseFolder)), now_(std::move(now)) {}

QString AnnotatedPinRecovery::folderName(const QDateTime& when) {
    return QLocale::c().toString(when, QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss"));
}

QString AnnotatedPinRecovery::createFolder() {
    const QString parent = QDir(baseFolder_).filePath(QStringLiteral("Tarnwick/Recovered Annotations"));
    errno = 0;
    if (!QDir().mkpath(parent)) {
        const int error = errno;
        qCCritical(Log::pins).noquote() << "Could not create annotation recovery folder:"
                                        << (error ? QString::fromLocal8Bit(std::strerror(error))
                                                  : QStringLiteral("The folder could not be created."));
        return {};
    }
    const QString name = folderName(now_());
    for (int n = 1; n <= kMaximumSuffix; ++n) {
        const QString candidate =
            QDir(parent).filePath(n == 1 ? name : QStringLiteral("%1 (%2)").arg(name).arg(n));
        // mkdir fails on an existing folder, so a folder made here is new.
        if (QDir().mkdir(candidate)) return candidate;
        const int error = errno;
        if (!QFileInfo::exists(candidate)) {
            qCCritical(Log::pins).noquote() << "Could not create annotation recovery folder:"
                                            << QString::fromLocal8Bit(std::strerror(error));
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

    const QStringList names = fileNames(items);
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
            const QString path = QDir(folder).filePath(names[qsizetype(i)]);
            // A pin and the notes drawn on it are the user's own: owner only.
            error = ImageExporter::writeAtomically(path, *png, AtomicFileAccess::ownerOnly);
        }
        if (error) {
            qCCritical(Log::pins).noquote()
                << "Could not save an annotated pin for recovery:" << error->message();
            continue;
        }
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
