#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "common/i_selection_overlay.h"

namespace tolva {

// What the flow did with one overlay.
struct OverlayRecord {
    std::vector<DisplaySnapshot> snapshots;
    bool allowsWindowClick = false;
    int presents = 0;
    int dismissals = 0;
};

class FakeOverlay final : public ISelectionOverlay {
public:
    explicit FakeOverlay(OverlayRecord& record) : record_(record) {}
    void present() override { ++record_.presents; }
    void dismiss() override { ++record_.dismissals; }

private:
    OverlayRecord& record_;
};

// Makes a flow's overlays, each a FakeOverlay whose record stays in
// `overlays` (in the order they were made) after the flow drops it; the
// latest is `lastOverlay`. A fixture derives from it and hands
// `makeOverlay()` to the flow it builds.
class FakeOverlays {
public:
    ISelectionOverlay::Factory makeOverlay() {
        return [this](std::vector<DisplaySnapshot> snapshots, bool allowsWindowClick) {
            overlays.push_back({std::move(snapshots), allowsWindowClick, 0, 0});
            auto overlay = std::make_unique<FakeOverlay>(overlays.back());
            lastOverlay = overlay.get();
            return std::unique_ptr<ISelectionOverlay>(std::move(overlay));
        };
    }

    // A deque: the records stay put while overlays point at them.
    std::deque<OverlayRecord> overlays;
    FakeOverlay* lastOverlay = nullptr;
};

}  // namespace tolva
