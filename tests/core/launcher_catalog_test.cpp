/*
 * Checks how a snapshot of what the application is doing becomes the launcher's rows, each with an
 * action, a title, an active flag and an enabled flag. The first two tests compare the idle and
 * the fully busy snapshot, fixing row order and both sets of titles. The third changes one field
 * at a time to show which field drives which flag, and that active and enabled are decided
 * separately. The command launcher itself can be asked for its state but is left out of the list.
 */
#include <gtest/gtest.h>

#include "core/launcher_catalog.h"

namespace tolva {

// GoogleTest finds this printer by argument-dependent lookup, so it stands in the namespace of the
// type and outside the unnamed one. Without it a failed comparison would print the state as raw
// bytes.
std::ostream& operator<<(std::ostream& os, const LauncherActionState& s) {
    return os << s.action.rawValue().toStdString() << " \"" << s.title.toStdString()
              << "\" active=" << s.isActive << " enabled=" << s.isEnabled;
}

namespace {

using A = HotkeyAction;

TEST(LauncherCatalogTest, IdleActivityGivesSeventeenStatesInOrder) {
    // The two flags are isActive and isEnabled, in that order. When idle nothing is active, and
    // five rows are disabled because they need something to act on: the two close actions,
    // click-through, annotation and hiding the video. Vectors compare element by element, so a
    // changed order fails too.
    const std::vector<LauncherActionState> expected = {
        {A::snip, "Snip and Pin", false, true},
        {A::livePin, "Live Pin", false, true},
        {A::delayedSnip, "Snip in 3 Seconds", false, true},
        {A::scrollingSnip, "Scrolling Screenshot", false, true},
        {A::repeatSnip, "Repeat Last Snip", false, true},
        {A::pinClipboard, "Pin from Clipboard", false, true},
        {A::ocrRegion, "Copy Text from Screen", false, true},
        {A::closePin, "Close Focused Pin", false, false},
        {A::closeAllPins, "Close All Pins", false, false},
        {A::toggleClickThrough, "Enable Click-Through", false, false},
        {A::toggleAnnotation, "Annotate Focused Pin", false, false},
        {A::openMedia, "Watch Video", false, true},
        {A::hideMedia, "Hide Video Window", false, false},
        {A::screenDraw, "Start Screen Drawing", false, true},
        {A::notes, "Show Notes", false, true},
        {A::calendar, "Show Mini Calendar", false, true},
        {A::placementMode, "Place Window with Mouse", false, true},
    };
    EXPECT_EQ(LauncherCatalog::states(LauncherActivity{}), expected);
    EXPECT_EQ(LauncherCatalog::omittedActions(), std::set<HotkeyAction>{A::commandLauncher});
}

TEST(LauncherCatalogTest, EverythingOnGivesTheActiveTitles) {
    // The values are positional: 5 pins, then eight flags. A flag added to the struct has to be
    // added here as well, or this test no longer covers everything being on.
    LauncherActivity on{5, true, true, true, true, true, true, true, true};
    const std::vector<LauncherActionState> states = LauncherCatalog::states(on);
    ASSERT_EQ(states.size(), 17u);
    const struct {
        A action;
        const char* title;
    } live[] = {
        {A::toggleClickThrough, "Disable Click-Through"},
        {A::toggleAnnotation, "Hide Annotation Tools"},
        {A::openMedia, "Close Video Window"},
        {A::hideMedia, "Show Video Window"},
        {A::screenDraw, "Exit Screen Drawing"},
        {A::notes, "Hide Notes"},
        {A::calendar, "Hide Mini Calendar"},
        {A::placementMode, "Cancel Placement"},
    };
    // These eight actions change their title when active, so each title must also differ from the
    // action's plain title().
    for (const auto& c : live) {
        const LauncherActionState s = LauncherCatalog::state(c.action, on);
        // The extra parentheses are needed: the preprocessor does not group by braces and would
        // split the initializer at its commas into more macro arguments.
        EXPECT_EQ(s, (LauncherActionState{c.action, c.title, true, true}));
        EXPECT_NE(s.title, c.action.title());
    }
    for (const auto& s : states) {
        EXPECT_TRUE(s.isEnabled) << s;
        // This leans on the ordering of HotkeyAction: what sorts before toggleClickThrough has no
        // active state and keeps its plain title even with everything on. An action with an active
        // title placed ahead of it would fail here.
        if (s.action < A::toggleClickThrough) {
            EXPECT_FALSE(s.isActive) << s;
            EXPECT_EQ(s.title, s.action.title());
        }
    }
}

TEST(LauncherCatalogTest, EachRowFollowsOnlyItsOwnFields) {
    // Starts from a default activity and lets the case change it, so a row differs from the idle
    // result only through the field it sets.
    const auto with = [](auto set) {
        LauncherActivity a;
        set(a);
        return a;
    };
    // Active and enabled come from different fields. isMediaHidden alone makes the hide row active
    // but disabled, while isMediaOpen alone makes it enabled but inactive. Click-through is
    // enabled by drawing or an open video, not by its own flag. Pins count from 1 upwards, so -1
    // and -3 act like 0.
    const struct {
        const char* name;
        LauncherActivity activity;
        A action;
        LauncherActionState expected;
    } cases[] = {
        {"click-through alone",
         with([](auto& a) { a.isClickThrough = true; }),
         A::toggleClickThrough,
         {A::toggleClickThrough, "Disable Click-Through", true, false}},
        {"drawing enables click-through",
         with([](auto& a) { a.isDrawing = true; }),
         A::toggleClickThrough,
         {A::toggleClickThrough, "Enable Click-Through", false, true}},
        {"video enables click-through",
         with([](auto& a) { a.isMediaOpen = true; }),
         A::toggleClickThrough,
         {A::toggleClickThrough, "Enable Click-Through", false, true}},
        {"annotating does not touch click-through",
         with([](auto& a) { a.isAnnotating = true; }),
         A::toggleClickThrough,
         {A::toggleClickThrough, "Enable Click-Through", false, false}},
        {"one pin enables close",
         with([](auto& a) { a.pinCount = 1; }),
         A::closePin,
         {A::closePin, "Close Focused Pin", false, true}},
        {"one pin enables close all",
         with([](auto& a) { a.pinCount = 1; }),
         A::closeAllPins,
         {A::closeAllPins, "Close All Pins", false, true}},
        {"one pin enables annotation",
         with([](auto& a) { a.pinCount = 1; }),
         A::toggleAnnotation,
         {A::toggleAnnotation, "Annotate Focused Pin", false, true}},
        {"negative count is no pins",
         with([](auto& a) { a.pinCount = -1; }),
         A::closePin,
         {A::closePin, "Close Focused Pin", false, false}},
        {"negative count disables annotation",
         with([](auto& a) { a.pinCount = -3; }),
         A::toggleAnnotation,
         {A::toggleAnnotation, "Annotate Focused Pin", false, false}},
        {"annotating without pins",
         with([](auto& a) { a.isAnnotating = true; }),
         A::toggleAnnotation,
         {A::toggleAnnotation, "Hide Annotation Tools", true, false}},
        {"hidden but not open",
         with([](auto& a) { a.isMediaHidden = true; }),
         A::hideMedia,
         {A::hideMedia, "Show Video Window", true, false}},
        {"open but not hidden",
         with([](auto& a) { a.isMediaOpen = true; }),
         A::hideMedia,
         {A::hideMedia, "Hide Video Window", false, true}},
        {"pins do not enable hide video",
         with([](auto& a) { a.pinCount = 2; }),
         A::hideMedia,
         {A::hideMedia, "Hide Video Window", false, false}},
        {"launcher idle",
         LauncherActivity{},
         A::commandLauncher,
         {A::commandLauncher, "Show All Actions", false, false}},
        {"launcher busy",
         LauncherActivity{9, true, true, true, true, true, true, true, true},
         A::commandLauncher,
         {A::commandLauncher, "Show All Actions", false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LauncherCatalog::state(c.action, c.activity), c.expected);
    }
    // state() answers for commandLauncher when asked directly, always disabled in the cases above;
    // the list must leave it out in a busy activity too, not only in the idle one.
    for (const auto& s :
         LauncherCatalog::states(LauncherActivity{9, true, true, true, true, true, true, true, true})) {
        EXPECT_NE(s.action, A::commandLauncher);
    }
}

}  // namespace
}  // namespace tolva
