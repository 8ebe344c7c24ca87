// The screen-reader switch read from a real, private D-Bus session bus on
// which the test plays the accessibility bus launcher.
#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "platform/linux/a11y_screen_reader_state.h"

namespace tolva {
namespace {

// Answers Properties.Get of org.a11y.Status.ScreenReaderEnabled, as the
// accessibility bus launcher does; `answer` false leaves every call waiting.
class FakeA11yBus final : public QDBusVirtualObject {
public:
    // The value a Get is answered with; announce() sets it too, so a Get and the latest signal
    // agree.
    bool enabled = false;
    bool answer = true;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Returning false tells Qt the message was not handled here, so other interfaces and
        // members are left to Qt's own error reply.
        if (message.interface() != QLatin1String("org.freedesktop.DBus.Properties") ||
            message.member() != QLatin1String("Get"))
            return false;
        // Claiming the message without sending a reply keeps the caller's call pending, as a hung
        // launcher would.
        if (!answer) return true;
        const QVariantList args = message.arguments();
        // value() gives an invalid QVariant past the end of the list, so a call with too few
        // arguments ends in the error reply.
        if (args.value(0).toString() != QLatin1String("org.a11y.Status") ||
            args.value(1).toString() != QLatin1String("ScreenReaderEnabled")) {
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such property")));
            return true;
        }
        // Properties.Get returns a D-Bus variant, so the bool is wrapped in QDBusVariant; a bare
        // bool would have another signature.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(enabled))));
        return true;
    }
};

// Starts one private bus for each test and offers two named connections to it, so that provider
// and reader talk through a real daemon.
class A11yScreenReaderStateTest : public testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp() leaves out the test body, but TearDown() still runs, which is why it
        // checks the daemon's state.
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        // The daemon prints its address to standard output, where QProcess picks it up; --nofork
        // keeps it the very process that terminate() reaches later.
        daemon.start(QStringLiteral("dbus-daemon"),
                     {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        ASSERT_TRUE(daemon.waitForStarted(5000));
        // Waits in slices of 100 ms, five seconds at most, until a whole line is there; half an
        // address would be useless.
        QElapsedTimer timer;
        timer.start();
        while (!daemon.canReadLine() && timer.elapsed() < 5000) daemon.waitForReadyRead(100);
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
    }
    void TearDown() override {
        // Qt keeps connections by name for the whole process. Without dropping them, the next test
        // would get the old connection to a daemon that has ended.
        QDBusConnection::disconnectFromBus(QStringLiteral("a11y-provider"));
        QDBusConnection::disconnectFromBus(QStringLiteral("a11y-reader"));
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            daemon.waitForFinished(2000);
        }
    }

    QDBusConnection provider() { return QDBusConnection::connectToBus(address, QStringLiteral("a11y-provider")); }
    // The reader's own connection, by name.
    QString reader() {
        // The returned object can be dropped because Qt holds the connection under its name until
        // disconnectFromBus().
        QDBusConnection::connectToBus(address, QStringLiteral("a11y-reader"));
        return QStringLiteral("a11y-reader");
    }
    void publish(QDBusConnection bus) {
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.a11y.Bus")));
        ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/a11y/bus"), &fake));
    }
    // Changes the stored value and sends the signal by hand, since a virtual object sends no
    // PropertiesChanged of its own.
    void announce(QDBusConnection bus, bool enabled) {
        fake.enabled = enabled;
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/a11y/bus"), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        // The signal carries the interface, the changed values and the names of invalidated
        // properties; the last list is empty because the new value is sent along.
        signal << QStringLiteral("org.a11y.Status")
               << QVariantMap{{QStringLiteral("ScreenReaderEnabled"), enabled}}
               << QStringList();
        ASSERT_TRUE(bus.send(signal));
    }

    QProcess daemon;
    QString address;
    FakeA11yBus fake;
};

TEST_F(A11yScreenReaderStateTest, ReadsTheSwitchAndFollowsItsChanges) {
    QDBusConnection bus = provider();
    ASSERT_TRUE(bus.isConnected());
    publish(bus);
    fake.enabled = true;
    A11yScreenReaderState state(reader());
    EXPECT_FALSE(state.isRunning()) << "nothing is waited for in the constructor";
    // The fake lives on this thread, so its answer can only arrive while qWaitFor() runs the event
    // loop. The count reaches 1 with the first read, then 2 and 3 with the two signals.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.updates() == 1; }, 5000));
    EXPECT_TRUE(state.isRunning());

    announce(bus, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.updates() == 2; }, 5000));
    EXPECT_FALSE(state.isRunning());
    announce(bus, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.updates() == 3; }, 5000));
    EXPECT_TRUE(state.isRunning());
}

TEST_F(A11yScreenReaderStateTest, NoLauncherOrOneThatNeverAnswersReadsAsNotRunningAtOnce) {
    {
        // Nothing has been published by the test yet; the block ends this state object before the
        // provider appears.
        A11yScreenReaderState state(reader());
        EXPECT_FALSE(state.isRunning());
    }
    QDBusConnection bus = provider();
    fake.answer = false;
    // The switch is on but unanswered, so a false reading below cannot come from a reply.
    fake.enabled = true;
    publish(bus);
    QElapsedTimer timer;
    timer.start();
    A11yScreenReaderState state(reader());
    EXPECT_LT(timer.elapsed(), 500) << "the GUI thread never waits for the bus";
    EXPECT_FALSE(state.isRunning());
    // A change announced later still arrives.
    announce(bus, true);
    // Waits for the value, since the first Get stays unanswered and only the signal can turn it
    // true.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.isRunning(); }, 5000));
}

}  // namespace
}  // namespace tolva
