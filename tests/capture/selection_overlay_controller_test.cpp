#include <algorithm>
#include <memory>
#include <optional>

#include <gtest/gtest.h>
#include <QApplication>
#include <QBackingStore>
#include <QMouseEvent>
#include <QPointer>

#include "capture/log_recorder.h"
#include "capture/overlay_window_shelf.h"
#include "capture/selection_overlay_controller.h"
#include "capture/selection_overlay_view.h"
#include "common/selection_overlay_window.h"
#include "platform/fake/fake_display_list.h"
#include "platform/fake/fake_scheduler.h"

namespace tolva {
namespace {

DisplayGeometry display(std::uint32_t id, Rect frame, double scale) { return {id, frame, frame, scale}; }

DisplaySnapshot snapshot(const DisplayGeometry& d) {
    QImage img(int(d.frame.width() * d.scale), int(d.frame.height() * d.scale), QImage::Format_RGB32);
    img.fill(Qt::gray);
    return {d, img};
}

void drag(QWidget& w, QPointF from, QPointF to) {
    QMouseEvent press(QEvent::MouseButtonPress, from, w.mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    QMouseEvent move(QEvent::MouseMove, to, w.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, w.mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
}

class SelectionOverlayControllerTest : public ::testing::Test {
protected:
    SelectionOverlayControllerTest() { displays.setDisplays({a, b}); }

    std::unique_ptr<SelectionOverlayController> make(std::vector<DisplaySnapshot> snaps,
                                                     bool clicks = false) {
        auto c = std::make_unique<SelectionOverlayController>(std::move(snaps), clicks, displays);
        c->onSelect = [this](const Rect& r, const DisplayGeometry& d) { selected.emplace(r, d); };
        c->onClick = [this](const Point& p, const DisplayGeometry& d) { clicked.emplace(p, d); };
        c->onCancel = [this] { ++cancels; };
        return c;
    }
    SelectionOverlayView* viewOf(SelectionOverlayController& c, std::size_t i) {
        return qobject_cast<SelectionOverlayView*>(c.windows().at(i)->contentView());
    }

    DisplayGeometry a = display(1, Rect(0, 0, 400, 300), 2);
    DisplayGeometry b = display(2, Rect(400, -100, 200, 400), 1);
    FakeDisplayList displays;
    std::optional<std::pair<Rect, DisplayGeometry>> selected;
    std::optional<std::pair<Point, DisplayGeometry>> clicked;
    int cancels = 0;
    test::LogRecorder log{"com.brellin.tarnwick.capture"};
};

TEST(SelectionOverlayPixelAlignTest, EdgesSnapToDevicePixels) {
    struct Case {
        Rect in;
        double scale;
        Rect out;
    };
    const Case cases[] = {
        {Rect(10.3, 0, 40.5, 20), 2, Rect(10.5, 0, 40.5, 20)},  // 20.6 → 21, 101.6 → 102
        {Rect(10.3, 5.5, 40.5, 20.2), 1, Rect(10, 6, 41, 20)},
        {Rect(10.3, 5.5, 40.5, 20.2), 0.5, Rect(10, 6, 41, 20)},  // below 1: whole points
        {Rect(10.3, 5.5, 40.5, 20.2), 0, Rect(10, 6, 41, 20)},
        {Rect(-10.5, -0.25, 1, 1), 1, Rect(-11, 0, 1, 1)},  // halves away from zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(SelectionOverlayController::pixelAligned(c.in, c.scale), c.out);
    }
}

TEST_F(SelectionOverlayControllerTest, OnlyCurrentDisplaysGetAWindow) {
    DisplayGeometry moved = b;
    moved.frame = Rect(401, -100, 200, 400);
    DisplayGeometry rescaled = a;
    rescaled.scale = 1;
    auto c = make({snapshot(a), snapshot(moved)});
    c->present();
    ASSERT_EQ(c->windows().size(), 1u);
    EXPECT_EQ(viewOf(*c, 0)->display(), a);
    c->dismiss();

    auto stale = make({snapshot(moved), snapshot(rescaled), snapshot(display(9, Rect(0, 0, 10, 10), 1))});
    stale->present();
    EXPECT_FALSE(stale->isPresented());
    EXPECT_TRUE(stale->windows().empty());
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(log.contains(
        QStringLiteral("Selection overlay cannot be presented: no captured display is current.")));
}

TEST_F(SelectionOverlayControllerTest, ADragIsReportedInModelSpaceAlignedToPixels) {
    auto c = make({snapshot(a), snapshot(b)});
    c->present();
    ASSERT_EQ(c->windows().size(), 2u);
    // B's top-left is at model (400, 300); a view rectangle (10.3, 20, 40.5, 30) on it.
    c->selectionViewDidSelect(*viewOf(*c, 1), QRectF(10.3, 20, 40.5, 30));
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->first, Rect(410, 250, 41, 30));
    EXPECT_EQ(selected->second, b);
    EXPECT_FALSE(c->isPresented());
    EXPECT_TRUE(c->windows().empty());
    EXPECT_TRUE(log.contains(QStringLiteral("Selection overlay dismissed.")));
}

TEST_F(SelectionOverlayControllerTest, SelectionsTooSmallOrOffTheDisplayAreIgnored) {
    auto c = make({snapshot(a)});
    c->present();
    SelectionOverlayView* v = viewOf(*c, 0);
    // 11.5 points wide once aligned: the overlay stays up.
    c->selectionViewDidSelect(*v, QRectF(10.3, 10, 11.4, 30));
    c->selectionViewDidSelect(*v, QRectF(500, 10, 40, 40));
    EXPECT_FALSE(selected);
    EXPECT_TRUE(c->isPresented());
    EXPECT_EQ(cancels, 0);
    // Partly off the display: clipped to it.
    c->selectionViewDidSelect(*v, QRectF(380, 280, 40, 40));
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->first, Rect(380, 0, 20, 20));
}

TEST_F(SelectionOverlayControllerTest, ClicksAreReportedAtPixelCentresInsideTheDisplay) {
    auto c = make({snapshot(a), snapshot(b)}, true);
    c->present();
    EXPECT_EQ(viewOf(*c, 0)->instructionText(),
              QStringLiteral("Drag a region or click a window  \u00b7  Esc to cancel"));
    c->selectionViewDidClickAt(*viewOf(*c, 1), QPointF(400, 10));  // beyond B's right edge
    EXPECT_FALSE(clicked);
    c->selectionViewDidClickAt(*viewOf(*c, 1), QPointF(5, 10));
    ASSERT_TRUE(clicked);
    EXPECT_EQ(clicked->first, (Point{405.5, 289.5}));
    EXPECT_EQ(clicked->second, b);
}

TEST_F(SelectionOverlayControllerTest, ChangedDisplaysCancel) {
    auto c = make({snapshot(a), snapshot(b)});
    c->present();
    // The display list reports a change: cancelled at once, once.
    DisplayGeometry bigger = b;
    bigger.frame = Rect(400, -100, 300, 400);
    displays.setDisplays({a, bigger});
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(c->isPresented());
    EXPECT_TRUE(log.contains(QStringLiteral("Display configuration changed during selection; cancelling.")));
    displays.setDisplays({a, b});
    EXPECT_EQ(cancels, 1);

    // A selection on a display that changed without a report.
    auto d = make({snapshot(a), snapshot(b)});
    d->present();
    QObject::disconnect(&displays, nullptr, d.get(), nullptr);
    displays.setDisplays({a, bigger});
    d->selectionViewDidSelect(*viewOf(*d, 1), QRectF(0, 0, 50, 50));
    EXPECT_EQ(cancels, 2);
    EXPECT_FALSE(selected);
    EXPECT_TRUE(log.contains(QStringLiteral("Display 2 changed during selection; cancelling.")));
}

TEST_F(SelectionOverlayControllerTest, StartingADragClearsTheOtherDisplays) {
    auto c = make({snapshot(a), snapshot(b)});
    c->present();
    SelectionOverlayView* onA = viewOf(*c, 0);
    SelectionOverlayView* onB = viewOf(*c, 1);
    // A finished selection still drawn on A (made without the controller
    // hearing of it).
    onA->setDelegate(nullptr);
    drag(*onA, {10, 10}, {100, 100});
    onA->setDelegate(c.get());
    ASSERT_TRUE(onA->selectionRect());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(onB, &press);
    EXPECT_FALSE(onA->selectionRect());
    EXPECT_TRUE(onB->isDragging());
}

TEST_F(SelectionOverlayControllerTest, OneOutcomeAfterDismissAndTheOwnerMayReleaseInTheCallback) {
    auto c = make({snapshot(a)});
    SelectionOverlayController* raw = c.get();
    bool presentedDuringCallback = true;
    c->onSelect = [&](const Rect&, const DisplayGeometry&) {
        presentedDuringCallback = raw->isPresented();
        c.reset();
    };
    c->present();
    raw->selectionViewDidSelect(*qobject_cast<SelectionOverlayView*>(raw->windows()[0]->contentView()),
                                QRectF(0, 0, 50, 50));
    EXPECT_FALSE(c);
    EXPECT_FALSE(presentedDuringCallback);

    test::LogRecorder local("com.brellin.tarnwick.capture");
    auto d = make({snapshot(a)});
    d->present();
    SelectionOverlayView* v = viewOf(*d, 0);
    d->selectionViewDidCancel(*v);
    EXPECT_EQ(cancels, 1);
    d->dismiss();
    d->selectionViewDidCancel(*v);
    EXPECT_EQ(cancels, 1);
    int dismissed = 0;
    for (const QString& line : local.lines())
        dismissed += line == QStringLiteral("Selection overlay dismissed.");
    EXPECT_EQ(dismissed, 1);
}

}  // namespace
}  // namespace tolva

namespace tolva {
namespace {

// Overlay windows kept between snips: a dismissed window stays mapped off
// every display, the next overlay over the same display takes the kept
// window (and with it its drawing buffer) back to its place, each snip still
// gets views of its own frozen images, and kept windows go once unused for
// the keep time.
TEST_F(SelectionOverlayControllerTest, TheNextOverlayReusesTheKeptWindowsOfTheSameDisplays) {
    FakeScheduler scheduler;
    OverlayWindowShelf shelf(scheduler, 8);
    QPointer<SelectionOverlayWindow> firstA;
    QPointer<QWidget> firstView;
    {
        SelectionOverlayController c({snapshot(a), snapshot(b)}, false, displays, nullptr, &shelf);
        c.present();
        ASSERT_EQ(c.windows().size(), 2u);
        firstA = c.windows()[0];
        firstView = c.windows()[0]->contentView();
        const QRect home = firstA->geometry();
        c.dismiss();
        EXPECT_TRUE(firstA->isParked());
        EXPECT_EQ(firstA->home(), home);
        EXPECT_LT(firstA->geometry().right(), 0);
        EXPECT_LT(firstA->geometry().bottom(), 0);
    }
    EXPECT_EQ(shelf.keptCount(), 2u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstA) << "kept, not deleted";
    EXPECT_FALSE(firstView) << "the old frozen image's view goes";

    scheduler.advance(5);
    {
        // Display b moved: its kept window does not fit and a new one is made.
        const DisplayGeometry movedB = display(2, Rect(400, 0, 200, 400), 1);
        displays.setDisplays({a, movedB});
        SelectionOverlayController c({snapshot(a), snapshot(movedB)}, false, displays, nullptr, &shelf);
        c.onSelect = [this](const Rect& r, const DisplayGeometry& d) { selected.emplace(r, d); };
        c.present();
        ASSERT_EQ(c.windows().size(), 2u);
        EXPECT_EQ(c.windows()[0], firstA.data());
        EXPECT_TRUE(c.windows()[0]->isVisible());
        EXPECT_FALSE(c.windows()[0]->isParked());
        EXPECT_EQ(c.windows()[0]->geometry(), c.windows()[0]->home());
        EXPECT_NE(c.windows()[0]->contentView(), nullptr);
        EXPECT_EQ(shelf.keptCount(), 1u) << "the window of b's old place stays kept";
        drag(*c.windows()[0]->contentView(), QPointF(10, 10), QPointF(100, 80));
        EXPECT_TRUE(selected.has_value()) << "a reused window still selects";
        EXPECT_EQ(shelf.keptCount(), 3u);
    }
    scheduler.advance(7.9);
    ASSERT_TRUE(firstA);
    EXPECT_FALSE(firstA->isResting()) << "every return restarts the keep time";
    scheduler.advance(0.2);
    // Unused for the keep time: kept, but shrunk to a pixel, off the desktop.
    EXPECT_EQ(shelf.keptCount(), 3u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(firstA);
    EXPECT_TRUE(firstA->isResting());
    EXPECT_EQ(firstA->size(), QSize(1, 1));
    EXPECT_LT(firstA->geometry().right(), 0);
    {
        // A resting window comes back at its full size, where it belongs.
        SelectionOverlayController c({snapshot(a)}, false, displays, nullptr, &shelf);
        c.present();
        ASSERT_EQ(c.windows().size(), 1u);
        EXPECT_EQ(c.windows()[0], firstA.data());
        EXPECT_FALSE(firstA->isResting());
        EXPECT_EQ(firstA->geometry(), firstA->home());
        EXPECT_EQ(firstA->contentView()->size(), firstA->home().size());
    }
    shelf.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(firstA) << "deleted when the shelf is cleared";
}

TEST_F(SelectionOverlayControllerTest, TheShelfKeepsAFewWindowsAndLetsTheOldestGo) {
    FakeScheduler scheduler;
    OverlayWindowShelf shelf(scheduler);
    std::vector<QPointer<SelectionOverlayWindow>> made;
    // Each time on a display somewhere else, as after display changes.
    for (std::size_t i = 0; i < OverlayWindowShelf::kMostKept + 2; ++i) {
        const DisplayGeometry moved = display(1, Rect(double(i) * 50, 0, 400, 300), 1);
        displays.setDisplays({moved});
        SelectionOverlayController c({snapshot(moved)}, false, displays, nullptr, &shelf);
        c.present();
        made.emplace_back(c.windows()[0]);
    }
    EXPECT_EQ(shelf.keptCount(), OverlayWindowShelf::kMostKept);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(made[0]);
    EXPECT_FALSE(made[1]);
    EXPECT_TRUE(made[2]);
    EXPECT_TRUE(made.back());
}

// The kept windows lent to a capture that brings them to the screen itself:
// one for every display or none, one lending at a time, never resting while
// lent; the capture's part done, the next overlay only paints them, and a
// window no overlay took goes off the screen again.
TEST_F(SelectionOverlayControllerTest, KeptWindowsAreLentToACaptureThatShowsThemFirst) {
    FakeScheduler scheduler;
    OverlayWindowShelf shelf(scheduler, 8);
    {
        SelectionOverlayController c({snapshot(a), snapshot(b)}, false, displays, nullptr, &shelf);
        c.present();
        c.dismiss();
    }
    ASSERT_EQ(shelf.keptCount(), 2u);
    std::shared_ptr<GrabShade> shade = shelf.lendForShade(displays, 0.4);
    ASSERT_TRUE(shade);
    EXPECT_DOUBLE_EQ(shade->alpha, 0.4);
    ASSERT_EQ(shade->windows.size(), 2u);
    for (const GrabShade::Window& w : shade->windows) {
        const auto kept =
            std::find_if(shelf.kept().begin(), shelf.kept().end(),
                         [&](SelectionOverlayWindow* k) { return std::uint32_t(k->winId()) == w.id; });
        ASSERT_NE(kept, shelf.kept().end());
        EXPECT_EQ(w.place, (*kept)->nativeHome());
        EXPECT_EQ(w.place.size(), (QSizeF((*kept)->home().size()) * (*kept)->devicePixelRatio()).toSize());
    }
    EXPECT_FALSE(shelf.lendForShade(displays, 0.4)) << "one lending at a time";
    scheduler.advance(9);
    for (SelectionOverlayWindow* w : shelf.kept()) EXPECT_FALSE(w->isResting()) << "rested while lent";

    // The capture could not do its part: the windows stay as they were.
    shelf.endLending(shade);
    for (SelectionOverlayWindow* w : shelf.kept()) EXPECT_TRUE(w->isParked());
    scheduler.advance(8.1);
    for (SelectionOverlayWindow* w : shelf.kept())
        EXPECT_TRUE(w->isResting()) << "the skipped rest comes later";
    // Resting windows lent grow their drawing buffers for the paint to come,
    // once the capture is under way (a later turn of the event loop); a
    // capture that did not do its part leaves them a pixel again.
    const auto bufferSize = [](const SelectionOverlayWindow* w) {
        return w->backingStore() ? w->backingStore()->size() : QSize();
    };
    shade = shelf.lendForShade(displays, 0.4);
    ASSERT_TRUE(shade);
    for (SelectionOverlayWindow* w : shelf.kept())
        EXPECT_NE(bufferSize(w), w->home().size()) << "grown before the capture was sent";
    scheduler.runDue();
    for (SelectionOverlayWindow* w : shelf.kept()) EXPECT_EQ(bufferSize(w), w->home().size());
    shelf.endLending(shade);
    for (SelectionOverlayWindow* w : shelf.kept()) EXPECT_EQ(bufferSize(w), QSize(1, 1));
    // A capture that answers before the turn leaves nothing to grow.
    shade = shelf.lendForShade(displays, 0.4);
    shelf.endLending(shade);
    shade.reset();
    scheduler.runDue();
    for (SelectionOverlayWindow* w : shelf.kept()) EXPECT_NE(bufferSize(w), w->home().size());

    // It did: the overlay over a takes its window and shows it at its place
    // in the buffer grown for it; b's window, taken by nobody, leaves the
    // screen and its buffer.
    shade = shelf.lendForShade(displays, 0.4);
    ASSERT_TRUE(shade);
    scheduler.runDue();
    shade->done = true;
    SelectionOverlayController c({snapshot(a)}, false, displays, nullptr, &shelf);
    c.present();
    ASSERT_EQ(c.windows().size(), 1u);
    EXPECT_FALSE(c.windows()[0]->isParked());
    EXPECT_EQ(c.windows()[0]->geometry(), c.windows()[0]->home());
    ASSERT_EQ(shelf.keptCount(), 1u);
    SelectionOverlayWindow* left = shelf.kept().front();
    left->setGeometry(left->home());  // where the capture put it
    shelf.endLending(shade);
    EXPECT_TRUE(left->isParked());
    EXPECT_LT(left->geometry().right(), 0);
    EXPECT_LT(left->geometry().bottom(), 0);
    EXPECT_EQ(bufferSize(left), QSize(1, 1));
    EXPECT_EQ(bufferSize(c.windows()[0]), c.windows()[0]->home().size());
    EXPECT_TRUE(shelf.lendForShade(displays, 0.4) == nullptr) << "a has no kept window now";
}

// Where a compositing manager draws our windows, lent windows leave their
// buffers to their paint: it is busy redrawing for the capture meanwhile.
TEST_F(SelectionOverlayControllerTest, LentWindowsGrowNoBufferUnderACompositingManager) {
    FakeScheduler scheduler;
    bool blended = true;
    OverlayWindowShelf shelf(scheduler, 8, {}, {}, [&] { return blended; });
    {
        SelectionOverlayController c({snapshot(a), snapshot(b)}, false, displays, nullptr, &shelf);
        c.present();
        c.dismiss();
    }
    scheduler.advance(8.1);
    ASSERT_EQ(shelf.keptCount(), 2u);
    const auto grown = [&] {
        return std::count_if(shelf.kept().begin(), shelf.kept().end(), [](const SelectionOverlayWindow* w) {
            return w->backingStore() && w->backingStore()->size() == w->home().size();
        });
    };
    std::shared_ptr<GrabShade> shade = shelf.lendForShade(displays, 0.4);
    ASSERT_TRUE(shade);
    scheduler.runDue();
    EXPECT_EQ(grown(), 0);
    shelf.endLending(shade);
    blended = false;
    shade = shelf.lendForShade(displays, 0.4);
    scheduler.runDue();
    EXPECT_EQ(grown(), 2);
    shelf.endLending(shade);
}

// Each lent window carries the mark its overlay's first paint draws, for the
// overlay that comes (one taking window clicks or not); the shelf has them
// made when it makes its windows ahead, before any snip asks.
TEST_F(SelectionOverlayControllerTest, LentWindowsCarryTheirMarksMadeWhenTheWindowsWereMadeAhead) {
    FakeScheduler scheduler;
    struct Asked {
        const SelectionOverlayWindow* window;
        bool windowClicks;
    };
    std::vector<Asked> asked;
    OverlayWindowShelf shelf(
        scheduler, 8, {}, [&](const SelectionOverlayWindow& w, bool windowClicks, GrabShade::Window& lent) {
            asked.push_back({&w, windowClicks});
            lent.markAt = QPoint(w.home().width() / 2, windowClicks ? 2 : 1);
            lent.mark = QImage(4, 3, QImage::Format_ARGB32_Premultiplied);
            lent.mark.fill(windowClicks ? Qt::red : Qt::blue);
        });
    shelf.prepareAhead(3, displays);
    EXPECT_TRUE(asked.empty());
    scheduler.advance(3.1);
    ASSERT_EQ(shelf.keptCount(), 2u);
    ASSERT_EQ(asked.size(), 4u) << "both marks of both windows, made ahead";
    for (const SelectionOverlayWindow* w : shelf.kept())
        for (const bool windowClicks : {false, true})
            EXPECT_EQ(std::count_if(
                          asked.begin(), asked.end(),
                          [&](const Asked& a) { return a.window == w && a.windowClicks == windowClicks; }),
                      1);

    for (const bool windowClicks : {true, false}) {
        const std::shared_ptr<GrabShade> shade = shelf.lendForShade(displays, 0.4, windowClicks);
        ASSERT_TRUE(shade);
        ASSERT_EQ(shade->windows.size(), 2u);
        for (const GrabShade::Window& w : shade->windows) {
            const auto kept =
                std::find_if(shelf.kept().begin(), shelf.kept().end(),
                             [&](SelectionOverlayWindow* k) { return std::uint32_t(k->winId()) == w.id; });
            ASSERT_NE(kept, shelf.kept().end());
            EXPECT_EQ(w.mark.pixelColor(0, 0), windowClicks ? QColor(Qt::red) : QColor(Qt::blue));
            EXPECT_EQ(w.markAt, QPoint((*kept)->home().width() / 2, windowClicks ? 2 : 1));
        }
        shelf.endLending(shade);
    }
}

// Without a kept window for every display nothing is lent.
TEST_F(SelectionOverlayControllerTest, NothingIsLentWhereADisplayHasNoKeptWindow) {
    FakeScheduler scheduler;
    OverlayWindowShelf shelf(scheduler, 8);
    EXPECT_FALSE(shelf.lendForShade(displays, 0.4));
    {
        SelectionOverlayController c({snapshot(a)}, false, displays, nullptr, &shelf);
        c.present();
        c.dismiss();
    }
    EXPECT_FALSE(shelf.lendForShade(displays, 0.4)) << "b has none";
    displays.setDisplays({a});
    EXPECT_TRUE(shelf.lendForShade(displays, 0.4));
}

}  // namespace
}  // namespace tolva
