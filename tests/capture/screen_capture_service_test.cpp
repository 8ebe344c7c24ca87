/*
 * Runs ScreenCaptureService against a fake grabber and a fake display list, and checks the images,
 * sizes, errors, log lines and grab requests that result. A capture call answers later through a
 * callback, so the tests go through await, which processes events until the answer is in. What
 * await returns has two layers: the optional is empty when no answer came, and the result inside
 * holds a value or an error, hence the checks of the form r && *r. Tests that need another grabber
 * or other callbacks build their own service beside the fixture's.
 */
#include <algorithm>
#include <memory>
#include <optional>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QWidget>

#include "capture/log_recorder.h"
#include "capture/screen_capture_service.h"
#include "platform/fake/fake_display_list.h"
#include "platform/fake/fake_screen_grabber.h"

namespace tolva {
namespace {

// Expected log lines spell these numbers out, such as "display 22" for kRight, so a change here
// must be made there too.
constexpr std::uint32_t kLeft = 11, kRight = 22, kBelow = 33;

// The full frame and the visible frame are the same rectangle here.
DisplayGeometry display(std::uint32_t id, Rect frame, double scale = 1) { return {id, frame, frame, scale}; }

// Waits for the one answer of a call (the grab runs on the service's thread).
template <typename T>
std::optional<CaptureResult<T>> await(
    const std::function<void(std::function<void(CaptureResult<T>)>)>& call) {
    std::optional<CaptureResult<T>> result;
    // An answer given inside the call itself is caught too, since the loop tests the result before
    // it processes events.
    call([&](CaptureResult<T> r) { result.emplace(std::move(r)); });
    // After 10 seconds without an answer the optional comes back empty, so a lost callback fails
    // the test instead of hanging it.
    QElapsedTimer t;
    t.start();
    while (!result && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return result;
}

class ScreenCaptureServiceTest : public ::testing::Test {
protected:
    ScreenCaptureServiceTest() {
        // The grabber counts rows down from the top in desktop pixels, while display frames have y
        // going up. With the 80-high left display as reference, the right monitor's rows 0 to 40
        // become y 40 to 80, hence Rect(100, 40, 60, 40) below. The two descriptions must be kept
        // in step.
        grabber->addMonitor(kLeft, QRect(0, 0, 100, 80), Qt::red);
        grabber->addMonitor(kRight, QRect(100, 0, 60, 40), Qt::blue);
        // Listed right before left on purpose: the service has to sort them.
        displays.setDisplays({display(kRight, Rect(100, 40, 60, 40)), display(kLeft, Rect(0, 0, 100, 80))});
        displays.setScreenSpace(ScreenSpace(QRect(0, 0, 100, 80)));
    }

    std::optional<CaptureResult<std::vector<DisplaySnapshot>>> captureDisplays() {
        return await<std::vector<DisplaySnapshot>>(
            [&](auto done) { service.captureDisplays(&receiver, done); });
    }
    std::optional<CaptureResult<DisplaySnapshot>> captureDisplay(std::uint32_t id) {
        return await<DisplaySnapshot>([&](auto done) { service.captureDisplay(id, &receiver, done); });
    }
    std::optional<CaptureResult<LiveCaptureFrame>> captureLiveFrame(const LivePinSource& s) {
        return await<LiveCaptureFrame>([&](auto done) { service.captureLiveFrame(s, &receiver, done); });
    }

    // The service comes last among these members because it is built from the ones above it; it is
    // also destroyed first, while they still exist.
    std::shared_ptr<FakeScreenGrabber> grabber = std::make_shared<FakeScreenGrabber>();
    FakeDisplayList displays;
    bool includeCursor = false;
    QObject receiver;
    // Must name the category the service logs under, as lines of other categories are not
    // recorded.
    test::LogRecorder log{"com.brellin.tarnwick.capture"};
    // The cursor setting is a callback, so a test can flip includeCursor after the service is
    // built. The second callback stands for our own windows, here the single id 77.
    ScreenCaptureService service{grabber, displays, [this] { return includeCursor; },
                                 [] { return std::vector<std::uint32_t>{77}; }};
};

// Keeps the order of the snapshots, so a comparison checks the sorting as well as the membership.
std::vector<std::uint32_t> idsOf(const std::vector<DisplaySnapshot>& snaps) {
    std::vector<std::uint32_t> ids;
    for (const auto& s : snaps) ids.push_back(s.display.id);
    return ids;
}

TEST_F(ScreenCaptureServiceTest, SnapshotsComeInDisplayOrderWithTheirImages) {
    // kBelow shares the left edge 0 with kLeft but reaches up only to y 0, against 80, so it comes
    // second. Its rows 80 to 130 on the grabber are y -50 to 0 here.
    displays.setDisplays({display(kBelow, Rect(0, -50, 30, 50)), display(kRight, Rect(100, 40, 60, 40)),
                          display(kLeft, Rect(0, 0, 100, 80))});
    grabber->addMonitor(kBelow, QRect(0, 80, 30, 50), Qt::green);
    const auto r = captureDisplays();
    ASSERT_TRUE(r && *r);
    // Left to right, and top to bottom where two share a left edge.
    EXPECT_EQ(idsOf(r->value()), (std::vector<std::uint32_t>{kLeft, kBelow, kRight}));
    // The colour shows that the image was matched to its display by id, not by its place in the
    // list.
    EXPECT_EQ(r->value()[0].image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(r->value()[0].display, display(kLeft, Rect(0, 0, 100, 80)));
    EXPECT_EQ(r->value()[2].image.size(), QSize(60, 40));
    EXPECT_TRUE(log.contains(QStringLiteral("Captured 3 display(s).")));
    // Our own windows are handed to the grabber to leave out.
    EXPECT_EQ(grabber->requests().back().ownWindows, std::vector<std::uint32_t>{77});
    // No ids in the request means that it is not narrowed to certain monitors; captureDisplay does
    // set them.
    EXPECT_FALSE(grabber->requests().back().ids);
}

// Under an overlay the screen keeps our managed windows (a pin is a tool
// window) and loses those standing above them unmanaged; never the cursor.
TEST_F(ScreenCaptureServiceTest, UnderOverlaysOnlyOurUnmanagedWindowsAreLeftOut) {
    QWidget pin(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QWidget toolbar(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    QWidget tip(nullptr, Qt::ToolTip);
    QWidget hiddenOverlay(nullptr, Qt::Window | Qt::BypassWindowManagerHint);
    // Asking for the id creates the native window without showing it, so this overlay has an id
    // and must still be absent from the list because it is hidden.
    hiddenOverlay.winId();
    for (QWidget* w : {&pin, &toolbar, &tip}) {
        w->resize(40, 30);
        w->show();
    }
    // Switched on so that the false expected in the request shows the setting being overridden,
    // not merely left off.
    includeCursor = true;
    // Built without the fixture's window callback, so the id 77 plays no part.
    ScreenCaptureService s(grabber, displays, [this] { return includeCursor; });
    const auto r = await<std::vector<DisplaySnapshot>>(
        [&](auto done) { s.captureDisplaysUnderOverlays(&receiver, done); });
    ASSERT_TRUE(r && *r);
    std::vector<std::uint32_t> leftOut = grabber->requests().back().ownWindows;
    // Both lists are sorted because the order in which the windows are found does not matter.
    std::sort(leftOut.begin(), leftOut.end());
    std::vector<std::uint32_t> expected{std::uint32_t(toolbar.winId()), std::uint32_t(tip.winId())};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(leftOut, expected);
    EXPECT_FALSE(grabber->requests().back().includeCursor);
    EXPECT_EQ(idsOf(r->value()), (std::vector<std::uint32_t>{kLeft, kRight}));
}

TEST_F(ScreenCaptureServiceTest, OneFailingDisplayIsSkippedAndLogged) {
    grabber->failMonitor(kRight, QStringLiteral("BadMatch"));
    const auto r = captureDisplays();
    ASSERT_TRUE(r && *r);
    EXPECT_EQ(idsOf(r->value()), std::vector<std::uint32_t>{kLeft});
    // The failing display leaves two lines, one with the grabber's reason and one saying that it
    // has no capture; the closing count covers the one display that worked.
    EXPECT_TRUE(log.contains(QStringLiteral("Capture failed for display 22: BadMatch")));
    EXPECT_TRUE(log.contains(QStringLiteral("No capture available for display 22.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Captured 1 display(s).")));
}

TEST_F(ScreenCaptureServiceTest, DuplicateIdsKeepTheFirstImageAndUnlistedImagesAreDropped) {
    // A second image under an id already in use: the red one added first must win over this yellow
    // one.
    grabber->addMonitor(kLeft, QRect(0, 0, 100, 80), Qt::yellow);
    // Known to the grabber but not to the display list, so its image must be dropped, and without
    // a log line naming it.
    grabber->addMonitor(999, QRect(300, 0, 10, 10), Qt::black);
    const auto r = captureDisplays();
    ASSERT_TRUE(r && *r);
    EXPECT_EQ(idsOf(r->value()), (std::vector<std::uint32_t>{kLeft, kRight}));
    EXPECT_EQ(r->value()[0].image.pixelColor(0, 0), QColor(Qt::red));
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("999"))) << line.toStdString();
}

TEST_F(ScreenCaptureServiceTest, NothingUsableGivesNoDisplays) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* logLine;  // nullptr: no line expected beyond the pass's own
    };
    const Case cases[] = {
        {"no displays listed", [&] { displays.setDisplays({}); },
         "Capture skipped because QScreen reported no displays."},
        {"every display failed",
         [&] {
             grabber->failMonitor(kLeft, QStringLiteral("x"));
             grabber->failMonitor(kRight, QStringLiteral("y"));
         },
         nullptr},
        {"no image matches a display", [&] { displays.setDisplays({display(5, Rect(0, 0, 10, 10))}); },
         "Capture produced no usable display snapshots."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new grabber for each row drops the failures set by the row before. The display list is
        // shared by the rows, so it is filled again as well.
        grabber = std::make_shared<FakeScreenGrabber>();
        grabber->addMonitor(kLeft, QRect(0, 0, 100, 80), Qt::red);
        grabber->addMonitor(kRight, QRect(100, 0, 60, 40), Qt::blue);
        displays.setDisplays({display(kRight, Rect(100, 40, 60, 40)), display(kLeft, Rect(0, 0, 100, 80))});
        ScreenCaptureService s(grabber, displays, [] { return false; });
        // The lambdas reach the grabber through the fixture member, so they must run after it has
        // been replaced, and before the capture starts.
        c.arrange();
        // Nested inside the fixture's recorder, this one takes over the lines, so a match can come
        // only from the current row.
        test::LogRecorder local("com.brellin.tarnwick.capture");
        const auto r =
            await<std::vector<DisplaySnapshot>>([&](auto done) { s.captureDisplays(&receiver, done); });
        // First that an answer came at all, then that it is an error, so that error() can be read.
        ASSERT_TRUE(r);
        ASSERT_FALSE(*r);
        EXPECT_EQ(r->error(), CaptureError::noDisplays());
        if (c.logLine) EXPECT_TRUE(local.contains(QString::fromUtf8(c.logLine)));
    }
}

TEST_F(ScreenCaptureServiceTest, IncludeCursorIsReadAtEachCallAndNeverUsedForOneDisplay) {
    ASSERT_TRUE(captureDisplays());
    includeCursor = true;
    ASSERT_TRUE(captureDisplays());
    ASSERT_TRUE(captureDisplay(kLeft));
    // Each await finishes before the next call starts, so the requests stand in call order. The
    // flag is still on for the third, which shows that a single display ignores it.
    const auto requests = grabber->requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_FALSE(requests[0].includeCursor);
    EXPECT_TRUE(requests[1].includeCursor);
    EXPECT_FALSE(requests[2].includeCursor);
    EXPECT_EQ(requests[2].ids, (std::set<std::uint32_t>{kLeft}));
}

TEST_F(ScreenCaptureServiceTest, WithoutAccessNothingIsGrabbed) {
    grabber->setAccess(false);
    const auto all = captureDisplays();
    const auto one = captureDisplay(kLeft);
    // Window 5 was not given to the grabber, yet the answer is a denied permission and not an
    // unavailable window: access is checked first.
    const auto live = captureLiveFrame(LivePinSource::window(5, QStringLiteral("w"), Rect(0, 0, 10, 10)));
    ASSERT_TRUE(all && one && live);
    EXPECT_EQ(all->error(), CaptureError::permissionDenied());
    EXPECT_EQ(one->error(), CaptureError::permissionDenied());
    EXPECT_EQ(live->error(), CaptureError::permissionDenied());
    // Refusal alone is not enough: neither a display pass nor a window grab may have been started.
    EXPECT_EQ(grabber->passCount(), 0);
    EXPECT_EQ(grabber->windowRequestCount(), 0);
    EXPECT_TRUE(
        log.contains(QStringLiteral("Capture skipped because the desktop does not allow screen capture.")));
}

TEST_F(ScreenCaptureServiceTest, AFailedPassIsMappedByWhetherAccessRemains) {
    // The failure stays set, so the captureDisplay call further down fails with the same text.
    grabber->failPass(QStringLiteral("The X server connection was lost."));
    const auto kept = captureDisplays();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->error(),
              CaptureError::captureFailed(QStringLiteral("The X server connection was lost.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Capture failed: The X server connection was lost.")));

    const auto one = captureDisplay(kLeft);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->error(), CaptureError::captureFailed(QStringLiteral("The X server connection was lost.")));

    // Access is still there when the call starts, so a check made beforehand passes. The service
    // has to ask again after the failure to answer permissionDenied instead of captureFailed.
    grabber->revokeAccessDuringNextPass();
    const auto revoked = captureDisplays();
    ASSERT_TRUE(revoked);
    EXPECT_EQ(revoked->error(), CaptureError::permissionDenied());
    EXPECT_TRUE(
        log.contains(QStringLiteral("Capture failed because the desktop no longer allows screen capture.")));
}

TEST_F(ScreenCaptureServiceTest, OneDisplayByIdUsesItsGeometryNow) {
    // An id that is not in the display list is answered without a grab, as the pass count shows.
    const auto missing = captureDisplay(4242);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->error(), CaptureError::noDisplays());
    EXPECT_EQ(grabber->passCount(), 0);

    const auto r = captureDisplay(kRight);
    ASSERT_TRUE(r && *r);
    EXPECT_EQ(r->value().display, display(kRight, Rect(100, 40, 60, 40)));
    EXPECT_EQ(r->value().image.pixelColor(0, 0), QColor(Qt::blue));

    // When only the monitor fails and not the whole pass, the answer is noDisplays, and the
    // grabber's reason is not part of it.
    grabber->failMonitor(kRight, QStringLiteral("gone"));
    const auto failed = captureDisplay(kRight);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->error(), CaptureError::noDisplays());
}

TEST_F(ScreenCaptureServiceTest, AnswersAreDroppedWhenTheReceiverIsGone) {
    bool called = false;
    auto owner = std::make_unique<QObject>();
    // One call that needs a grab and one with an unknown id. Neither may answer inside the call:
    // the owner is still alive there, so the flag would be set.
    service.captureDisplays(owner.get(), [&](auto) { called = true; });
    service.captureDisplay(4242, owner.get(), [&](auto) { called = true; });
    owner.reset();
    // A later call on the same thread answers after the dropped ones.
    ASSERT_TRUE(captureDisplays());
    EXPECT_FALSE(called);
}

TEST_F(ScreenCaptureServiceTest, LiveRegionIsCutFromTheDisplayAsItIsNow) {
    // Each pixel holds its own column in red and row in green, so one pixel of a cut tells where
    // it was taken. Both stay below 256 and fit their channels.
    QImage pattern(100, 80, QImage::Format_RGB32);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) pattern.setPixel(x, y, qRgb(x, y, 0));
    grabber = std::make_shared<FakeScreenGrabber>();
    grabber->addMonitor(kLeft, QRect(0, 0, 100, 80), pattern);
    ScreenCaptureService s(grabber, displays, [] { return false; });
    const auto live = [&](const LivePinSource& src) {
        return await<LiveCaptureFrame>([&](auto done) { s.captureLiveFrame(src, &receiver, done); });
    };

    // The source remembers an older frame; the cut uses today's.
    const DisplayGeometry old = display(kLeft, Rect(500, 500, 100, 80));
    const auto r = live(LivePinSource::region(old, Rect(10, 60, 30, 12)));
    ASSERT_TRUE(r && *r);
    EXPECT_EQ(r->value().pointSize, (Size{30, 12}));
    ASSERT_EQ(r->value().image.size(), QSize(30, 12));
    // Model y 60..72 of an 80-high display is pixel rows 8..19.
    EXPECT_EQ(r->value().image.pixel(0, 0), qRgb(10, 8, 0));
    // Only the region is asked of the grabber, not the whole monitor.
    const std::vector<GrabRequest> asked = grabber->requests();
    ASSERT_FALSE(asked.empty());
    ASSERT_TRUE(asked.back().part);
    // The part is a function of the monitor's real pixel size, not a fixed rectangle: an image of
    // 200 x 160 for the same display doubles each number.
    EXPECT_EQ(asked.back().part(QSize(100, 80)), QRect(10, 8, 30, 12));
    EXPECT_EQ(asked.back().part(QSize(200, 160)), QRect(20, 16, 60, 24));

    // This region lies inside the remembered frame at 500, 500 but outside the display as it is
    // now, so it counts as unavailable.
    const auto off = live(LivePinSource::region(old, Rect(510, 510, 30, 30)));
    ASSERT_TRUE(off);
    EXPECT_EQ(off->error(), CaptureError::windowUnavailable());
}

TEST_F(ScreenCaptureServiceTest, LiveWindowTakesTheScaleOfTheDisplayUnderItsCentre) {
    displays.setDisplays({display(kLeft, Rect(0, 0, 100, 80), 2), display(kRight, Rect(100, 40, 60, 40), 1)});
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::cyan);
    struct Case {
        QRect geometry;  // desktop pixels
        Size points;
    };
    // The centres are (30, 20), (130, 20) and (520, 510) in desktop pixels. The left display
    // covers columns 0 to 100 and the right one 100 to 160, so the third centre hits neither.
    const Case cases[] = {
        {QRect(10, 10, 40, 20), {20, 10}},    // on the left display, scale 2
        {QRect(110, 10, 40, 20), {40, 20}},   // on the right display, scale 1
        {QRect(500, 500, 40, 20), {20, 10}},  // on none: the first display's scale
    };
    for (const Case& c : cases) {
        grabber->setWindow(9, {WindowGrabOutcome::Status::ok, img, c.geometry, {}});
        // The rectangle in the source is a dummy: the size must follow from the geometry that
        // comes with the grab.
        const auto r = captureLiveFrame(LivePinSource::window(9, QStringLiteral("t"), Rect(0, 0, 1, 1)));
        ASSERT_TRUE(r && *r);
        EXPECT_EQ(r->value().pointSize, c.points);
        // The image keeps its pixels; the scale changes only the size in points.
        EXPECT_EQ(r->value().image.size(), QSize(40, 20));
    }

    // A window the grabber does not know is unavailable, while one whose grab fails, as below,
    // gives captureFailed with the grabber's text.
    const auto gone = captureLiveFrame(LivePinSource::window(10, QString(), Rect()));
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->error(), CaptureError::windowUnavailable());

    grabber->setWindow(11, {WindowGrabOutcome::Status::failed, {}, {}, QStringLiteral("BadWindow")});
    const auto failed = captureLiveFrame(LivePinSource::window(11, QString(), Rect()));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->error(), CaptureError::captureFailed(QStringLiteral("BadWindow")));
}

TEST(ScreenCaptureServiceSizeTest, WindowSizeIsRoundedAndShrunkByOneFactor) {
    struct Case {
        double w, h, scale;
        QSize pixels;
    };
    // Sizes are scaled, then rounded, with a floor of one pixel: 50.5 gives 51 and 0.2 gives 1. A
    // side past 8192 shrinks both by the same factor, so 100000 x 1 would leave a height of about
    // 0.08, which the floor lifts to 1. Exactly 8192, from 4096 at scale 2, is left as it is.
    const Case cases[] = {
        {100.4, 50.5, 1, {100, 51}},   {0.2, 0.3, 1, {1, 1}},
        {4500, 1000, 2, {8192, 1820}},  // 9000 x 2000 shrunk by 8192/9000: the shape is kept
        {1000, 4500, 2, {1820, 8192}}, {4096, 4096, 2, {8192, 8192}},
        {100000, 1, 1, {8192, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " @" << c.scale);
        EXPECT_EQ(ScreenCaptureService::windowPixelSize(c.w, c.h, c.scale), c.pixels);
    }
}

}  // namespace
}  // namespace tolva
