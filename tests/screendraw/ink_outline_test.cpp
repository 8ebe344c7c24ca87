/*
 * Checks that inkOutline turns the pixels of an image whose alpha reaches a threshold into a list
 * of rectangles that covers them exactly. Small hand-made layers pin down the precise list,
 * including its order, and an antialiased stroke tests the same cover on irregular edges. In both,
 * the rectangles are joined into a QRegion and compared with the image pixel by pixel.
 */
#include <vector>

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include "screendraw/ink_outline.h"

namespace tolva {
namespace {

// Later fills replace earlier pixels instead of blending with them, so a strong block can sit
// inside a faint one.
QImage layer(QSize size, const std::vector<std::pair<QRect, int>>& fills) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // QRect's right() and bottom() are the last column and row inside the rectangle, hence the <=
    // in the loops. The image format holds premultiplied colour, so alpha 10 is written as red 10,
    // not 255.
    for (const auto& [rect, alpha] : fills)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) image.setPixel(x, y, qPremultiply(qRgba(255, 0, 0, alpha)));
    return image;
}

// The rectangles cover exactly the pixels at or above the threshold, never
// overlap, and rows with the same runs share one rectangle.
TEST(InkOutlineTest, CoversExactlyTheInkAndMergesRepeatedRows) {
    // In the L shape, rows 2 to 11 share the run x = 2 to 5 and rows 12 to 14 the run x = 2 to 21,
    // so the change of run starts a second rectangle.
    const struct {
        const char* name;
        QImage image;
        int threshold;
        std::vector<QRect> expected;
    } cases[] = {
        {"no ink", layer({40, 30}, {}), 24, {}},
        {"one block", layer({40, 30}, {{QRect(5, 6, 10, 4), 255}}), 24, {QRect(5, 6, 10, 4)}},
        {"two runs in the same rows",
         layer({40, 30}, {{QRect(0, 0, 3, 5), 255}, {QRect(37, 0, 3, 5), 255}}),
         24,
         {QRect(0, 0, 3, 5), QRect(37, 0, 3, 5)}},
        {"an L shape makes two bands",
         layer({40, 30}, {{QRect(2, 2, 4, 10), 255}, {QRect(2, 12, 20, 3), 255}}),
         24,
         {QRect(2, 2, 4, 10), QRect(2, 12, 20, 3)}},
        {"faint edges below the threshold are left out",
         layer({40, 30}, {{QRect(10, 10, 6, 6), 10}, {QRect(12, 12, 2, 2), 200}}),
         24,
         {QRect(12, 12, 2, 2)}},
        {"ink reaching the last row and column", layer({16, 8}, {{QRect(12, 4, 4, 4), 255}}), 24,
         {QRect(12, 4, 4, 4)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<QRect> rects = inkOutline(c.image, c.threshold);
        EXPECT_EQ(rects, c.expected);
        QRegion covered;
        for (const QRect& r : rects) {
            // Checked before the rectangle is added, because a QRegion merges overlaps and would
            // hide them afterwards.
            EXPECT_FALSE(covered.intersects(r));
            covered += r;
        }
        for (int y = 0; y < c.image.height(); ++y)
            for (int x = 0; x < c.image.width(); ++x)
                ASSERT_EQ(covered.contains(QPoint(x, y)), qAlpha(c.image.pixel(x, y)) >= c.threshold)
                    << x << "," << y;
    }
}

// A drawn diagonal stroke: antialiased, in many bands, still exactly covered.
TEST(InkOutlineTest, AnAntialiasedStrokeIsCoveredPixelForPixel) {
    QImage image(120, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::red, 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 10), QPointF(110, 70));
    }
    const std::vector<QRect> rects = inkOutline(image, 24);
    QRegion covered;
    for (const QRect& r : rects) covered += r;
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool ink = qAlpha(image.pixel(x, y)) >= 24;
            inked += ink;
            ASSERT_EQ(covered.contains(QPoint(x, y)), ink) << x << "," << y;
        }
    // Guards against a blank image passing the loop above: the stroke is about 117 long and 6
    // wide, some 700 pixels.
    EXPECT_GT(inked, 400);
    // Fewer than 160 rectangles for 80 rows, so the cover is built from runs and not from single
    // pixels.
    EXPECT_LT(rects.size(), std::size_t(image.height()) * 2);
}

}  // namespace
}  // namespace tolva
