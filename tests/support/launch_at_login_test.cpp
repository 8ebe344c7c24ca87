/*
 * Checks LaunchAtLogin against a FakeLoginItem, which reports the status a test sets and records
 * the calls made on it. One table pairs four statuses with both wanted states; the other test
 * covers an item that fails and an installed check that answers no. setEnabled returns nothing on
 * success and the message to show otherwise.
 */
#include <gtest/gtest.h>

#include "platform/fake/fake_login_item.h"
#include "support/launch_at_login.h"

namespace tolva {
namespace {

using Status = ILoginItem::Status;

TEST(LaunchAtLoginTest, ChangesTheItemOnlyWhenItsStateDiffers) {
    const struct {
        Status status;
        bool wanted;
        std::vector<const char*> calls;
    } cases[] = {
        {Status::notRegistered, true, {"register"}},
        {Status::enabled, true, {}},
        {Status::requiresApproval, true, {"register"}},
        {Status::notFound, true, {"register"}},
        {Status::notRegistered, false, {}},
        {Status::enabled, false, {"unregister"}},
        {Status::requiresApproval, false, {}},
        {Status::notFound, false, {}},
    };
    for (const auto& c : cases) {
        // A new item for each case, since its calls add up.
        FakeLoginItem item;
        item.current = c.status;
        LaunchAtLogin login(item, [] { return true; });
        EXPECT_EQ(login.setEnabled(c.wanted), std::nullopt);
        EXPECT_EQ(item.calls, c.calls) << int(c.status) << c.wanted;
    }
}

TEST(LaunchAtLoginTest, FailuresComeBackAsTheMessage) {
    FakeLoginItem item;
    item.failure = QStringLiteral("Could not write “x”: Permission denied");
    LaunchAtLogin login(item, [] { return true; });
    EXPECT_EQ(login.setEnabled(true), item.failure);

    FakeLoginItem untouched;
    // Enabled, so that setEnabled(false) would reach unregister if the installed check did not
    // come first.
    untouched.current = Status::enabled;
    LaunchAtLogin notInstalled(untouched, [] { return false; });
    for (bool wanted : {true, false})
        EXPECT_EQ(notInstalled.setEnabled(wanted),
                  launchAtLoginNeedsInstallMessage());
    EXPECT_TRUE(untouched.calls.empty());
}

}  // namespace
}  // namespace tolva
