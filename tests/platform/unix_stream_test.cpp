#include "platform/linux/unix_stream.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace tolva {
namespace {

struct Pair {
    std::unique_ptr<UnixStream> a;
    std::unique_ptr<UnixStream> b;
};

Pair connectedPair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return {};
    return {std::make_unique<UnixStream>(fds[0]), std::make_unique<UnixStream>(fds[1])};
}

// Runs the event loop until `done` or 5 s.
template <typename F>
bool processUntil(F done) {
    const QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

QByteArray pattern(qsizetype size) {
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) data[i] = char(i * 7 % 251);
    return data;
}

TEST(UnixStreamTest, MoreThanTheSocketTakesAtOnceArrivesWholeAndInOrder) {
    Pair pair = connectedPair();
    ASSERT_TRUE(pair.a && pair.a->isOpen());
    // Far beyond a socket's buffer: most of it waits for the other end to
    // read, and goes out as the socket takes it.
    const QByteArray first = pattern(3 * 1024 * 1024);
    const QByteArray second("and the rest");
    pair.a->write(first);
    pair.a->write(second);
    QByteArray received;
    QObject::connect(pair.b.get(), &UnixStream::readyRead, [&] { received += pair.b->readAll(); });
    ASSERT_TRUE(processUntil([&] { return received.size() >= first.size() + second.size(); }));
    EXPECT_TRUE(received == first + second);
}

TEST(UnixStreamTest, TheOtherEndClosingIsToldOnceAfterItsLastBytes) {
    for (const bool byClose : {true, false}) {
        SCOPED_TRACE(byClose ? "closed" : "destroyed");
        Pair pair = connectedPair();
        QSignalSpy gone(pair.b.get(), &UnixStream::disconnected);
        QByteArray received;
        QObject::connect(pair.b.get(), &UnixStream::readyRead, [&] { received += pair.b->readAll(); });
        pair.a->write("last words");
        ASSERT_TRUE(pair.a->flush(1000));
        if (byClose)
            pair.a->close();
        else
            pair.a.reset();
        ASSERT_TRUE(processUntil([&] { return gone.count() > 0; }));
        EXPECT_EQ(received, QByteArray("last words"));
        EXPECT_FALSE(pair.b->isOpen());
        QCoreApplication::processEvents();
        EXPECT_EQ(gone.count(), 1);
        // A write to a closed stream goes nowhere and tells nothing more.
        pair.b->write("ignored");
        EXPECT_FALSE(pair.b->flush(10));
    }
}

TEST(UnixStreamTest, WaitingForDataReadsItOrGivesUp) {
    Pair pair = connectedPair();
    EXPECT_FALSE(pair.b->waitForReadyRead(30));

    QSignalSpy told(pair.b.get(), &UnixStream::readyRead);
    pair.a->write("frame");
    ASSERT_TRUE(pair.b->waitForReadyRead(1000));
    EXPECT_EQ(pair.b->readAll(), QByteArray("frame"));
    EXPECT_EQ(told.count(), 0);

    pair.a.reset();
    EXPECT_FALSE(pair.b->waitForReadyRead(1000));
    EXPECT_FALSE(pair.b->isOpen());
}

TEST(UnixListenerTest, ListensForItsUserAloneAndHandsOverConnections) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("test.socket"));
    // A socket file left by a listener that is gone is replaced.
    {
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    UnixListener listener;
    ASSERT_TRUE(listener.listen(path)) << qPrintable(listener.errorString());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    UnixStream* accepted = nullptr;
    QObject::connect(&listener, &UnixListener::newConnection, [&](UnixStream* s) { accepted = s; });
    const std::unique_ptr<UnixStream> client = UnixStream::connectTo(path, 1000);
    ASSERT_TRUE(client);
    ASSERT_TRUE(processUntil([&] { return accepted != nullptr; }));
    EXPECT_EQ(accepted->peerUserId(), qint64(::getuid()));
    accepted->write("1");
    ASSERT_TRUE(client->waitForReadyRead(1000));
    EXPECT_EQ(client->readAll(), QByteArray("1"));

    listener.close();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(UnixStream::connectTo(path, 100));
}

TEST(UnixListenerTest, APathNoSocketAddressHoldsIsRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QString(120, QLatin1Char('s')));
    UnixListener listener;
    EXPECT_FALSE(listener.listen(path));
    EXPECT_FALSE(listener.errorString().isEmpty());
    EXPECT_FALSE(UnixStream::connectTo(path, 100));
}

}  // namespace
}  // namespace tolva
