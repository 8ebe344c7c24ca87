/*
 * Mirrors the drawing held in memory to one JSON file. update() arms a single delayed task; that
 * task and flush() both end in write(), which has writeFile() touch the disk and then deals with
 * logging, reporting and retrying. The unreadable_ flag links loading to saving: the constructor
 * sets it, and writeFile() must get past moveAside(), which clears it, before new content may take
 * the path.
 */
#include "screendraw/screen_drawing_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/atomic_file.h"
#include "core/regular_file.h"
#include "support/app_info.h"
#include "support/log.h"

namespace tolva {

namespace {

// exists() follows links, so a dangling link counts as occupying the path only through the second
// test.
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
    // No file is the normal state of an empty drawing, so unreadable_ stays false and nothing is
    // logged.
    if (!somethingAt(filePath_)) return;
    // Never an ordinary open: a FIFO in the file's place would block.
    const RegularFileContent file = RegularFile::read(filePath_);
    std::optional<AnnotationDocument> read;
    if (file.state == RegularFileContent::State::readable) read = decodeAnnotationDocument(file.bytes);
    if (read) {
        document_ = *read;
        return;
    }
    // Reached both when the file could not be read and when its bytes did not decode.
    unreadable_ = true;
    qCWarning(Log::app, "The stored screen drawing could not be read; drawing starts empty");
}

void ScreenDrawingStore::update(const AnnotationDocument& document) {
    // Returning here also leaves a save or retry that is already waiting at its time.
    if (document == document_) return;
    document_ = document;
    scheduleSave();
}

void ScreenDrawingStore::scheduleSave() {
    // Logged only when no save is waiting, so a quick run of changes gives one line.
    if (!saveTask_.isPending())
        qCDebug(Log::app, "Screen drawing changed: saved in %.2f s", double(kSaveDelay));
    // Each start replaces the waiting run: changes at 0 s and 0.2 s are written together at 0.55
    // s. A waiting retry is brought forward in the same way.
    saveTask_.start(kSaveDelay, [this] { write(); });
}

std::optional<ScreenDrawingSaveError> ScreenDrawingStore::flush() {
    // Cancelled before writing, because a failing write() arms the same task for its retry and
    // that must stay.
    saveTask_.cancel();
    return write();
}

std::optional<ScreenDrawingSaveError> ScreenDrawingStore::write() {
    std::optional<ScreenDrawingSaveError> error = writeFile();
    if (!error) {
        if (failing_) qCInfo(Log::app, "The screen drawing is saved again");
        failing_ = false;
        return error;
    }
    qCCritical(Log::app, "Could not save the screen drawing: %s", qUtf8Printable(error->message()));
    // Kept in memory and tried again until it is written; told once for the
    // whole run of failures.
    saveTask_.start(kRetryDelay, [this] { write(); });
    // failing_ is set before the handler runs, so isSaveFailing() is already true inside it and a
    // further failure there is not reported again.
    const bool first = !failing_;
    failing_ = true;
    if (first && onSaveFailed) onSaveFailed(*error);
    return error;
}

std::optional<ScreenDrawingSaveError> ScreenDrawingStore::moveAside() {
    if (!unreadable_) return std::nullopt;
    // The file may have gone since it was loaded; then nothing needs keeping and the flag is
    // cleared.
    if (!somethingAt(filePath_)) {
        unreadable_ = false;
        return std::nullopt;
    }
    const QString base = filePath_ + QStringLiteral(".unreadable-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // rename() never replaces an existing file, so earlier copies survive.
    for (int n = 1; n < 1000; ++n) {
        // The first try is the bare time stamp; a second copy within the same second gets "-2",
        // then "-3".
        const QString aside = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        if (somethingAt(aside)) continue;
        QFile current(filePath_);
        if (current.rename(aside)) {
            unreadable_ = false;
            qCWarning(Log::app, "Moved the unreadable screen drawing aside to %s", qUtf8Printable(aside));
            return std::nullopt;
        }
        // If the name is occupied now, it was taken between the test and the rename, so the next
        // number is tried. Otherwise the rename itself failed and its error is returned.
        if (somethingAt(aside)) continue;
        return ScreenDrawingSaveError{ScreenDrawingSaveError::Kind::moveAside, current.errorString()};
    }
    return ScreenDrawingSaveError{ScreenDrawingSaveError::Kind::moveAside, {}};
}

std::optional<ScreenDrawingSaveError> ScreenDrawingStore::writeFile() {
    // An empty drawing is stored as no file at all, which the constructor loads as an empty
    // document.
    if (document_.isEmpty()) {
        // An unreadable file is kept: there is nothing to put in its place.
        if (unreadable_ || !somethingAt(filePath_)) return std::nullopt;
        QFile file(filePath_);
        if (!file.remove())
            return ScreenDrawingSaveError{ScreenDrawingSaveError::Kind::remove, file.errorString()};
        return std::nullopt;
    }
    const QString folder = QFileInfo(filePath_).absolutePath();
    if (!AtomicFile::makeFolder(folder))
        return ScreenDrawingSaveError{ScreenDrawingSaveError::Kind::folder, folder};
    // Encoded before moveAside(), so a document that cannot be encoded leaves an unreadable file
    // where it is.
    const std::optional<QByteArray> bytes = encodeAnnotationDocument(document_);
    if (!bytes) return ScreenDrawingSaveError{ScreenDrawingSaveError::Kind::encoding, {}};
    // A failed move ends the save here, since writing on would replace the file that is to be
    // kept.
    if (auto error = moveAside()) return error;
    // What the user drew is theirs alone, whatever the umask.
    if (auto error = AtomicFile::write(filePath_, *bytes, AtomicFileAccess::ownerOnly))
        return ScreenDrawingSaveError{ScreenDrawingSaveError::Kind::write, error->message()};
    return std::nullopt;
}

}  // namespace tolva
