/*
 * Checks how a placement zone picks the name it stores and the name it shows, how it compares with
 * another zone, and how it passes through JSON. Writing and reading are tested as a pair: a
 * written zone must read back equal, and an object with a missing key or a wrong kind of value
 * gives no zone at all.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/placement_zone.h"

namespace tolva {
namespace {

using Json = nlohmann::ordered_json;

TEST(PlacementZoneTest, WithoutANameTheSlotTitleIsTheName) {
    EXPECT_EQ(PlacementZone(PlacementSlot::bottom, std::nullopt, true, PlacementRect::full).name,
              "Bottom Half");
    // A null QString inside the optional still counts as a given name, so the title is not put in
    // its place.
    EXPECT_EQ(PlacementZone(PlacementSlot::bottom, QString(), true, PlacementRect::full).name, "");
}

TEST(PlacementZoneTest, DisplayName) {
    struct Case {
        const char* name;
        const char* expected;
    };
    // Trimming covers Unicode spaces such as U+00A0 and U+2003 as well as ASCII ones, but leaves
    // the double space between words. When nothing remains, the slot's title is shown.
    const Case cases[] = {
        {"  ", "Center"},           {"", "Center"},
        {" Wide ", "Wide"},         {"\n\tCode\r\n", "Code"},
        {"\u00a0\u2003", "Center"}, {"Two  words", "Two  words"},
    };
    for (const auto& c : cases) {
        const PlacementZone z(PlacementSlot::center, QString::fromUtf8(c.name), true, PlacementRect::full);
        EXPECT_EQ(z.displayName(), QString::fromUtf8(c.expected)) << c.name;
    }
}

TEST(PlacementZoneTest, EqualityComparesNamesByCanonicalEquivalence) {
    const PlacementZone composed(PlacementSlot::left, QString::fromUtf8("Caf\u00e9"), true, {0, 0, 0.5, 1});
    PlacementZone decomposed = composed;
    // An e followed by a combining acute accent, against the single character above: different
    // code units, the same text.
    decomposed.name = QString::fromUtf8("Cafe\u0301");
    EXPECT_EQ(composed, decomposed);
    PlacementZone other = composed;
    other.isEnabled = false;
    EXPECT_NE(composed, other);
    // Starts again from the equal zone, so that each comparison differs in one field.
    other = composed;
    other.rect.width = 0.6;
    EXPECT_NE(composed, other);
    other = composed;
    other.slot = PlacementSlot::right;
    EXPECT_NE(composed, other);
}

TEST(PlacementZoneTest, JsonRoundTripAndRefusals) {
    const PlacementZone z(PlacementSlot::topRight, QString::fromUtf8("Chat ✉"), false, {0.5, 0, 0.5, 0.5});
    const Json j = toJson(z);
    EXPECT_EQ(j.dump(), R"({"slot":"topRight","name":"Chat ✉","isEnabled":false,)"
                        R"("rect":{"x":0.5,"y":0.0,"width":0.5,"height":0.5}})");
    EXPECT_EQ(placementZoneFromJson(j), z);

    // The first four objects each lack one key: slot, name, isEnabled, then rect. The others have
    // all four but hold an unknown slot, a null name, a number for the flag, a rectangle without
    // height, or a number for the slot.
    const char* bad[] = {
        R"({"name": "A", "isEnabled": true, "rect": {"x": 0, "y": 0, "width": 1, "height": 1}})",
        R"({"slot": "left", "isEnabled": true, "rect": {"x": 0, "y": 0, "width": 1, "height": 1}})",
        R"({"slot": "left", "name": "A", "rect": {"x": 0, "y": 0, "width": 1, "height": 1}})",
        R"({"slot": "left", "name": "A", "isEnabled": true})",
        R"({"slot": "middle", "name": "A", "isEnabled": true, "rect": {"x": 0, "y": 0, "width": 1, "height": 1}})",
        R"({"slot": "left", "name": null, "isEnabled": true, "rect": {"x": 0, "y": 0, "width": 1, "height": 1}})",
        R"({"slot": "left", "name": "A", "isEnabled": 1, "rect": {"x": 0, "y": 0, "width": 1, "height": 1}})",
        R"({"slot": "left", "name": "A", "isEnabled": true, "rect": {"x": 0, "y": 0, "width": 1}})",
        R"({"slot": 3, "name": "A", "isEnabled": true, "rect": {"x": 0, "y": 0, "width": 1, "height": 1}})",
    };
    for (const char* text : bad) EXPECT_EQ(placementZoneFromJson(Json::parse(text)), std::nullopt) << text;
}

}  // namespace
}  // namespace tolva
