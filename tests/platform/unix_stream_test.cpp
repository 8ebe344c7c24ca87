#include "platform/linux/unix_stream.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDebug>
#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "platform/fake/fake_scheduler.h"
#include "platform/scheduler.h"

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
    FakeScheduler clock;
    UnixListener listener(clock);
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
    FakeScheduler clock;
    UnixListener listener(clock);
    EXPECT_FALSE(listener.listen(path));
    EXPECT_FALSE(listener.errorString().isEmpty());
    EXPECT_FALSE(UnixStream::connectTo(path, 100));
}

TEST(UnixListenerTest, OutOfDescriptorsItWaitsInsteadOfSpinningAndTakesTheConnectionLater) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("test.socket"));
    FakeScheduler clock;
    UnixListener listener(clock);
    ASSERT_TRUE(listener.listen(path));
    int accepted = 0;
    QObject::connect(&listener, &UnixListener::newConnection, [&](UnixStream* s) {
        ++accepted;
        s->deleteLater();
    });
    const std::unique_ptr<UnixStream> client = UnixStream::connectTo(path, 1000);
    ASSERT_TRUE(client);

    // UBSan checks a call on an object whose type it has not met before by
    // reading the object's vtable through a pipe of its own: with no
    // descriptor free it cannot make one, and reports the sound object as
    // one with an invalid vptr ("<memory cannot be printed>"). What the
    // listener does while backing off (its warning's text stream, its wait
    // on the scheduler) meets the checks here, while descriptors are free.
    {
        QString text;
        QDebug(&text) << "back-off" << 1;
        ScheduledTask wait(clock);
        wait.start(UnixListener::kRetryDelay, [] {});
    }

    // No descriptor is left for the connection: the limit is the lowest
    // free one, so every descriptor below it is in use.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit low = old;
    low.rlim_cur = rlim_t(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &old); });

    ASSERT_TRUE(processUntil([&] { return listener.isBackingOff(); }));
    // It stopped watching: turns of the event loop take nothing and try
    // nothing until the delay has passed.
    for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
    EXPECT_TRUE(listener.isBackingOff());
    EXPECT_EQ(accepted, 0);

    restore.dismiss();
    ::setrlimit(RLIMIT_NOFILE, &old);
    clock.advance(UnixListener::kRetryDelay);
    EXPECT_TRUE(processUntil([&] { return accepted == 1; }));
    EXPECT_FALSE(listener.isBackingOff());
}

TEST(UnixStreamTest, AReaderThatStoppedReadingMakesTheWriterFailAndKeepsWhatCameBefore) {
    Pair pair = connectedPair();
    pair.a->write("before");
    ASSERT_TRUE(pair.a->flush(1000));
    EXPECT_EQ(pair.b->stopReading(), QByteArray("before"));
    pair.a->write("after");
    EXPECT_FALSE(pair.a->isOpen()) << "the writer learns at once that nobody reads";
}

TEST(UnixStreamTest, AStreamHoldsNoMoreThanItsLimitUntilItIsTaken) {
    Pair pair = connectedPair();
    pair.b->setMaxBuffered(1000);
    const QByteArray data = pattern(5000);
    pair.a->write(data);
    ASSERT_TRUE(pair.a->flush(1000));
    QByteArray received;
    int wakeUps = 0;
    QObject::connect(pair.b.get(), &UnixStream::readyRead, [&] { ++wakeUps; });
    ASSERT_TRUE(processUntil([&] { return pair.b->bytesAvailable() == 1000; }));
    for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
    EXPECT_EQ(pair.b->bytesAvailable(), 1000);
    EXPECT_EQ(wakeUps, 1) << "a full stream is not woken again by what waits";
    while (received.size() < data.size()) {
        received += pair.b->readAll();
        if (received.size() < data.size()) ASSERT_TRUE(processUntil([&] { return pair.b->bytesAvailable() > 0; }));
    }
    EXPECT_EQ(received, data);
}

}  // namespace
}  // namespace tolva
