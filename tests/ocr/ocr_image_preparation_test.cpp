#include <gtest/gtest.h>

#include <QPainter>

#include "ocr/engine/ocr_image_preparation.h"

namespace tolva {
namespace {

// Enlarging costs recognition time with the pixels, so only text too small
// to read well is enlarged, and never past the pixel budget.
TEST(OcrImagePreparation, OnlySmallTextIsEnlarged) {
    struct Case {
        int inkHeight;
        QSize size;
        int scale;
    };
    const Case cases[] = {
        {0, {800, 300}, 1},  // no ink
        {5, {800, 300}, 4},  // tiny text, at most four times
        {8, {800, 300}, 2},    {11, {800, 300}, 2},
        {12, {800, 300}, 2},   {13, {800, 300}, 1},  // 13 px type and larger is read as it is
        {16, {800, 300}, 1},   {40, {800, 300}, 1},
        {11, {2560, 1440}, 2},  // a whole screen fits the budget doubled
        {5, {2560, 1440}, 2},   // but not four times
        {11, {4000, 3000}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OcrImagePreparation::scaleFor(c.inkHeight, c.size), c.scale)
            << c.inkHeight << " px in " << c.size.width() << "x" << c.size.height();
}

TEST(OcrImagePreparation, DarkThemesAreInvertedAndFramedInTheirBackground) {
    QImage dark(200, 40, QImage::Format_RGB32);
    dark.fill(QColor(0x1e, 0x1e, 0x1e));
    QPainter p(&dark);
    p.fillRect(QRect(10, 14, 150, 12), QColor(0xe6, 0xe6, 0xe6));
    p.end();
    const OcrImagePreparation prepared = OcrImagePreparation::prepare(dark);
    EXPECT_EQ(prepared.scale, 2.0);
    EXPECT_EQ(prepared.image.size(), QSize(400 + 2 * prepared.border, 80 + 2 * prepared.border));
    // Light ground, dark ink, the quiet border in the ground's grey.
    EXPECT_GT(qGray(prepared.image.pixel(0, 0)), 200);
    EXPECT_LT(qGray(prepared.image.pixel(prepared.border + 100, prepared.border + 40)), 60);
}

}  // namespace
}  // namespace tolva
