#include <csignal>
#include <cstdio>
#include <future>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <nlohmann/json.hpp>

#include "app/single_instance.h"
#include "core/local_path.h"
#include "harness/descriptor_limit.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/linux/unix_stream.h"

namespace tolva {
namespace {

constexpr const char* kPeerVariable = "TOLVA_SINGLE_INSTANCE_PEER";

// Run again as its own program: the running instance, in the folder named
// by the variable, printing every message it acts on.
[[maybe_unused]] const bool kPeer = [] {
    if (qEnvironmentVariableIsEmpty(kPeerVariable)) return false;
    static int argc = 1;
    static char name[] = "single_instance_peer";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    SingleInstance instance(qEnvironmentVariable(kPeerVariable));
    if (instance.claimOrForward({}) != SingleInstance::Role::primary) std::_Exit(3);
    instance.onMessage = [](const InstanceMessage& m) {
        std::printf("took %s\n", qPrintable(m.urls.join(QLatin1Char(' '))));
        std::fflush(stdout);
    };
    std::printf("listening\n");
    std::fflush(stdout);
    QCoreApplication::exec();
    std::_Exit(0);
}();

// Runs the event loop until `done` or 5 s; `each` is checked on every turn.
template <typename F>
bool processUntil(F done, const std::function<void()>& each = {}) {
    const QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (each) each();
    }
    return done();
}

// A frame header announcing `length` bytes of message.
QByteArray header(quint32 length) {
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(length, bytes.data());
    return bytes;
}

TEST(InstanceMessageTest, ArgumentsSplitIntoUrlsAndAbsoluteFiles) {
    const auto m = InstanceMessage::fromArguments(
        {"tarnwick://notes", "shot.png", "/tmp/a b.txt", "../up.png", "file:///tmp/x%20y.png", "", "file:k",
         "file:../x.png", "/tmp/./a/../b.png"},
        "/home/u/pics");
    EXPECT_EQ(m.urls, QStringList({"tarnwick://notes"}));
    // Relative paths, file links among them, resolve against the launching
    // side's folder: the running instance has another one.
    EXPECT_EQ(m.files, QStringList({"/home/u/pics/shot.png", "/tmp/a b.txt", "/home/u/up.png", "/tmp/x y.png",
                                    "/home/u/pics/k", "/home/u/x.png", "/tmp/b.png"}));
    EXPECT_FALSE(m.isReopen());
    EXPECT_TRUE(InstanceMessage::fromArguments({}, "/").isReopen());
    EXPECT_EQ(InstanceMessage::fromArguments({"k"}, "/").files, QStringList({"/k"}));
}

TEST(InstanceMessageTest, FileNamesStartingWithAColonAreFilesOfTheFolder) {
    // QDir reads ":…" as one of Qt's resources and keeps it relative (the
    // second, found by fuzzing, came out as "et5&}").
    const auto m = InstanceMessage::fromArguments({":note.png", ":[l0./../et5&}", "file::x.png"}, "/home/u");
    EXPECT_EQ(m.files, QStringList({"/home/u/:note.png", "/home/u/et5&}", "/home/u/:x.png"}));
    const QByteArray wire = m.encode();
    EXPECT_EQ(InstanceMessage::decode(wire.mid(4)), m);
}

TEST(InstanceMessageTest, WireFormRoundTripsAndRefusesOtherShapes) {
    const InstanceMessage m{{"tarnwick://video?url=https%3A%2F%2Fexample.com"}, {"/tmp/ä.png"}};
    const QByteArray wire = m.encode();
    ASSERT_GE(wire.size(), 4);
    EXPECT_EQ(qFromBigEndian<quint32>(wire.constData()), quint32(wire.size() - 4));
    EXPECT_EQ(InstanceMessage::decode(wire.mid(4)), m);

    const char* bad[] = {"", "[]", "{\"urls\":\"x\"}", "{\"urls\":[1]}", "{\"files\":[null]}", "not json",
                         "{\"urls\":[\"a\"],\"files\":{}}",
                         // Only absolute paths: the receiver's folder is not the sender's.
                         "{\"files\":[\"k\"]}", "{\"files\":[\"../x.png\"]}",
                         "{\"files\":[\"/tmp/a.png\",\"\"]}", "{\"files\":[\"//host/share/a.png\"]}",
                         // Only clean paths, as a launch sends them (the first found by fuzzing).
                         "{\"files\":[\"/tmp/\"]}", "{\"files\":[\"/tmp/../etc/x.png\"]}",
                         "{\"files\":[\"/tmp/./a.png\"]}",
                         // Qt's resource paths are not files.
                         "{\"files\":[\":/icons/a.svg\"]}"};
    for (const char* text : bad) EXPECT_FALSE(InstanceMessage::decode(QByteArray(text)).has_value()) << text;
}

// Paths are bytes: a name that is no UTF-8 text keeps its bytes from the
// command line through the wire to the running instance, in the wire form
// older launches send for every other name; a NUL in a path is refused, not
// read as the end of it.
TEST(InstanceMessageTest, FileNamesThatAreNoUtf8TextKeepTheirBytes) {
    const QString raw = LocalPath::fromBytes("latin1-\xe9.png");
    const QString folder = LocalPath::fromBytes("/home/u/\xe9t\xe9");
    const auto m =
        InstanceMessage::fromArguments({raw, "file:///tmp/x%E9y.png", "/tmp/ok-\u00e9.png"}, folder);
    ASSERT_EQ(m.files.size(), 3);
    EXPECT_EQ(LocalPath::toBytes(m.files[0]), QByteArray("/home/u/\xe9t\xe9/latin1-\xe9.png"));
    EXPECT_EQ(LocalPath::toBytes(m.files[1]), QByteArray("/tmp/x\xe9y.png"));
    EXPECT_EQ(LocalPath::toBytes(m.files[2]), QByteArray("/tmp/ok-\xc3\xa9.png"));

    const QByteArray wire = m.encode();
    const auto body = nlohmann::json::parse(wire.mid(4).toStdString());
    EXPECT_EQ(body["files"][0],
              nlohmann::json(
                  {{"bytes", QByteArray("/home/u/\xe9t\xe9/latin1-\xe9.png").toBase64().toStdString()}}));
    EXPECT_EQ(body["files"][2], "/tmp/ok-\u00e9.png") << "text stays a string, as older launches send it";
    EXPECT_EQ(InstanceMessage::decode(wire.mid(4)), m);

    // A link is text: a byte that is no UTF-8 arrives as U+FFFD, the same
    // on both sides.
    const auto link = InstanceMessage::fromArguments(
        {LocalPath::fromBytes("tarnwick://video?url=https%3A%2F%2F\xba\xdau.be%2Fabc")}, folder);
    ASSERT_EQ(link.urls.size(), 1);
    EXPECT_FALSE(LocalPath::hasRawBytes(link.urls[0]));
    EXPECT_EQ(InstanceMessage::decode(link.encode().mid(4)), link);

    // A file link that names no file on this computer is left out, not read
    // as the working folder or cut short at its NUL.
    const auto none = InstanceMessage::fromArguments(
        {"file:///tmp/\x8c%00y.png", "file:", LocalPath::fromBytes("file:///\x8c\x92%00../b.txt")}, folder);
    EXPECT_TRUE(none.files.isEmpty()) << none.files.join(' ').toStdString();
    EXPECT_TRUE(none.urls.isEmpty());

    const QByteArray withNul = QByteArray("/tmp/a\0b.png", 12).toBase64();
    const std::string refused[] = {
        R"({"files":["/tmp/a\u0000b.png"]})",
        R"({"urls":["tarnwick://notes\u0000"]})",
        R"({"files":[{"bytes":")" + withNul.toStdString() + R"("}]})",
        R"({"files":[{"bytes":"!!not base64"}]})",
        R"({"files":[{"bytes":"L3RtcC9h","also":1}]})",
        R"({"files":[{"bytes":1}]})",
        R"({"files":[{}]})",
        // The bytes of a relative or unclean path ("k", "/tmp/../x").
        R"({"files":[{"bytes":"aw=="}]})",
        R"({"files":[{"bytes":"L3RtcC8uLi94"}]})",
    };
    for (const std::string& text : refused)
        EXPECT_FALSE(InstanceMessage::decode(QByteArray::fromStdString(text)).has_value()) << text;
    EXPECT_TRUE(InstanceMessage::decode(R"({"files":[{"bytes":"L3RtcC9h"}]})").has_value()) << "/tmp/a";
}

// Runs the second launch on another thread while this thread serves the first.
SingleInstance::Role forwardFromAnotherThread(const QString& dir, const InstanceMessage& m, int timeoutMs) {
    auto result = std::async(std::launch::async, [&] {
        SingleInstance second(dir);
        return second.claimOrForward(m, timeoutMs);
    });
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    // The first instance acts on the message on the turn after taking it.
    QCoreApplication::processEvents();
    return result.get();
}

TEST(SingleInstanceTest, SecondLaunchForwardsItsMessageToTheFirst) {
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    std::vector<InstanceMessage> received;
    first.onMessage = [&](const InstanceMessage& m) { received.push_back(m); };
    ASSERT_EQ(first.claimOrForward({}), SingleInstance::Role::primary);

    const InstanceMessage m{{"tarnwick://notes"},
                            {"/tmp/a.png", LocalPath::fromBytes("/tmp/latin1-\xe9.png")}};
    EXPECT_EQ(forwardFromAnotherThread(dir.path(), m, 3000), SingleInstance::Role::forwarded);
    EXPECT_EQ(forwardFromAnotherThread(dir.path(), {}, 3000), SingleInstance::Role::forwarded);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], m);
    EXPECT_EQ(LocalPath::toBytes(received[0].files[1]), QByteArray("/tmp/latin1-\xe9.png"));
    EXPECT_TRUE(received[1].isReopen());
}

TEST(SingleInstanceTest, AnOversizedLaunchIsRefusedBeforeSending) {
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    int messages = 0;
    first.onMessage = [&](const InstanceMessage&) { ++messages; };
    ASSERT_EQ(first.claimOrForward({}), SingleInstance::Role::primary);
    InstanceMessage big;
    for (int i = 0; i < 1000; ++i) big.files << QStringLiteral("/tmp/") + QString(300, QLatin1Char('x'));
    ASSERT_GT(big.encode().size(), SingleInstance::kMaxMessageBytes);
    EXPECT_EQ(forwardFromAnotherThread(dir.path(), big, 3000), SingleInstance::Role::tooLarge);
    EXPECT_EQ(messages, 0);
}

TEST(SingleInstanceTest, TheSenderAndTheReceiverShareOneLimit) {
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    std::vector<InstanceMessage> received;
    first.onMessage = [&](const InstanceMessage& m) { received.push_back(m); };
    ASSERT_EQ(first.claimOrForward({}), SingleInstance::Role::primary);

    const auto files = [](int count, int nameLength = 4) {
        InstanceMessage m;
        for (int i = 0; i < count; ++i)
            m.files << QStringLiteral("/tmp/%1").arg(i, nameLength, 10, QLatin1Char('0'));
        return m;
    };
    // A body of exactly `bytes` bytes: one file whose name fills it.
    const auto bodyOf = [](qsizetype bytes) {
        const qsizetype overhead = InstanceMessage{{}, {QStringLiteral("/")}}.encode().size() - 4 - 1;
        return InstanceMessage{{}, {QLatin1Char('/') + QString(bytes - overhead - 1, QLatin1Char('x'))}};
    };
    InstanceMessage urls;
    for (int i = 0; i < InstanceMessage::kMaxEntries + 1; ++i)
        urls.urls << QStringLiteral("tarnwick://notes");
    const struct {
        const char* name;
        InstanceMessage message;
        bool taken;
    } cases[] = {
        {"as many files as allowed", files(InstanceMessage::kMaxEntries), true},
        {"one file more", files(InstanceMessage::kMaxEntries + 1), false},
        {"one URL more than allowed", urls, false},
        {"a body of the largest size", bodyOf(InstanceMessage::kMaxBodyBytes), true},
        {"a body one byte larger", bodyOf(InstanceMessage::kMaxBodyBytes + 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        EXPECT_EQ(c.message.fitsLimits(), c.taken);
        EXPECT_EQ(forwardFromAnotherThread(dir.path(), c.message, 3000),
                  c.taken ? SingleInstance::Role::forwarded : SingleInstance::Role::tooLarge);
        ASSERT_EQ(received.size(), c.taken ? 1u : 0u);
        if (c.taken) {
            EXPECT_EQ(received[0], c.message);
        }
    }
}

TEST(SingleInstanceTest, StaleSocketFileIsRecoveredByTheLockHolder) {
    QTemporaryDir dir;
    {
        QFile stale(dir.path() + "/tarnwick.socket");
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    SingleInstance first(dir.path());
    ASSERT_EQ(first.claimOrForward({}), SingleInstance::Role::primary);
    bool got = false;
    first.onMessage = [&](const InstanceMessage&) { got = true; };
    EXPECT_EQ(forwardFromAnotherThread(dir.path(), {}, 3000), SingleInstance::Role::forwarded);
    EXPECT_TRUE(got);
}

TEST(SingleInstanceTest, UnansweredLockHolderNeverYieldsASecondInstance) {
    QTemporaryDir dir;
    // The lock is held (by this live process) but nobody listens: a hung first
    // instance. The second launch must fail, not become primary.
    QLockFile lock(dir.path() + "/tarnwick.lock");
    ASSERT_TRUE(lock.tryLock(0));
    SingleInstance second(dir.path());
    EXPECT_EQ(second.claimOrForward({}, 300), SingleInstance::Role::failed);
}

TEST(SingleInstanceTest, OversizedOrMalformedMessagesAreDropped) {
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    int messages = 0;
    first.onMessage = [&](const InstanceMessage&) { ++messages; };
    ASSERT_EQ(first.claimOrForward({}), SingleInstance::Role::primary);

    const auto sendRaw = [&](const QByteArray& bytes) {
        QLocalSocket s;
        s.connectToServer(first.socketPath());
        ASSERT_TRUE(s.waitForConnected(1000));
        s.write(bytes);
        s.flush();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 200 && s.state() == QLocalSocket::ConnectedState) {
            QCoreApplication::processEvents();
            s.waitForReadyRead(5);
        }
    };
    QByteArray huge(4, '\0');
    qToBigEndian<quint32>(quint32(SingleInstance::kMaxMessageBytes + 1), huge.data());
    sendRaw(huge);
    QByteArray garbage(4, '\0');
    qToBigEndian<quint32>(5, garbage.data());
    sendRaw(garbage + "hello");
    EXPECT_EQ(messages, 0);
}

TEST(SingleInstanceTest, AMessageNotWholeByItsDeadlineIsDroppedAndItsConnectionClosed) {
    QTemporaryDir dir;
    FakeScheduler clock;
    SingleInstance first(dir.path(), &clock);
    int messages = 0;
    first.onMessage = [&](const InstanceMessage&) { ++messages; };
    ASSERT_EQ(first.claimOrForward({}), SingleInstance::Role::primary);

    const auto client = UnixStream::connectTo(first.socketPath(), 1000);
    ASSERT_TRUE(client);
    client->write(header(100) + QByteArray(10, 'x'));
    ASSERT_TRUE(processUntil([&] { return first.bufferedBytes() == 14; }));
    clock.advance(SingleInstance::kConnectionDeadline - 0.1);
    EXPECT_EQ(first.connectionCount(), 1);
    clock.advance(0.2);
    EXPECT_EQ(first.connectionCount(), 0);
    EXPECT_EQ(first.bufferedBytes(), 0);
    EXPECT_TRUE(processUntil([&] { return !client->isOpen(); })) << "the launch is told its connection ended";
    EXPECT_EQ(messages, 0);
}

// Connections that send a frame's length and a few bytes and then hold on
// (silent ones too) never keep a launch waiting: the one idle for longest
// gives way to each newcomer, and the launch behind thousands of them in the
// socket's queue is answered. The deadlines never pass here (the scheduler
// is a fake): only the budget makes room.
TEST(SingleInstanceTest, HeldHalfFramesNeverKeepALaunchWaiting) {
    const int wanted = 2000;
    const int count = std::min(wanted, test::raiseDescriptorLimit() - 200);
    ASSERT_GT(count, 4 * SingleInstance::kMaxConnections) << "too few descriptors to hold the connections";
    QTemporaryDir dir;
    FakeScheduler clock;
    SingleInstance first(dir.path(), &clock);
    std::vector<InstanceMessage> received;
    first.onMessage = [&](const InstanceMessage& m) { received.push_back(m); };
    ASSERT_EQ(first.claimOrForward({}), SingleInstance::Role::primary);

    std::vector<std::unique_ptr<UnixStream>> held;
    for (int i = 0; i < count; ++i) {
        held.push_back(UnixStream::connectTo(first.socketPath(), 1000));
        ASSERT_TRUE(held.back()) << i;
        if (i % 3) held.back()->write(header(100) + "abc");
    }
    // All of them wait in the socket's queue, ahead of the launch.
    const InstanceMessage m{{"tarnwick://notes"}, {"/tmp/a.png"}};
    bool withinCaps = true;
    auto launch = std::async(std::launch::async, [&] {
        SingleInstance second(dir.path());
        return second.claimOrForward(m, 3000);
    });
    while (launch.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        QCoreApplication::processEvents();
        withinCaps = withinCaps && first.connectionCount() <= SingleInstance::kMaxConnections &&
                     first.bufferedBytes() <= SingleInstance::kMaxBufferedBytes;
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(launch.get(), SingleInstance::Role::forwarded);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], m);
    EXPECT_TRUE(withinCaps);

    // Each gave way in its turn; the newest stay, less the one whose place
    // the launch took.
    const int left = SingleInstance::kMaxConnections - 1;
    ASSERT_TRUE(processUntil([&] {
        int open = 0;
        for (const auto& h : held) open += h->isOpen() ? 1 : 0;
        return open == first.connectionCount();
    }));
    EXPECT_EQ(first.connectionCount(), left);
    for (int i = count - left; i < count; ++i) EXPECT_TRUE(held[i]->isOpen()) << i;
    EXPECT_EQ(received.size(), 1u) << "no half frame is taken for a message";
}

TEST(SingleInstanceTest, PartialMessagesHoldNoMoreThanTheByteCapAndALaunchStillGetsThrough) {
    QTemporaryDir dir;
    FakeScheduler clock;
    SingleInstance first(dir.path(), &clock);
    std::vector<InstanceMessage> received;
    first.onMessage = [&](const InstanceMessage& m) { received.push_back(m); };
    ASSERT_EQ(first.claimOrForward({}), SingleInstance::Role::primary);

    // Each sends the start of a large message and then nothing more.
    const QByteArray start = header(SingleInstance::kMaxMessageBytes) + QByteArray(100 * 1024, 'x');
    const int count = 24;
    ASSERT_GT(qsizetype(count) * start.size(), SingleInstance::kMaxBufferedBytes);
    std::vector<std::unique_ptr<UnixStream>> partial;
    for (int i = 0; i < count; ++i) {
        partial.push_back(UnixStream::connectTo(first.socketPath(), 1000));
        ASSERT_TRUE(partial.back());
        partial.back()->write(start);
    }
    const auto settled = [&] {
        int closed = 0;
        for (const auto& p : partial) closed += p->isOpen() ? 0 : 1;
        return closed + first.connectionCount() == count &&
               first.bufferedBytes() == qsizetype(first.connectionCount()) * start.size();
    };
    ASSERT_TRUE(
        processUntil(settled, [&] { ASSERT_LE(first.bufferedBytes(), SingleInstance::kMaxBufferedBytes); }))
        << first.connectionCount() << " held, " << first.bufferedBytes() << " bytes";
    EXPECT_GT(first.connectionCount(), 0);
    EXPECT_LE(first.bufferedBytes(), SingleInstance::kMaxBufferedBytes);

    const InstanceMessage m{{"tarnwick://notes"}, {}};
    EXPECT_EQ(forwardFromAnotherThread(dir.path(), m, 3000), SingleInstance::Role::forwarded);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], m);

    clock.advance(SingleInstance::kConnectionDeadline);
    EXPECT_EQ(first.connectionCount(), 0);
    EXPECT_EQ(first.bufferedBytes(), 0);
}

// The running instance in a process of its own, stopped and continued with
// signals as a frozen program would be.
class PeerInstance {
public:
    explicit PeerInstance(const QString& dir) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kPeerVariable), dir);
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.brellin.tarnwick.*=true"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QCoreApplication::applicationFilePath(), {});
    }
    ~PeerInstance() {
        ::kill(pid_t(process_.processId()), SIGCONT);
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool waitFor(const QString& text) {
        QDeadlineTimer deadline(10000);
        while (!output().contains(text) && !deadline.hasExpired()) process_.waitForReadyRead(50);
        return output().contains(text);
    }
    QString output() { return output_ += QString::fromUtf8(process_.readAll()); }
    // Stops it and waits until the system reports it stopped.
    bool stop() {
        ::kill(pid_t(process_.processId()), SIGSTOP);
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(process_.processId()));
            if (!stat.open(QIODevice::ReadOnly)) return false;
            const QByteArray line = stat.readAll();
            const qsizetype close = line.lastIndexOf(')');
            if (close > 0 && line.mid(close + 2, 1) == "T") return true;
        }
        return false;
    }
    void resume() { ::kill(pid_t(process_.processId()), SIGCONT); }

private:
    QProcess process_;
    QString output_;
};

TEST(SingleInstanceTest, ALaunchToAStoppedInstanceThatReportsFailureIsNeverActedOn) {
    QTemporaryDir dir;
    PeerInstance peer(dir.path());
    ASSERT_TRUE(peer.waitFor(QStringLiteral("listening"))) << peer.output().toStdString();

    ASSERT_TRUE(peer.stop());
    SingleInstance late(dir.path());
    EXPECT_EQ(late.claimOrForward({{"tarnwick://first"}, {}}, 300), SingleInstance::Role::failed);

    // Once it runs again it finds a message whose sender gave up on it.
    peer.resume();
    EXPECT_TRUE(peer.waitFor(QStringLiteral("gave up waiting"))) << peer.output().toStdString();
    SingleInstance next(dir.path());
    EXPECT_EQ(next.claimOrForward({{"tarnwick://second"}, {}}, 3000), SingleInstance::Role::forwarded);
    EXPECT_TRUE(peer.waitFor(QStringLiteral("took tarnwick://second"))) << peer.output().toStdString();
    EXPECT_FALSE(peer.output().contains(QStringLiteral("took tarnwick://first")))
        << peer.output().toStdString();
}

}  // namespace
}  // namespace tolva
