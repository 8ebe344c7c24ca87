#pragma once

#include <memory>

#include "capture/i_selection_overlay.h"

namespace tolva {

class IDisplayList;
class OverlayWindowShelf;
class IScheduler;
class SelectionOverlayController;

// The real selection overlay behind the snip flow's seam.
class SelectionOverlayAdapter final : public ISelectionOverlay {
public:
    SelectionOverlayAdapter(std::vector<DisplaySnapshot> snapshots, bool allowsWindowClick,
                            const IDisplayList& displays, IScheduler& scheduler,
                            OverlayWindowShelf* shelf = nullptr);
    ~SelectionOverlayAdapter() override;

    // Makes real overlays over `displays`, their windows taken from and put
    // back on `shelf` when there is one; displays, scheduler and shelf must
    // outlive them.
    static Factory factory(const IDisplayList& displays, IScheduler& scheduler, OverlayWindowShelf* shelf = nullptr);

    void present() override;
    void dismiss() override;

private:
    std::unique_ptr<SelectionOverlayController> controller_;
};

}  // namespace tolva
