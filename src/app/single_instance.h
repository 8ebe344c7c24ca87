#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/scheduler.h"

namespace tolva {

class UnixListener;
class UnixStream;

// What a second launch hands to the running instance.
struct InstanceMessage {
    // URLs of our scheme, in the order given.
    QStringList urls;
    // Absolute, clean paths of files to pin, in the order given, in the
    // lossless form of core/local_path.h; a message with any other path, or
    // with a NUL anywhere, is refused.
    QStringList files;

    // The limits of a message, the same for the launch that sends it and the
    // instance that receives it: at most this many URLs and this many files,
    // and a JSON body of at most this many bytes.
    static constexpr int kMaxEntries = 1024;
    static constexpr int kMaxBodyBytes = 256 * 1024;

    // A plain relaunch with nothing to open: the running instance shows its
    // settings.
    bool isReopen() const { return urls.isEmpty() && files.isEmpty(); }
    // Whether the message is within the limits, so the receiver takes it.
    bool fitsLimits() const;

    // Splits command-line arguments: URLs with a scheme ("tarnwick://…") stay
    // URLs, everything else is a file path made absolute against `workingDir`.
    // Arguments and folder come as LocalPath::fromBytes gives them, so that
    // a name that is no UTF-8 text still names its file.
    static InstanceMessage fromArguments(const QStringList& arguments, const QString& workingDir);

    // Wire form: 4-byte big-endian length, then a UTF-8 JSON object
    // {"urls": [string…], "files": [path…]}, where a path is a string, or
    // {"bytes": base64} for a path that is no UTF-8 text. Decoding refuses
    // anything but that exact shape.
    QByteArray encode() const;
    static std::optional<InstanceMessage> decode(const QByteArray& payload);

    friend bool operator==(const InstanceMessage&, const InstanceMessage&) = default;
};

// Makes sure only one Tarnwick runs per user. The first process holds a lock
// file and listens on a local socket in $XDG_RUNTIME_DIR (user-only); a later
// process forwards its arguments there and exits.
//
// The running instance takes a message only while its sender still waits for
// the answer: it answers first and acts only when the answer went out. A
// sender that gave up stops reading before it says so, so a message is acted
// on exactly when its sender reported it taken. Every connection has a short
// deadline, and there are caps on how many are held at once and on the bytes
// they hold. Connections are always taken: when a new one comes (or new
// bytes) beyond a cap, the connection idle for longest gives way, so that
// connections that send half a message and hold on can never keep a launch
// waiting. A launch whose connection was closed before the answer was not
// acted on, and tries again within its time.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // Biggest message body either side sends or accepts.
    static constexpr int kMaxMessageBytes = InstanceMessage::kMaxBodyBytes;
    // A launch sends its whole message at once: one that has not arrived
    // whole by then never will.
    static constexpr double kConnectionDeadline = 2.0;
    static constexpr int kMaxConnections = 16;
    static constexpr qsizetype kMaxBufferedBytes = 1024 * 1024;

    enum class Role { primary, forwarded, failed, tooLarge };

    // `runtimeDir` empty means $XDG_RUNTIME_DIR (or Qt's runtime location).
    // `scheduler` times the connections; null means a real one of its own.
    explicit SingleInstance(QString runtimeDir = {}, IScheduler* scheduler = nullptr,
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the primary instance, or forwards `message` to the running one.
    // A connection that is closed before the answer is tried again until
    // `timeoutMs` runs out.
    // `failed`: another instance holds the lock but did not take the message
    // within `timeoutMs` (it hangs, or is stopped); the message is then not
    // acted on later either, and this process must not start a second
    // instance. `tooLarge`: another instance runs, and the message is over
    // the limits (InstanceMessage::fitsLimits), so nothing was sent.
    Role claimOrForward(const InstanceMessage& message, int timeoutMs = 3000);

    // The later launches connected now, and the bytes they sent that wait
    // for the rest of their message.
    int connectionCount() const { return int(connections_.size()); }
    qsizetype bufferedBytes() const { return bufferedBytes_; }

    QString socketPath() const;
    QString lockPath() const;

    // Called on the GUI thread for each message a later launch sends, on a
    // later turn of the event loop than the socket's own handler.
    std::function<void(const InstanceMessage&)> onMessage;

private:
    struct Connection;

    bool listen();
    bool forward(const InstanceMessage& message, int timeoutMs);
    void acceptConnection(UnixStream* socket);
    void readFrom(UnixStream* socket);
    // Makes room for one more connection (`connections` more held) or for
    // `bytes` more buffered, closing the connections idle for longest, but
    // never `keep`. What a connection sent meanwhile is read first: it is
    // idle no more, or its message is whole and taken.
    void makeRoom(int connections, qsizetype bytes, UnixStream* keep);
    void drop(UnixStream* socket);
    void forget(UnixStream* socket);

    QString dir_;
    std::unique_ptr<IScheduler> ownScheduler_;
    IScheduler& scheduler_;
    std::unique_ptr<QLockFile> lock_;
    UnixListener* server_ = nullptr;
    // Each connected later launch: what it sent so far, and its deadline.
    std::unordered_map<UnixStream*, std::unique_ptr<Connection>> connections_;
    qsizetype bufferedBytes_ = 0;
    // Counts accepts and arrivals: a connection's last activity.
    quint64 activity_ = 0;
    // Connections were closed to make room since none was held.
    bool crowded_ = false;
};

}  // namespace tolva
