#pragma once

namespace tolva {

class PinCanvasView;

// The owner of a pin canvas (the floating pin), told what happened in it.
class PinCanvasDelegate {
public:
    virtual ~PinCanvasDelegate() = default;

    // The scale or the image rectangle changed (size, zoom, fit, new image);
    // never sent for a pan.
    virtual void canvasDidChangeZoom(PinCanvasView* canvas) = 0;
    // The annotation document changed through the canvas's history.
    virtual void canvasDidChangeDocument(PinCanvasView* canvas) = 0;
    // Escape reached the canvas.
    virtual void canvasDidRequestEscape(PinCanvasView* canvas) = 0;
    virtual void canvasDidPresentTextEditor(PinCanvasView* canvas) = 0;
    virtual void canvasDidDismissTextEditor(PinCanvasView* canvas) = 0;
};

}  // namespace tolva
