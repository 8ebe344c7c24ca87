#include "core/regular_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace tolva {

namespace {

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

}  // namespace

RegularFileContent RegularFile::read(const QString& path, std::int64_t maximumBytes) {
    using State = RegularFileContent::State;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        if (errno == ENOTDIR) return {};  // a file where a folder should be: nothing can be here
        if (errno == ENOENT) {
            // A link whose target is gone is still something in the way.
            struct stat link {};
            if (::lstat(native.constData(), &link) == 0) return {State::unreadable, {}, systemError(ENOENT)};
            return {};
        }
        return {State::unreadable, {}, systemError(errno)};
    }
    if (!S_ISREG(st.st_mode)) return {State::notRegular, {}, QStringLiteral("not a regular file")};
    // Non-blocking all the same: what was a file at stat may be a FIFO now.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {State::unreadable, {}, systemError(errno)};
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0) return {State::unreadable, {}, systemError(errno)};
    if (!S_ISREG(st.st_mode)) return {State::notRegular, {}, QStringLiteral("not a regular file")};
    if (st.st_size > maximumBytes) return {State::unreadable, {}, QStringLiteral("the file is too large")};

    QByteArray bytes;
    bytes.resize(qsizetype(st.st_size));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return {State::unreadable, {}, systemError(errno)};
        }
        if (n == 0) break;  // the file shrank while it was read
        done += n;
    }
    bytes.truncate(done);
    return {State::readable, std::move(bytes), {}};
}

}  // namespace tolva
