#pragma once

#include <optional>

#include <Qt>

namespace tolva {

// The key equivalents of a pin (Ctrl with a key; other modifiers held with
// Ctrl do not matter, Shift only turns undo into redo).
enum class PinKeyCommand { save, copyImage, undo, redo, zoomIn, zoomOut, zoomToFit, zoomToActualSize };

// The command for `key` (a Qt key code) with `modifiers`, or none when the
// pin leaves the key alone. While a text note is being edited only saving is
// the pin's; every other key goes to the note's text.
std::optional<PinKeyCommand> pinKeyCommand(int key, Qt::KeyboardModifiers modifiers, bool editingText);

}  // namespace tolva
