#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include <QString>
#include <QStringView>
#include <nlohmann/json_fwd.hpp>

#include "core/rect.h"

namespace tolva {

// A fixed window layout: halves, quarters, thirds, two thirds, maximise,
// centre, and moving to the next or previous display. The raw value is the
// case name ("leftHalf", …). Usable in a switch.
class LayoutPreset {
public:
    enum Value : std::uint8_t {
        leftHalf,
        rightHalf,
        topHalf,
        bottomHalf,
        topLeft,
        topRight,
        bottomLeft,
        bottomRight,
        leftThird,
        centerThird,
        rightThird,
        leftTwoThirds,
        rightTwoThirds,
        maximize,
        center,
        nextDisplay,
        previousDisplay,
    };
    static constexpr std::size_t count = 17;

    constexpr LayoutPreset(Value v) : value_(v) {}
    constexpr operator Value() const { return value_; }

    // The preset with exactly this case name (case-sensitive), or none.
    static std::optional<LayoutPreset> fromRawValue(QStringView raw);
    // leftHalf first, previousDisplay last.
    static const std::array<LayoutPreset, count>& allCases();

    QString rawValue() const;
    QString displayName() const;
    // False only for the two presets that move a window to another display.
    bool isTiling() const { return value_ != nextDisplay && value_ != previousDisplay; }

    // The window frame inside `visibleFrame` (screen space, y up), kept `gap`
    // points from the edges of its area. The dividing lines are rounded once,
    // so the halves, quarters and thirds of one frame meet without overlap or
    // hole. A negative gap counts as 0, and a gap that would leave the window
    // under 80 × 60 points is dropped. None for the display moves and for an
    // empty visible frame.
    std::optional<Rect> frame(const Rect& visibleFrame, double gap) const;

private:
    Value value_;
};

// JSON form: the raw value string; a string that names no preset fails.
nlohmann::ordered_json toJson(LayoutPreset preset);
std::optional<LayoutPreset> layoutPresetFromJson(const nlohmann::ordered_json& json);

}  // namespace tolva

template <>
struct std::hash<tolva::LayoutPreset> {
    std::size_t operator()(tolva::LayoutPreset p) const noexcept {
        return static_cast<std::size_t>(static_cast<tolva::LayoutPreset::Value>(p));
    }
};
