#pragma once

#include <memory>

#include "capture/i_selection_overlay.h"

namespace tolva {

class IDisplayList;
class IScheduler;
class SelectionOverlayController;

// The real selection overlay behind the snip flow's seam.
class SelectionOverlayAdapter final : public ISelectionOverlay {
public:
    SelectionOverlayAdapter(std::vector<DisplaySnapshot> snapshots, bool allowsWindowClick,
                            const IDisplayList& displays, IScheduler& scheduler);
    ~SelectionOverlayAdapter() override;

    // Makes real overlays over `displays`, which must outlive them, as must
    // `scheduler`.
    static Factory factory(const IDisplayList& displays, IScheduler& scheduler);

    void present() override;
    void dismiss() override;

private:
    std::unique_ptr<SelectionOverlayController> controller_;
};

}  // namespace tolva
