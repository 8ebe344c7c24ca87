#pragma once

#include <cstdint>
#include <variant>

#include <QString>

#include "core/display_geometry.h"
#include "core/rect.h"

namespace tolva {

// What a live pin captures again on every refresh: a region of one display,
// or one window of another application.
struct LivePinSource {
    // A rectangle in screen space (pixel-aligned, inside the display's frame)
    // on the display with that geometry; the refresh captures the display
    // again by its id and cuts the same rectangle.
    struct Region {
        DisplayGeometry display;
        Rect selection;
        friend bool operator==(const Region&, const Region&) = default;
    };
    // One window by its native window id; its title as the window picker
    // built it; its whole frame in screen space when it was picked.
    struct Window {
        std::uint32_t id = 0;
        QString title;
        Rect frame;
        friend bool operator==(const Window&, const Window&) = default;
    };

    std::variant<Region, Window> value;

    static LivePinSource region(DisplayGeometry display, Rect selection) {
        return {Region{std::move(display), selection}};
    }
    static LivePinSource window(std::uint32_t id, QString title, Rect frame) {
        return {Window{id, std::move(title), frame}};
    }
    const Region* asRegion() const { return std::get_if<Region>(&value); }
    const Window* asWindow() const { return std::get_if<Window>(&value); }

    friend bool operator==(const LivePinSource&, const LivePinSource&) = default;
};

}  // namespace tolva
