#pragma once

#include <QCursor>

namespace tolva {

// The edge or corner band of a pin's content under the pointer. The absence
// of a zone is an empty optional, never a case.
enum class PinResizeZone { top, bottom, left, right, topLeft, topRight, bottomLeft, bottomRight };

// True for the four edge zones (not the corners).
bool isEdgeZone(PinResizeZone zone);

// The pointer cursor of a zone: the system's horizontal and vertical resize
// cursors for the edges, our own drawn diagonal cursors for the corners.
QCursor cursorForZone(PinResizeZone zone);

}  // namespace tolva
