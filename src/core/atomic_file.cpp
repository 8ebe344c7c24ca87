#include "core/atomic_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace tolva {

namespace {

// As the kernel's own limit on links followed in one lookup.
constexpr int kMaximumLinks = 40;

AtomicFileError failure(int code) { return {code, QString::fromLocal8Bit(std::strerror(code))}; }

// A name beside the target that no one else uses: hidden, and short enough
// that a long target name still leaves room for it.
QString temporaryName(const QString& target) {
    const QFileInfo info(target);
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < 8; ++i)
        suffix += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName().left(64) + QLatin1Char('.') + suffix +
           QStringLiteral(".new");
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
        fd = ::open(QFile::encodeName(temporary).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, createMode);
        if (fd < 0 && errno != EEXIST) return failure(errno);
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

}  // namespace tolva
