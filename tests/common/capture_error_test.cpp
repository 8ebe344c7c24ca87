/*
 * Pins the user-visible wording of capture errors and the way a window's title is put together
 * from its owner and name, comparing whole strings so that a change of text has to be made here as
 * well.
 */
#include <gtest/gtest.h>

#include "common/capture_error.h"
#include "common/pickable_window.h"

namespace tolva {
namespace {

TEST(CaptureErrorTest, FixedTextsAndReasons) {
    struct Case {
        CaptureError error;
        const char* description;
        // Empty when there is no reason to give: captureFailed with an empty string yields
        // nullopt, not an empty text.
        std::optional<QString> reason;
    };
    const Case cases[] = {
        {CaptureError::captureFailed(QStringLiteral("BadMatch")), "The screen could not be captured.",
         QStringLiteral("BadMatch")},
        {CaptureError::captureFailed(QString()), "The screen could not be captured.", std::nullopt},
        {CaptureError::permissionDenied(),
         "This desktop does not let Tarnwick capture the screen. Tarnwick needs an X11 (Xorg) session; after "
         "switching to one, open Tarnwick again.",
         std::nullopt},
        {CaptureError::noDisplays(), "No displays are available to capture.", std::nullopt},
        {CaptureError::windowUnavailable(), "That window or region is no longer available.", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(c.error.errorDescription(), QString::fromUtf8(c.description));
        // message() repeats the description alone, so a reason such as BadMatch has to be read
        // through failureReason().
        EXPECT_EQ(c.error.message(), c.error.errorDescription());
        EXPECT_EQ(c.error.failureReason(), c.reason);
    }
}

TEST(PickableWindowTest, TitleJoinsOwnerAndWindowName) {
    EXPECT_EQ(PickableWindow::makeTitle(QStringLiteral("Files"), QStringLiteral("Home")),
              QStringLiteral("Files \u2014 Home"));
    // With no window name the separator goes too, leaving the bare owner.
    EXPECT_EQ(PickableWindow::makeTitle(QStringLiteral("Files"), QString()), QStringLiteral("Files"));
    EXPECT_EQ(PickableWindow::displayOwnerName(QString()), QStringLiteral("Window"));
    EXPECT_EQ(PickableWindow::displayOwnerName(QStringLiteral("xterm")), QStringLiteral("xterm"));
}

}  // namespace
}  // namespace tolva
