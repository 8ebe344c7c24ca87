#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include <QString>
#include <QStringView>

#include "core/point.h"
#include "core/rect.h"

namespace tolva {

// One of the nine positions of the window-placement wheel. The raw value (and
// identity) is the case name ("topLeft", …). Columns count from the left and
// rows from the bottom (row 2 is the top row), as y grows upward on screen.
// Usable in a switch: switch (slot) { case PlacementSlot::top: … }
class PlacementSlot {
public:
    enum Value : std::uint8_t {
        topLeft,
        top,
        topRight,
        left,
        center,
        right,
        bottomLeft,
        bottom,
        bottomRight
    };
    static constexpr std::size_t count = 9;

    constexpr PlacementSlot(Value v) : value_(v) {}
    constexpr operator Value() const { return value_; }

    // The slot with exactly this case name (case-sensitive), or none.
    static std::optional<PlacementSlot> fromRawValue(QStringView raw);
    // topLeft first, bottomRight last, row by row from the top.
    static const std::array<PlacementSlot, count>& allCases();

    // The slot at a grid position; the middle and every position outside the
    // 3 × 3 grid give center.
    static PlacementSlot slot(int column, int row);
    // The slot of the third of `rect` (screen space, y up) in which `point`
    // lies: exactly one third and two thirds fall in the middle, points
    // outside fall in the outer thirds, and an empty rectangle gives center.
    static PlacementSlot slot(Point point, const Rect& rect);

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;
    int gridColumn() const;
    int gridRow() const;

private:
    Value value_;
};

}  // namespace tolva

template <>
struct std::hash<tolva::PlacementSlot> {
    std::size_t operator()(tolva::PlacementSlot s) const noexcept {
        return static_cast<std::size_t>(static_cast<tolva::PlacementSlot::Value>(s));
    }
};
