#include "core/notes_file_store.h"

#include "core/atomic_file.h"
#include "core/regular_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QStringDecoder>

namespace tolva {

namespace {

Q_LOGGING_CATEGORY(lcNotes, "com.brellin.tarnwick.app")

bool somethingAt(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

}  // namespace

QUrl NotesFileStore::defaultUrl(const QString& bundleIdentifier) {
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
    return QUrl::fromLocalFile(data + QLatin1Char('/') + bundleIdentifier + QStringLiteral("/notes.txt"));
}

QString NotesFileStore::load() const { return read().text; }

NotesFileContent NotesFileStore::read() const {
    const QFileInfo info(path());
    const auto unreadable = [](NotesFileProblem problem, QString error = {}) {
        NotesFileContent found;
        found.state = NotesFileState::Unreadable;
        found.problem = problem;
        found.systemError = std::move(error);
        return found;
    };
    if (info.isFile() && info.size() > kMaximumBytes) {
        NotesFileContent found = unreadable(NotesFileProblem::tooLarge);
        found.tooLarge = true;
        found.bytes = info.size();
        return found;
    }
    // Never an ordinary open: a FIFO put in the note's place would block the
    // start for good.
    const RegularFileContent file = RegularFile::read(path(), kMaximumBytes);
    switch (file.state) {
        case RegularFileContent::State::absent:
            return {};
        case RegularFileContent::State::notRegular:
            return unreadable(info.isDir() ? NotesFileProblem::folder : NotesFileProblem::notRegular);
        case RegularFileContent::State::unreadable:
            if (info.isSymLink() && !info.exists()) return unreadable(NotesFileProblem::danglingLink);
            return unreadable(NotesFileProblem::readFailed, file.error);
        case RegularFileContent::State::readable:
            break;
    }
    // Stateless: a sequence cut off at the end is an error too. A byte order
    // mark stays in the text, so that it is written back as it was.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(file.bytes);
    if (decoder.hasError()) return unreadable(NotesFileProblem::notText);
    NotesFileContent found;
    found.text = std::move(text);
    found.state = NotesFileState::Readable;
    return found;
}

bool NotesFileStore::isUnreadable() const {
    // As read() finds it, without making the text: this runs at every save.
    const QFileInfo info(path());
    if (!somethingAt(path())) return false;
    if (info.isFile() && info.size() > kMaximumBytes) return true;
    const RegularFileContent file = RegularFile::read(path(), kMaximumBytes);
    switch (file.state) {
        case RegularFileContent::State::absent:
            return false;
        case RegularFileContent::State::notRegular:
        case RegularFileContent::State::unreadable:
            return true;
        case RegularFileContent::State::readable:
            break;
    }
    return !file.bytes.isValidUtf8();
}

std::optional<NotesFileError> NotesFileStore::moveAsideIfUnreadable() const {
    if (!isUnreadable()) return std::nullopt;
    const QString file = path();
    const QString base = file + QStringLiteral(".unreadable-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // rename() never replaces an existing file, so earlier copies survive.
    for (int n = 1; n < 1000; ++n) {
        const QString aside = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        if (somethingAt(aside)) continue;
        QFile current(file);
        if (current.rename(aside)) {
            qCWarning(lcNotes) << "The notes file could not be read as UTF-8 text of at most" << kMaximumBytes
                               << "bytes; moved it aside to" << aside;
            return std::nullopt;
        }
        if (somethingAt(aside)) continue;
        return NotesFileError{current.errorString()};
    }
    return NotesFileError{QStringLiteral("No free name to move the unreadable notes file aside")};
}

std::optional<NotesFileError> NotesFileStore::save(const QString& text) const {
    const QString file = path();
    const QString folder = QFileInfo(file).absolutePath();
    if (!AtomicFile::makeFolder(folder))
        return NotesFileError{QStringLiteral("Could not create the folder ") + folder};
    if (auto error = moveAsideIfUnreadable()) return error;

    // A note is private: readable by its owner only, whatever the umask (a
    // note the user keeps elsewhere through a link keeps its own mode).
    if (auto error = AtomicFile::write(file, text.toUtf8(), AtomicFileAccess::ownerOnly))
        return NotesFileError{error->message()};
    return std::nullopt;
}

std::optional<NotesFileError> NotesFileStore::remove() const {
    const QString file = path();
    if (!somethingAt(file)) return std::nullopt;
    if (isUnreadable()) return moveAsideIfUnreadable();
    // A note kept elsewhere through a link is emptied, not unlinked: the link
    // is the user's.
    if (QFileInfo(file).isSymLink()) {
        if (auto error = AtomicFile::write(file, {}, AtomicFileAccess::ownerOnly))
            return NotesFileError{error->message()};
        return std::nullopt;
    }
    QFile existing(file);
    if (!existing.remove()) return NotesFileError{existing.errorString()};
    return std::nullopt;
}

}  // namespace tolva
