/*
 * Maps points, grid positions and names to slots through one constant table. A point is reduced to
 * a column and a row by third(), and the slot with that pair is then looked up; the accessors read
 * the same table row by enum value.
 */
#include "core/placement_slot.h"

namespace tolva {

namespace {

struct SlotInfo {
    const char* rawValue;
    const char* title;
    int column;
    int row;
};

// In case order.
constexpr SlotInfo kSlots[PlacementSlot::count] = {
    {"topLeft", "Top Left", 0, 2},
    {"top", "Top Half", 1, 2},
    {"topRight", "Top Right", 2, 2},
    {"left", "Left Half", 0, 1},
    {"center", "Center", 1, 1},
    {"right", "Right Half", 2, 1},
    {"bottomLeft", "Bottom Left", 0, 0},
    {"bottom", "Bottom Half", 1, 0},
    {"bottomRight", "Bottom Right", 2, 0},
};

// The enum value is the index, so the rows of kSlots must stay in the order of
// PlacementSlot::Value.
const SlotInfo& info(PlacementSlot slot) { return kSlots[static_cast<PlacementSlot::Value>(slot)]; }

// Both comparisons are strict and false for NaN, so the exact limits and NaN give the middle.
int third(double fraction) {
    if (fraction < 1.0 / 3.0) return 0;
    if (fraction > 2.0 / 3.0) return 2;
    return 1;
}

}  // namespace

std::optional<PlacementSlot> PlacementSlot::fromRawValue(QStringView raw) {
    for (PlacementSlot slot : allCases()) {
        if (raw == QLatin1String(info(slot).rawValue)) return slot;
    }
    return std::nullopt;
}

const std::array<PlacementSlot, PlacementSlot::count>& PlacementSlot::allCases() {
    static const std::array<PlacementSlot, count> all{topLeft, top,        topRight, left,       center,
                                                      right,   bottomLeft, bottom,   bottomRight};
    return all;
}

PlacementSlot PlacementSlot::slot(int column, int row) {
    for (PlacementSlot slot : allCases()) {
        if (info(slot).column == column && info(slot).row == row) return slot;
    }
    return center;
}

PlacementSlot PlacementSlot::slot(Point point, const Rect& rect) {
    if (!(rect.width() > 0) || !(rect.height() > 0)) return center;
    // Not limited to 0 … 1, as third() takes values beyond either end. In a 900 × 600 rectangle at
    // the origin, (100, 500) gives u 0.11 and v 0.83, so column 0, row 2: topLeft.
    const double u = (point.x - rect.minX()) / rect.width();
    const double v = (point.y - rect.minY()) / rect.height();
    return slot(third(u), third(v));
}

QString PlacementSlot::rawValue() const { return QString::fromLatin1(info(*this).rawValue); }
QString PlacementSlot::title() const { return QString::fromLatin1(info(*this).title); }
int PlacementSlot::gridColumn() const { return info(*this).column; }
int PlacementSlot::gridRow() const { return info(*this).row; }

}  // namespace tolva
