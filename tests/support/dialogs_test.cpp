/*
 * Runs Dialogs against a fake presenter, window system and permission probe, and checks the
 * wording of its alerts, the answers it derives from the buttons and the return of the focus. The
 * fakes append to one shared call log, which makes the order of window system calls and alerts
 * visible. Relaunches and terminations are just counted, so the quit and reopen path can run
 * without ending the test process. Presenter responses have to be set before the dialog call that
 * consumes them.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/fake_alert_presenter.h"
#include "platform/fake/fake_permission_probe.h"
#include "platform/fake/fake_window_system.h"
#include "support/dialogs.h"
#include "support/focus_restorer.h"

namespace tolva {
namespace {

const RunningApplication kEditor{77, 1234, QStringLiteral("Editor")};
// Carries the process id that the fake window system treats as its own, which is how a window of
// this program is told from another program's.
const RunningApplication kOurSettings{88, FakeWindowSystem::kOwnPid, QStringLiteral("Tarnwick")};

// Members are initialised in the order they are declared: `focus` needs windowSystem, and
// `dialogs` needs presenter and focus, so those have to stay above them. The constructor body runs
// after all of them, when `calls` is ready for the callbacks.
class DialogsTest : public ::testing::Test {
protected:
    DialogsTest() {
        windowSystem.onCall = [this](const char* what) { calls.push_back(what); };
        presenter.whileShown = [this](const Alert&) { calls.push_back("alert"); };
    }

    // `installed` is captured by value because the service keeps the callback after this function
    // has returned. The other callbacks capture the fixture, so the service must not outlive it.
    PermissionsService makeService(bool installed) {
        return PermissionsService(probe, dialogs,
                                  {[installed] { return installed; }, QStringLiteral("/usr/bin/tarnwick"),
                                   [this](const QString&, const QStringList&, QString*) {
                                       ++relaunchStarts;
                                       return true;
                                   },
                                   [this] { ++terminations; }});
    }

    FakeWindowSystem windowSystem;
    FakeAlertPresenter presenter;
    FocusRestorer focus{windowSystem};
    std::vector<QUrl> opened;
    Dialogs dialogs{presenter, focus, [this](const QUrl& u) {
                        opened.push_back(u);
                        return true;
                    }};
    FakePermissionProbe probe;
    std::vector<std::string> calls;
    int relaunchStarts = 0;
    int terminations = 0;
};

TEST_F(DialogsTest, TheAlertPatternRemembersRaisesRunsAndGivesTheFocusBack) {
    const struct {
        const char* situation;
        std::optional<RunningApplication> frontmost;
        bool quitsDuringAlert;
        std::vector<std::string> expectedCalls;
    } cases[] = {
        {"another program in front", kEditor, false, {"frontmost", "alert", "activate"}},
        {"it quits while the alert is up", kEditor, true, {"frontmost", "alert"}},
        {"our own window in front", kOurSettings, false, {"frontmost", "alert"}},
        {"nothing in front", std::nullopt, false, {"frontmost", "alert"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        // All cases share one fixture, so the log and the window state are cleared to keep one
        // case from leaking into the next.
        calls.clear();
        windowSystem.activated.clear();
        windowSystem.terminatedWindows.clear();
        windowSystem.frontmost = c.frontmost;
        presenter.whileShown = [&](const Alert&) {
            calls.push_back("alert");
            // Imitates what a real alert does to the focus. A Dialogs that asked for the frontmost
            // program only after the alert would find its own window and have nothing to give the
            // focus back to.
            windowSystem.frontmost = kOurSettings;  // the alert took the focus
            // Marks the editor as gone while the alert is up, after it was remembered, so the
            // focus must not be handed to a window that no longer exists.
            if (c.quitsDuringAlert) windowSystem.terminatedWindows.insert(kEditor.window);
        };
        presenter.responses = {Alert::kSecondButton};
        EXPECT_EQ(dialogs.runModal({AlertStyle::warning,
                                    QStringLiteral("m"),
                                    QStringLiteral("t"),
                                    {QStringLiteral("A"), QStringLiteral("B")}}),
                  Alert::kSecondButton);
        EXPECT_EQ(calls, c.expectedCalls);
        // Just the first case ends in an activation; there the program activated must be the one
        // that was in front before the alert.
        if (c.expectedCalls.back() == "activate") {
            ASSERT_EQ(windowSystem.activated.size(), 1u);
            EXPECT_EQ(windowSystem.activated[0], kEditor);
        }
    }
}

TEST_F(DialogsTest, TheRelaunchQuestionAnswersWhetherToCaptureNow) {
    // Only Try Anyway leads to a capture now. The value 999 matches no button and must act like
    // Cancel, so closing the alert in an unusual way neither captures nor restarts.
    const struct {
        int response;
        bool captureNow;
        int relaunchStarts;
    } cases[] = {
        {Alert::kFirstButton, false, 1},  // Quit and Reopen
        {Alert::kSecondButton, true, 0},  // Try Anyway
        {Alert::kThirdButton, false, 0},  // Cancel
        {999, false, 0},                  // closed some other way
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response);
        relaunchStarts = 0;
        presenter.shown.clear();
        presenter.responses = {c.response};
        PermissionsService service = makeService(true);
        EXPECT_EQ(dialogs.screenRecordingRelaunchNeeded(service), c.captureNow);
        EXPECT_EQ(relaunchStarts, c.relaunchStarts);
        // Termination follows a started relaunch and nothing else: one start means one
        // termination, and no start means the program keeps running.
        EXPECT_EQ(terminations, relaunchStarts ? 1 : 0);
        terminations = 0;
        ASSERT_EQ(presenter.shown.size(), 1u);
        const Alert& a = presenter.shown[0];
        EXPECT_EQ(a.style, AlertStyle::informational);
        EXPECT_EQ(a.message, QStringLiteral("Restart to finish enabling screen capture"));
        EXPECT_EQ(
            a.informativeText,
            QStringLiteral("The desktop gives screen capture to a program when it starts. Quit and "
                           "reopen Tarnwick for reliable capture, or try capturing now."));
        EXPECT_EQ(a.buttons, (QStringList{QStringLiteral("Quit and Reopen"), QStringLiteral("Try Anyway"),
                                          QStringLiteral("Cancel")}));
    }
}

TEST_F(DialogsTest, QuitAndReopenOutsideAnInstalledCopyExplainsAndKeepsRunning) {
    PermissionsService service = makeService(false);
    // Two responses for two alerts: the first picks Quit and Reopen, the second dismisses the
    // explanation that appears because this copy cannot restart itself.
    presenter.responses = {Alert::kFirstButton, Alert::kFirstButton};
    EXPECT_FALSE(dialogs.screenRecordingRelaunchNeeded(service));
    ASSERT_EQ(presenter.shown.size(), 2u);
    EXPECT_EQ(presenter.shown[1].message, QStringLiteral("Relaunch needed"));
    EXPECT_EQ(presenter.shown[1].informativeText,
              QStringLiteral("Quit and reopen Tarnwick to finish enabling screen capture."));
    EXPECT_EQ(presenter.shown[1].buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(relaunchStarts, 0);
    EXPECT_EQ(terminations, 0);
}

TEST_F(DialogsTest, AMissingPermissionIsExplainedWithoutASettingsButtonWhereThereIsNoPage) {
    PermissionsService service = makeService(true);
    // Set after the service is built, so the text has to pick up the reason when the alert is
    // shown.
    probe.reason = QStringLiteral("This session uses Wayland.");
    const QString wayland = QStringLiteral("\n\nThis session uses Wayland.");
    const struct {
        PermissionsService::Kind kind;
        QString message;
        QString text;
    } cases[] = {
        {PermissionsService::Kind::screenRecording, QStringLiteral("Screen capture access is needed"),
         QStringLiteral(
             "Needed to capture the region you snip. Captures are made locally and never leave your "
             "computer.") +
             wayland},
        {PermissionsService::Kind::accessibility, QStringLiteral("Window control access is needed"),
         QStringLiteral("Needed to move and resize windows in other apps. Only window geometry is changed.") +
             wayland},
    };
    for (const auto& c : cases) {
        presenter.shown.clear();
        dialogs.permissionNeeded(c.kind, service);
        ASSERT_EQ(presenter.shown.size(), 1u);
        const Alert& a = presenter.shown[0];
        EXPECT_EQ(a.message, c.message);
        EXPECT_EQ(a.informativeText, c.text);
        EXPECT_FALSE(a.informativeText.contains(QStringLiteral("quit and reopen")));
        EXPECT_EQ(a.buttons, QStringList{QStringLiteral("Not Now")});
    }
    // Without a settings page there is no button for one, and no URL may be opened behind the
    // user's back either.
    EXPECT_TRUE(opened.empty());
}

// The title goes into the message field and the longer text into informativeText; swapping the two
// would still compile, as both are strings.
TEST_F(DialogsTest, InformationShowsTitleAndMessageWithOneButton) {
    dialogs.information(QStringLiteral("Known limitations"), QStringLiteral("Some apps hide their windows."));
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].message, QStringLiteral("Known limitations"));
    EXPECT_EQ(presenter.shown[0].informativeText, QStringLiteral("Some apps hide their windows."));
    EXPECT_EQ(presenter.shown[0].buttons, QStringList{QStringLiteral("OK")});
}

}  // namespace
}  // namespace tolva
