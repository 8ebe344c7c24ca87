#include "app/single_instance.h"

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QtEndian>
#include <nlohmann/json.hpp>

#include <QLoggingCategory>

#include "app/command_line.h"
#include "core/atomic_file.h"
#include "core/local_path.h"
#include "platform/linux/unix_stream.h"
#include "platform/qt_scheduler.h"

namespace tolva {

namespace {

Q_LOGGING_CATEGORY(lcInstance, "com.brellin.tarnwick.app", QtInfoMsg)

constexpr char kSocketName[] = "tarnwick.socket";
constexpr char kLockName[] = "tarnwick.lock";

QString defaultRuntimeDir() {
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QFileInfo(xdg).isDir()) return xdg;
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

// Only a process of our own user may talk to the running instance.
bool peerIsSameUser(const UnixStream* socket) { return socket->peerUserId() == qint64(::getuid()); }

// The key of a path given as its bytes (base64), for a path that is no
// UTF-8 text: a JSON string holds only text.
constexpr char kBytesKey[] = "bytes";

// A string of the message; a NUL inside would cut a path short where the
// system reads it, so no string holds one.
std::optional<QString> readString(const nlohmann::json& v) {
    if (!v.is_string()) return std::nullopt;
    const std::string& text = v.get_ref<const std::string&>();
    if (text.find('\0') != std::string::npos) return std::nullopt;
    return QString::fromStdString(text);
}

// A path: a string, or an object holding only its bytes.
std::optional<QString> readPath(const nlohmann::json& v) {
    if (!v.is_object()) return readString(v);
    const auto it = v.find(kBytesKey);
    if (v.size() != 1 || it == v.end() || !it->is_string()) return std::nullopt;
    const std::string& encoded = it->get_ref<const std::string&>();
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(encoded),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.contains('\0')) return std::nullopt;
    return LocalPath::fromBytes(decoded.decoded);
}

std::optional<QStringList> readList(const nlohmann::json& j, const char* key,
                                    std::optional<QString> (*read)(const nlohmann::json&)) {
    QStringList out;
    auto it = j.find(key);
    if (it == j.end()) return out;
    if (!it->is_array() || it->size() > std::size_t(InstanceMessage::kMaxEntries)) return std::nullopt;
    for (const auto& v : *it) {
        std::optional<QString> item = read(v);
        if (!item) return std::nullopt;
        out << *item;
    }
    return out;
}

// A path from the command line, absolute and clean against `base`. QDir
// takes a leading ":" for its compiled-in resources and leaves such a path
// as it is; here it is a file name like any other.
QString absoluteClean(const QString& base, const QString& path) {
    if (path.startsWith(QLatin1Char('/'))) return QDir::cleanPath(path);
    return QDir::cleanPath(base.endsWith(QLatin1Char('/')) ? base + path : base + QLatin1Char('/') + path);
}

}  // namespace

InstanceMessage InstanceMessage::fromArguments(const QStringList& arguments, const QString& workingDir) {
    InstanceMessage m;
    const QString base = QDir(workingDir).absolutePath();
    bool optionsEnded = false;
    for (const QString& arg : arguments) {
        if (arg.isEmpty()) continue;
        // After "--" every argument is a file, whatever it looks like.
        if (!optionsEnded && arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // The running instance has a working folder of its own: every path
        // leaves here absolute and clean, resolved against ours.
        if (!optionsEnded && arg.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const QString path = LocalPath::fromUrl(QUrl(arg));
            if (path.isEmpty())
                qCWarning(lcInstance).noquote() << "Not a file on this computer:" << LocalPath::displayed(arg);
            else
                m.files << absoluteClean(base, path);
        } else if (!optionsEnded && CommandLine::isLink(arg))
            // A link is text: bytes that are no UTF-8 stand as U+FFFD, as
            // they would arrive on the other side.
            m.urls << CommandLine::normalizedLink(LocalPath::displayed(arg));
        else
            m.files << absoluteClean(base, arg);
    }
    return m;
}

bool InstanceMessage::fitsLimits() const {
    return urls.size() <= kMaxEntries && files.size() <= kMaxEntries && encode().size() - 4 <= kMaxBodyBytes;
}

QByteArray InstanceMessage::encode() const {
    nlohmann::json j;
    j["urls"] = nlohmann::json::array();
    j["files"] = nlohmann::json::array();
    for (const QString& u : urls) j["urls"].push_back(u.toStdString());
    for (const QString& f : files) {
        if (LocalPath::hasRawBytes(f))
            j["files"].push_back({{kBytesKey, LocalPath::toBytes(f).toBase64().toStdString()}});
        else
            j["files"].push_back(f.toStdString());
    }
    const std::string body = j.dump();
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), out.data());
    out.append(body.data(), qsizetype(body.size()));
    return out;
}

std::optional<InstanceMessage> InstanceMessage::decode(const QByteArray& payload) {
    const nlohmann::json j = nlohmann::json::parse(payload.constBegin(), payload.constEnd(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    auto urls = readList(j, "urls", readString);
    auto files = readList(j, "files", readPath);
    if (!urls || !files) return std::nullopt;
    // A relative path would be read against the wrong folder here; a launch
    // sends clean paths, so any other shape did not come from one.
    for (const QString& file : *files)
        if (!file.startsWith(QLatin1Char('/')) || file.startsWith(QLatin1String("//")) ||
            QDir::cleanPath(file) != file)
            return std::nullopt;
    return InstanceMessage{*urls, *files};
}

struct SingleInstance::Connection {
    explicit Connection(IScheduler& scheduler) : deadline(scheduler) {}
    QByteArray buffer;
    ScheduledTask deadline;
    quint64 lastActivity = 0;
};

SingleInstance::SingleInstance(QString runtimeDir, IScheduler* scheduler, QObject* parent)
    : QObject(parent),
      dir_(runtimeDir.isEmpty() ? defaultRuntimeDir() : std::move(runtimeDir)),
      ownScheduler_(scheduler ? nullptr : std::make_unique<QtScheduler>()),
      scheduler_(scheduler ? *scheduler : *ownScheduler_) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
    // The streams go with this object; their deadlines go first.
    connections_.clear();
}

QString SingleInstance::socketPath() const { return dir_ + QLatin1Char('/') + QLatin1String(kSocketName); }
QString SingleInstance::lockPath() const { return dir_ + QLatin1Char('/') + QLatin1String(kLockName); }

SingleInstance::Role SingleInstance::claimOrForward(const InstanceMessage& message, int timeoutMs) {
    AtomicFile::makeFolder(dir_);
    lock_ = std::make_unique<QLockFile>(lockPath());
    // A lock left by a process that is gone is taken over (QLockFile checks
    // the pid); a live holder makes us the second instance.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        // QLockFile makes the file as the umask allows; it is ours alone.
        QFile::setPermissions(lockPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (listen()) return Role::primary;
        qCWarning(lcInstance) << "Could not listen for other launches:" << server_->errorString();
        return Role::primary;
    }
    lock_.reset();
    if (!message.fitsLimits()) return Role::tooLarge;
    return forward(message, timeoutMs) ? Role::forwarded : Role::failed;
}

bool SingleInstance::listen() {
    // We hold the lock, so any socket file left behind is stale.
    server_ = new UnixListener(scheduler_, this);
    connect(server_, &UnixListener::newConnection, this, &SingleInstance::acceptConnection);
    return server_->listen(socketPath());
}

bool SingleInstance::forward(const InstanceMessage& message, int timeoutMs) {
    if (!message.fitsLimits()) return false;
    const QByteArray data = message.encode();
    QElapsedTimer clock;
    clock.start();
    // The primary may still be starting: retry the connection until the deadline.
    const auto remaining = [&clock, timeoutMs] {
        return int(std::max<qint64>(1, timeoutMs - clock.elapsed()));
    };
    while (clock.elapsed() < timeoutMs) {
        if (const std::unique_ptr<UnixStream> socket = UnixStream::connectTo(socketPath(), remaining())) {
            socket->write(data);
            // The primary answers one byte once it has taken the message.
            const bool answered = socket->flush(remaining()) && socket->waitForReadyRead(remaining());
            QByteArray answer = socket->readAll();
            // Giving up: from now on the primary's answer cannot reach us,
            // and a primary that cannot answer drops the message; an answer
            // that came just before still counts.
            if (!answered) answer += socket->stopReading();
            if (!answer.isEmpty() || clock.elapsed() >= timeoutMs) return answer.left(1) == QByteArray("1");
            // Closed without an answer before the time ran out: the primary
            // made room for other connections and did not act on this one.
            qCDebug(lcInstance)
                << "The running instance closed the connection before answering; trying again";
            continue;
        }
        QThread::msleep(50);
    }
    return false;
}

void SingleInstance::acceptConnection(UnixStream* socket) {
    if (!peerIsSameUser(socket)) {
        qCWarning(lcInstance) << "Refused a launch message from another user";
        socket->deleteLater();
        return;
    }
    makeRoom(1, 0, nullptr);
    auto connection = std::make_unique<Connection>(scheduler_);
    connection->deadline.start(kConnectionDeadline, [this, socket] {
        qCDebug(lcInstance) << "A launch did not send its message in time";
        drop(socket);
    });
    connection->lastActivity = ++activity_;
    connections_[socket] = std::move(connection);
    // More would wait in the socket unread; the frame's limit decides.
    socket->setMaxBuffered(qsizetype(kMaxMessageBytes) + 4);
    connect(socket, &UnixStream::readyRead, this, [this, socket] { readFrom(socket); });
    connect(socket, &UnixStream::disconnected, this, [this, socket] { drop(socket); });
    // A launch writes its message as it connects: it is often here already.
    socket->waitForReadyRead(0);
    readFrom(socket);
}

void SingleInstance::makeRoom(int connections, qsizetype bytes, UnixStream* keep) {
    const auto full = [&] {
        return int(connections_.size()) + connections > kMaxConnections ||
               bufferedBytes_ + bytes > kMaxBufferedBytes;
    };
    // Each connection is read at most once here; then the idlest goes.
    std::unordered_map<UnixStream*, bool> read;
    while (full()) {
        UnixStream* idlest = nullptr;
        quint64 oldest = ~quint64(0);
        for (const auto& [stream, connection] : connections_) {
            if (stream != keep && connection->lastActivity < oldest) {
                oldest = connection->lastActivity;
                idlest = stream;
            }
        }
        if (!idlest) return;
        if (!read[idlest]) {
            read[idlest] = true;
            if (idlest->waitForReadyRead(0)) {
                readFrom(idlest);
                continue;
            }
        }
        // Said once for each crowd, not for each connection of it.
        if (!crowded_)
            qCInfo(lcInstance) << "More launch connections than are held: the ones idle for longest go";
        crowded_ = true;
        drop(idlest);
    }
}

void SingleInstance::forget(UnixStream* socket) {
    auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    bufferedBytes_ -= it->second->buffer.size();
    connections_.erase(it);
    if (connections_.empty()) crowded_ = false;
}

void SingleInstance::drop(UnixStream* socket) {
    if (!connections_.count(socket)) return;
    forget(socket);
    socket->disconnect(this);
    socket->close();
    socket->deleteLater();
}

void SingleInstance::readFrom(UnixStream* socket) {
    auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    const QByteArray arrived = socket->readAll();
    if (arrived.isEmpty()) return;
    it->second->lastActivity = ++activity_;
    // Room is made among the others; a message is never larger than the
    // whole budget.
    makeRoom(0, arrived.size(), socket);
    it = connections_.find(socket);
    if (it == connections_.end()) return;
    if (bufferedBytes_ + arrived.size() > kMaxBufferedBytes) {
        qCWarning(lcInstance) << "Too many launch messages at once; one was refused";
        drop(socket);
        return;
    }
    QByteArray& buffer = it->second->buffer;
    buffer.append(arrived);
    bufferedBytes_ += arrived.size();
    if (buffer.size() < 4) return;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    if (length > quint32(kMaxMessageBytes) || buffer.size() > qsizetype(length) + 4) {
        qCWarning(lcInstance) << "Refused a malformed launch message";
        drop(socket);
        return;
    }
    if (buffer.size() < qsizetype(length) + 4) return;
    const auto message = InstanceMessage::decode(buffer.mid(4, length));
    if (!message) {
        qCWarning(lcInstance) << "Refused a malformed launch message";
        drop(socket);
        return;
    }
    // The answer goes out before anything is done: a launch that gave up
    // waiting has stopped reading, the answer fails, and the message is
    // dropped, as that launch told its user.
    socket->write("1");
    const bool taken = socket->isOpen() && socket->bytesToWrite() == 0;
    drop(socket);
    if (!taken) {
        qCInfo(lcInstance) << "A launch gave up waiting before its message was taken; it is dropped";
        return;
    }
    // Acting on a launch can open an alert with a modal loop of its own; it
    // must not run inside this socket's handler, which that loop could enter
    // again or delete under it.
    QMetaObject::invokeMethod(
        this,
        [this, m = *message] {
            if (onMessage) onMessage(m);
        },
        Qt::QueuedConnection);
}

}  // namespace tolva
