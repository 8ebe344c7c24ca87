#include "core/atomic_file.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace tolva {

namespace {

// As the kernel's own limit on links followed in one lookup.
constexpr int kMaximumLinks = 40;

AtomicFileError failure(int code) { return {code, QString::fromLocal8Bit(std::strerror(code))}; }

constexpr int kSuffixLetters = 8;

// The start of every temporary's name beside `target`.
QString temporaryPrefix(const QString& target) {
    return QStringLiteral(".") + QFileInfo(target).fileName().left(64) + QLatin1Char('.');
}

// A name beside the target that no one else uses: hidden, and short enough
// that a long target name still leaves room for it.
QString temporaryName(const QString& target) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < kSuffixLetters; ++i)
        suffix += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
    return QFileInfo(target).absolutePath() + QLatin1Char('/') + temporaryPrefix(target) + suffix +
           QStringLiteral(".new");
}

// How a scratch file tells that its write is over.
enum class Ownership {
    // Its writer holds a lock on it while it has its name.
    locked,
    // Nothing but its age tells.
    unlocked,
};

// Removes `name` in the folder open as `dirFd` when it is a file or link of
// ours that no write owns any more: a file locked by no one (and, where
// writers take no lock, untouched for the stale time), a link untouched for
// the stale time.
bool removeIfStale(int dirFd, const char* name, Ownership ownership) {
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != ::getuid()) return false;
    const std::time_t now = std::time(nullptr);
    const auto stale = [&](const struct stat& s) {
        return now - s.st_mtime >= AtomicFile::kStaleAfterSeconds;
    };
    if (S_ISLNK(st.st_mode)) return stale(st) && ::unlinkat(dirFd, name, 0) == 0;
    if (!S_ISREG(st.st_mode) || (ownership == Ownership::unlocked && !stale(st))) return false;
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    bool removed = false;
    struct stat opened {};
    // A write still going holds the lock; the one we take keeps a write that
    // starts now from the same name until the name is gone.
    if (::fstat(fd, &opened) == 0 && opened.st_ino == st.st_ino && opened.st_dev == st.st_dev &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        removed = ::unlinkat(dirFd, name, 0) == 0;
    ::close(fd);
    return removed;
}

int removeMatching(const QString& folder, Ownership ownership,
                   const std::function<bool(const QString&)>& matches) {
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return 0;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    QList<QByteArray> candidates;
    while (const dirent* entry = ::readdir(dir)) {
        // Ours are hidden names; others are not even decoded.
        if (entry->d_name[0] != '.') continue;
        const QByteArray name(entry->d_name);
        if (matches(QFile::decodeName(name))) candidates << name;
    }
    int removed = 0;
    for (const QByteArray& name : candidates)
        if (removeIfStale(::dirfd(dir), name.constData(), ownership)) ++removed;
    ::closedir(dir);
    return removed;
}

bool writeAll(int fd, const QByteArray& bytes, int* error) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = errno;
            return false;
        }
        // A write that takes nothing without an error would loop for ever.
        if (n == 0) {
            *error = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

// The rename is durable only once the folder is synced; a file system that
// cannot sync folders has nothing more to do.
void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::optional<QString> AtomicFile::target(const QString& path) {
    QString current = QFileInfo(path).absoluteFilePath();
    for (int depth = 0; depth <= kMaximumLinks; ++depth) {
        const QFileInfo info(current);
        if (!info.isSymLink()) return current;
        const QByteArray native = QFile::encodeName(current);
        QByteArray link(4096, Qt::Uninitialized);
        const ssize_t n = ::readlink(native.constData(), link.data(), size_t(link.size()));
        if (n < 0) return current;
        link.truncate(n);
        const QString next = QFile::decodeName(link);
        current = QDir::cleanPath(QDir::isAbsolutePath(next) ? next
                                                             : info.absolutePath() + QLatin1Char('/') + next);
    }
    return std::nullopt;
}

std::optional<AtomicFileError> AtomicFile::write(const QString& path, const QByteArray& bytes,
                                                 AtomicFileAccess access) {
    const std::optional<QString> target = AtomicFile::target(path);
    if (!target) return failure(ELOOP);
    const bool throughLink = *target != QFileInfo(path).absoluteFilePath();
    const QByteArray nativeTarget = QFile::encodeName(*target);

    struct stat existing {};
    const bool exists = ::lstat(nativeTarget.constData(), &existing) == 0;
    if (!exists && errno != ENOENT) return failure(errno);
    if (exists && !S_ISREG(existing.st_mode))
        return AtomicFileError{0, QStringLiteral("The file is not a regular file")};

    // The mode the file ends with; nullopt leaves a new file to the umask.
    std::optional<mode_t> mode;
    if (exists) mode = existing.st_mode & 07777;
    if (access == AtomicFileAccess::ownerOnly && !(exists && throughLink)) mode = S_IRUSR | S_IWUSR;

    QString temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryName(*target);
        // Private from the first byte when it is to be private at all.
        const mode_t createMode = mode && !(*mode & (S_IRWXG | S_IRWXO)) ? (S_IRUSR | S_IWUSR) : 0666;
        const QByteArray name = QFile::encodeName(temporary);
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, createMode);
        if (fd < 0 && errno != EEXIST) return failure(errno);
        if (fd < 0) continue;
        // Held until the file is renamed or gone, so that a clean-up knows
        // the temporary is a write's that is still going; it goes with the
        // process. A clean-up may take the file in the moment before the
        // lock (it holds the lock itself then, or the name is gone once it
        // is ours): that name is left to it and another one taken. A file
        // system without locks has no clean-up either.
        struct stat opened {};
        struct stat named {};
        const bool lockHeld = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (lockHeld || ::fstat(fd, &opened) != 0 || ::lstat(name.constData(), &named) != 0 ||
            opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) return failure(EEXIST);
    const QByteArray nativeTemporary = QFile::encodeName(temporary);

    const auto abandon = [&](int code) {
        if (fd >= 0) ::close(fd);
        ::unlink(nativeTemporary.constData());
        return failure(code);
    };
    int error = 0;
    if (mode && ::fchmod(fd, *mode) != 0) return abandon(errno);
    if (!writeAll(fd, bytes, &error)) return abandon(error);
    if (::fsync(fd) != 0) return abandon(errno);
    struct stat written {};
    if (::fstat(fd, &written) != 0) return abandon(errno);
    if (written.st_size != off_t(bytes.size())) return abandon(EIO);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return abandon(errno);
    if (::rename(nativeTemporary.constData(), nativeTarget.constData()) != 0) return abandon(errno);
    syncFolder(QFileInfo(*target).absolutePath());
    return std::nullopt;
}

int AtomicFile::removeStaleTemporaries(const QString& path) {
    const std::optional<QString> target = AtomicFile::target(path);
    if (!target) return 0;
    const QString prefix = temporaryPrefix(*target);
    const auto isOurs = [&prefix](const QString& name) {
        if (!name.startsWith(prefix) || !name.endsWith(QLatin1String(".new"))) return false;
        const QStringView suffix = QStringView(name).mid(prefix.size(), name.size() - prefix.size() - 4);
        if (suffix.size() != kSuffixLetters) return false;
        for (QChar c : suffix)
            if (c.unicode() > 0x7f || !c.isLetterOrNumber()) return false;
        return true;
    };
    return removeMatching(QFileInfo(*target).absolutePath(), Ownership::locked, isOurs);
}

int AtomicFile::removeStaleFiles(const QString& folder, const QRegularExpression& pattern) {
    const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern.pattern()),
                                   pattern.patternOptions());
    return removeMatching(folder, Ownership::unlocked,
                          [&whole](const QString& name) { return whole.match(name).hasMatch(); });
}

bool AtomicFile::makeFolder(const QString& folder) {
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList missing;
    for (QString at = clean; !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString up = QFileInfo(at).absolutePath();
        if (up == at) break;
        at = up;
    }
    // mkdir narrows the mode by the umask, never widens it.
    for (const QString& f : missing)
        if (::mkdir(QFile::encodeName(f).constData(), S_IRWXU) != 0 && errno != EEXIST) return false;
    return QFileInfo(clean).isDir();
}

std::optional<AtomicFileError> AtomicFile::makeNewFolder(const QString& folder) {
    if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) == 0) return std::nullopt;
    return failure(errno);
}

bool AtomicFile::makePrivateFolder(const QString& folder, bool* tightened) {
    if (tightened) *tightened = false;
    if (!makeFolder(folder)) return false;
    const QByteArray native = QFile::encodeName(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || !(st.st_mode & (S_IRWXG | S_IRWXO))) return true;
    if (::chmod(native.constData(), st.st_mode & 07700) != 0) return false;
    if (tightened) *tightened = true;
    return true;
}

}  // namespace tolva
