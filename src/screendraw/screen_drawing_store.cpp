#include "screendraw/screen_drawing_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "support/app_info.h"
#include "support/log.h"

namespace tolva {

namespace {

bool somethingAt(const QString& path) { return QFileInfo(path).exists() || QFileInfo(path).isSymLink(); }

}  // namespace

QString ScreenDrawingSaveError::message() const {
    QString what;
    switch (kind) {
        case Kind::folder:
            what = QStringLiteral("The folder could not be created.");
            break;
        case Kind::encoding:
            what = QStringLiteral("The drawing could not be encoded.");
            break;
        case Kind::write:
            what = QStringLiteral("The file could not be written.");
            break;
        case Kind::remove:
            what = QStringLiteral("The file could not be removed.");
            break;
        case Kind::moveAside:
            what = QStringLiteral("The unreadable file could not be moved aside.");
            break;
    }
    return detail.isEmpty() ? what : what + QLatin1Char(' ') + detail;
}

QString ScreenDrawingStore::defaultPath() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QLatin1Char('/') + AppInfo::bundleIdentifier() + QStringLiteral("/screen-drawing.json");
}

ScreenDrawingStore::ScreenDrawingStore(QString filePath, IScheduler& scheduler)
    : filePath_(std::move(filePath)), scheduler_(scheduler), saveTask_(scheduler) {
    if (!somethingAt(filePath_)) return;
    QFile file(filePath_);
    std::optional<AnnotationDocument> read;
    if (file.open(QIODevice::ReadOnly)) read = decodeAnnotationDocument(file.readAll());
    if (read) {
        document_ = *read;
        return;
    }
    unreadable_ = true;
    qCWarning(Log::app, "The stored screen drawing could not be read; drawing starts empty");
}

void ScreenDrawingStore::update(const AnnotationDocument& document) {
    if (document == document_) return;
    document_ = document;
    scheduleSave();
}

void ScreenDrawingStore::scheduleSave() {
    saveTask_.start(kSaveDelay, [this] { write(); });
}

std::optional<ScreenDrawingSaveError> ScreenDrawingStore::flush() {
    saveTask_.cancel();
    return write();
}

std::optional<ScreenDrawingSaveError> ScreenDrawingStore::write() {
    std::optional<ScreenDrawingSaveError> error = writeFile();
    if (error) {
        qCCritical(Log::app, "Could not save the screen drawing: %s", qUtf8Printable(error->message()));
        if (onSaveFailed) onSaveFailed(*error);
    }
    return error;
}

std::optional<ScreenDrawingSaveError> ScreenDrawingStore::moveAside() {
    if (!unreadable_) return std::nullopt;
    if (!somethingAt(filePath_)) {
        unreadable_ = false;
        return std::nullopt;
    }
    const QString base = filePath_ + QStringLiteral(".unreadable-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // rename() never replaces an existing file, so earlier copies survive.
    for (int n = 1; n < 1000; ++n) {
        const QString aside = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        if (somethingAt(aside)) continue;
        QFile current(filePath_);
        if (current.rename(aside)) {
            unreadable_ = false;
            qCWarning(Log::app, "Moved the unreadable screen drawing aside to %s", qUtf8Printable(aside));
            return std::nullopt;
        }
        if (somethingAt(aside)) continue;
        return ScreenDrawingSaveError{ScreenDrawingSaveError::Kind::moveAside, current.errorString()};
    }
    return ScreenDrawingSaveError{ScreenDrawingSaveError::Kind::moveAside, {}};
}

std::optional<ScreenDrawingSaveError> ScreenDrawingStore::writeFile() {
    if (document_.isEmpty()) {
        // An unreadable file is kept: there is nothing to put in its place.
        if (unreadable_ || !somethingAt(filePath_)) return std::nullopt;
        QFile file(filePath_);
        if (!file.remove())
            return ScreenDrawingSaveError{ScreenDrawingSaveError::Kind::remove, file.errorString()};
        return std::nullopt;
    }
    const QString folder = QFileInfo(filePath_).absolutePath();
    if (!QDir().mkpath(folder)) return ScreenDrawingSaveError{ScreenDrawingSaveError::Kind::folder, folder};
    const std::optional<QByteArray> bytes = encodeAnnotationDocument(document_);
    if (!bytes) return ScreenDrawingSaveError{ScreenDrawingSaveError::Kind::encoding, {}};
    if (auto error = moveAside()) return error;
    QSaveFile out(filePath_);
    if (!out.open(QIODevice::WriteOnly))
        return ScreenDrawingSaveError{ScreenDrawingSaveError::Kind::write, out.errorString()};
    // What the user drew is theirs alone, whatever the umask.
    if (!out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QString reason = out.errorString();
        out.cancelWriting();
        return ScreenDrawingSaveError{ScreenDrawingSaveError::Kind::write, reason};
    }
    if (out.write(*bytes) != bytes->size()) {
        const QString reason = out.errorString();
        out.cancelWriting();
        return ScreenDrawingSaveError{ScreenDrawingSaveError::Kind::write, reason};
    }
    if (!out.commit()) return ScreenDrawingSaveError{ScreenDrawingSaveError::Kind::write, out.errorString()};
    return std::nullopt;
}

}  // namespace tolva
