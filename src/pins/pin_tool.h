#pragma once

namespace tolva {

// What a press on a pin's canvas does: `select` (the toolbar's "move") moves
// annotations, pans or drags the pin; `pen` draws; `eraser` erases; `text`
// places and edits notes.
enum class PinTool { select, pen, eraser, text };

}  // namespace tolva
