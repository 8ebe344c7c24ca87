// x11-layouts: single
// x11-wms: openbox i3 fluxbox
//
// The watch of every program's input on a real X server, driven by xdotool:
// modifier changes that touch the gate's modifiers arrive, Shift alone does
// not; keys and clicks only while the activity gate's modifiers are held, and
// a key that went down with them before the gate could open still counts.
#include <vector>

#include <gtest/gtest.h>
#include <QProcess>

#include "platform/x11/x11_global_input_monitor.h"
#include "x11/support/waiting.h"

namespace tolva {
namespace {

using test::waitFor;
using Kind = IGlobalInputMonitor::EventKind;

const ModifierSet kCtrlAlt{ModifierSet::control, ModifierSet::option};

void xdotool(const QStringList& args) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0) << args.join(' ').toStdString();
}

class GlobalInputMonitorX11Test : public ::testing::Test {
protected:
    ~GlobalInputMonitorX11Test() override {
        monitor.stop();
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("ctrl+alt+y")});
    }
    bool start(ModifierSet gate) {
        monitor.setActivityGate(gate);
        return monitor.start([this](const IGlobalInputMonitor::Event& e) { seen.push_back(e); });
    }
    // Kinds seen, modifier changes left out.
    std::vector<Kind> activity() const {
        std::vector<Kind> kinds;
        for (const auto& e : seen)
            if (e.kind != Kind::modifiersChanged) kinds.push_back(e.kind);
        return kinds;
    }
    bool sawModifiers(ModifierSet held) const {
        for (const auto& e : seen)
            if (e.kind == Kind::modifiersChanged && e.modifiers == held) return true;
        return false;
    }

    X11GlobalInputMonitor monitor;
    std::vector<IGlobalInputMonitor::Event> seen;
};

TEST_F(GlobalInputMonitorX11Test, KeysAndClicksArriveOnlyWhileTheGateIsHeld) {
    ASSERT_TRUE(start(kCtrlAlt));
    xdotool(
        {QStringLiteral("key"), QStringLiteral("y"), QStringLiteral("ctrl+y"), QStringLiteral("shift+y")});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    // Read while the keys are still going down: Ctrl, Alt and Y were all
    // pressed before this process could open the gate.
    xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+y")});
    ASSERT_TRUE(waitFor([&] { return !activity().empty(); })) << "the key held with Ctrl+Alt was not seen";
    EXPECT_TRUE(sawModifiers(kCtrlAlt));
    xdotool({QStringLiteral("keyup"), QStringLiteral("y")});
    xdotool({QStringLiteral("key"), QStringLiteral("z")});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(waitFor([&] { return activity().size() >= 3; }));
    xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt")});
    ASSERT_TRUE(waitFor(
        [&] { return seen.back().kind == Kind::modifiersChanged && seen.back().modifiers.isEmpty(); }));
    xdotool({QStringLiteral("key"), QStringLiteral("y")});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    // Shift alone touches none of the gate's modifiers: not reported.
    xdotool({QStringLiteral("key"), QStringLiteral("shift")});
    // A marker: Control alone is one of them, reported in order after it.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl")});
    ASSERT_TRUE(waitFor([&] { return sawModifiers(ModifierSet{ModifierSet::control}); }));
    EXPECT_FALSE(sawModifiers(ModifierSet{ModifierSet::shift}));
    EXPECT_EQ(activity(), (std::vector<Kind>{Kind::keyDown, Kind::keyDown, Kind::buttonDown}));
}

TEST_F(GlobalInputMonitorX11Test, WithoutAGateEveryKeyAndClickArrives) {
    ASSERT_TRUE(start({}));
    xdotool({QStringLiteral("key"), QStringLiteral("y")});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(waitFor([&] { return activity().size() >= 2; }));
    EXPECT_EQ(activity(), (std::vector<Kind>{Kind::keyDown, Kind::buttonDown}));
}

}  // namespace
}  // namespace tolva
