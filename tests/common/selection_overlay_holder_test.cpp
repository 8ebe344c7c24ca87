/*
 * Checks when an overlay owned by SelectionOverlayHolder is dismissed and when it is destroyed,
 * which are separate moments. Releasing dismisses at once but leaves the destruction to the event
 * loop, while destroying the holder does both immediately. A counting overlay writes both facts to
 * a record outside itself, so they can be read after it is gone.
 */
#include <memory>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QObject>

#include "common/selection_overlay_holder.h"

namespace tolva {
namespace {

struct Life {
    int dismissals = 0;
    bool destroyed = false;
};

class CountedOverlay final : public ISelectionOverlay {
public:
    explicit CountedOverlay(Life& life) : life_(life) {}
    ~CountedOverlay() override { life_.destroyed = true; }
    void present() override {}
    void dismiss() override { ++life_.dismissals; }

private:
    // The record must outlive the overlay, whose destructor still writes to it, possibly on a
    // later turn of the event loop.
    Life& life_;
};

// An overlay ends from inside its own callback: it must outlive that call
// and go on a later turn of the event loop, dismissed exactly once.
TEST(SelectionOverlayHolderTest, ReleasesTheHeldOverlayOnlyAfterItsOwnCallReturns) {
    QObject context;
    SelectionOverlayHolder holder(&context);
    Life life;
    // The holder owns the overlay. This pointer only identifies it for release().
    ISelectionOverlay* overlay = holder.hold(std::make_unique<CountedOverlay>(life));
    bool releasedFromInside = false;
    overlay->onCancel = [&] {
        releasedFromInside = holder.release(overlay);
        EXPECT_FALSE(life.destroyed) << "gone while its own callback still runs";
    };
    overlay->onCancel();
    EXPECT_TRUE(releasedFromInside);
    EXPECT_FALSE(holder.isHolding());
    EXPECT_EQ(life.dismissals, 1);
    EXPECT_FALSE(life.destroyed);
    QCoreApplication::processEvents();
    EXPECT_TRUE(life.destroyed);
    EXPECT_EQ(life.dismissals, 1);
}

TEST(SelectionOverlayHolderTest, AnOverlayNoLongerHeldChangesNothing) {
    QObject context;
    SelectionOverlayHolder holder(&context);
    Life first;
    Life second;
    ISelectionOverlay* old = holder.hold(std::make_unique<CountedOverlay>(first));
    holder.releaseAny();
    holder.hold(std::make_unique<CountedOverlay>(second));
    // No events have run since the first release, so the old overlay still exists and the second
    // one cannot share its address. The refusal therefore rests on two distinct pointers.
    EXPECT_FALSE(holder.release(old));
    EXPECT_TRUE(holder.isHolding());
    EXPECT_EQ(second.dismissals, 0);
    holder.releaseAny();
    holder.releaseAny();
    EXPECT_EQ(second.dismissals, 1) << "releasing nothing dismisses nothing";
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.destroyed);
    EXPECT_TRUE(second.destroyed);
}

TEST(SelectionOverlayHolderTest, GoingAwayDismissesTheOverlayStillUp) {
    QObject context;
    Life life;
    {
        SelectionOverlayHolder holder(&context);
        holder.hold(std::make_unique<CountedOverlay>(life));
    }
    // No events are processed here: both the dismissal and the destruction happen within the
    // holder's own destructor.
    EXPECT_EQ(life.dismissals, 1);
    EXPECT_TRUE(life.destroyed);
}

}  // namespace
}  // namespace tolva
