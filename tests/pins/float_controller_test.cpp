/*
 * Runs FloatController with fake pins and checks which pin counts as focused, when the delegate is
 * told, and how closing, comparing and saving treat unsaved annotations. The controller makes pins
 * through a factory that also records them for the test; a pin reports back through IPinRegistry,
 * and its closing takes it off the list before the delegate hears of it. Closing first commits
 * open notes, then asks on a sheet if unsaved work remains, and only one such question can be
 * open. Time comes from a fake scheduler, which the tests must advance for distinct ages and for
 * freeing closed pins.
 */
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>

#include "common/floating_snip_panel.h"
#include "common/pin_geometry.h"
#include "pins/float_controller.h"
#include "pins/pin_test_services.h"

namespace tolva {
namespace {

using test::PinTestServices;

// A pin without a window: its state is set by the test, its calls recorded.
class FakePin final : public IFloatingPin {
public:
    FakePin(const PinSetup& setup, IPinRegistry& registry, double presentedAt)
        : setup(setup), registry(&registry), presented(presentedAt) {}
    // Runs before the members are destroyed, so the callback is still intact when it is called.
    ~FakePin() override {
        if (onDestroyed) onDestroyed();
    }
    std::function<void()> onDestroyed;

    // Kept as a copy, so a test can look at the setup long after present() has returned.
    PinSetup setup;
    IPinRegistry* registry;
    double presented;
    bool closed = false;
    bool annotating = false;
    bool clickThrough = false;
    bool unsaved = false;
    // A note still being edited: committing it makes the pin unsaved.
    bool openNote = false;
    bool key = false;
    bool live = false;
    bool flattens = true;
    Rect rect{0, 0, 200, 150};
    int closeCalls = 0, commits = 0, toolbarUpdates = 0, gathered = 0, rescues = 0, forwards = 0;
    std::vector<std::pair<bool, bool>> annotationCalls;
    std::vector<bool> clickThroughCalls;

    bool isClosed() const override { return closed; }
    bool isAnnotating() const override { return annotating; }
    bool clickThroughLocked() const override { return clickThrough; }
    // A closed pin reports nothing unsaved, even with its flag still set; the save test relies on
    // this.
    bool hasUnsavedAnnotations() const override { return !closed && unsaved; }
    // The controller has to call this before it asks for unsaved annotations, or a note still open
    // would be missed.
    void commitTextEditing() override {
        ++commits;
        if (openNote) unsaved = true;
        openNote = false;
    }
    void updateToolbarDocumentState() override { ++toolbarUpdates; }
    double presentedAt() const override { return presented; }
    bool isLive() const override { return live; }
    FloatingSnipPanel* panel() const override { return nullptr; }
    Rect frame() const override { return rect; }
    bool isKeyWindow() const override { return key; }
    // Repeated calls are counted but have no further effect. The closed state is set before the
    // report, so the registry sees a closed pin, and swapping the registry pointer for null means
    // pinDidClose goes out at most once.
    void close() override {
        ++closeCalls;
        if (closed) return;
        closed = true;
        if (IPinRegistry* r = std::exchange(registry, nullptr)) r->pinDidClose(this);
    }
    // Locking also ends annotating, since a pin that lets clicks through cannot be drawn on.
    void setClickThrough(bool on) override {
        clickThroughCalls.push_back(on);
        clickThrough = on;
        if (on) annotating = false;
    }
    void setAnnotationMode(bool on, bool activate) override {
        annotationCalls.push_back({on, activate});
        annotating = on;
    }
    void bringForward() override { ++forwards; }
    void moveFullyOnscreen() override { ++gathered; }
    void rescueIfOffscreen() override { ++rescues; }
    // A solid picture without strokes is enough here, as the tests check the number and names of
    // saved files and not their content.
    RecoveryItem recoveryItem() const override {
        QImage image(8, 6, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        return {image, AnnotationDocument{}, {8, 6}};
    }
    // The 4 by 4 result differs from the 40 by 30 picture presented, so a test can tell that the
    // flattened one was used.
    std::optional<QImage> flattenedImage() const override {
        if (!flattens) return std::nullopt;
        QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        return image;
    }
};

class CountingDelegate : public IFloatControllerDelegate {
public:
    int calls = 0;
    std::vector<std::size_t> pinCounts;
    // The length is noted during the call, which shows whether the list was already up to date
    // when the delegate was told.
    void floatControllerDidChangePins(IFloatController& c) override {
        ++calls;
        pinCounts.push_back(c.pins().size());
    }
};

QImage image(int w, int h) {
    QImage i(w, h, QImage::Format_ARGB32_Premultiplied);
    // A width or height of zero gives a null image with nothing to fill; the refusal test passes
    // such images on purpose.
    if (!i.isNull()) i.fill(Qt::blue);
    return i;
}

// The visible frame is 25 points lower than the full one. Larger y is further up, so its top edge
// is at 875.
const DisplayGeometry kDisplay{7, {0, 0, 1440, 900}, {0, 0, 1440, 875}, 2};

class FloatControllerTest : public testing::Test {
protected:
    void SetUp() override {
        controller = std::make_unique<FloatController>(
            env.services(), [this](const PinSetup& setup, PinServices&, IPinRegistry& registry) {
                // The controller owns the pin, and the plain pointer is for looking at it. It may
                // be read after a close only until the scheduler runs, because that is when a
                // closed pin is freed.
                auto pin = std::make_unique<FakePin>(setup, registry, env.scheduler.now());
                made.push_back(pin.get());
                return pin;
            });
        controller->setDelegate(&delegate);
    }

    // n pins presented one second apart.
    void presentPins(int n) {
        // Advancing the clock after each pin gives them presentation times 0, 1, 2 and so on, so
        // that "newest" has one clear answer.
        for (int i = 0; i < n; ++i) {
            controller->present(image(40, 30), {10, 10, 40, 30}, kDisplay, nullptr);
            env.scheduler.advance(1);
        }
        // The calls made while presenting are forgotten, so a test counts just its own. The object
        // is assigned and not replaced, so the controller's pointer to it stays good.
        delegate = CountingDelegate();
    }

    PinTestServices env;
    CountingDelegate delegate;
    std::vector<FakePin*> made;
    // Last in order, so it is destroyed first, while the services and the delegate it points to
    // still exist.
    std::unique_ptr<FloatController> controller;
};

TEST_F(FloatControllerTest, PresentPassesSpecAndRefusesEmptyImages) {
    env.changeSettings([](AppSettings& s) { s.capture.livePinRefreshSeconds = 2; });
    controller->present(image(40, 30), {10, 20, 40, 30}, kDisplay, nullptr);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(delegate.calls, 1);
    // Moved away from where it was presented, so the next setup shows that frames are taken from
    // the pins as they are now.
    made[0]->rect = {100, 100, 200, 150};

    const LivePinSource live = LivePinSource::region(kDisplay, {10, 20, 40, 30});
    controller->present(image(40, 30), {10, 20, 40, 30}, kDisplay, &live);
    ASSERT_EQ(made.size(), 2u);
    // The second pin places itself away from the first; only it is live.
    EXPECT_EQ(made[1]->setup.existingFrames, std::vector<Rect>{Rect(100, 100, 200, 150)});
    EXPECT_EQ(made[1]->setup.liveSource, live);
    EXPECT_FALSE(made[0]->setup.liveSource.has_value());
    // The interval comes from the settings and goes into the setup of both pins; what makes a pin
    // live is the source, not the interval.
    EXPECT_EQ(made[1]->setup.liveInterval, 2);
    EXPECT_EQ(made[0]->setup.liveInterval, 2);
    EXPECT_EQ(delegate.calls, 2);

    // One zero side is enough for refusal. No pin is made, and the delegate is not told.
    for (QSize size : {QSize(0, 100), QSize(100, 0), QSize(0, 0)}) {
        controller->present(image(size.width(), size.height()), {0, 0, 10, 10}, kDisplay, nullptr);
        EXPECT_EQ(made.size(), 2u);
    }
    EXPECT_EQ(delegate.calls, 2);
    EXPECT_EQ(controller->pins().size(), 2u);
}

// Where the tray host reserves no room, a pin placed in the top-right corner
// never covers the tray icon; a pin placed by its selection is not moved.
TEST_F(FloatControllerTest, TopRightPinsKeepClearOfTheTrayIcon) {
    // The icon spans y 851 to 875, touching the top of the visible frame, and ends at x = 1424, 16
    // points from its right edge.
    const Rect tray(1400, 851, 24, 24);  // top right of kDisplay's visible frame
    int asked = 0;
    controller->reservedAreas = [&] {
        ++asked;
        return std::vector<Rect>{tray};
    };
    for (bool topRight : {true, false}) {
        SCOPED_TRACE(topRight ? "top right" : "by the selection");
        env.changeSettings([topRight](AppSettings& s) { s.floating.placeInTopRight = topRight; });
        // The recorded pointers go before closeAll(), after which they might be freed. Closing
        // also empties the list, so the second round is not pushed aside by the first pin.
        made.clear();
        controller->closeAll();
        controller->present(image(300, 200), {}, kDisplay, nullptr);
        ASSERT_EQ(made.size(), 1u);
        const PinSetup& setup = made[0]->setup;
        // The fake pin places nothing, so the frame is worked out here by the real geometry code
        // from the values the controller handed over.
        const Rect frame = PinGeometry::initialFrame(setup.selection, {300, 200}, setup.display, false,
                                                     setup.existingFrames, topRight);
        EXPECT_FALSE(frame.intersects(tray)) << frame.minX() << "," << frame.minY();
        if (topRight) {
            // The frame may dodge the icon sideways but not by dropping below it: its top edge has
            // to reach at least the icon's lower edge.
            EXPECT_GE(frame.maxY(), 851) << "still in the top row";
        }
    }
    EXPECT_EQ(asked, 1) << "asked only for a top-right pin";
}

TEST_F(FloatControllerTest, FocusedPinPrefersKeyThenMostRecentThenLast) {
    EXPECT_EQ(controller->focusedPin(), nullptr);
    presentPins(3);
    // The newest pin is the most recent although no window is key.
    EXPECT_EQ(controller->focusedPin(), made[2]);

    made[0]->key = true;
    controller->pinDidFocus(made[0]);
    EXPECT_EQ(controller->focusedPin(), made[0]);
    // Taking the focus is itself reported to the delegate, once.
    EXPECT_EQ(delegate.calls, 1);

    // Focus left the pin's window: it stays the most recent.
    made[0]->key = false;
    EXPECT_EQ(controller->focusedPin(), made[0]);

    // Closing the most recent falls back to the newest remaining pin, which
    // counts as focused though no window is key.
    made[0]->close();
    EXPECT_EQ(controller->focusedPin(), made[2]);
    made[2]->close();
    // With pins 0 and 2 closed, pin 1 is the last one left.
    EXPECT_EQ(controller->focusedPin(), made[1]);
    // The first entry comes from the focus change with three pins listed; the other two follow the
    // closings, with the closed pin already gone from the count.
    EXPECT_EQ(delegate.pinCounts, (std::vector<std::size_t>{3, 2, 1}));
}

TEST_F(FloatControllerTest, MostRecentFallbackTakesEarliestListedAmongEqualTimes) {
    // Three pins at the same moment.
    for (int i = 0; i < 3; ++i) controller->present(image(40, 30), {10, 10, 40, 30}, kDisplay, nullptr);
    // Until now pin 2, the last presented, is the most recent. Closing it leaves pins 0 and 1 with
    // equal times, so list order decides.
    made[2]->close();
    EXPECT_EQ(controller->focusedPin(), made[0]);
}

TEST_F(FloatControllerTest, ReportsFromPinsThatAreNotListedAreIgnored) {
    presentPins(1);
    // It knows the controller as its registry but was never presented, so the controller must
    // check its list before it acts on a report.
    FakePin stranger(PinSetup{}, *controller, 0);
    controller->pinDidFocus(&stranger);
    controller->pinStateDidChange(&stranger);
    controller->pinDidClose(&stranger);
    controller->requestClose(static_cast<IFloatingPin*>(&stranger));
    EXPECT_EQ(delegate.calls, 0);
    EXPECT_EQ(stranger.closeCalls, 0);
    EXPECT_EQ(controller->pins().size(), 1u);

    // The same report from a listed pin does get through, which shows that the silence above was a
    // choice and not a broken link.
    controller->pinStateDidChange(made[0]);
    EXPECT_EQ(delegate.calls, 1);
}

// Which operations tell the delegate and which do not.
TEST_F(FloatControllerTest, NotificationTable) {
    presentPins(2);
    struct Case {
        const char* name;
        std::function<void()> run;
        int notifications;
    };
    // The rows run in order on shared pins. The first locks the focused pin, the second unlocks it
    // and the third finds nothing locked. "Request close" removes pin 0, so "close all" has a
    // single pin left to report, and the remaining rows meet an empty list. There, gathering still
    // tells the delegate while the others stay quiet.
    const std::vector<Case> cases = {
        {"toggle click-through", [&] { controller->toggleClickThroughForFocused(); }, 1},
        {"make all interactive with one locked", [&] { controller->makeAllInteractive(); }, 1},
        {"make all interactive with none locked", [&] { controller->makeAllInteractive(); }, 0},
        {"toggle annotation", [&] { controller->toggleAnnotationForFocused(); }, 1},
        {"gather", [&] { controller->gatherPins(); }, 1},
        {"comparison items", [&] { controller->comparisonItems(); }, 0},
        {"screen change", [&] { env.displays.setDisplays({kDisplay}); }, 0},
        {"save for update", [&] { controller->saveAnnotatedPinsForUpdate(); }, 0},
        {"state change", [&] { controller->pinStateDidChange(made[0]); }, 1},
        // The closing pin reports through pinDidClose, once.
        {"request close", [&] { controller->requestClose(static_cast<IFloatingPin*>(made[0])); }, 1},
        {"close all", [&] { controller->closeAll(); }, 1},
        {"gather with no pins", [&] { controller->gatherPins(); }, 1},
        {"toggle click-through with no pins", [&] { controller->toggleClickThroughForFocused(); }, 0},
        {"toggle annotation with no pins", [&] { controller->toggleAnnotationForFocused(); }, 0},
        {"close all with no pins", [&] { controller->closeAll(); }, 0},
    };
    for (const Case& c : cases) {
        // Counting restarts for each row, so a figure does not include calls from the rows before.
        delegate = CountingDelegate();
        c.run();
        EXPECT_EQ(delegate.calls, c.notifications) << c.name;
    }
}

TEST_F(FloatControllerTest, FocusedCommandsActOnTheFocusedPinOnly) {
    presentPins(2);
    made[0]->key = true;
    controller->pinDidFocus(made[0]);

    // Pin 1 is newer, but pin 0 is key and was focused last, so the command goes to pin 0.
    controller->toggleClickThroughForFocused();
    EXPECT_EQ(made[0]->clickThroughCalls, std::vector<bool>{true});
    EXPECT_TRUE(made[1]->clickThroughCalls.empty());

    // Annotating a click-through pin unlocks it first, then brings it forward.
    controller->toggleAnnotationForFocused();
    EXPECT_EQ(made[0]->clickThroughCalls, (std::vector<bool>{true, false}));
    EXPECT_EQ(made[0]->annotationCalls, (std::vector<std::pair<bool, bool>>{{true, true}}));
    controller->toggleAnnotationForFocused();
    // Leaving annotation mode passes false for activate too, so the pin does not claim the focus
    // on the way out.
    EXPECT_EQ(made[0]->annotationCalls.back(), std::make_pair(false, false));
    // Still two calls: the pin was no longer locked, so there was nothing to unlock.
    EXPECT_EQ(made[0]->clickThroughCalls.size(), 2u);
}

TEST_F(FloatControllerTest, MakeAllInteractiveUnlocksEveryLockedPin) {
    presentPins(3);
    made[0]->clickThrough = made[2]->clickThrough = true;
    controller->makeAllInteractive();
    EXPECT_EQ(made[0]->clickThroughCalls, std::vector<bool>{false});
    // A pin that is already interactive is skipped, not set to false once more.
    EXPECT_TRUE(made[1]->clickThroughCalls.empty());
    EXPECT_EQ(made[2]->clickThroughCalls, std::vector<bool>{false});
}

TEST_F(FloatControllerTest, GatherAndScreenChangeReachEveryPin) {
    presentPins(2);
    controller->gatherPins();
    // Setting the same display again is enough to count as a screen change.
    env.displays.setDisplays({kDisplay});
    for (FakePin* pin : made) {
        // Both counters stand at exactly 1, so gathering does not also rescue and a screen change
        // does not also gather.
        EXPECT_EQ(pin->gathered, 1);
        EXPECT_EQ(pin->rescues, 1);
    }
}

TEST_F(FloatControllerTest, ComparisonItemsAreTheTwoNewestFlattened) {
    presentPins(1);
    made[0]->live = true;
    auto items = controller->comparisonItems();
    // A single pin gives a list of one, so the caller has to check for two before it compares.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "Live pin");

    // These are pins 1 and 2, both newer than the live pin 0, which therefore drops out of the
    // pair.
    presentPins(2);
    items = controller->comparisonItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].title, "Pinned snip");
    EXPECT_EQ(items[0].image.size(), QSize(4, 4));

    // The newest cannot be flattened: only the second newest is left, nothing
    // takes its place.
    made[2]->flattens = false;
    items = controller->comparisonItems();
    ASSERT_EQ(items.size(), 1u);
    made[1]->live = true;
    EXPECT_EQ(controller->comparisonItems()[0].title, "Live pin");
}

TEST_F(FloatControllerTest, ComparisonOrderIsStableForEqualTimes) {
    for (int i = 0; i < 3; ++i) controller->present(image(40, 30), {10, 10, 40, 30}, kDisplay, nullptr);
    // Marking the middle pin tells the entries apart by title: with equal times the pair is pins 0
    // and 1, in list order.
    made[1]->live = true;
    const auto items = controller->comparisonItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].title, "Pinned snip");
    EXPECT_EQ(items[1].title, "Live pin");
}

TEST_F(FloatControllerTest, RequestCloseWithoutUnsavedAnnotationsClosesAtOnce) {
    presentPins(1);
    controller->requestClose(static_cast<IFloatingPin*>(made[0]));
    // Notes are committed and the toolbar is brought up to date even when it turns out that
    // nothing is unsaved.
    EXPECT_EQ(made[0]->commits, 1);
    EXPECT_EQ(made[0]->toolbarUpdates, 1);
    EXPECT_TRUE(made[0]->closed);
    EXPECT_TRUE(env.sheets.shown.empty());
    EXPECT_TRUE(controller->pins().empty());
}

TEST_F(FloatControllerTest, RequestCloseAsksWhenANoteBeingEditedIsUnsaved) {
    presentPins(1);
    // The pin is not yet unsaved at this moment. The controller's own commit makes it so, and the
    // check that follows then finds it.
    made[0]->openNote = true;
    controller->requestClose(static_cast<IFloatingPin*>(made[0]));
    ASSERT_EQ(env.sheets.shown.size(), 1u);
    const Alert& alert = env.sheets.shown[0].alert;
    EXPECT_EQ(alert.style, AlertStyle::warning);
    EXPECT_EQ(alert.message, "Discard unsaved annotations?");
    EXPECT_EQ(alert.informativeText,
              "This pin has annotations that have not been saved. Closing it will discard them.");
    EXPECT_EQ(alert.buttons, (QStringList{"Discard", "Cancel"}));
    // Return cancels.
    EXPECT_EQ(env.sheets.shown[0].defaultButton, 1);
    EXPECT_FALSE(made[0]->closed);
    EXPECT_TRUE(controller->isConfirmingClose());

    env.sheets.answer(Alert::kSecondButton);
    EXPECT_FALSE(made[0]->closed);
    // Cancelling clears the pending question, without which the second request below would be
    // dropped.
    EXPECT_FALSE(controller->isConfirmingClose());

    controller->requestClose(static_cast<IFloatingPin*>(made[0]));
    env.sheets.answer(Alert::kFirstButton);
    EXPECT_TRUE(made[0]->closed);
    EXPECT_TRUE(controller->pins().empty());
}

TEST_F(FloatControllerTest, ConfirmationSettingOffClosesWithoutAsking) {
    env.changeSettings([](AppSettings& s) { s.floating.confirmBeforeDiscardingAnnotations = false; });
    presentPins(3);
    // With the setting off, the two unsaved pins are closed along with the clean one and no sheet
    // appears.
    made[1]->unsaved = made[2]->unsaved = true;
    controller->closeAll();
    EXPECT_TRUE(env.sheets.shown.empty());
    EXPECT_TRUE(controller->pins().empty());
}

TEST_F(FloatControllerTest, CloseAllAsksOnceOnTheFocusedPinForEveryUnsavedPin) {
    presentPins(3);
    // The two unsaved pins are not the focused one, so the place of the question and the number in
    // its text come from different pins.
    made[0]->unsaved = made[2]->unsaved = true;
    made[1]->key = true;
    controller->pinDidFocus(made[1]);

    controller->closeAll();
    ASSERT_EQ(env.sheets.shown.size(), 1u);
    EXPECT_EQ(env.sheets.shown[0].alert.informativeText,
              "2 pins have annotations that have not been saved. Closing them will discard those annotations.");
    // Notes are committed on all three pins before counting, but the text speaks of the two that
    // are unsaved.
    for (FakePin* pin : made) EXPECT_EQ(pin->commits, 1);

    env.sheets.answer(Alert::kSecondButton);
    EXPECT_EQ(controller->pins().size(), 3u);

    controller->closeAll();
    // A pin presented while the sheet is up stays open.
    controller->present(image(40, 30), {10, 10, 40, 30}, kDisplay, nullptr);
    // What gets closed was fixed when the question was asked: pins 0 to 2 go, whether unsaved or
    // not, and pin 3 is left alone.
    env.sheets.answer(Alert::kFirstButton);
    ASSERT_EQ(controller->pins().size(), 1u);
    EXPECT_EQ(controller->pins()[0], made[3]);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(made[i]->closed);
}

TEST_F(FloatControllerTest, CloseAllAnchorsOnTheMostRecentPinWithoutAKeyWindow) {
    presentPins(2);
    made[0]->unsaved = true;
    controller->closeAll();
    ASSERT_EQ(env.sheets.shown.size(), 1u);
    // The anchor is the newest pin and not the unsaved one. It is brought forward so that the
    // sheet appears on a window in view.
    EXPECT_EQ(made[1]->forwards, 1);
    EXPECT_EQ(made[0]->forwards, 0);
}

TEST_F(FloatControllerTest, SecondConfirmationIsDroppedSilently) {
    presentPins(2);
    made[0]->unsaved = made[1]->unsaved = true;
    controller->requestClose(static_cast<IFloatingPin*>(made[0]));
    // While the first question is open, neither another pin's request nor closeAll() adds a sheet,
    // shows a message or closes a pin.
    controller->requestClose(static_cast<IFloatingPin*>(made[1]));
    controller->closeAll();
    EXPECT_EQ(env.sheets.shown.size(), 1u);
    EXPECT_FALSE(env.hud.isOnScreen());
    EXPECT_EQ(controller->pins().size(), 2u);
}

TEST_F(FloatControllerTest, DiscardAfterThePinClosedMeanwhileDoesNothingMore) {
    presentPins(1);
    made[0]->unsaved = true;
    controller->requestClose(static_cast<IFloatingPin*>(made[0]));
    made[0]->close();
    // The answer arrives for a pin that is no longer listed, so close() is not called a second
    // time and the count keeps the test's own call.
    env.sheets.answer(Alert::kFirstButton);
    EXPECT_EQ(made[0]->closeCalls, 1);
}

TEST_F(FloatControllerTest, ConfirmationReturnsTheFocusToThePreviousProgram) {
    presentPins(1);
    made[0]->unsaved = true;
    const RunningApplication editor{77, 1234, "editor"};
    env.windowSystem.frontmost = editor;
    // Cancel comes first because it leaves the pin open for the second round.
    for (int response : {Alert::kSecondButton, Alert::kFirstButton}) {
        env.windowSystem.activated.clear();
        controller->requestClose(static_cast<IFloatingPin*>(made[0]));
        // The front program is cleared before the answer, so the editor can only be activated from
        // what was remembered when the question was asked.
        env.windowSystem.frontmost = std::nullopt;
        env.sheets.answer(response);
        EXPECT_EQ(env.windowSystem.activated, std::vector<RunningApplication>{editor});
    }
}

TEST_F(FloatControllerTest, SaveForUpdateWritesTheUnsavedPinsNumberedAmongThemselves) {
    presentPins(4);
    made[1]->unsaved = made[2]->unsaved = true;
    // Only a note still being edited: the caller commits first, so it is not
    // chosen here, but chosen pins have their notes committed.
    made[3]->openNote = true;
    // Unsaved but closed: the pin's flag is set, yet hasUnsavedAnnotations() is false, so it is
    // not written.
    made[0]->unsaved = true;
    made[0]->close();
    // Closing pin 0 has told the delegate; the reset makes the zero at the end speak for the save
    // alone.
    delegate = CountingDelegate();

    EXPECT_EQ(controller->saveAnnotatedPinsForUpdate(), 2);
    EXPECT_EQ(made[1]->commits, 1);
    EXPECT_EQ(made[3]->commits, 0);
    const QString folder = env.defaults.value(AnnotatedPinRecovery::kFolderKey).toString();
    ASSERT_FALSE(folder.isEmpty());
    // Pins 1 and 2 are written as "Pin 1" and "Pin 2": numbers count the chosen pins from 1 and
    // ignore their place among all pins.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"Pin 1.png", "Pin 2.png"}));
    EXPECT_EQ(env.defaults.value(AnnotatedPinRecovery::kCountKey).toInt(), 2);
    // Saving for recovery leaves the pins as they were.
    EXPECT_TRUE(made[1]->unsaved);
    EXPECT_FALSE(made[1]->closed);
    EXPECT_EQ(delegate.calls, 0);
}

TEST_F(FloatControllerTest, SaveForUpdateWithNothingUnsavedTouchesNothing) {
    presentPins(2);
    EXPECT_EQ(controller->saveAnnotatedPinsForUpdate(), 0);
    EXPECT_FALSE(env.defaults.contains(AnnotatedPinRecovery::kFolderKey));
    // Not even the base folder is created when there is nothing to write.
    EXPECT_FALSE(QDir(env.recoveryBase).exists());
}

TEST_F(FloatControllerTest, DerivedStateForTheShell) {
    presentPins(2);
    EXPECT_FALSE(controller->hasUnsavedAnnotations());
    EXPECT_FALSE(controller->hasAnnotatingPin());
    // The two states are put on different pins, since one pin of the kind is enough for each
    // answer.
    made[1]->unsaved = true;
    made[0]->annotating = true;
    EXPECT_TRUE(controller->hasUnsavedAnnotations());
    EXPECT_TRUE(controller->hasAnnotatingPin());
}

}  // namespace
}  // namespace tolva

namespace tolva {
namespace {

TEST(FloatControllerMemoryTest, TheLastPinFreedIsReportedOnceItIsGone) {
    PinTestServices env;
    int freedCalls = 0;
    int alive = 0;
    // Starts at -1, a value the live count cannot take, so a call that never came would not pass
    // for zero pins alive.
    int aliveAtCall = -1;
    PinServices services = env.services();
    // The callback stores how many pins exist at that instant, which proves the order: the last
    // pin is destroyed first and reported afterwards.
    services.lastPinFreed = [&] {
        ++freedCalls;
        aliveAtCall = alive;
    };
    FloatController controller(services, [&](const PinSetup& setup, PinServices&, IPinRegistry& registry) {
        auto pin = std::make_unique<FakePin>(setup, registry, 0);
        ++alive;
        // The destructor does the counting, so the figure follows real lifetime and not the closed
        // state.
        pin->onDestroyed = [&alive] { --alive; };
        return pin;
    });
    controller.present(image(40, 30), {10, 10, 40, 30}, kDisplay, nullptr);
    controller.present(image(40, 30), {10, 10, 40, 30}, kDisplay, nullptr);
    ASSERT_EQ(alive, 2);

    controller.requestClose(controller.pins()[0]);
    // Advancing by zero runs the work that is already due, and this is where the closed pin is
    // freed.
    env.scheduler.advance(0);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(freedCalls, 0) << "a pin is still open";
    // The list is empty from here on, but the callback waits for the memory to be released and not
    // for the closing.
    controller.closeAll();
    EXPECT_EQ(freedCalls, 0) << "reported only once the pin is freed";
    env.scheduler.advance(0);
    EXPECT_EQ(freedCalls, 1);
    EXPECT_EQ(aliveAtCall, 0);
}

}  // namespace
}  // namespace tolva
