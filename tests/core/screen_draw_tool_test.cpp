/*
 * Checks the list of screen drawing tools against a fixed table, then the lookup by raw value.
 * Each tool has a raw value for storage and a title for display, and the two can differ in more
 * than case. The raw value is also the JSON form, so each tool must come back equal both from its
 * text and from its JSON.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/screen_draw_tool.h"

namespace tolva {
namespace {

TEST(ScreenDrawToolTest, CasesTitlesAndKinds) {
    struct Row {
        const char* rawValue;
        const char* title;
        bool isInspection;
        // Empty for the tools that draw no shape, among them the pen, the eraser and the text
        // tool.
        std::optional<AnnotationStrokeKind> shape;
    };
    const Row table[] = {
        {"pen", "Pen", false, std::nullopt},
        {"eraser", "Eraser", false, std::nullopt},
        {"line", "Line", false, AnnotationStrokeKind::line},
        {"arrow", "Arrow", false, AnnotationStrokeKind::arrow},
        {"rectangle", "Rectangle", false, AnnotationStrokeKind::rectangle},
        {"ellipse", "Ellipse", false, AnnotationStrokeKind::ellipse},
        {"text", "Text", false, std::nullopt},
        {"move", "Move", false, std::nullopt},
        {"eyedropper", "Color Picker", true, std::nullopt},
        {"ruler", "Ruler", true, std::nullopt},
        {"inspector", "Pixel Inspector", true, std::nullopt},
    };
    const auto& all = ScreenDrawTool::allCases();
    // Has to stop the test on a mismatch, as the loop indexes the table by the size of allCases().
    ASSERT_EQ(all.size(), std::size(table));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(table[i].rawValue);
        EXPECT_EQ(all[i].rawValue(), table[i].rawValue);
        EXPECT_EQ(all[i].title(), table[i].title);
        EXPECT_EQ(all[i].isInspectionTool(), table[i].isInspection);
        EXPECT_EQ(all[i].shapeKind(), table[i].shape);
        EXPECT_EQ(ScreenDrawTool::fromRawValue(QString::fromLatin1(table[i].rawValue)), all[i]);
        EXPECT_EQ(screenDrawToolFromJson(toJson(all[i])), all[i]);
    }
}

TEST(ScreenDrawToolTest, FromRawValueIsExact) {
    const auto picker = ScreenDrawTool::fromRawValue(u"eyedropper");
    ASSERT_TRUE(picker.has_value());
    EXPECT_EQ(picker->title(), "Color Picker");
    // Neither the title nor another spelling of the raw value is accepted in its place.
    for (const char16_t* raw : {u"Eyedropper", u"Color Picker", u"colorPicker", u"freehand", u""}) {
        EXPECT_EQ(ScreenDrawTool::fromRawValue(raw), std::nullopt);
    }
    // A number is refused and not taken as a position in the list, where 0 would be the pen.
    EXPECT_EQ(screenDrawToolFromJson(nlohmann::ordered_json(0)), std::nullopt);
    EXPECT_EQ(toJson(ScreenDrawTool::inspector).dump(), R"("inspector")");
}

}  // namespace
}  // namespace tolva
