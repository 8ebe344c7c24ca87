/*
 * Runs the same opacity checks on the calendar and the note preferences through typed tests, each
 * type with its own default. JSON is read through readOpacity, which picks the parser for the
 * type. Reading brings a number into the range 0.2 to 1, while preferences built in code keep
 * their value and are resolved only on request, and writing puts out the value as held.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/calendar_preferences.h"
#include "core/note_preferences.h"

namespace tolva {
namespace {

using Json = nlohmann::ordered_json;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Both panels follow the same rule around their own default.
template <typename Preferences>
std::optional<double> readOpacity(const char* json);
// The template has no general body, so a further preference type needs its own specialization or
// the tests will not link.
template <>
std::optional<double> readOpacity<CalendarPreferences>(const char* json) {
    // The field is returned as stored, without resolving it here, so the tests see what the parser
    // itself put there.
    const auto p = calendarPreferencesFromJson(Json::parse(json));
    return p ? std::optional(p->backgroundOpacity) : std::nullopt;
}
template <>
std::optional<double> readOpacity<NotePreferences>(const char* json) {
    const auto p = notePreferencesFromJson(Json::parse(json));
    return p ? std::optional(p->backgroundOpacity) : std::nullopt;
}

template <typename Preferences>
class BackgroundOpacityTest : public ::testing::Test {};
using PreferenceTypes = ::testing::Types<CalendarPreferences, NotePreferences>;
TYPED_TEST_SUITE(BackgroundOpacityTest, PreferenceTypes);

TYPED_TEST(BackgroundOpacityTest, ReadingResolvesTheValueAndFailsOnNonNumbers) {
    const double d = TypeParam::defaultBackgroundOpacity;
    struct Case {
        const char* json;
        std::optional<double> expected;
    };
    // A missing or null value gives the default and a number is clamped, so 0.05 becomes 0.2 and 3
    // becomes 1. Another type of value, or a document that is not an object, fails the whole read.
    const Case cases[] = {
        {R"({})", d},
        {R"({"backgroundOpacity":null})", d},
        {R"({"backgroundOpacity":0.05})", 0.2},
        {R"({"backgroundOpacity":0.1})", 0.2},
        {R"({"backgroundOpacity":-3})", 0.2},
        {R"({"backgroundOpacity":0.2})", 0.2},
        {R"({"backgroundOpacity":0.5})", 0.5},
        {R"({"backgroundOpacity":1})", 1.0},
        {R"({"backgroundOpacity":1.5})", 1.0},
        {R"({"backgroundOpacity":3})", 1.0},
        {R"({"backgroundOpacity":1e308,"other":"x"})", 1.0},
        {R"({"backgroundOpacity":"high"})", std::nullopt},
        {R"({"backgroundOpacity":true})", std::nullopt},
        {R"({"backgroundOpacity":[0.5]})", std::nullopt},
        {R"([0.5])", std::nullopt},
        {R"(0.5)", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(readOpacity<TypeParam>(c.json), c.expected) << c.json;
}

TYPED_TEST(BackgroundOpacityTest, ResolvedValueOfDirectlyBuiltPreferences) {
    const double d = TypeParam::defaultBackgroundOpacity;
    // Infinity is not clamped to 1 as 1.01 is: a value that is not finite falls back to the
    // default.
    const std::pair<double, double> cases[] = {
        {0.1, 0.2}, {0.2, 0.2}, {0.7, 0.7}, {1.0, 1.0}, {1.01, 1.0}, {kNaN, d}, {kInf, d}, {-kInf, d},
    };
    for (const auto& [stored, resolved] : cases) {
        const TypeParam p{stored};
        EXPECT_EQ(p.resolvedBackgroundOpacity(), resolved) << stored;
        // NaN is not equal to itself, so this comparison would fail for it.
        if (!std::isnan(stored)) EXPECT_EQ(p.backgroundOpacity, stored) << "kept as built";
    }
    EXPECT_EQ(TypeParam{}.backgroundOpacity, d);
}

TYPED_TEST(BackgroundOpacityTest, WritingKeepsTheValueAsHeld) {
    // 0.1 is below the minimum and would resolve to 0.2, but is written unchanged.
    EXPECT_EQ(toJson(TypeParam{0.1}).dump(), R"({"backgroundOpacity":0.1})");
    // to_string gives six decimals, such as 0.940000, so parsed values are compared and not text.
    EXPECT_EQ(toJson(TypeParam{}), Json::parse(R"({"backgroundOpacity":)" +
                                               std::to_string(TypeParam::defaultBackgroundOpacity) + "}"));
    // A non-finite value stays visible to the record's writer, which refuses it.
    EXPECT_TRUE(std::isnan(toJson(TypeParam{kNaN})["backgroundOpacity"].template get<double>()));
}

// The typed tests take the default from the type itself, so only these literals notice when it
// changes.
TEST(PanelPreferencesTest, Defaults) {
    EXPECT_EQ(CalendarPreferences{}.backgroundOpacity, 0.94);
    EXPECT_EQ(NotePreferences{}.backgroundOpacity, 0.88);
}

}  // namespace
}  // namespace tolva
