// A permission row follows the service: its four states, their badge, hint
// and button, and the refresh when the program becomes active again.
#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>

#include "ui/permission_refresh_observer.h"
#include "ui/permission_row.h"
#include "ui_harness.h"

namespace tolva::test {
namespace {

using Kind = PermissionsService::Kind;
using State = PermissionRow::State;

// The grants are set twice on purpose. The service is built between the two assignments, so it can
// tell a grant that was there at the start from one that arrived while running. For screen
// recording, true then true gives granted, while false then true gives restartRequired. For
// accessibility, false then true is already granted.
TEST(PermissionRowTest, StatesAndTheirTexts) {
    struct Case {
        const char* name;
        Kind kind;
        bool grantedBefore, grantedNow, requested;
        State state;
        QString button;  // empty: none
        QString accessibleName;
        bool hint;
    };
    const Case cases[] = {
        {"screen, not requested", Kind::screenRecording, false, false, false, State::notRequested,
         "Request Access", "Screen capture permission not granted", true},
        {"screen, requested", Kind::screenRecording, false, false, true, State::requested, "",
         "Screen capture permission not granted", true},
        {"screen, granted at start", Kind::screenRecording, true, true, false, State::granted, "",
         "Screen capture permission granted", false},
        {"screen, granted while running", Kind::screenRecording, false, true, true, State::restartRequired,
         "Quit and Reopen", "Screen capture permission granted, restart required", true},
        {"accessibility, granted while running", Kind::accessibility, false, true, false, State::granted, "",
         "Window control permission granted", false},
        {"accessibility, not requested", Kind::accessibility, false, false, false, State::notRequested,
         "Request Access", "Window control permission not granted", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiHarness h;
        // The grants as they were when the program started.
        h.probe.screenRecording = h.probe.accessibility = c.grantedBefore;
        PermissionsService service(h.probe, h.dialogs, PermissionsService::Relaunching{});
        // The request is made while the probe still holds the earlier grant, so a case can ask
        // first and be granted afterwards.
        if (c.requested) service.request(c.kind);
        h.probe.screenRecording = h.probe.accessibility = c.grantedNow;
        service.refresh();
        PermissionRow row(c.kind, service);
        UiHarness::settle();
        EXPECT_EQ(row.currentState(), c.state);
        // The row is never shown here, so isVisible() would be false for its children.
        // isVisibleTo(&row) asks whether the child would appear if the row did.
        EXPECT_EQ(row.actionButton()->isVisibleTo(&row), !c.button.isEmpty());
        if (!c.button.isEmpty()) {
            EXPECT_EQ(row.actionButton()->text(), c.button);
        }
        EXPECT_EQ(row.requestedLabel()->isVisibleTo(&row), c.state == State::requested);
        // The badge is held against the row's own static text, which proves only that the two
        // agree. The accessible name is held against a literal from the table.
        EXPECT_EQ(row.badge()->text(), PermissionRow::badgeText(c.state));
        EXPECT_EQ(PermissionRow::badgeAccessibleName(c.kind, c.state), c.accessibleName);
        EXPECT_EQ(row.hintLabel()->isVisibleTo(&row), c.hint);
    }
}

TEST(PermissionRowTest, RequestTurnsTheButtonIntoAlreadyRequested) {
    UiHarness h;
    PermissionRow row(Kind::accessibility, h.permissions);
    row.actionButton()->click();
    UiHarness::settle();
    // Exactly one prompting check per click. The row then has to move to requested although the
    // grant itself has not changed.
    EXPECT_EQ(h.probe.promptedTrustChecks, 1);
    EXPECT_EQ(row.currentState(), State::requested);
    EXPECT_FALSE(row.actionButton()->isVisibleTo(&row));
    EXPECT_TRUE(row.requestedLabel()->isVisibleTo(&row));
}

TEST(PermissionRowTest, BecomingActiveRereadsTheGrantsOnTheNextTurn) {
    UiHarness h;
    PermissionRow row(Kind::accessibility, h.permissions);
    // A second service, held by pointer so that it can be destroyed while a refresh is still
    // waiting for it.
    auto service =
        std::make_unique<PermissionsService>(h.probe, h.dialogs, PermissionsService::Relaunching{});
    PermissionRefreshObserver observer(h.permissions);
    h.probe.accessibility = true;
    observer.applicationDidBecomeActive();
    EXPECT_FALSE(h.permissions.accessibilityGranted()) << "not inside the notice";
    UiHarness::settle();
    EXPECT_TRUE(h.permissions.accessibilityGranted());
    EXPECT_EQ(row.currentState(), State::granted);

    // A service that is gone is simply not refreshed.
    PermissionRefreshObserver orphan(*service);
    orphan.applicationDidBecomeActive();
    // The service goes after the notice but before the event loop runs, so the queued refresh
    // finds it gone. Nothing is expected afterwards: getting through settle() is the check.
    service.reset();
    UiHarness::settle();
}

}  // namespace
}  // namespace tolva::test
