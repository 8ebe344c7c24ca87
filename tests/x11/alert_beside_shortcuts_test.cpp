// x11-layouts: single
// x11-wms: openbox xfwm4
//
// An alert of ours never stands in the way of the program's shortcuts: with
// one up, the snip shortcut still opens the overlay, a drag still pins and
// Escape still ends the overlay, under openbox and under xfwm4 with its
// compositor. A flood of launches that each have something to say shows one
// alert that says it for all, and the program lives through it.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>
#include <QProcess>
#include <QRect>

#include "core/app_settings.h"
#include "core/hotkey_action.h"
#include "platform/x11/x11_window_list.h"
#include "x11/support/foreign_window.h"
#include "x11/support/foreign_x_client.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/waiting.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

const QString kNothingToPin = QStringLiteral("Nothing to pin");

// Our managed windows that are up, by title.
std::vector<ListedWindow> ourWindows() {
    std::vector<ListedWindow> out;
    for (const ListedWindow& w : X11WindowList().frontToBack())
        if (w.className == QStringLiteral("Tarnwick") && !w.hidden && !w.overrideRedirect) out.push_back(w);
    return out;
}

int windowsTitled(const QString& title) {
    int n = 0;
    for (const ListedWindow& w : ourWindows())
        if (w.name == title) ++n;
    return n;
}

bool hasWindowAt(const QRect& frame) {
    for (const ListedWindow& w : ourWindows())
        if (w.frame.toRect() == frame) return true;
    return false;
}

class AlertBesideShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok());
        seedSettings([](AppSettings& s) {
            s.floating.placeInTopRight = false;
            // xfwm4 keeps Ctrl+Alt+D for itself; its alert is not the one
            // this test opens.
            s.setCombo(std::nullopt, HotkeyAction::screenDraw);
        });
        x.showPattern(QRect(0, 0, 1920, 1000), testPattern);
        x.sync();
        ASSERT_TRUE(program.startAndWaitUntilStarted()) << program.output().toStdString();
    }

    // A second launch with a file that does not exist: the running program
    // says there is nothing to pin.
    static void launchWithMissingFile(int n) {
        EXPECT_EQ(TarnwickProcess::runOnce({QStringLiteral("/nonexistent/%1.png").arg(n)}), 0);
    }

    int count(const QString& line) { return int(program.output().count(line)); }

    ForeignXClient x;
    TarnwickProcess program;
};

TEST_F(AlertBesideShortcutsTest, WithAnAlertUpTheSnipShortcutOverlayAndEscapeAllWork) {
    launchWithMissingFile(1);
    ASSERT_TRUE(waitFor([] { return windowsTitled(kNothingToPin) == 1; })) << program.output().toStdString();

    // A drag on the overlay pins, the alert still up.
    const QRect selection(300, 200, 320, 240);
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")}));
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Selection overlay holds the keyboard."), 10000))
        << program.output().toStdString();
    ASSERT_TRUE(dragPointer(selection.topLeft(), selection.bottomRight() + QPoint(1, 1)));
    EXPECT_TRUE(waitFor([&] { return hasWindowAt(selection); })) << "the drag did not pin";
    EXPECT_EQ(windowsTitled(kNothingToPin), 1);

    // Escape ends the overlay, not the alert behind it, every time.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int held = count(QStringLiteral("Selection overlay holds the keyboard."));
        const int dismissed = count(QStringLiteral("Selection overlay dismissed."));
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+s")}));
        ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("Selection overlay holds the keyboard.")) > held; }))
            << program.output().toStdString();
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        EXPECT_TRUE(waitFor([&] { return count(QStringLiteral("Selection overlay dismissed.")) > dismissed; }))
            << "Escape did not end the overlay";
        EXPECT_EQ(windowsTitled(kNothingToPin), 1) << "Escape reached the alert instead";
    }
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
}

TEST_F(AlertBesideShortcutsTest, AFloodOfLaunchesShowsOneAlertAtATime) {
    int most = 0;
    for (int n = 0; n < 150; ++n) {
        launchWithMissingFile(n);
        most = std::max(most, windowsTitled(kNothingToPin));
    }
    ASSERT_TRUE(waitFor([] { return windowsTitled(kNothingToPin) == 1; })) << program.output().toStdString();
    most = std::max(most, windowsTitled(kNothingToPin));
    EXPECT_EQ(most, 1) << "alerts stacked up";

    // Each launch names its own file; those refused while the alert is up
    // join it, so one answer ends them all, and a later launch that has
    // something to say brings an alert of its own.
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Files that could not be pinned: 150"), 10000))
        << program.output().toStdString();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::uint32_t shown = 0;
        for (const ListedWindow& w : ourWindows())
            if (w.name == kNothingToPin) shown = w.id;
        ASSERT_NE(shown, 0u);
        ASSERT_TRUE(activateWithXdotool(shown));
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        EXPECT_TRUE(waitFor([] { return windowsTitled(kNothingToPin) == 0; })) << "the alert did not end";
        launchWithMissingFile(1000 + round);
        EXPECT_TRUE(waitFor([] { return windowsTitled(kNothingToPin) == 1; }))
            << "the next message did not come\n"
            << program.output().right(3000).toStdString();
    }
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
}

}  // namespace
}  // namespace tolva::test
