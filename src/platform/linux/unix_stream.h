#pragma once

#include <sys/types.h>

#include <memory>

#include <QByteArray>
#include <QObject>
#include <QString>

#include "platform/scheduler.h"

class QSocketNotifier;

namespace tolva {

// One end of a connected Unix stream socket, driven by the event loop: what
// arrives is read as it comes, what is written goes out as the socket takes
// it. The launch-forwarding socket and the video page's socket pair use it;
// it needs nothing beyond Qt Core (Qt's own local sockets would map the
// network module, and the libraries it needs, at every start).
class UnixStream final : public QObject {
    Q_OBJECT
public:
    // Takes ownership of `fd`, a connected stream socket; it is made
    // non-blocking and closed on exec.
    explicit UnixStream(int fd, QObject* parent = nullptr);
    ~UnixStream() override;
    UnixStream(const UnixStream&) = delete;
    UnixStream& operator=(const UnixStream&) = delete;

    // Connects to the socket at `path`; null when nothing listens there or
    // the listener did not take the connection within `timeoutMs`.
    static std::unique_ptr<UnixStream> connectTo(const QString& path, int timeoutMs);

    bool isOpen() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    // The user id of the process at the other end; -1 when unknown.
    qint64 peerUserId() const;

    // What has arrived and not been taken yet.
    QByteArray readAll();
    qsizetype bytesAvailable() const { return input_.size(); }
    // Holds at most `bytes` of what arrives until it is taken: the rest waits
    // in the socket, and nothing more is read (nor readyRead emitted) until
    // readAll makes room. Unlimited when 0 or less.
    void setMaxBuffered(qsizetype bytes) { maxBuffered_ = bytes; }
    // Queues `data`; it is sent as the socket takes it, in order.
    void write(const QByteArray& data);
    // Sends everything queued, waiting up to `timeoutMs`; false when the
    // time ran out or the other end went away.
    bool flush(int timeoutMs = 30000);
    // Waits up to `timeoutMs` for more to arrive and reads it (for readAll;
    // readyRead is not emitted for it). False when nothing came or the
    // other end went away.
    bool waitForReadyRead(int timeoutMs);
    // What is queued and not yet taken by the socket.
    qsizetype bytesToWrite() const { return output_.size(); }
    // Takes nothing more from the other end, which is told so at its next
    // write (it fails), and returns what had arrived before, unread or
    // already read. Whatever the other end sent either arrived before this
    // or fails for it: nothing is lost unseen in between.
    QByteArray stopReading();
    // Closes at once; what was queued and not sent is dropped.
    void close();

signals:
    // More has arrived.
    void readyRead();
    // The other end closed, or the socket failed; emitted once, on a later
    // turn of the event loop, after which the stream is closed.
    void disconnected();

private:
    // Reads what the socket has; false when the other end is gone.
    bool readAvailable();
    // Writes what the socket takes now; false when the other end is gone.
    bool writePending();
    void lost();
    void updateWriteNotifier();

    int fd_ = -1;
    qsizetype maxBuffered_ = 0;
    // Reading stopped at maxBuffered_ until readAll makes room.
    bool readFull_ = false;
    QByteArray input_;
    QByteArray output_;
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
};

// A listening Unix stream socket at a path in a folder of the user's own,
// open to the same user only.
//
// A failed accept never spins: when the process is out of descriptors or
// memory the listener stops watching for a while (`kRetryDelay`), and the
// connections wait in the socket's queue meanwhile.
class UnixListener final : public QObject {
    Q_OBJECT
public:
    static constexpr double kRetryDelay = 0.5;
    // Connections taken on one turn of the event loop at most.
    static constexpr int kAcceptBatch = 64;

    explicit UnixListener(IScheduler& scheduler, QObject* parent = nullptr);
    ~UnixListener() override;

    // Listens at `path`, replacing whatever socket file is there (the caller
    // knows no other listener uses it). The socket file is made with
    // permissions for the user alone before it appears at `path`.
    bool listen(const QString& path);
    QString errorString() const { return error_; }
    void close();
    // While paused no connection is taken; those that come wait in the
    // socket's queue until it resumes.
    void setPaused(bool paused);
    bool isPaused() const { return paused_; }
    // Whether accepting failed for want of descriptors or memory, and waits
    // to try again.
    bool isBackingOff() const { return retry_.isPending(); }

signals:
    // A later process connected; the stream is the receiver's to own (it
    // is parented to the listener until then).
    void newConnection(UnixStream* stream);

private:
    void acceptAll();
    void updateNotifier();

    int fd_ = -1;
    bool paused_ = false;
    // Accepting failed and has not succeeded since (logged once).
    bool failing_ = false;
    QString path_;
    QString error_;
    QSocketNotifier* notifier_ = nullptr;
    ScheduledTask retry_;
};

}  // namespace tolva
