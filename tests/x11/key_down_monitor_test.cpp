// x11-layouts: single
// x11-wms: openbox i3 fluxbox
//
// The watch of other programs' Control shortcuts on a real X server, keys
// typed with xdotool: only presses made while Control is held are reported,
// with the modifiers held at the press, and a key already down when Control
// is found held still counts. The watch shares its thread with the action
// wheel's input monitor, and each goes on hearing when the other stops.
#include <vector>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "platform/x11/x11_global_input_monitor.h"
#include "platform/x11/x11_key_down_monitor.h"
#include "x11/support/waiting.h"

namespace tolva {
namespace {

using test::waitFor;

struct Seen {
    QString characters;
    bool control = false, shift = false, alt = false, isC = false;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << (s.control ? "ctrl+" : "") << (s.shift ? "shift+" : "") << (s.alt ? "alt+" : "")
               << s.characters.toStdString() << (s.isC ? " (C)" : "");
}

void xdotool(const QStringList& args) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0) << args.join(' ').toStdString();
}

class KeyDownMonitorX11Test : public ::testing::Test {
protected:
    ~KeyDownMonitorX11Test() override {
        monitor.stop();
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("ctrl+c")});
    }
    bool start() {
        return monitor.start([this](const IKeyDownMonitor::KeyDown& k) {
            seen.push_back({k.characters, k.control, k.shift, k.alt, k.isCPosition});
        });
    }

    X11KeyDownMonitor monitor;
    std::vector<Seen> seen;
};

TEST_F(KeyDownMonitorX11Test, OnlyPressesWithControlHeldAreReportedWithTheirModifiers) {
    ASSERT_TRUE(start());
    // Plain typing between the shortcuts: if the watch stayed open after
    // Control went up, these would show.
    xdotool({QStringLiteral("key"), QStringLiteral("c"), QStringLiteral("ctrl+c"), QStringLiteral("c"),
             QStringLiteral("shift+c"), QStringLiteral("ctrl+shift+c"), QStringLiteral("x"),
             QStringLiteral("ctrl+alt+x"), QStringLiteral("v"), QStringLiteral("ctrl+v")});
    ASSERT_TRUE(waitFor([&] { return seen.size() >= 4; })) << ::testing::PrintToString(seen);
    // A last shortcut as a marker: nothing came after the four above.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+m")});
    ASSERT_TRUE(waitFor([&] { return seen.size() >= 5; }));
    const std::vector<Seen> expected{
        {QStringLiteral("c"), true, false, false, true},  {QStringLiteral("c"), true, true, false, true},
        {QStringLiteral("x"), true, false, true, false},  {QStringLiteral("v"), true, false, false, false},
        {QStringLiteral("m"), true, false, false, false},
    };
    EXPECT_EQ(seen, expected);
}

// Control and C both went down before the watch could ask for the keys (here:
// before it started): C counts, once.
TEST_F(KeyDownMonitorX11Test, AKeyAlreadyDownWhenControlIsFoundHeldCountsOnce) {
    xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+c")});
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitFor([&] { return !seen.empty(); })) << "the held Ctrl+C was not seen";
    xdotool({QStringLiteral("keyup"), QStringLiteral("c")});
    xdotool({QStringLiteral("key"), QStringLiteral("m")});
    xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl")});
    ASSERT_TRUE(waitFor([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen, (std::vector<Seen>{{QStringLiteral("c"), true, false, false, true},
                                       {QStringLiteral("m"), true, false, false, false}}));
}

// This process's threads, by name.
QStringList threadNames() {
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly)) names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

TEST_F(KeyDownMonitorX11Test, SharesOneModifierWatchWithTheInputMonitorAndEachOutlivesTheOther) {
    const QString watchThread = QStringLiteral("modifier watch");
    X11GlobalInputMonitor input;
    bool controlSeen = false;
    const auto startInput = [&] {
        controlSeen = false;
        return input.start([&](const IGlobalInputMonitor::Event& e) {
            if (e.kind == IGlobalInputMonitor::EventKind::modifiersChanged &&
                e.modifiers.contains(ModifierSet::control))
                controlSeen = true;
        });
    };
    const QStringList before = threadNames();
    ASSERT_TRUE(start());
    ASSERT_TRUE(startInput());
    // One thread more for both.
    const QStringList both = threadNames();
    EXPECT_EQ(both.size(), before.size() + 1) << both.join(',').toStdString();
    EXPECT_EQ(both.count(watchThread), 1);
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+c")});
    ASSERT_TRUE(waitFor([&] { return seen.size() == 1 && controlSeen; }));

    // The input monitor stops: the copy keys still come.
    input.stop();
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+v")});
    ASSERT_TRUE(waitFor([&] { return seen.size() == 2; })) << ::testing::PrintToString(seen);

    // Back again, and the key watch stops: the modifiers still come, the
    // keys no longer.
    ASSERT_TRUE(startInput());
    monitor.stop();
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+x")});
    ASSERT_TRUE(waitFor([&] { return controlSeen; }));
    EXPECT_EQ(threadNames().count(watchThread), 1);

    // The last one closes the watch.
    input.stop();
    EXPECT_EQ(threadNames().count(watchThread), 0);
    EXPECT_EQ(seen, (std::vector<Seen>{{QStringLiteral("c"), true, false, false, true},
                                       {QStringLiteral("v"), true, false, false, false}}));
}

}  // namespace
}  // namespace tolva
