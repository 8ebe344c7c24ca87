/*
 * Tests a floating panel at two levels: the resize arithmetic as a plain function, then a shown
 * panel driven by synthetic mouse and key events. The fixture shows the panel with a recording
 * content widget inside, and the tests read back the panel's geometry and what reached the content
 * or a recording command handler. Together they fix who gets an event first: resize bands before
 * the content for the mouse, the handler before shortcuts and content for Ctrl keys, and the
 * content before the handler for Escape.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>

#include "common/floating_snip_panel.h"
#include "common/floating_snip_panel_command_handling.h"
#include "platform/screen_space.h"

namespace tolva {

// Lets googletest print a readable Rect when a comparison fails. It is found by argument-dependent
// lookup, so it stays outside the unnamed namespace below.
static void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << " x " << r.size.height << ")";
}

namespace {

// Content that records what reaches it.
class RecordingContent : public QWidget {
public:
    RecordingContent() { setFocusPolicy(Qt::ClickFocus); }
    int presses = 0;
    std::vector<int> keys;
    bool acceptEscape = false;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void keyPressEvent(QKeyEvent* e) override {
        // QTest::keyClick with ControlModifier first sends a press of the Control key itself;
        // leaving that out keeps one entry per key under test.
        if (e->key() != Qt::Key_Control) keys.push_back(e->key());
        // A key event arrives accepted, so returning here consumes Escape, while ignore() below
        // passes the key on to the parent widget.
        if (e->key() == Qt::Key_Escape && acceptEscape) return;
        e->ignore();
    }
};

class RecordingHandler : public FloatingSnipPanelCommandHandling {
public:
    // Returned by both callbacks: true claims the key, false lets it travel on.
    bool answer = true;
    std::vector<QKeyCombination> keyEquivalents;
    int escapes = 0;

    bool floatingSnipPanelHandleKeyEquivalent(FloatingSnipPanel*, QKeyEvent* e) override {
        keyEquivalents.push_back(e->keyCombination());
        return answer;
    }
    bool floatingSnipPanelDidRequestEscape(FloatingSnipPanel*) override {
        ++escapes;
        return answer;
    }
};

// Calls resizedFrame directly, which allows fractional steps that the mouse-driven tests below do
// not send.
TEST(FloatingSnipPanelTest, ResizeStepKeepsTheOppositeEdgesAndTheMinimum) {
    struct Case {
        const char* name;
        PinResizeZone zone;
        double dx, dy;
        Rect expected;
    };
    // Screen space: y grows upward, so the top edge is at maxY = 400.
    const Rect f(100, 100, 400, 300);
    const Size min{160, 120};
    using Z = PinResizeZone;
    // A left-edge step of 1000 would make the width 400 − 1000 = −600; it is held at 160 and the
    // origin becomes 500 − 160 = 340, so the right edge stays. The axis a zone does not control is
    // ignored, as with dy = 7 on the left edge. Origin and size are rounded separately: a left
    // step of 0.5 gives x 100.5 → 101 and width 399.5 → 400, which puts the right edge at 501
    // instead of 500.
    const Case cases[] = {
        {"left edge 1000 pt right: minimum width, right edge fixed", Z::left, 1000, 0,
         Rect(340, 100, 160, 300)},
        {"left edge out", Z::left, -50, 7, Rect(50, 100, 450, 300)},
        {"right edge in past the minimum", Z::right, -1000, 0, Rect(100, 100, 160, 300)},
        {"right edge out", Z::right, 100, 0, Rect(100, 100, 500, 300)},
        {"top edge up", Z::top, 9, 50, Rect(100, 100, 400, 350)},
        {"top edge down past the minimum", Z::top, 0, -1000, Rect(100, 100, 400, 120)},
        {"bottom edge down grows downward: origin y decreases", Z::bottom, 0, -50, Rect(100, 50, 400, 350)},
        {"bottom edge up past the minimum: top edge fixed", Z::bottom, 0, 1000, Rect(100, 280, 400, 120)},
        {"top-left corner: both axes", Z::topLeft, -20, 30, Rect(80, 100, 420, 330)},
        {"bottom-right corner", Z::bottomRight, 10.5, -10.5, Rect(100, 90, 411, 311)},
        {"bottom-left corner to the minimum", Z::bottomLeft, 1000, 1000, Rect(340, 280, 160, 120)},
        {"top-right corner", Z::topRight, -0.5, 0.4, Rect(100, 100, 400, 300)},
        {"fractions round halves away from zero", Z::left, 0.5, 0, Rect(101, 100, 400, 300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FloatingSnipPanel::resizedFrame(c.zone, f, c.dx, c.dy, min), c.expected);
    }
}

class FloatingSnipPanelEventsTest : public testing::Test {
protected:
    void SetUp() override {
        space = ScreenSpace::current();
        // 400 x 300 pt whose top-left corner sits at desktop (100, 100).
        panel = std::make_unique<FloatingSnipPanel>(space.toModel(QRect(100, 100, 400, 300)));
        content = new RecordingContent;
        panel->setContentView(content);
        panel->show();
        // The mouse and key helpers need the native window behind handle(), so no test body starts
        // until it is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }

    QWindow* handle() const { return panel->windowHandle(); }
    // Pointer positions in desktop coordinates, sent to wherever the panel
    // is now.
    QPoint local(QPoint desktop) const { return desktop - panel->pos(); }
    void press(QPoint p) { QTest::mousePress(handle(), Qt::LeftButton, {}, local(p)); }
    void moveTo(QPoint p) { QTest::mouseMove(handle(), local(p)); }
    void release(QPoint p) { QTest::mouseRelease(handle(), Qt::LeftButton, {}, local(p)); }
    // The stop halfway makes the panel handle two moves, so a step measured from the wrong
    // starting point would show up in the final frame.
    void drag(QPoint from, QPoint to) {
        press(from);
        moveTo(from + (to - from) / 2);
        moveTo(to);
        release(to);
    }

    ScreenSpace space;
    std::unique_ptr<FloatingSnipPanel> panel;
    RecordingContent* content = nullptr;
};

TEST_F(FloatingSnipPanelEventsTest, IsAFramelessFloatingPanel) {
    const Qt::WindowFlags flags = panel->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Tool));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(panel->minimumSize(), QSize(160, 120));
    EXPECT_EQ(panel->accessibleName(), QStringLiteral("Pinned snip"));
    // Checks that the content has neither margin nor offset inside the panel.
    EXPECT_EQ(content->geometry(), panel->rect()) << "the content fills the panel";
}

TEST_F(FloatingSnipPanelEventsTest, BandsResizeAndTheMiddleReachesTheContent) {
    press({300, 250});
    release({300, 250});
    EXPECT_EQ(content->presses, 1) << "no zone: the content gets the press";

    // Left edge (band 8 pt) dragged 1000 pt to the right.
    drag({103, 250}, {1103, 250});
    EXPECT_EQ(content->presses, 1) << "a press in a band never reaches the content";
    EXPECT_FALSE(panel->isResizing());
    EXPECT_EQ(panel->geometry(), QRect(340, 100, 160, 300));

    // Bottom-right corner dragged down and right by a fractional amount
    // cannot be sent as a mouse event; a whole-point drag shows the other
    // edges stay.
    drag({497, 397}, {547, 457});
    EXPECT_EQ(panel->geometry(), QRect(340, 100, 210, 360));
    EXPECT_EQ(content->geometry(), QRect(0, 0, 210, 360));

    // Top-left corner.
    drag({343, 103}, {303, 83});
    EXPECT_EQ(panel->geometry(), QRect(300, 80, 250, 380));
    EXPECT_TRUE(content->hasFocus()) << "a resize gives the content the focus";
}

// The release grows the frame outward to whole numbers instead of rounding each value: x spans
// 10.25 to 310.75 and becomes 10 to 311, y spans 20.5 to 220.75 and becomes 20 to 221, hence 301 x
// 201.
TEST_F(FloatingSnipPanelEventsTest, FractionalFrameIsMadeWholeOnRelease) {
    press({103, 250});
    panel->setFrame(Rect(10.25, 20.5, 300.5, 200.25));  // as a step could leave it
    release({103, 250});
    EXPECT_EQ(panel->frame(), Rect(10, 20, 301, 201));
}

TEST_F(FloatingSnipPanelEventsTest, EdgeDragMovesAndCornersStillResize) {
    panel->setEdgeDragEnabled(true);
    // Moves by (−50, 40) on both axes, although the press is in the left band, and keeps the size.
    drag({103, 250}, {53, 290});
    EXPECT_EQ(panel->geometry(), QRect(50, 140, 400, 300)) << "the left edge moves the window";
    drag({447, 437}, {497, 487});
    EXPECT_EQ(panel->geometry(), QRect(50, 140, 450, 350)) << "a corner still resizes";
    EXPECT_EQ(content->presses, 0);
}

// A right press in the left band starts no resize, and a left release without a press before it
// leaves the frame alone.
TEST_F(FloatingSnipPanelEventsTest, OtherButtonsAndStrayReleasesPassThrough) {
    QTest::mousePress(handle(), Qt::RightButton, {}, local({103, 250}));
    QTest::mouseRelease(handle(), Qt::RightButton, {}, local({103, 250}));
    EXPECT_FALSE(panel->isResizing());
    release({300, 250});
    EXPECT_EQ(panel->geometry(), QRect(100, 100, 400, 300));
}

TEST_F(FloatingSnipPanelEventsTest, FrameIsNeverPulledBackOntoAScreen) {
    const Rect faraway(-20000, 30000, 400, 300);
    panel->setFrame(faraway);
    EXPECT_EQ(panel->frame(), faraway);
}

TEST_F(FloatingSnipPanelEventsTest, KeyEquivalentsGoToTheHandlerFirst) {
    RecordingHandler handler;
    int shortcutFired = 0;
    QAction appShortcut;
    appShortcut.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    appShortcut.setShortcutContext(Qt::ApplicationShortcut);
    QObject::connect(&appShortcut, &QAction::triggered, [&] { ++shortcutFired; });
    // A QAction's shortcut takes effect once the action is added to a widget, even with
    // application-wide context.
    panel->addAction(&appShortcut);
    content->setFocus();

    struct Case {
        const char* name;
        bool withHandler;
        bool answer;
        int handlerCalls;
        // True when the key is left for the rest of the chain: Ctrl+S then fires the shortcut, and
        // Ctrl+K, which has none, arrives at the content as a key press.
        bool contentOrShortcutSeesIt;
    };
    const Case cases[] = {
        {"handled", true, true, 1, false},
        {"refused by the handler", true, false, 1, true},
        {"no handler", false, false, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        handler.keyEquivalents.clear();
        handler.answer = c.answer;
        content->keys.clear();
        shortcutFired = 0;
        panel->setCommandHandler(c.withHandler ? &handler : nullptr);

        QTest::keyClick(handle(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(int(handler.keyEquivalents.size()), c.handlerCalls);
        EXPECT_EQ(shortcutFired, c.contentOrShortcutSeesIt ? 1 : 0) << "the application's shortcut";
        EXPECT_TRUE(content->keys.empty()) << "a key that triggered a shortcut is no key press";

        QTest::keyClick(handle(), Qt::Key_K, Qt::ControlModifier);  // no shortcut
        // The list is not cleared between the two keys, so the count doubles; a bare Control press
        // reaching the handler would raise it further.
        EXPECT_EQ(int(handler.keyEquivalents.size()), 2 * c.handlerCalls);
        EXPECT_EQ(content->keys.size(), c.contentOrShortcutSeesIt ? 1u : 0u);
    }
    // Keys without Ctrl never go to the handler.
    panel->setCommandHandler(&handler);
    handler.keyEquivalents.clear();
    QTest::keyClick(handle(), Qt::Key_K);
    QTest::keyClick(handle(), Qt::Key_Control);
    EXPECT_TRUE(handler.keyEquivalents.empty());
}

TEST_F(FloatingSnipPanelEventsTest, EscapeGoesToTheHandlerWhenTheContentLeavesIt) {
    RecordingHandler handler;
    panel->setCommandHandler(&handler);
    content->setFocus();
    // The content ignores this Escape, so it climbs to the panel, which asks the handler.
    QTest::keyClick(handle(), Qt::Key_Escape);
    EXPECT_EQ(handler.escapes, 1);
    content->acceptEscape = true;
    QTest::keyClick(handle(), Qt::Key_Escape);
    EXPECT_EQ(handler.escapes, 1) << "the content handled it";
}

TEST_F(FloatingSnipPanelEventsTest, ClickThroughIsSetOnTheNativeWindow) {
    // Kept to prove that the flag changes on the existing window. QWidget::setWindowFlags would
    // hide the panel, which the visibility check below would catch.
    const WId before = panel->winId();
    panel->setClickThrough(true);
    EXPECT_TRUE(panel->isClickThrough());
    EXPECT_TRUE(handle()->flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_EQ(panel->winId(), before) << "not re-created";
    EXPECT_TRUE(panel->isVisible());
    panel->setClickThrough(false);
    EXPECT_FALSE(handle()->flags().testFlag(Qt::WindowTransparentForInput));
    // Clearing click-through must leave the other window flags as they were.
    EXPECT_TRUE(handle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

}  // namespace
}  // namespace tolva
