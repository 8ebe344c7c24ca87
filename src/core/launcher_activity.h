#pragma once

#include <cstdint>

namespace tolva {

// The live state of the application that the palette and the action wheel
// show: filled by the composition root from the running components.
struct LauncherActivity {
    std::int64_t pinCount = 0;
    bool isMediaOpen = false;     // the video window exists and is visible or slid off
    bool isMediaHidden = false;   // the video window is slid off the screen edge
    bool isAnnotating = false;    // some open pin shows its annotation tools
    bool isClickThrough = false;  // a pin, the video window or the drawing is click-through
    bool isPlacing = false;       // a window placement is in progress
    bool isDrawing = false;       // screen drawing is on
    bool isNotesOpen = false;     // the notepad is visible
    bool isCalendarOpen = false;  // the mini calendar is visible

    // A negative count counts as no pins.
    bool hasPins() const { return pinCount > 0; }

    friend bool operator==(const LauncherActivity&, const LauncherActivity&) = default;
};

}  // namespace tolva
