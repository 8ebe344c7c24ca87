/*
 * Checks how capture preferences and their presets are written to JSON, read back and compared.
 * The ordered JSON type is used because several tests compare dumped text, where key order shows.
 * One sample preset supplies the writing, round-trip, identifier and comparison tests, so their
 * expected values share a single source. A refused document comes back as an empty optional, while
 * an accepted one is compared with a value built by hand.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/capture_preferences.h"

namespace tolva {
namespace {

using Json = nlohmann::ordered_json;

// Must stay in upper case with hyphens: written JSON is compared with this text verbatim, and
// lower-case input has to come back in this form.
const char* const kPresetId = "0F8FAD5B-D9CB-469F-A165-70867728950E";

// Builds a new value on each call, so a test can change the name or id of its copy and still
// compare it with an untouched one.
CapturePreset samplePreset() {
    return {QUuid::fromString(QLatin1String(kPresetId)), QStringLiteral("Left monitor"),
            CaptureRegion{724325, Rect(100, 200, 640, 480)}};
}

TEST(CapturePreferencesTest, ResolvedLivePinRefreshSnapsToTheOfferedIntervals) {
    const struct {
        double stored, resolved;
    } cases[] = {
        {0.5, 0.5}, {1, 1},  {2, 2},   {5, 5},   {0.75, 0.5}, {1.5, 1},  {3.5, 2},
        {3.6, 5},   {0, 0.5}, {-3, 0.5}, {1000, 5}, {std::numeric_limits<double>::quiet_NaN(), 0.5},
    };
    for (const auto& c : cases) {
        CapturePreferences p;
        p.livePinRefreshSeconds = c.stored;
        EXPECT_EQ(p.resolvedLivePinRefreshSeconds(), c.resolved) << "stored " << c.stored;
    }
}

// A default value writes six keys and no lastRegion at all, not even a null; setting the region
// adds the seventh. Doubles keep a decimal point in the dump, so 1 appears as 1.0.
TEST(CapturePreferencesTest, WritesEveryKeyInOrderAndLeavesOutAnAbsentLastRegion) {
    CapturePreferences p;
    EXPECT_EQ(p.toJson().dump(),
              R"({"playShutterSound":true,"copyToClipboardWhenSaving":false,"includeCursor":false,)"
              R"("ocrPreviewAutoDismissSeconds":0,"livePinRefreshSeconds":1.0,"presets":[]})");
    p.presets.push_back(samplePreset());
    p.lastRegion = CaptureRegion{7, Rect(100, 200, 640, 480)};
    const Json j = p.toJson();
    EXPECT_EQ(j.size(), 7u);
    EXPECT_EQ(j["lastRegion"].dump(), R"({"displayID":7,"selection":[[100.0,200.0],[640.0,480.0]]})");
    EXPECT_EQ(j["presets"][0].dump(),
              std::string(R"({"id":")") + kPresetId +
                  R"(","name":"Left monitor","region":{"displayID":724325,"selection":[[100.0,200.0],[640.0,480.0]]}})");
}

// Moves every written field off its default, so a key lost in writing or reading would show up as
// a difference. The interval 2.5 is not one of the offered ones: the stored value has to survive
// without snapping.
TEST(CapturePreferencesTest, ReadsBackWhatItWrites) {
    CapturePreferences p;
    p.playShutterSound = false;
    p.copyToClipboardWhenSaving = true;
    p.includeCursor = true;
    p.ocrPreviewAutoDismissSeconds = 15;
    p.livePinRefreshSeconds = 2.5;
    p.presets = {samplePreset(), samplePreset()};
    p.presets[1].name = QStringLiteral("Zweiter Bildschirm – Ü");
    // 4294967295 is the largest display id that fits 32 bits; the negative origin, zero width and
    // large height show that the region is carried over unchanged.
    p.lastRegion = CaptureRegion{4294967295u, Rect(-10.5, 3, 0, 1e6)};
    const auto read = CapturePreferences::fromJson(Json::parse(p.toJson().dump()));
    // Stops the test here on a refused document, since the next line dereferences the optional.
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, p);
}

struct ReadCase {
    const char* json;
    bool readable;
};

// At the top level null counts as absent, and unknown or differently cased keys are ignored. A
// whole number may be spelled 5 or 5.0 for the integer field, but 5.5 and 9223372036854775808, one
// past the signed 64-bit range, are refused. One bad member, however deep, refuses the whole
// document, and inside a region both keys are required and null is no substitute.
TEST(CapturePreferencesTest, ReadingRules) {
    const ReadCase cases[] = {
        {R"({})", true},
        {R"({"playShutterSound":null,"lastRegion":null,"presets":null})", true},
        {R"({"unknown":[1,{"x":2}],"PlayShutterSound":"yes"})", true},
        {R"({"ocrPreviewAutoDismissSeconds":5})", true},
        {R"({"ocrPreviewAutoDismissSeconds":5.0})", true},
        {R"({"ocrPreviewAutoDismissSeconds":-30})", true},
        {R"({"livePinRefreshSeconds":5})", true},
        {R"({"livePinRefreshSeconds":-7.25})", true},
        {R"({"ocrPreviewAutoDismissSeconds":5.5})", false},
        {R"({"ocrPreviewAutoDismissSeconds":9223372036854775808})", false},
        {R"({"ocrPreviewAutoDismissSeconds":"5"})", false},
        {R"({"playShutterSound":1})", false},
        {R"({"playShutterSound":"true"})", false},
        {R"({"livePinRefreshSeconds":"1"})", false},
        {R"({"presets":{}})", false},
        {R"({"presets":[{"name":"A"}]})", false},
        {R"({"presets":[null]})", false},
        {R"({"lastRegion":{"displayID":1}})", false},
        {R"({"lastRegion":{"selection":[[0,0],[1,1]]}})", false},
        {R"({"lastRegion":{"displayID":-1,"selection":[[0,0],[1,1]]}})", false},
        {R"({"lastRegion":{"displayID":4294967296,"selection":[[0,0],[1,1]]}})", false},
        {R"({"lastRegion":{"displayID":1,"selection":[[0,0],[1]]}})", false},
        {R"({"lastRegion":{"displayID":1,"selection":null}})", false},
        {R"([])", false},
        {R"(null)", false},
    };
    for (const auto& c : cases) {
        // The parse call throws on broken syntax, so every row must be valid JSON; the table is
        // about shape and range.
        EXPECT_EQ(CapturePreferences::fromJson(Json::parse(c.json)).has_value(), c.readable) << c.json;
    }
}

// The interval 7 is kept as stored although it lies above the highest offered one, because
// snapping belongs to the resolving method and not to the reader.
TEST(CapturePreferencesTest, AbsentKeysTakeTheDefaultsAndPresentOnesTheirValue) {
    const auto read = CapturePreferences::fromJson(
        Json::parse(R"({"playShutterSound":false,"ocrPreviewAutoDismissSeconds":10.0,"livePinRefreshSeconds":7})"));
    ASSERT_TRUE(read);
    CapturePreferences expected;
    expected.playShutterSound = false;
    expected.ocrPreviewAutoDismissSeconds = 10;
    expected.livePinRefreshSeconds = 7;
    EXPECT_EQ(*read, expected);
}

// Accepts hexadecimal digits of either case in the hyphenated 8-4-4-4-12 layout and nothing else.
// Braces, absent hyphens, a digit too few, a letter outside A to F and a plus sign in place of a
// hyphen each refuse the preset.
TEST(CapturePresetTest, IdentifierForms) {
    const struct {
        const char* id;
        bool readable;
    } cases[] = {
        {"0F8FAD5B-D9CB-469F-A165-70867728950E", true},
        {"0f8fad5b-d9cb-469f-a165-70867728950e", true},
        {"{0F8FAD5B-D9CB-469F-A165-70867728950E}", false},
        {"0F8FAD5BD9CB469FA16570867728950E", false},
        {"0F8FAD5B-D9CB-469F-A165-70867728950", false},
        {"0F8FAD5B-D9CB-469F-A165-70867728950G", false},
        {"0F8FAD5B+D9CB-469F-A165-70867728950E", false},
        {"", false},
    };
    for (const auto& c : cases) {
        Json j = samplePreset().toJson();
        j["id"] = c.id;
        const auto read = CapturePreset::fromJson(j);
        EXPECT_EQ(read.has_value(), c.readable) << c.id;
        if (read) {
            // Compares parsed identifiers rather than text, so the lower-case row matches the
            // upper-case sample.
            EXPECT_EQ(read->id, samplePreset().id) << c.id;
        }
    }
    Json numeric = samplePreset().toJson();
    numeric["id"] = 5;
    EXPECT_FALSE(CapturePreset::fromJson(numeric));
    // Lower-case input is written back in upper case.
    Json lower = samplePreset().toJson();
    lower["id"] = "0f8fad5b-d9cb-469f-a165-70867728950e";
    EXPECT_EQ(CapturePreset::fromJson(lower)->toJson()["id"], kPresetId);
}

TEST(CapturePresetTest, NamesCompareByCanonicalEquivalence) {
    CapturePreset a = samplePreset();
    CapturePreset b = samplePreset();
    // One precomposed character here against a letter plus a combining accent below: 4 and 5 code
    // units that a plain string comparison would call different.
    a.name = QStringLiteral("Caf\u00e9");
    b.name = QStringLiteral("Cafe\u0301");
    EXPECT_EQ(a, b);
    b.name = QStringLiteral("Cafe");
    EXPECT_NE(a, b);
    b = samplePreset();
    b.id = QUuid::createUuid();
    EXPECT_NE(samplePreset(), b) << "same name and region, different identity";
}

// Both lists hold the same two presets, so the difference can come from nothing but their order.
TEST(CapturePreferencesTest, PresetOrderMatters) {
    CapturePreset other = samplePreset();
    other.id = QUuid::createUuid();
    CapturePreferences a, b;
    a.presets = {samplePreset(), other};
    b.presets = {other, samplePreset()};
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace tolva
