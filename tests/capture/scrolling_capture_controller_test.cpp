#include <memory>
#include <optional>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "capture/scrolling_capture_controller.h"
#include "capture/scrolling_capture_panel.h"
#include "common/i_screen_capture_service.h"
#include "harness/test_fonts.h"
#include "platform/fake/fake_display_list.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/fake/fake_window_system.h"
#include "support/focus_restorer.h"
#include "support/hud.h"

namespace tolva {
namespace {

// Display captures the test answers by hand, in any order.
class ScriptedCaptureService final : public IScreenCaptureService {
public:
    struct Request {
        std::uint32_t displayId;
        QPointer<QObject> receiver;
        SnapshotDone done;
    };
    std::vector<Request> requests;

    void captureDisplays(QObject*, SnapshotsDone) override { ADD_FAILURE() << "not used"; }
    void captureDisplaysAsShown(QObject*, SnapshotsDone) override { ADD_FAILURE() << "not used"; }
    void captureDisplay(std::uint32_t id, QObject* receiver, SnapshotDone done) override {
        requests.push_back({id, receiver, std::move(done)});
    }
    void captureLiveFrame(const LivePinSource&, QObject*, FrameDone) override { ADD_FAILURE() << "not used"; }

    void answer(std::size_t i, CaptureResult<DisplaySnapshot> result) {
        Request& r = requests.at(i);
        if (r.receiver) r.done(std::move(result));
    }
};

// Display A: 800 x 600 points at scale 1, the primary; B: above-right of it.
const DisplayGeometry kA{1, Rect(0, 0, 800, 600), Rect(0, 0, 800, 575), 1};
const DisplayGeometry kB{2, Rect(800, 200, 1000, 700), Rect(800, 200, 1000, 700), 1};

// A capture of display A whose pixel (x, y) encodes its row, so a crop shows
// where it was taken.
DisplaySnapshot snapshotOfA(int shift) {
    QImage image(800, 600, QImage::Format_RGB32);
    for (int y = 0; y < 600; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int row = y + shift;
        const int v = row * 7919 % 65521;
        for (int x = 0; x < 800; ++x) line[x] = qRgb(v & 0xff, (v >> 8) & 0xff, (x * 13 + row * 31) & 0xff);
    }
    return {kA, image};
}

// A capture of display A showing a page of noise scrolled down by `shift`
// rows: no two rows of the page look alike, so overlaps are unambiguous.
DisplaySnapshot noisyPageOfA(int shift) {
    QImage image(800, 600, QImage::Format_RGB32);
    for (int y = 0; y < 600; ++y) {
        std::mt19937 rng(std::uint32_t(y + shift + 100000));
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 800; ++x) line[x] = qRgb(int(rng() % 256), int(rng() % 256), int(rng() % 256));
    }
    return {kA, image};
}

const RunningApplication kEditor{0x400001, 777, QStringLiteral("Editor")};
const RunningApplication kOurs{0x500001, FakeWindowSystem::kOwnPid, QStringLiteral("Tarnwick")};

class ScrollingCaptureControllerTest : public testing::Test {
protected:
    ScrollingCaptureControllerTest() {
        displays.setScreenSpace(ScreenSpace(QRect(0, 0, 800, 600)));
        displays.setDisplays({kA, kB});
        windows.frontmost = kEditor;
        controller.onFinish = [this](const QImage& image, const Rect& selection,
                                     const DisplayGeometry& display, int count) {
            finished.push_back({image, selection, display, count});
        };
        controller.onError = [this](const QString& text) { errors.push_back(text); };
        controller.onCancel = [this] { ++cancels; };
    }

    QImage firstFrame() { return snapshotOfA(0).image.copy(100, 200, 300, 200); }
    void beginOnA() { controller.begin(firstFrame(), selection, kA); }
    QString status() const { return controller.panel()->statusLabel()->text(); }
    bool buttonsEnabled() const {
        return controller.panel()->addButton()->isEnabled() &&
               controller.panel()->finishButton()->isEnabled();
    }

    struct Finished {
        QImage image;
        Rect selection;
        DisplayGeometry display;
        int count;
    };

    // Selection in screen space: x 100…400, y 200…400 (rows 200…400 from the top).
    const Rect selection{100, 200, 300, 200};
    FakeScheduler scheduler;
    FakeDisplayList displays;
    FakeWindowSystem windows;
    FocusRestorer focus{windows};
    HUD hud{scheduler, [] { return true; }};
    ScriptedCaptureService capture;
    ScrollingCaptureController controller{capture, displays, focus, windows, scheduler, hud};
    std::vector<Finished> finished;
    std::vector<QString> errors;
    int cancels = 0;
};

TEST_F(ScrollingCaptureControllerTest, CountsFramesAsTheyAreAdded) {
    beginOnA();
    ASSERT_NE(controller.panel(), nullptr);
    EXPECT_TRUE(controller.panel()->isVisible());
    EXPECT_EQ(status(), QStringLiteral("1 frame"));
    EXPECT_EQ(controller.panel()->statusLabel()->accessibleName(), QStringLiteral("1 captured frames"));

    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(controller.panel()->addButton(), Qt::LeftButton);
        ASSERT_EQ(capture.requests.size(), std::size_t(i + 1));
        EXPECT_EQ(capture.requests.back().displayId, kA.id);
        capture.answer(i, snapshotOfA(50 * (i + 1)));
    }
    EXPECT_EQ(status(), QStringLiteral("3 frames"));
    EXPECT_EQ(controller.panel()->statusLabel()->accessibleName(), QStringLiteral("3 captured frames"));
    // Each added frame is the selection cut from its own capture.
    ASSERT_EQ(controller.frames().size(), 3u);
    EXPECT_EQ(controller.frames()[2], snapshotOfA(100).image.copy(100, 200, 300, 200));
}

TEST_F(ScrollingCaptureControllerTest, ShowsCapturingStateUntilTheFrameArrives) {
    beginOnA();
    controller.addFrame();
    controller.addFrame();  // ignored while the first is in flight
    EXPECT_EQ(capture.requests.size(), 1u);
    EXPECT_TRUE(controller.isCapturing());
    EXPECT_FALSE(buttonsEnabled());
    EXPECT_TRUE(hud.isOnScreen());
    EXPECT_EQ(hud.message(), QStringLiteral("Capturing frame…"));
    EXPECT_TRUE(hud.hasPendingHide());
    controller.finish();  // ignored too
    EXPECT_TRUE(finished.empty());

    capture.answer(0, snapshotOfA(40));
    EXPECT_FALSE(controller.isCapturing());
    EXPECT_TRUE(buttonsEnabled());
    EXPECT_FALSE(hud.hasPendingHide());
    EXPECT_EQ(controller.frames().size(), 2u);
}

TEST_F(ScrollingCaptureControllerTest, CancelDuringACaptureDropsItsFrame) {
    beginOnA();
    controller.addFrame();
    QPointer<ScrollingCapturePanel> panel = controller.panel();
    QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(controller.panel(), nullptr);
    EXPECT_FALSE(panel && panel->isVisible());
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(controller.isRunning());
    EXPECT_TRUE(hud.hasPendingHide());

    capture.answer(0, snapshotOfA(40));
    EXPECT_TRUE(controller.frames().empty());
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(hud.hasPendingHide());
}

TEST_F(ScrollingCaptureControllerTest, ALateAnswerLeavesANewerCaptureAlone) {
    beginOnA();
    controller.addFrame();  // request 0, then the user starts over
    controller.begin(firstFrame(), selection, kA);
    controller.addFrame();  // request 1, still in flight
    ASSERT_EQ(capture.requests.size(), 2u);
    EXPECT_EQ(cancels, 0);  // a new begin replaces silently

    capture.answer(0, snapshotOfA(40));
    EXPECT_TRUE(controller.isCapturing());
    EXPECT_FALSE(buttonsEnabled());
    EXPECT_TRUE(hud.isOnScreen());
    EXPECT_EQ(controller.frames().size(), 1u);

    controller.addFrame();  // still ignored: the newer capture runs
    EXPECT_EQ(capture.requests.size(), 2u);
    capture.answer(1, snapshotOfA(60));
    EXPECT_FALSE(controller.isCapturing());
    EXPECT_TRUE(buttonsEnabled());
    EXPECT_EQ(controller.frames().size(), 2u);
}

TEST_F(ScrollingCaptureControllerTest, CaptureFailuresAreReportedAndTheCaptureStaysOpen) {
    beginOnA();
    controller.addFrame();
    capture.answer(0, CaptureError::captureFailed(QStringLiteral("BadMatch")));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], CaptureError::captureFailed(QStringLiteral("BadMatch")).errorDescription());
    EXPECT_TRUE(controller.isRunning());
    EXPECT_TRUE(buttonsEnabled());

    // The display changed size: the selection is no longer on the capture.
    controller.addFrame();
    DisplaySnapshot moved = snapshotOfA(0);
    moved.display.frame = Rect(0, 0, 80, 60);
    capture.answer(1, moved);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1], QStringLiteral("That window or region is no longer available."));

    // Reported even after a cancel.
    controller.addFrame();
    controller.cancel(true);
    capture.answer(2, CaptureError::permissionDenied());
    EXPECT_EQ(errors.size(), 3u);
    EXPECT_EQ(controller.frames().size(), 0u);
}

TEST_F(ScrollingCaptureControllerTest, FinishingWithTheFirstFrameOnlyPinsItUnchanged) {
    const QImage first = firstFrame();
    controller.begin(first, selection, kA);
    QTest::mouseClick(controller.panel()->finishButton(), Qt::LeftButton);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].image.cacheKey(), first.cacheKey());
    EXPECT_EQ(finished[0].count, 1);
    EXPECT_EQ(finished[0].selection, selection);
    EXPECT_EQ(finished[0].display, kA);
    EXPECT_EQ(controller.panel(), nullptr);
    EXPECT_FALSE(controller.isRunning());
    EXPECT_TRUE(controller.frames().empty());
}

TEST_F(ScrollingCaptureControllerTest, FinishStitchesTheFrames) {
    beginOnA();
    controller.addFrame();
    capture.answer(0, snapshotOfA(50));  // scrolled by 50 rows
    controller.addFrame();
    capture.answer(1, snapshotOfA(50));  // nothing scrolled: adds nothing
    controller.finish();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].count, 2);
    EXPECT_EQ(finished[0].image.size(), QSize(300, 250));
    const QImage tail = finished[0].image.copy(0, 200, 300, 50);
    const QImage expected = snapshotOfA(0).image.copy(100, 400, 300, 50);
    int differing = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 300; ++x)
            differing += (tail.pixel(x, y) & 0xffffff) != (expected.pixel(x, y) & 0xffffff);
    EXPECT_EQ(differing, 0);
}

// A frame taken after scrolling back up is refused in the strip with a
// message that says what to do (an alert would take the keyboard from the
// program being scrolled), never stacked; the capture stays open for a frame
// further down.
TEST_F(ScrollingCaptureControllerTest, AFrameScrolledBackUpIsRefusedAndTheCaptureGoesOn) {
    controller.begin(noisyPageOfA(0).image.copy(100, 200, 300, 200), selection, kA);
    controller.addFrame();
    capture.answer(0, noisyPageOfA(-60));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(
        controller.panel()->message(),
        QStringLiteral("This frame shows what lies above the last one. Scroll down again, then Add Frame."));
    EXPECT_EQ(controller.frames().size(), 1u);
    EXPECT_TRUE(buttonsEnabled());

    controller.addFrame();
    capture.answer(1, noisyPageOfA(60));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(controller.panel()->message(), QString());
    EXPECT_EQ(status(), QStringLiteral("2 frames"));
    EXPECT_EQ(controller.frames().size(), 2u);
    controller.finish();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].image.size(), QSize(300, 260));
}

// The strip counts the frames the stitch places, so that its count and the
// result's agree: a frame that adds nothing is left out with a short note,
// and one that would take the picture past its height limit is refused in
// the strip.
TEST_F(ScrollingCaptureControllerTest, TheStripCountsTheFramesTheResultHolds) {
    beginOnA();
    const auto add = [&](int shift) {
        controller.addFrame();
        capture.answer(capture.requests.size() - 1, snapshotOfA(shift));
    };
    add(50);
    add(50);  // not scrolled in between
    EXPECT_EQ(status(), QStringLiteral("2 frames"));
    EXPECT_TRUE(hud.isOnScreen());
    EXPECT_EQ(hud.message(), QStringLiteral("Nothing new since the last frame"));
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(buttonsEnabled());

    // Frames of 200 rows scrolled by 150 go below one another: from 250
    // rows, 158 of them reach 23950 of the 24000 rows a 300-pixel-wide
    // picture may have; the next is refused.
    for (int i = 1; i <= 159; ++i) add(50 + 150 * i);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(
        controller.panel()->message(),
        QStringLiteral("The scrolling screenshot cannot grow any taller. Finish to pin what it holds."));
    EXPECT_EQ(controller.frames().size(), 160u);

    controller.finish();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].count, 160);
    EXPECT_EQ(finished[0].image.height(), 23950);
}

// A terminal on display A: numbered lines of DejaVu Sans Mono, 16 rows
// apart, scrolled by `lines` lines. The selection (rows 200 to 400) shows
// 12.5 of them.
constexpr int kPitch = 16;

QFont monospace() {
    QFont font(test::monoFamily());
    font.setPixelSize(12);
    return font;
}

// Lines 1 to 100 of the terminal's text, from the top of the page.
const QImage& terminalText() {
    static const QImage text = [] {
        QImage image(300, 100 * kPitch, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setFont(monospace());
        p.setPen(Qt::black);
        for (int n = 1; n <= 100; ++n)
            p.drawText(4, (n - 1) * kPitch + 12, QStringLiteral("line %1 of the scrolling test").arg(n));
        return image;
    }();
    return text;
}

DisplaySnapshot terminalOfA(int lines) {
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::darkGray);
    QPainter p(&image);
    p.drawImage(QPoint(100, 200 - lines * kPitch), terminalText());
    p.end();
    return {kA, image};
}

// A frame with nothing in common with the last one that could be confirmed
// is refused with a message in the strip, never stacked below; the capture
// goes on, and a frame a little further up joins, also with only half a
// line in common. A frame identical to the last one adds nothing. A frame
// that changed besides scrolling is refused with other advice.
TEST_F(ScrollingCaptureControllerTest, AFrameScrolledTooFarIsRefusedInTheStrip) {
    controller.begin(terminalOfA(0).image.copy(100, 200, 300, 200), selection, kA);
    const auto add = [&](int lines) {
        controller.addFrame();
        capture.answer(capture.requests.size() - 1, terminalOfA(lines));
    };
    const QString tooFar = QStringLiteral("Scrolled too far: scroll back a little and add the frame again.");
    QLabel* message = controller.panel()->messageLabel();
    EXPECT_FALSE(message->isVisibleTo(controller.panel()));

    add(13);  // past the 12.5 lines shown
    EXPECT_EQ(controller.panel()->message(), tooFar);
    EXPECT_TRUE(message->isVisibleTo(controller.panel()));
    EXPECT_EQ(message->accessibleName(), tooFar);
    EXPECT_EQ(controller.frames().size(), 1u);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(buttonsEnabled());

    add(12);  // half a line in common
    EXPECT_EQ(controller.panel()->message(), QString());
    EXPECT_FALSE(message->isVisibleTo(controller.panel()));
    EXPECT_EQ(status(), QStringLiteral("2 frames"));
    add(12 + 11);  // a line and a half
    add(12 + 11);  // not scrolled
    EXPECT_EQ(hud.message(), QStringLiteral("Nothing new since the last frame"));
    add(12 + 11 + 25);
    EXPECT_EQ(controller.panel()->message(), tooFar);
    EXPECT_EQ(status(), QStringLiteral("3 frames"));
    EXPECT_TRUE(errors.empty());
    // Scrolled by three lines while part of the region was redrawn: going
    // back would not mend it, so that is not what the strip says.
    DisplaySnapshot redrawn = terminalOfA(12 + 11 + 3);
    QPainter(&redrawn.image).fillRect(150, 200, 200, 50, QColor(40, 90, 160));
    controller.addFrame();
    capture.answer(capture.requests.size() - 1, redrawn);
    EXPECT_EQ(controller.panel()->message(),
              QStringLiteral("The region changed besides scrolling: add the frame again once it is still."));
    EXPECT_EQ(status(), QStringLiteral("3 frames"));

    controller.finish();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].count, 3);
    const QImage expected = terminalText().copy(0, 0, 300, 23 * kPitch + 200);
    ASSERT_EQ(finished[0].image.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            differing += (finished[0].image.pixel(x, y) & 0xffffff) != (expected.pixel(x, y) & 0xffffff);
    EXPECT_EQ(differing, 0);
}

TEST_F(ScrollingCaptureControllerTest, AFailedStitchKeepsTheFramesUntilTheNextStart) {
    controller.begin(QImage(), selection, kA);  // a first frame with no pixels
    controller.addFrame();
    capture.answer(0, snapshotOfA(10));
    controller.finish();
    EXPECT_TRUE(finished.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], QStringLiteral("The scrolling frames could not be stitched."));
    EXPECT_EQ(controller.panel(), nullptr);
    EXPECT_EQ(controller.frames().size(), 2u);
    EXPECT_TRUE(controller.isRunning());

    controller.cancel(false);
    EXPECT_TRUE(controller.frames().empty());
    EXPECT_EQ(cancels, 1);
}

TEST_F(ScrollingCaptureControllerTest, GivesTheFocusBackToTheScrolledProgram) {
    beginOnA();
    EXPECT_EQ(controller.targetApplication(), kEditor);
    EXPECT_TRUE(windows.activated.empty());  // the editor is still in front

    // The user clicked into our strip's neighbourhood: we are in front.
    windows.frontmost = kOurs;
    controller.addFrame();
    capture.answer(0, snapshotOfA(30));
    ASSERT_EQ(windows.activated.size(), 1u);
    EXPECT_EQ(windows.activated[0], kEditor);

    // An editor that quit is not activated.
    windows.frontmost = kOurs;
    windows.terminatedWindows.insert(kEditor.window);
    controller.finish();
    EXPECT_EQ(windows.activated.size(), 1u);
}

TEST_F(ScrollingCaptureControllerTest, CancelWithNothingRunningDoesNothing) {
    // Before any capture, and after one finished: each snip start cancels,
    // and must neither bring the scrolled program back nor report a cancel.
    windows.frontmost = kOurs;
    controller.cancel(false);
    beginOnA();
    controller.addFrame();
    capture.answer(0, snapshotOfA(30));
    controller.finish();
    ASSERT_EQ(finished.size(), 1u);
    const std::size_t activations = windows.activated.size();
    windows.frontmost = kOurs;
    controller.cancel(false);
    controller.cancel(true);
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(windows.activated.size(), activations);
}

TEST_F(ScrollingCaptureControllerTest, TakesTheTargetShortlyAfterBeginWhenWeWereInFront) {
    // Still in front ourselves after the delay: no target.
    windows.frontmost = kOurs;
    beginOnA();
    scheduler.advance(0.2);
    EXPECT_FALSE(controller.targetApplication());

    controller.cancel(true);
    beginOnA();
    EXPECT_FALSE(controller.targetApplication());
    windows.frontmost = kEditor;
    scheduler.advance(0.17);
    EXPECT_FALSE(controller.targetApplication());
    scheduler.advance(0.02);
    EXPECT_EQ(controller.targetApplication(), kEditor);
}

TEST_F(ScrollingCaptureControllerTest, TheStripNeverTakesTheFocus) {
    beginOnA();
    ScrollingCapturePanel* panel = controller.panel();
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    for (QPushButton* b : {panel->addButton(), panel->finishButton(), panel->cancelButton()})
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->text().toStdString();
    // Placed above the selection, in desktop pixels: (250 - 240, 600 - 400 - 10 - 46).
    EXPECT_EQ(panel->pos(), QPoint(10, 144));
}

struct PlacementCase {
    const char* name;
    Rect selection;
    Rect expected;
};

class ScrollingPanelPlacementTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(ScrollingPanelPlacementTest, PlacesTheStripBesideTheSelection) {
    EXPECT_EQ(ScrollingCaptureController::panelFrame(GetParam().selection, {kA, kB}), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollingPanelPlacementTest,
                         testing::Values(
                             // Centred 10 points above.
                             PlacementCase{"Above", Rect(300, 100, 200, 200), Rect(160, 310, 480, 46)},
                             // No room above the selection within A's visible frame (top 575): below it.
                             PlacementCase{"NearTheTop", Rect(300, 400, 200, 150), Rect(160, 344, 480, 46)},
                             // Wider than the display: kept 8 points inside on the left…
                             PlacementCase{"WideSelection", Rect(-200, 100, 700, 100), Rect(8, 210, 480, 46)},
                             // …and on the right.
                             PlacementCase{"RightEdge", Rect(700, 100, 90, 100), Rect(312, 210, 480, 46)},
                             // Filling the display from top to bottom: held 8 points above its bottom.
                             PlacementCase{"FullHeight", Rect(100, 0, 400, 600), Rect(60, 8, 480, 46)},
                             // The centre lies on B: B's visible frame holds it.
                             PlacementCase{"OnB", Rect(900, 300, 300, 300), Rect(810, 610, 480, 46)},
                             // The centre lies on no display: the primary display's frame holds it.
                             PlacementCase{"OffScreen", Rect(-900, -900, 100, 100), Rect(8, 8, 480, 46)}),
                         [](const testing::TestParamInfo<PlacementCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ScrollingPanelPlacementWithoutDisplaysTest, UsesA1280By800AreaAtTheOrigin) {
    EXPECT_EQ(ScrollingCaptureController::panelFrame(Rect(1000, 100, 600, 100), {}), Rect(792, 210, 480, 46));
}

}  // namespace
}  // namespace tolva
