/*
 * Runs WindowPicker::window on hand-built window lists. The list runs front to back, so the filter
 * cases put one varied window ahead of a plain one, and the id that comes back shows whether the
 * front one was skipped. Clicks are in model space with y upward, listed frames in desktop space
 * with y downward, and kSpace links the two. The other tests check the texts and converted frame
 * of a pick, and the empty result.
 */
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "capture/window_picker.h"

namespace tolva {
namespace {

// Differs from the pid 77 set by window(), so a listed window counts as another program's until a
// case assigns this value.
constexpr std::int64_t kOwnPid = 1000;
constexpr std::uint32_t kBehind = 2;

// The primary monitor is 1000 x 1000 at the desktop's origin: model
// y = 1000 − desktop y.
const ScreenSpace kSpace{QRect(0, 0, 1000, 1000)};

// Fields not set here keep ListedWindow's defaults, and the cases rely on those for kind, opacity,
// hidden and overrideRedirect to describe a window that can be picked.
ListedWindow window(std::uint32_t id, QRect frame) {
    ListedWindow w;
    w.id = id;
    w.frame = frame;
    w.pid = 77;
    w.className = QStringLiteral("Front");
    return w;
}

// A plain window under the point, behind the one the case describes.
const ListedWindow kBehindWindow = window(kBehind, QRect(0, 0, 500, 500));

TEST(WindowPickerTest, PassesOverWindowsThatAreNotOrdinaryDocumentWindowsOfAnotherProgram) {
    const Point click(100, 900);  // desktop (100, 100)
    struct Case {
        const char* what;
        ListedWindow front;
        std::uint32_t picked;
    };
    const auto with = [](auto change) {
        ListedWindow w = window(1, QRect(50, 50, 200, 200));
        change(w);
        return w;
    };
    // Limits are tested from both sides: opacity 0.05 is skipped and 0.0501 picked, a side of 23
    // is skipped and 24 x 24 picked. The narrow frame spans x 90 to 112 and still contains the
    // click at 100, so its width alone rules it out.
    const Case cases[] = {
        {"an ordinary window", with([](ListedWindow&) {}), 1},
        {"a dialog-like window of another kind", with([](ListedWindow& w) { w.kind = ListedWindow::Kind::other; }), 1},
        {"ours by process", with([](ListedWindow& w) { w.pid = kOwnPid; }), kBehind},
        {"ours by window", with([](ListedWindow& w) { w.id = 55; }), kBehind},
        {"override-redirect", with([](ListedWindow& w) { w.overrideRedirect = true; }), kBehind},
        {"hidden", with([](ListedWindow& w) { w.hidden = true; }), kBehind},
        {"a dock", with([](ListedWindow& w) { w.kind = ListedWindow::Kind::dock; }), kBehind},
        {"the desktop", with([](ListedWindow& w) { w.kind = ListedWindow::Kind::desktop; }), kBehind},
        {"a notification", with([](ListedWindow& w) { w.kind = ListedWindow::Kind::notification; }), kBehind},
        {"a tooltip", with([](ListedWindow& w) { w.kind = ListedWindow::Kind::tooltip; }), kBehind},
        {"a menu", with([](ListedWindow& w) { w.kind = ListedWindow::Kind::menu; }), kBehind},
        {"opacity exactly 0.05", with([](ListedWindow& w) { w.opacity = 0.05; }), kBehind},
        {"opacity just above 0.05", with([](ListedWindow& w) { w.opacity = 0.0501; }), 1},
        {"fully transparent", with([](ListedWindow& w) { w.opacity = 0.0; }), kBehind},
        {"23 points wide", with([](ListedWindow& w) { w.frame = QRect(90, 50, 23, 200); }), kBehind},
        {"23 points high", with([](ListedWindow& w) { w.frame = QRect(50, 90, 200, 23); }), kBehind},
        {"24 x 24 points", with([](ListedWindow& w) { w.frame = QRect(90, 90, 24, 24); }), 1},
        {"not under the point", with([](ListedWindow& w) { w.frame = QRect(300, 300, 100, 100); }), kBehind},
        {"without a window id", with([](ListedWindow& w) { w.id = 0; }), kBehind},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<PickableWindow> picked =
            WindowPicker::window(click, {c.front, kBehindWindow}, kSpace, kOwnPid, {55});
        ASSERT_TRUE(picked);
        EXPECT_EQ(picked->id, c.picked);
    }
}

TEST(WindowPickerTest, AnswersTheTitleOwnerAndFrameInModelSpace) {
    struct Case {
        QString className;
        QString name;
        QString owner;
        QString title;
    };
    const Case cases[] = {
        {QStringLiteral("Firefox"), QStringLiteral("News"), QStringLiteral("Firefox"),
         QStringLiteral("Firefox — News")},
        {QStringLiteral("Firefox"), QString(), QStringLiteral("Firefox"), QStringLiteral("Firefox")},
        {QString(), QStringLiteral("News"), QStringLiteral("Window"), QStringLiteral("Window — News")},
    };
    for (const Case& c : cases) {
        ListedWindow w = window(9, QRect(100, 200, 300, 150));
        w.className = c.className;
        w.name = c.name;
        const std::optional<PickableWindow> picked = WindowPicker::window(Point(150, 700), {w}, kSpace, kOwnPid, {});
        ASSERT_TRUE(picked);
        EXPECT_EQ(picked->ownerName, c.owner);
        EXPECT_EQ(picked->title, c.title);
        // The frame's lower edge is at desktop y 200 + 150 = 350, so its model origin is y = 1000
        // − 350 = 650.
        EXPECT_EQ(picked->frame, Rect(100, 650, 300, 150));
    }
}

TEST(WindowPickerTest, NothingSuitableUnderThePointGivesNone) {
    EXPECT_FALSE(WindowPicker::window(Point(10, 10), {}, kSpace, kOwnPid, {}));
    ListedWindow own = window(1, QRect(0, 0, 1000, 1000));
    own.pid = kOwnPid;
    ListedWindow desktop = window(2, QRect(0, 0, 1000, 1000));
    desktop.kind = ListedWindow::Kind::desktop;
    // The click is desktop (10, 990), inside both windows, so pid and kind rule them out, not
    // position.
    EXPECT_FALSE(WindowPicker::window(Point(10, 10), {own, desktop}, kSpace, kOwnPid, {}));
}

}  // namespace
}  // namespace tolva
