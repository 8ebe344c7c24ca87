#pragma once

#include <optional>

#include "core/point.h"
#include "core/rect.h"
#include "core/size.h"

namespace tolva {

// Where a pin's image lies in its canvas: the zoom (fit, or a custom scale)
// and, at a custom scale, the pan. View coordinates grow downward.
//
// The scale is always within 0.05 ... 20. An axis on which the view is at
// least as long as the scaled image keeps the image centred; on an axis where
// the image is longer, the image always covers the view.
class PinCanvasViewport {
public:
    struct ZoomMode {
        enum class Kind { custom, fit };
        Kind kind = Kind::fit;
        // In custom mode: view points per image point (1 is 100 %).
        double scale = 1;

        static ZoomMode fit() { return {}; }
        static ZoomMode custom(double scale) { return {Kind::custom, scale}; }
        bool isFit() const { return kind == Kind::fit; }
        friend bool operator==(const ZoomMode&, const ZoomMode&) = default;
    };

    static constexpr double kMinimumScale = 0.05;
    static constexpr double kMaximumScale = 20;
    // How much longer than the view the image must be to count as larger.
    static constexpr double kLargerTolerance = 0.5;

    PinCanvasViewport() = default;
    explicit PinCanvasViewport(Size naturalSize) : naturalSize_(naturalSize) {}

    Rect bounds() const { return bounds_; }
    void setBounds(const Rect& bounds) { bounds_ = bounds; }
    Size naturalSize() const { return naturalSize_; }
    void setNaturalSize(Size size) { naturalSize_ = size; }
    ZoomMode zoomMode() const { return zoomMode_; }
    Point imageOrigin() const { return imageOrigin_; }

    double scale() const;
    Size scaledSize() const;
    Rect currentImageRect() const;
    // The proposed top-left corner of the image moved where the rules above
    // allow.
    Point clampedImageOrigin(Point proposed) const;
    bool isImageLargerThanView() const;

    // Custom mode at `scale` (clamped), keeping the image point under
    // `anchor` (the view's centre when absent) where it is, unless the clamp
    // moves the image. False, and nothing changes, while the image has no
    // area.
    bool setCustomScale(double scale, std::optional<Point> anchor);
    // Back to fit; the stored origin stays for a later custom scale.
    void setFit() { zoomMode_ = ZoomMode::fit(); }
    // Moves the image by (dx, dy) within the limits (the stored origin shows
    // only in custom mode).
    void panBy(double dx, double dy);
    // Applies the limits to the stored origin again (after a size change).
    void reclamp();

private:
    Rect bounds_;
    Size naturalSize_{1, 1};
    ZoomMode zoomMode_;
    Point imageOrigin_;
};

}  // namespace tolva
