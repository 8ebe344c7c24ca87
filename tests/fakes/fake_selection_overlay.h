#pragma once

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

}  // namespace tolva
