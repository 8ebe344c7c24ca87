#include "platform/linux/unix_stream.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDeadlineTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QSocketNotifier>

namespace tolva {

namespace {

Q_LOGGING_CATEGORY(lcSocket, "com.brellin.tarnwick.app", QtInfoMsg)

constexpr qsizetype kReadChunk = 64 * 1024;

// The address of `path`; false when it does not fit one.
bool addressOf(const QString& path, sockaddr_un& address) {
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.isEmpty() || encoded.size() >= qsizetype(sizeof(address.sun_path))) return false;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), std::size_t(encoded.size()));
    return true;
}

// Waits for `events` on `fd` until `deadline`; false when the time ran out.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int result = ::poll(&p, 1, int(std::max<qint64>(deadline.remainingTime(), 0)));
        if (result > 0) return true;
        if (result == 0) return false;
        if (errno != EINTR) return false;
    }
}

}  // namespace

// MARK: UnixStream

UnixStream::UnixStream(int fd, QObject* parent) : QObject(parent), fd_(fd) {
    if (fd_ < 0) return;
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    readNotifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, [this] {
        const qsizetype before = input_.size();
        const bool alive = readAvailable();
        const QPointer<UnixStream> self(this);
        if (input_.size() > before) emit readyRead();
        if (self && !alive) lost();
    });
    writeNotifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Write, this);
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, [this] {
        if (!writePending()) {
            lost();
            return;
        }
        updateWriteNotifier();
    });
}

UnixStream::~UnixStream() {
    if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<UnixStream> UnixStream::connectTo(const QString& path, int timeoutMs) {
    sockaddr_un address;
    if (!addressOf(path, address)) return nullptr;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return nullptr;
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (result != 0 && errno == EINTR);
    if (result != 0 && errno == EINPROGRESS) {
        int error = 0;
        socklen_t length = sizeof(error);
        if (waitFor(fd, POLLOUT, QDeadlineTimer(timeoutMs)) &&
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
            result = 0;
    }
    if (result != 0) {
        // Nothing listens, or its queue is full (EAGAIN): the caller may try
        // again.
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<UnixStream>(fd);
}

qint64 UnixStream::peerUserId() const {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (fd_ < 0 || ::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return -1;
    return qint64(credentials.uid);
}

QByteArray UnixStream::readAll() {
    QByteArray taken = std::exchange(input_, {});
    // Room again for what waits in the socket.
    if (readNotifier_ && std::exchange(readFull_, false)) readNotifier_->setEnabled(true);
    return taken;
}

void UnixStream::write(const QByteArray& data) {
    if (fd_ < 0 || data.isEmpty()) return;
    output_.append(data);
    if (!writePending()) {
        lost();
        return;
    }
    updateWriteNotifier();
}

bool UnixStream::flush(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (fd_ >= 0) {
        if (!writePending()) {
            lost();
            return false;
        }
        if (output_.isEmpty()) {
            updateWriteNotifier();
            return true;
        }
        if (!waitFor(fd_, POLLOUT, deadline)) return false;
    }
    return false;
}

bool UnixStream::waitForReadyRead(int timeoutMs) {
    if (fd_ < 0) return false;
    // Full: nothing more is taken until readAll makes room.
    if (maxBuffered_ > 0 && input_.size() >= maxBuffered_) return false;
    const qsizetype before = input_.size();
    const QDeadlineTimer deadline(timeoutMs);
    while (fd_ >= 0 && input_.size() == before) {
        if (!waitFor(fd_, POLLIN, deadline)) return false;
        if (!readAvailable()) {
            lost();
            break;
        }
    }
    return input_.size() > before;
}

QByteArray UnixStream::stopReading() {
    if (fd_ >= 0) {
        ::shutdown(fd_, SHUT_RD);
        if (readNotifier_) readNotifier_->setEnabled(false);
        // What the socket still holds; the end of the stream follows it.
        const qsizetype limit = std::exchange(maxBuffered_, 0);
        readAvailable();
        maxBuffered_ = limit;
        readFull_ = false;
    }
    return std::exchange(input_, {});
}

void UnixStream::close() {
    if (fd_ < 0) return;
    lost();
}

bool UnixStream::readAvailable() {
    for (;;) {
        const qsizetype size = input_.size();
        qsizetype chunk = kReadChunk;
        if (maxBuffered_ > 0) {
            chunk = std::min(chunk, maxBuffered_ - size);
            if (chunk <= 0) {
                // Full: what else comes waits in the socket, unwatched, so
                // that it cannot wake us again and again.
                if (readNotifier_) readNotifier_->setEnabled(false);
                readFull_ = true;
                return true;
            }
        }
        input_.resize(size + chunk);
        const ssize_t n = ::recv(fd_, input_.data() + size, std::size_t(chunk), 0);
        input_.resize(size + std::max<qsizetype>(n, 0));
        if (n > 0) continue;
        if (n == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

bool UnixStream::writePending() {
    while (!output_.isEmpty()) {
        const ssize_t n = ::send(fd_, output_.constData(), std::size_t(output_.size()), MSG_NOSIGNAL);
        if (n > 0) {
            output_.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

void UnixStream::updateWriteNotifier() {
    if (writeNotifier_) writeNotifier_->setEnabled(fd_ >= 0 && !output_.isEmpty());
}

void UnixStream::lost() {
    if (fd_ < 0) return;
    delete readNotifier_;
    delete writeNotifier_;
    readNotifier_ = writeNotifier_ = nullptr;
    ::close(fd_);
    fd_ = -1;
    output_.clear();
    // Later, so that whoever is inside a call of ours (a read, a wait) is
    // done with the stream before anyone reacts to its end.
    QMetaObject::invokeMethod(this, &UnixStream::disconnected, Qt::QueuedConnection);
}

// MARK: UnixListener

UnixListener::UnixListener(IScheduler& scheduler, QObject* parent) : QObject(parent), retry_(scheduler) {}

UnixListener::~UnixListener() { close(); }

bool UnixListener::listen(const QString& path) {
    close();
    sockaddr_un address;
    // The socket is made under a name of its own and renamed into place once
    // only its user may use it, as no one else could ever reach it then.
    const QString staging = path + QStringLiteral(".%1").arg(::getpid());
    if (!addressOf(staging, address)) {
        error_ = QStringLiteral("The socket path is too long: %1").arg(path);
        return false;
    }
    const QByteArray stagingName = QFile::encodeName(staging);
    const QByteArray finalName = QFile::encodeName(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    ::unlink(stagingName.constData());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(stagingName.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
        ::rename(stagingName.constData(), finalName.constData()) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(stagingName.constData());
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    notifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &UnixListener::acceptAll);
    return true;
}

void UnixListener::close() {
    retry_.cancel();
    if (fd_ < 0) return;
    delete notifier_;
    notifier_ = nullptr;
    ::close(fd_);
    fd_ = -1;
    ::unlink(QFile::encodeName(path_).constData());
}

void UnixListener::setPaused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    updateNotifier();
    // Connections may have queued up while paused; the notifier reports
    // them on its own, since they are still there.
}

void UnixListener::updateNotifier() {
    if (notifier_) notifier_->setEnabled(fd_ >= 0 && !paused_ && !retry_.isPending());
}

void UnixListener::acceptAll() {
    // A batch at a time: the event loop reads what the ones taken sent
    // before more come, however many wait.
    for (int taken = 0; fd_ >= 0 && !paused_ && taken < kAcceptBatch; ++taken) {
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            const int error = errno;
            if (error == EINTR || error == ECONNABORTED || error == EPROTO) continue;
            if (error == EAGAIN || error == EWOULDBLOCK) return;
            // Out of descriptors or memory (EMFILE, ENFILE, ENOBUFS, ENOMEM):
            // the connection stays queued and the socket stays readable, so
            // watching it now would only spin. Try again a little later.
            if (!failing_)
                qCWarning(lcSocket) << "Could not take a connection:" << std::strerror(error)
                                    << "- trying again shortly";
            failing_ = true;
            retry_.start(kRetryDelay, [this] {
                updateNotifier();
                acceptAll();
            });
            updateNotifier();
            return;
        }
        failing_ = false;
        emit newConnection(new UnixStream(fd, this));
    }
}

}  // namespace tolva
