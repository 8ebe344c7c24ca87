#include <gtest/gtest.h>
#include <QImage>

#include "pins/pin_dot_view.h"

namespace tolva {
namespace {

// Width of the drawn dot along the middle row, counting pixels that are more
// than half covered.
int paintedDotWidth(QSize size) {
    PinDotView dot;
    dot.resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    dot.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int covered = 0;
    for (int x = 0; x < size.width(); ++x)
        if (qAlpha(image.pixel(x, size.height() / 2)) > 127) ++covered;
    return covered;
}

TEST(PinDotViewTest, DotIsAtMostSixPointsAndCentred) {
    struct Case {
        QSize size;
        int width;
    };
    for (const Case c : {Case{{20, 20}, 6}, Case{{4, 4}, 4}, Case{{8, 24}, 6}}) {
        SCOPED_TRACE(c.size.width());
        EXPECT_EQ(paintedDotWidth(c.size), c.width);
    }
    // Centred: the 6 pt dot in a 20 pt view covers 7...12.
    PinDotView dot;
    dot.resize(20, 20);
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    dot.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_GT(qAlpha(image.pixel(7, 10)), 127);
    EXPECT_GT(qAlpha(image.pixel(12, 10)), 127);
    EXPECT_EQ(qAlpha(image.pixel(5, 10)), 0);
    EXPECT_EQ(qAlpha(image.pixel(14, 10)), 0);
}

}  // namespace
}  // namespace tolva
