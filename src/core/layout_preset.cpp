/*
 * Computes window frames for the fixed layouts and maps each preset to its stored and displayed
 * names. frame() refuses an empty visible frame, takes the ungapped area from baseFrame(), then
 * insets it by the gap and falls back to the ungapped area when too little would remain. The names
 * sit in one table indexed by the enum value, and the JSON functions go through the same raw
 * names. Since y points up, the top layouts take the greater y values.
 */
#include "core/layout_preset.h"

#include <nlohmann/json.hpp>

namespace tolva {

namespace {

struct PresetInfo {
    const char* rawValue;
    const char* displayName;
};

// In case order.
constexpr PresetInfo kPresets[LayoutPreset::count] = {
    {"leftHalf", "Left Half"},
    {"rightHalf", "Right Half"},
    {"topHalf", "Top Half"},
    {"bottomHalf", "Bottom Half"},
    {"topLeft", "Top Left"},
    {"topRight", "Top Right"},
    {"bottomLeft", "Bottom Left"},
    {"bottomRight", "Bottom Right"},
    {"leftThird", "Left Third"},
    {"centerThird", "Center Third"},
    {"rightThird", "Right Third"},
    {"leftTwoThirds", "Left Two Thirds"},
    {"rightTwoThirds", "Right Two Thirds"},
    {"maximize", "Maximize"},
    {"center", "Center"},
    {"nextDisplay", "Next Display"},
    {"previousDisplay", "Previous Display"},
};

// The enum value is the row index, so the table must keep the enum's order: a swapped row would
// save one preset under another's name.
const PresetInfo& info(LayoutPreset preset) { return kPresets[static_cast<LayoutPreset::Value>(preset)]; }

// The smallest window a gap may leave; below it the gap is dropped.
constexpr double kMinimumGappedWidth = 80;
constexpr double kMinimumGappedHeight = 60;

// Takes edges instead of sizes, so two areas given the same dividing line share that edge.
Rect span(double xFrom, double xTo, double yFrom, double yTo) {
    return Rect(xFrom, yFrom, xTo - xFrom, yTo - yFrom);
}

std::optional<Rect> baseFrame(LayoutPreset preset, const Rect& v) {
    const double x0 = v.minX(), x1 = v.maxX(), y0 = v.minY(), y1 = v.maxY();
    const double w = v.width(), h = v.height();
    // Only the offset is rounded, never the origin. A width of 1441 from x 0 puts the line at 721:
    // the left half is 721 wide and the right half 720.
    const double mx = x0 + roundHalfAwayFromZero(w / 2);
    const double my = y0 + roundHalfAwayFromZero(h / 2);
    const double t1 = x0 + roundHalfAwayFromZero(w / 3);
    // Rounded from two thirds of the width, not as twice t1, which keeps the parts even: a width
    // of 1000 gives lines at 333 and 667, so thirds of 333, 334 and 333.
    const double t2 = x0 + roundHalfAwayFromZero(2 * w / 3);
    switch (preset) {
        case LayoutPreset::leftHalf:
            return span(x0, mx, y0, y1);
        case LayoutPreset::rightHalf:
            return span(mx, x1, y0, y1);
        case LayoutPreset::topHalf:
            return span(x0, x1, my, y1);
        case LayoutPreset::bottomHalf:
            return span(x0, x1, y0, my);
        case LayoutPreset::topLeft:
            return span(x0, mx, my, y1);
        case LayoutPreset::topRight:
            return span(mx, x1, my, y1);
        case LayoutPreset::bottomLeft:
            return span(x0, mx, y0, my);
        case LayoutPreset::bottomRight:
            return span(mx, x1, y0, my);
        case LayoutPreset::leftThird:
            return span(x0, t1, y0, y1);
        case LayoutPreset::centerThird:
            return span(t1, t2, y0, y1);
        case LayoutPreset::rightThird:
            return span(t2, x1, y0, y1);
        case LayoutPreset::leftTwoThirds:
            return span(x0, t2, y0, y1);
        case LayoutPreset::rightTwoThirds:
            return span(t1, x1, y0, y1);
        case LayoutPreset::maximize:
            return v;
        case LayoutPreset::center: {
            // A visible frame of 1440 × 900 at the origin gives a window of 1008 × 720 at (216,
            // 90).
            const double cw = roundHalfAwayFromZero(0.7 * w);
            const double ch = roundHalfAwayFromZero(0.8 * h);
            return Rect(v.midX() - cw / 2, v.midY() - ch / 2, cw, ch);
        }
        // The target display cannot be worked out from one visible frame, so the caller has to
        // handle these two itself.
        case LayoutPreset::nextDisplay:
        case LayoutPreset::previousDisplay:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<LayoutPreset> LayoutPreset::fromRawValue(QStringView raw) {
    for (LayoutPreset preset : allCases()) {
        if (raw == QLatin1String(info(preset).rawValue)) return preset;
    }
    return std::nullopt;
}

const std::array<LayoutPreset, LayoutPreset::count>& LayoutPreset::allCases() {
    static const std::array<LayoutPreset, count> all{
        leftHalf,       rightHalf,   topHalf,   bottomHalf,  topLeft,        topRight,
        bottomLeft,     bottomRight, leftThird, centerThird, rightThird,     leftTwoThirds,
        rightTwoThirds, maximize,    center,    nextDisplay, previousDisplay};
    return all;
}

QString LayoutPreset::rawValue() const { return QString::fromLatin1(info(*this).rawValue); }
QString LayoutPreset::displayName() const { return QString::fromLatin1(info(*this).displayName); }

std::optional<Rect> LayoutPreset::frame(const Rect& visibleFrame, double gap) const {
    // Written as negated comparisons so that a NaN size is refused as well.
    if (!(visibleFrame.width() > 0) || !(visibleFrame.height() > 0)) return std::nullopt;
    const auto base = baseFrame(*this, visibleFrame);
    if (!base) return std::nullopt;

    // A NaN gap fails the comparison too and becomes 0.
    const double g = gap >= 0 ? gap : 0;
    if (g == 0) return base;
    // Every edge moves in by the gap, so neighbouring windows end up two gaps apart: 16 points for
    // a gap of 8.
    const Rect inset = base->insetBy(g, g);
    if (!(inset.width() >= kMinimumGappedWidth) || !(inset.height() >= kMinimumGappedHeight)) return base;
    // The intersection keeps the rounded frame inside the preset's own area, so it cannot run into
    // a neighbour's.
    const Rect gapped = inset.integral().intersected(*base);
    if (gapped.isEmpty()) return base;
    return gapped;
}

nlohmann::ordered_json toJson(LayoutPreset preset) { return preset.rawValue().toStdString(); }

std::optional<LayoutPreset> layoutPresetFromJson(const nlohmann::ordered_json& json) {
    // Checked first because get_ref throws when the value is not a string.
    if (!json.is_string()) return std::nullopt;
    return LayoutPreset::fromRawValue(QString::fromStdString(json.get_ref<const std::string&>()));
}

}  // namespace tolva
