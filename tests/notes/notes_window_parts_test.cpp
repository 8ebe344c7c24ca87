#include <gtest/gtest.h>

#include "notes/notes_text_status.h"
#include "notes/notes_window_geometry.h"

namespace tolva {
namespace {

TEST(NotesTextStatusTest, CountsWordsBetweenEveryKindOfWhiteSpace) {
    const struct {
        const char* text;
        const char* status;
    } cases[] = {
        {"", "Empty note"},
        {"   \n\n\t ", "Empty note"},
        {"word", "1 word"},
        {"two words", "2 words"},
        {"  leading and trailing  ", "3 words"},
        {"tab\tline\nbreak\r\ncrlf", "4 words"},
        {"non\xc2\xa0"
         "breaking",
         "2 words"},                                   // U+00A0
        {"line\xe2\x80\xa8separator", "2 words"},      // U+2028
        {"emoji \xf0\x9f\x98\x80 counts", "3 words"},  // outside the basic plane
        {"caf\xc3\xa9 na\xc3\xafve", "2 words"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NotesTextStatus::text(QString::fromUtf8(c.text)), QString::fromUtf8(c.status));
    }
}

TEST(NotesWindowGeometryTest, OpensInTheTopRightCornerOfTheVisibleArea) {
    const struct {
        QRect area;
        QRect frame;
    } cases[] = {
        // 24 px inside the top-right corner at the default size.
        {QRect(0, 0, 1600, 900), QRect(1600 - 380 - 24, 24, 380, 560)},
        // A second display to the right, its visible area below a panel.
        {QRect(1600, 30, 1280, 994), QRect(1600 + 1280 - 380 - 24, 54, 380, 560)},
        // A small area: never below the minimum size.
        {QRect(0, 0, 400, 300), QRect(400 - 360 - 24, 24, 360, 252)},
        {QRect(0, 0, 200, 100), QRect(200 - 360 - 24, 24, 360, 240)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.area.x() << "," << c.area.y() << " " << c.area.width() << "x" << c.area.height());
        EXPECT_EQ(NotesWindowGeometry::defaultFrame(c.area), c.frame);
    }
}

}  // namespace
}  // namespace tolva
