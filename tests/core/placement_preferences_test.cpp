/*
 * Checks PlacementPreferences, an ordered list of zones that ties a slot to a rectangle given in
 * fractions of the screen. One group of tests covers lookup, replacement and the choice of a zone
 * for a point, where disabled or too small zones are passed over for the nearest enabled one. The
 * other covers JSON: stored zones are laid over the nine defaults slot by slot, so decoding yields
 * the default order, and zones that cannot be read leave the defaults in force.
 */
#include <ostream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/placement_preferences.h"

namespace tolva {

// Lets gtest print a slot's raw value in failure messages. It must stand in the namespace of
// PlacementSlot, since gtest finds it by argument-dependent lookup.
inline void PrintTo(PlacementSlot slot, std::ostream* os) { *os << slot.rawValue().toStdString(); }

namespace {

using Json = nlohmann::ordered_json;

TEST(PlacementPreferencesTest, DefaultZones) {
    struct Row {
        PlacementSlot slot;
        const char* name;
        PlacementRect rect;
    };
    // Fractions of y count from the top edge, so the bottom zones start at 0.5. The row order
    // matters as well, because it is compared index by index with the defaults.
    const Row table[] = {
        {PlacementSlot::topLeft, "Top Left", {0, 0, 0.5, 0.5}},
        {PlacementSlot::top, "Top Half", {0, 0, 1, 0.5}},
        {PlacementSlot::topRight, "Top Right", {0.5, 0, 0.5, 0.5}},
        {PlacementSlot::left, "Left Half", {0, 0, 0.5, 1}},
        {PlacementSlot::center, "Maximize", {0, 0, 1, 1}},
        {PlacementSlot::right, "Right Half", {0.5, 0, 0.5, 1}},
        {PlacementSlot::bottomLeft, "Bottom Left", {0, 0.5, 0.5, 0.5}},
        {PlacementSlot::bottom, "Bottom Half", {0, 0.5, 1, 0.5}},
        {PlacementSlot::bottomRight, "Bottom Right", {0.5, 0.5, 0.5, 0.5}},
    };
    const auto zones = PlacementPreferences::defaultZones();
    // Must be fatal: with more zones than rows, the loop would read past the table.
    ASSERT_EQ(zones.size(), std::size(table));
    for (std::size_t i = 0; i < zones.size(); ++i) {
        SCOPED_TRACE(table[i].name);
        EXPECT_EQ(zones[i],
                  PlacementZone(table[i].slot, QString::fromLatin1(table[i].name), true, table[i].rect));
    }
    EXPECT_EQ(PlacementPreferences().zones, zones) << "a default-built value holds the defaults";
}

TEST(PlacementPreferencesTest, ZoneSetZoneAndReset) {
    const PlacementZone wideLeft(PlacementSlot::left, QStringLiteral("Wide"), true, {0, 0, 0.6, 1});
    const PlacementZone narrowLeft(PlacementSlot::left, QStringLiteral("Narrow"), true, {0, 0, 0.3, 1});
    const PlacementZone top(PlacementSlot::top, std::nullopt, true, {0, 0, 1, 0.4});

    // Starts from a list without a left zone, so that setZone has nothing to replace and must
    // append.
    PlacementPreferences p{std::vector<PlacementZone>{top}};
    EXPECT_EQ(p.zone(PlacementSlot::left), std::nullopt);
    p.setZone(wideLeft);
    EXPECT_EQ(p.zones, (std::vector<PlacementZone>{top, wideLeft})) << "appended";

    // Pushing onto the vector directly makes a duplicate slot, which setZone would not do. Both
    // setZone and zone() work on the first match, so the second left zone stays but is not
    // returned.
    p.zones.push_back(wideLeft);
    p.setZone(narrowLeft);
    EXPECT_EQ(p.zones, (std::vector<PlacementZone>{top, narrowLeft, wideLeft})) << "only the first replaced";
    EXPECT_EQ(p.zone(PlacementSlot::left), narrowLeft);

    p.reset();
    EXPECT_EQ(p.zones, PlacementPreferences::defaultZones());
}

TEST(PlacementPreferencesTest, NearestEnabledZone) {
    const Rect visible(0, 0, 1200, 900);
    PlacementPreferences p;
    // Near the lower left corner: the bottom-left quarter (midpoint 300, 225).
    EXPECT_EQ(p.nearestEnabledZone({100, 100}, visible)->slot, PlacementSlot::bottomLeft);

    for (auto& z : p.zones) z.isEnabled = false;
    EXPECT_EQ(p.nearestEnabledZone({100, 100}, visible), std::nullopt) << "every zone disabled";

    // Two usable zones with the same midpoint: the earlier wins; an unusable
    // zone nearer to the point is left out.
    const PlacementZone tiny(PlacementSlot::bottomLeft, std::nullopt, true, {0, 0.9, 0.02, 0.1});
    const PlacementZone whole(PlacementSlot::right, std::nullopt, true, PlacementRect::full);
    const PlacementZone middle(PlacementSlot::left, std::nullopt, true, {0.25, 0.25, 0.5, 0.5});
    p.zones = {tiny, whole, middle};
    EXPECT_EQ(p.nearestEnabledZone({0, 0}, visible), whole);
    // The same zones with the last two swapped show that list order settles the tie, not size or
    // slot.
    p.zones = {tiny, middle, whole};
    EXPECT_EQ(p.nearestEnabledZone({0, 0}, visible), middle);
}

TEST(PlacementPreferencesTest, ResolvedZone) {
    // The visible frame is 25 points shorter than the screen. The slot comes from the point's
    // place on the display, while the fallback measures distances to zones laid out on the visible
    // frame.
    const Rect screen(0, 0, 1200, 900);
    const Rect visible(0, 0, 1200, 875);
    PlacementPreferences p;
    EXPECT_EQ(p.resolvedZone({100, 850}, screen, visible)->slot, PlacementSlot::topLeft);
    EXPECT_EQ(p.resolvedZone({600, 450}, screen, visible)->slot, PlacementSlot::center);
    EXPECT_EQ(p.resolvedZone({1150, 50}, screen, visible)->slot, PlacementSlot::bottomRight);

    // The slot's zone is disabled or unusable: the nearest enabled zone on the
    // visible frame (the left half's midpoint (300, 437.5) is nearer than the
    // top half's (600, 656)).
    auto topLeft = *p.zone(PlacementSlot::topLeft);
    topLeft.isEnabled = false;
    p.setZone(topLeft);
    // From (100, 850) the squared distance is about 210000 to the left half's midpoint and about
    // 288000 to the top half's.
    EXPECT_EQ(p.resolvedZone({100, 850}, screen, visible)->slot, PlacementSlot::left);
    topLeft.isEnabled = true;
    // The zone is enabled again, so this time it is its width, below 0.03, that rules it out.
    topLeft.rect.width = 0.01;
    p.setZone(topLeft);
    EXPECT_EQ(p.resolvedZone({100, 850}, screen, visible)->slot, PlacementSlot::left);

    // The slot has no zone at all.
    p.zones = {PlacementZone(PlacementSlot::bottom, std::nullopt, true, {0, 0.5, 1, 0.5})};
    // The fallback has no distance limit: the single zone left is chosen although the point is
    // near the opposite edge.
    EXPECT_EQ(p.resolvedZone({100, 850}, screen, visible)->slot, PlacementSlot::bottom);
    p.zones.clear();
    EXPECT_EQ(p.resolvedZone({100, 850}, screen, visible), std::nullopt);
}

// Spells out the stored form by hand, so the decoding tests do not depend on toJson writing the
// same keys.
Json zoneJson(const char* slot, const char* name, bool enabled, PlacementRect r) {
    return Json{{"slot", slot},
                {"name", name},
                {"isEnabled", enabled},
                {"rect", {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}}}};
}

TEST(PlacementPreferencesTest, DecodingMergesStoredZonesOntoTheDefaults) {
    const auto defaults = PlacementPreferences::defaultZones();
    auto withLeft = defaults;
    // Index 3 is the left zone and 5 the right one in the default order; the expected lists rely
    // on those positions.
    withLeft[3] = PlacementZone(PlacementSlot::left, QStringLiteral("Left Half"), false, {0, 0, 0.6, 1});
    auto withRightTwice = defaults;
    withRightTwice[5] = PlacementZone(PlacementSlot::right, QStringLiteral("Second"), true, {0.3, 0, 0.7, 1});

    const Json leftZone = zoneJson("left", "Left Half", false, {0, 0, 0.6, 1});
    struct Case {
        const char* name;
        Json json;
        std::vector<PlacementZone> expected;
    };
    // A readable object succeeds whatever its zones hold. Zones are taken as a whole array or not
    // at all: leftZone is valid by itself, yet one bad neighbour discards it too. With a repeated
    // slot the later entry wins, unlike zone(), which returns the first match.
    const Case cases[] = {
        {"empty object", Json::object(), defaults},
        {"empty zones", Json{{"zones", Json::array()}}, defaults},
        {"zones not an array", Json{{"zones", "left"}}, defaults},
        {"zones null", Json{{"zones", nullptr}}, defaults},
        {"one stored zone replaces its slot", Json{{"zones", Json::array({leftZone})}}, withLeft},
        {"one bad slot rejects the whole array",
         Json{{"zones", Json::array({leftZone, zoneJson("middle", "M", true, PlacementRect::full)})}},
         defaults},
        {"one incomplete zone rejects the whole array",
         Json{{"zones", Json::array({leftZone, Json{{"slot", "top"}}})}}, defaults},
        {"a slot stored twice takes the later",
         Json{{"zones", Json::array({zoneJson("right", "First", false, {0.5, 0, 0.5, 1}),
                                     zoneJson("right", "Second", true, {0.3, 0, 0.7, 1})})}},
         withRightTwice},
        {"unknown keys ignored", Json{{"zones", Json::array({leftZone})}, {"version", 2}}, withLeft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = placementPreferencesFromJson(c.json);
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->zones, c.expected);
    }
}

TEST(PlacementPreferencesTest, DecodingKeepsTheDefaultOrderWhateverTheStoredOrder) {
    Json zones = Json::array();
    const auto defaults = PlacementPreferences::defaultZones();
    // Stores the defaults back to front under the name Z. Finding that name afterwards proves the
    // stored zones were used, while the slots must again follow allCases().
    for (auto it = defaults.rbegin(); it != defaults.rend(); ++it) {
        zones.push_back(toJson(PlacementZone(it->slot, QStringLiteral("Z"), false, it->rect)));
    }
    const auto p = placementPreferencesFromJson(Json{{"zones", zones}});
    ASSERT_TRUE(p.has_value());
    ASSERT_EQ(p->zones.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(p->zones[i].slot, PlacementSlot::allCases()[i]);
        EXPECT_EQ(p->zones[i].name, "Z");
    }
}

TEST(PlacementPreferencesTest, DecodingReplacesEarlierCentreDefaults) {
    struct Case {
        const char* name;
        PlacementRect stored;
        bool enabled;
        PlacementZone expected;
    };
    // A centre zone stored with either of two earlier default rectangles becomes the present
    // default, name included, but keeps its enabled flag. A height of 0.79 instead of 0.8 is
    // enough to count as the user's own rectangle, which stays with its stored name.
    const Case cases[] = {
        {"first earlier default",
         {0.15, 0.1, 0.7, 0.8},
         false,
         PlacementZone(PlacementSlot::center, QStringLiteral("Maximize"), false, PlacementRect::full)},
        {"second earlier default",
         {0.04, 0.05, 0.92, 0.9},
         true,
         PlacementZone(PlacementSlot::center, QStringLiteral("Maximize"), true, PlacementRect::full)},
        {"near miss kept",
         {0.15, 0.1, 0.7, 0.79},
         false,
         PlacementZone(PlacementSlot::center, QStringLiteral("Center"), false, {0.15, 0.1, 0.7, 0.79})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Json json{{"zones", Json::array({zoneJson("center", "Center", c.enabled, c.stored)})}};
        const auto p = placementPreferencesFromJson(json);
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->zone(PlacementSlot::center), c.expected);
    }
}

TEST(PlacementPreferencesTest, DecodingFailsOnlyForANonObject) {
    // The top level must be an object. An array, null, string or number gives no preferences at
    // all, rather than the defaults.
    for (const Json& bad : {Json::array(), Json(nullptr), Json("zones"), Json(3)}) {
        EXPECT_EQ(placementPreferencesFromJson(bad), std::nullopt) << bad.dump();
    }
}

TEST(PlacementPreferencesTest, JsonRoundTrip) {
    PlacementPreferences p{std::vector<PlacementZone>{
        PlacementZone(PlacementSlot::right, QStringLiteral("R"), false, {0.5, 0, 0.5, 1}),
        PlacementZone(PlacementSlot::top, QString(), true, {0, 0, 1, 0.25}),
    }};
    const Json j = toJson(p);
    // The exact text fixes the key order, which ordered_json keeps as inserted, and shows whole
    // numbers written as doubles, such as 1.0.
    EXPECT_EQ(j.dump(), R"({"zones":[{"slot":"right","name":"R","isEnabled":false,)"
                        R"("rect":{"x":0.5,"y":0.0,"width":0.5,"height":1.0}},)"
                        R"({"slot":"top","name":"","isEnabled":true,)"
                        R"("rect":{"x":0.0,"y":0.0,"width":1.0,"height":0.25}}]})");
    const auto defaults = PlacementPreferences();
    EXPECT_EQ(placementPreferencesFromJson(toJson(defaults)), defaults);

    // Reading merges onto the nine defaults, so the two stored zones land in
    // their default places.
    auto expected = PlacementPreferences::defaultZones();
    expected[5] = p.zones[0];
    expected[1] = p.zones[1];
    // The null QString given as the top zone's name is written as "" and still compares equal,
    // since Qt treats null and empty strings as equal.
    EXPECT_EQ(placementPreferencesFromJson(j)->zones, expected);
}

}  // namespace
}  // namespace tolva
