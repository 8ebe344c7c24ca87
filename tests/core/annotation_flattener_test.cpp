/*
 * Draws annotation documents onto small images and checks the resulting pixels. Helpers build a
 * white base and a stroke, flatten them, and compare single pixels or count the ones that changed.
 * Geometry is chosen so that edges fall on whole pixels, which lets the tests demand exact white
 * just outside a shape. Notes depend on font metrics, so the fixture sets a known test font and
 * those tests measure the ink instead of assuming glyph positions.
 */
#include <cmath>

#include <gtest/gtest.h>
#include <QColorSpace>
#include <QGuiApplication>
#include <QPainter>

#include "core/annotation_flattener.h"
#include "core/annotation_text_renderer.h"
#include "harness/test_environment.h"

namespace tolva {
namespace {

// The application font is shared by the whole process, so it is saved before each test and put
// back afterwards. Otherwise later tests would measure text with this font.
class AnnotationFlattenerTest : public testing::Test {
protected:
    void SetUp() override {
        saved_ = QGuiApplication::font();
        QGuiApplication::setFont(QFont(test::testFontFamily()));
    }
    void TearDown() override { QGuiApplication::setFont(saved_); }

    QFont saved_;
};

QImage whiteImage(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Points are fractions of the image's width and height, and the stroke width is a fraction of the
// image width. A test's pixel numbers therefore come from multiplying by the base's size.
AnnotationStroke stroke(AnnotationStrokeKind kind, QList<Point> points, double width,
                        AnnotationColor color = AnnotationColor::Blue) {
    return {QUuid::createUuid(), std::move(points), color, width, kind};
}

QImage flatten(const QImage& base, const AnnotationDocument& d) {
    const auto image = AnnotationFlattener::flattenedImage(base, d);
    // A failed flattening is recorded here, and value_or then avoids dereferencing an empty
    // optional while the test runs on.
    EXPECT_TRUE(image);
    return image.value_or(QImage());
}

QImage flatten(const QImage& base, const AnnotationStroke& s) {
    AnnotationDocument d;
    d.addStroke(s);
    return flatten(base, d);
}

// Channels are compared one by one and alpha is ignored. The default tolerance of 1 leaves room
// for rounding in the blend.
bool near(QRgb actual, const QColor& expected, int tolerance = 1) {
    return std::abs(qRed(actual) - expected.red()) <= tolerance &&
           std::abs(qGreen(actual) - expected.green()) <= tolerance &&
           std::abs(qBlue(actual) - expected.blue()) <= tolerance;
}

::testing::AssertionResult pixelIs(const QImage& image, int x, int y, const QColor& expected,
                                   int tolerance = 1) {
    // Returning an AssertionResult puts the position and both colours in the failure message. A
    // tolerance of 0 against white means that not even a faint antialiased edge reached the pixel.
    const QRgb p = image.pixel(x, y);
    if (near(p, expected, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << x << "," << y << ") is " << qRed(p) << "," << qGreen(p) << "," << qBlue(p)
           << " not " << expected.red() << "," << expected.green() << "," << expected.blue();
}

// Counts pixels that differ at all from opaque white, so it is meaningful only on a white base.
int inkedPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) != qRgb(255, 255, 255);
    }
    return count;
}

const QColor kWhite(255, 255, 255);
const QColor kBlue = AnnotationColor::Blue.toQColor();

TEST_F(AnnotationFlattenerTest, NoImageWithoutPixels) {
    EXPECT_FALSE(AnnotationFlattener::flattenedImage(QImage(), AnnotationDocument{}));
    EXPECT_FALSE(
        AnnotationFlattener::flattenedImage(QImage(0, 10, QImage::Format_RGB32), AnnotationDocument{}));
}

// With nothing to draw, the colours must come through untouched while the format becomes
// premultiplied and the image is tagged as sRGB. The device pixel ratio is carried over, and the
// size is still counted in pixels.
TEST_F(AnnotationFlattenerTest, AnEmptyDocumentGivesAnSRgbCopyOfTheBase) {
    QImage base(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < 5; ++y) {
        // Each pixel gets its own colour, with red from x and green from y, so a shifted or
        // flipped copy shows up. Full alpha keeps the change to premultiplied form from losing any
        // colour precision.
        for (int x = 0; x < 7; ++x) base.setPixel(x, y, qRgba(x * 30, y * 50, 90, 255));
    }
    base.setDevicePixelRatio(2);
    const QImage image = flatten(base, AnnotationDocument{});
    EXPECT_EQ(image.size(), base.size());
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(image.colorSpace(), QColorSpace(QColorSpace::SRgb));
    EXPECT_EQ(image.devicePixelRatio(), 2);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) ASSERT_EQ(image.pixel(x, y), base.pixel(x, y)) << x << "," << y;
    }
}

TEST_F(AnnotationFlattenerTest, ABaseInAnotherColourSpaceIsConvertedToSRgb) {
    QImage base = whiteImage(4, 4);
    base.fill(QColor(0, 255, 0));
    // setColorSpace only labels the pixels and does not convert them, so the stored 0, 255, 0 now
    // means Display P3 green.
    base.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    const QImage image = flatten(base, AnnotationDocument{});
    EXPECT_EQ(image.colorSpace(), QColorSpace(QColorSpace::SRgb));
    // Display P3's pure green lies outside sRGB: red goes negative and clips, blue too.
    EXPECT_EQ(qGreen(image.pixel(1, 1)), 255);
}

TEST_F(AnnotationFlattenerTest, TheBaseIsNotChanged) {
    const QImage base = whiteImage(20, 20);
    // copy() makes a deep copy. Plain assignment would share the pixel buffer, and a write
    // straight into that buffer would then change both sides of the comparison.
    const QImage before = base.copy();
    const QImage image = flatten(base, stroke(AnnotationStrokeKind::line, {{0, 0}, {1, 1}}, 0.2));
    // Makes sure something was drawn, as an untouched base would prove nothing otherwise.
    EXPECT_GT(inkedPixels(image), 0);
    EXPECT_EQ(base, before);
}

// A horizontal line of known colour and width lands on the pixels it covers,
// at 1× and at 2× (the same document on an image twice the size).
TEST_F(AnnotationFlattenerTest, AStrokeLandsWhereItShouldAtEveryScale) {
    for (const int s : {1, 2}) {
        SCOPED_TRACE(testing::Message() << s << "x");
        // 40s × 20s pixels; the line runs from x = 10s to 30s at y = 10s, 4s wide
        // (0.1 of the width), with round caps reaching 2s beyond each end.
        const QImage image = flatten(whiteImage(40 * s, 20 * s),
                                     stroke(AnnotationStrokeKind::line, {{0.25, 0.5}, {0.75, 0.5}}, 0.1));
        // At 2x the image is 80 × 40 and the line is 8 pixels wide around y = 20, so it covers
        // rows 16 to 23. Rows 15 and 24 must stay pure white, as the edges fall exactly between
        // pixels.
        for (int y = 8 * s; y < 12 * s; ++y) EXPECT_TRUE(pixelIs(image, 20 * s, y, kBlue));
        EXPECT_TRUE(pixelIs(image, 20 * s, 8 * s - 1, kWhite, 0));
        EXPECT_TRUE(pixelIs(image, 20 * s, 12 * s, kWhite, 0));
        EXPECT_TRUE(pixelIs(image, 10 * s - 1, 10 * s, kBlue));     // inside the start cap
        EXPECT_TRUE(pixelIs(image, 30 * s, 10 * s, kBlue));         // inside the end cap
        EXPECT_TRUE(pixelIs(image, 8 * s - 1, 10 * s, kWhite, 0));  // beyond the caps
        EXPECT_TRUE(pixelIs(image, 32 * s, 10 * s, kWhite, 0));
        EXPECT_TRUE(pixelIs(image, 20 * s, 3 * s, kWhite, 0));
    }
}

// The base is wide so that the two possible references differ clearly: 0.06 of the width is 6
// pixels, while 0.06 of the height would be only 1.2.
TEST_F(AnnotationFlattenerTest, PointsAreFractionsOfEachAxisAndWidthOfTheImageWidth) {
    // A vertical line on a wide image: its width follows the image width.
    const QImage image =
        flatten(whiteImage(100, 20), stroke(AnnotationStrokeKind::line, {{0.5, 0.25}, {0.5, 0.75}}, 0.06));
    // 6 pixels wide around x = 50, from y = 5 to 15.
    for (int x = 47; x < 53; ++x) EXPECT_TRUE(pixelIs(image, x, 10, kBlue)) << x;
    // Half of 6 pixels on either side of x = 50 gives edges at 47 and 53. Pixel 46 ends where the
    // line begins, and pixel 53 begins where it ends.
    EXPECT_TRUE(pixelIs(image, 46, 10, kWhite, 0));
    EXPECT_TRUE(pixelIs(image, 53, 10, kWhite, 0));
}

TEST_F(AnnotationFlattenerTest, AOnePointFreehandStrokeIsADot) {
    // Width 0.2 of 40 pixels: a dot 8 pixels across centred on (20, 10).
    const QImage image =
        flatten(whiteImage(40, 20), stroke(AnnotationStrokeKind::freehand, {{0.5, 0.5}}, 0.2));
    EXPECT_TRUE(pixelIs(image, 20, 10, kBlue));
    EXPECT_TRUE(pixelIs(image, 17, 10, kBlue));
    EXPECT_TRUE(pixelIs(image, 22, 10, kBlue));
    EXPECT_TRUE(pixelIs(image, 15, 10, kWhite, 0));
    EXPECT_TRUE(pixelIs(image, 24, 10, kWhite, 0));
    EXPECT_TRUE(pixelIs(image, 20, 5, kWhite, 0));
    // The radius is 4. This pixel's centre is about 3.5 from the dot's centre but its outer corner
    // is about 4.2 away, so it is only partly covered and needs the wide tolerance.
    EXPECT_TRUE(pixelIs(image, 17, 7, kBlue, 60)) << "round, not square";
    // The nearest corner of this pixel is (17, 7), about 4.2 from the centre and so outside the
    // radius of 4. A square dot would fill it.
    EXPECT_TRUE(pixelIs(image, 16, 6, kWhite, 0));
}

// The size that counts is that of the shape's own geometry, not of the ink: a 2-pixel pen would
// leave a visible mark even on the shapes that must be skipped. The cases sit on both sides of
// half a pixel, and exactly half counts as too small. The diagonal arrow moves 0.3 and 0.4 pixel,
// which makes a length of 0.5. For boxes, one thin side is enough to skip them. A single point
// draws only as freehand.
TEST_F(AnnotationFlattenerTest, StrokesTooSmallToSeeAreNotDrawn) {
    using K = AnnotationStrokeKind;
    // On a 100 × 100 image one pixel is 0.01.
    struct Case {
        const char* name;
        AnnotationStroke stroke;
        bool drawn;
    };
    const Case cases[] = {
        {"rectangle 0.4 pixel tall", stroke(K::rectangle, {{0.1, 0.5}, {0.9, 0.504}}, 0.02), false},
        {"rectangle 0.6 pixel tall", stroke(K::rectangle, {{0.1, 0.5}, {0.9, 0.506}}, 0.02), true},
        {"rectangle 0.4 pixel wide", stroke(K::rectangle, {{0.5, 0.1}, {0.504, 0.9}}, 0.02), false},
        {"ellipse 0.4 pixel tall", stroke(K::ellipse, {{0.1, 0.5}, {0.9, 0.504}}, 0.02), false},
        {"ellipse 0.6 pixel tall", stroke(K::ellipse, {{0.1, 0.5}, {0.9, 0.506}}, 0.02), true},
        {"arrow 0.5 pixel long", stroke(K::arrow, {{0.5, 0.5}, {0.503, 0.504}}, 0.02), false},
        {"arrow 0.6 pixel long", stroke(K::arrow, {{0.5, 0.5}, {0.506, 0.5}}, 0.02), true},
        {"line 0.5 pixel long", stroke(K::line, {{0.5, 0.5}, {0.505, 0.5}}, 0.02), false},
        {"line of one point", stroke(K::line, {{0.5, 0.5}}, 0.1), false},
        {"arrow of one point", stroke(K::arrow, {{0.5, 0.5}}, 0.1), false},
        {"freehand of one point", stroke(K::freehand, {{0.5, 0.5}}, 0.1), true},
        {"no points", stroke(K::freehand, {}, 0.1), false},
        {"outside the image", stroke(K::line, {{1.5, 1.5}, {2, 2}}, 0.1), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inkedPixels(flatten(whiteImage(100, 100), c.stroke)) > 0, c.drawn) << c.name;
    }
}

TEST_F(AnnotationFlattenerTest, AStrokeOfWidthZeroIsOnePixelWide) {
    // Along the middle of pixel row 50.
    const QImage image =
        flatten(whiteImage(100, 100), stroke(AnnotationStrokeKind::line, {{0.1, 0.505}, {0.9, 0.505}}, 0));
    // The line lies at 0.505 × 100 = 50.5, so a one-pixel pen covers 50 to 51, exactly row 50. At
    // y = 0.5 it would straddle rows 49 and 50 and tint both.
    EXPECT_TRUE(pixelIs(image, 50, 50, kBlue));
    EXPECT_TRUE(pixelIs(image, 50, 49, kWhite, 0));
    EXPECT_TRUE(pixelIs(image, 50, 51, kWhite, 0));
}

TEST_F(AnnotationFlattenerTest, ShapesAreOutlines) {
    using K = AnnotationStrokeKind;
    // Box (20, 20)-(80, 60) on 100 × 100, 4 pixels wide.
    const QImage rect = flatten(whiteImage(100, 100), stroke(K::rectangle, {{0.8, 0.6}, {0.2, 0.2}}, 0.04));
    // The points run from the lower right to the upper left, so the box must not depend on drag
    // direction. The 4-pixel pen is centred on the edge: the left side covers x from 18 to 22 and
    // the right side from 78 to 82.
    EXPECT_TRUE(pixelIs(rect, 50, 20, kBlue));
    EXPECT_TRUE(pixelIs(rect, 20, 40, kBlue));
    EXPECT_TRUE(pixelIs(rect, 79, 40, kBlue));
    EXPECT_TRUE(pixelIs(rect, 50, 40, kWhite, 0)) << "inside";
    EXPECT_TRUE(pixelIs(rect, 50, 65, kWhite, 0)) << "outside";

    // The ellipse has its centre at (50, 40) and radii of 30 and 20. For the point (22, 22) the
    // sum (28/30)² + (18/20)² is about 1.68, well above 1 and therefore outside.
    const QImage ellipse = flatten(whiteImage(100, 100), stroke(K::ellipse, {{0.2, 0.2}, {0.8, 0.6}}, 0.04));
    EXPECT_TRUE(pixelIs(ellipse, 50, 20, kBlue));  // top of the ellipse
    EXPECT_TRUE(pixelIs(ellipse, 79, 40, kBlue));  // right end
    EXPECT_TRUE(pixelIs(ellipse, 50, 40, kWhite, 0));
    EXPECT_TRUE(pixelIs(ellipse, 22, 22, kWhite, 0)) << "the box's corner is not on the ellipse";
}

TEST_F(AnnotationFlattenerTest, AnArrowHasBothBarbsFromTheTip) {
    using K = AnnotationStrokeKind;
    // (10, 50) → (90, 50) on 100 × 100, 2 pixels wide: barbs 9 pixels long, π/7 off the shaft.
    const double bx = 90 - 9 * std::cos(M_PI / 7) * 0.8;
    // The samples lie 0.8 of the way along each barb, about 6.5 pixels back from the tip and 3.1
    // to either side. That gives pixels (83, 46) and (83, 53), clear of the shaft, which covers
    // only y from 49 to 51. A slanted barb fills its pixels partly, hence the tolerance of 90.
    const double by = 9 * std::sin(M_PI / 7) * 0.8;
    const QImage arrow = flatten(whiteImage(100, 100), stroke(K::arrow, {{0.1, 0.5}, {0.9, 0.5}}, 0.02));
    // The same shaft without a head must leave those pixels white, which proves that the ink comes
    // from the barbs.
    const QImage line = flatten(whiteImage(100, 100), stroke(K::line, {{0.1, 0.5}, {0.9, 0.5}}, 0.02));
    for (const double side : {-1.0, 1.0}) {
        const int x = int(bx);
        const int y = int(50 + side * by);
        EXPECT_TRUE(pixelIs(arrow, x, y, kBlue, 90)) << "barb at " << x << "," << y;
        EXPECT_TRUE(pixelIs(line, x, y, kWhite, 0));
    }
}

TEST_F(AnnotationFlattenerTest, LaterStrokesLieAboveEarlierOnesAndColoursBlend) {
    AnnotationDocument d;
    d.addStroke(stroke(AnnotationStrokeKind::line, {{0, 0.5}, {1, 0.5}}, 0.2, AnnotationColor::Red));
    d.addStroke(stroke(AnnotationStrokeKind::line, {{0.5, 0}, {0.5, 1}}, 0.2, AnnotationColor::Blue));
    d.addStroke(stroke(AnnotationStrokeKind::line, {{0.1, 0.1}, {0.3, 0.1}}, 0.1, {0, 0, 0, 0.5}));
    const QImage image = flatten(whiteImage(40, 40), d);
    // Both wide strokes are 8 pixels across and meet here, and the later blue one must win. The
    // half-transparent black lies away from them over white: 255 × 0.5 is about 128.
    EXPECT_TRUE(pixelIs(image, 20, 20, kBlue));
    EXPECT_TRUE(pixelIs(image, 5, 20, AnnotationColor::Red.toQColor()));
    EXPECT_TRUE(pixelIs(image, 8, 4, QColor(128, 128, 128), 2)) << "half-transparent black over white";
}

TEST_F(AnnotationFlattenerTest, NotesLieAboveStrokesWithTheirBoxAtTheirPosition) {
    // A black note at (0.5, 0.5) on 200 × 100: box corner at pixel (100, 50).
    const AnnotationText note{
        QUuid::createUuid(), QStringLiteral("Hi"), {0.5, 0.5}, AnnotationColor::Black, 0.2, 0.5};
    // The box size is taken from the text renderer, so the edges checked below follow the font's
    // metrics instead of fixed numbers.
    const Size box = AnnotationTextRenderer::size(note, {200, 100}, 1);
    // Font size is a fraction of the image height, so 0.2 × 100 gives 20 pixels and a padding of
    // 5.6.
    const double p = 0.28 * 20;
    AnnotationDocument d;
    d.addText(note);
    // The red line is 2 pixels thick around y = 55 and passes under the box. It is added after the
    // note, yet the note must still lie on top.
    d.addStroke(stroke(AnnotationStrokeKind::line, {{0, 0.55}, {1, 0.55}}, 0.01, AnnotationColor::Red));
    const QImage image = flatten(whiteImage(200, 100), d);

    // A grey of 0.84 at 95% opacity over white gives 0.84 × 0.95 + 0.05 = 0.848, or 216 of 255.
    const QColor light(qRound((0.84 * 0.95 + 0.05) * 255), qRound((0.84 * 0.95 + 0.05) * 255),
                       qRound((0.84 * 0.95 + 0.05) * 255));
    EXPECT_TRUE(pixelIs(image, 101, 60, light, 2)) << "left edge of the box";
    EXPECT_TRUE(pixelIs(image, int(100 + box.width - 2), 60, light, 2)) << "right edge of the box";
    EXPECT_TRUE(pixelIs(image, 120, 51, light, 2)) << "top edge";
    const QColor red = AnnotationColor::Red.toQColor();
    // The same blend with the stroke below instead of white: 5% of each red stroke channel shows
    // through, so a green of 51 adds only about 2.6 to the box's 203.5.
    const auto overRed = [](int under) { return qRound(0.84 * 0.95 * 255 + 0.05 * under); };
    EXPECT_TRUE(
        pixelIs(image, 101, 55, QColor(overRed(red.red()), overRed(red.green()), overRed(red.blue())), 2))
        << "the box covers the red stroke, almost opaque";
    EXPECT_TRUE(pixelIs(image, 98, 60, kWhite, 0)) << "left of the box";
    EXPECT_TRUE(pixelIs(image, 120, 48, kWhite, 0)) << "above the box";
    EXPECT_TRUE(pixelIs(image, 100, 50, kWhite, 40)) << "the corner is rounded";
    EXPECT_TRUE(pixelIs(image, 50, 55, AnnotationColor::Red.toQColor())) << "the stroke outside the box";
    // The text starts one padding inside the box.
    bool inkBeforePadding = false;
    bool ink = false;
    for (int y = 50; y < 50 + int(box.height); ++y) {
        for (int x = 100; x < 100 + int(box.width); ++x) {
            // The box is a light grey of about 216, so a threshold of 100 picks out only the dark
            // text. One pixel of slack below allows for antialiased glyph edges.
            const bool dark = qGray(image.pixel(x, y)) < 100;
            ink |= dark;
            inkBeforePadding |= dark && (x < 100 + p - 1 || y < 50 + p - 1);
        }
    }
    EXPECT_TRUE(ink);
    EXPECT_FALSE(inkBeforePadding);
}

TEST_F(AnnotationFlattenerTest, ALightNoteGetsTheDarkBox) {
    const AnnotationText note{
        QUuid::createUuid(), QStringLiteral("Hi"), {0.1, 0.1}, AnnotationColor::Yellow, 0.2, 0.5};
    // The aggregate takes the strokes first and the notes second, so the empty braces mean no
    // strokes.
    const QImage image = flatten(whiteImage(200, 100), AnnotationDocument{{}, {note}});
    // A grey of 0.14 at 92% opacity over white gives 0.2088, or 53 of 255. The box starts at (20,
    // 10), so the pixel checked lies in its left padding, where no glyph can disturb it.
    const int dark = qRound((0.14 * 0.92 + 0.08) * 255);
    EXPECT_TRUE(pixelIs(image, 21, 27, QColor(dark, dark, dark), 2));
}

// The note's text wraps at its maximum width in pixels: its ink forms one band
// per line, and never reaches past the wrap width.
TEST_F(AnnotationFlattenerTest, ANoteWrapsAtItsMaximumWidth) {
    // Reports which rows contain dark text and stores the rightmost dark column in *right. That
    // value is reset on every call, so the second measurement below replaces the first.
    const auto inkRows = [](const QImage& image, int* right) {
        QList<bool> rows;
        *right = 0;
        for (int y = 0; y < image.height(); ++y) {
            bool any = false;
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 100) {
                    any = true;
                    *right = std::max(*right, x);
                }
            }
            rows.append(any);
        }
        return rows;
    };
    // Counts the rows where ink starts after a row without any: off, on, on, off, on gives 2. The
    // text uses only the letter m, because a dotted letter could split one line into two bands.
    const auto bands = [](const QList<bool>& rows) {
        int count = 0;
        for (qsizetype i = 0; i < rows.size(); ++i) count += rows[i] && (i == 0 || !rows[i - 1]);
        return count;
    };
    // Font 20 pixels on a 300 × 100 image; the text starts at x = 0.28 × 20.
    AnnotationText note{
        QUuid::createUuid(), QStringLiteral("mmm mmm mmm"), {0, 0}, AnnotationColor::Black, 0.2, 1};
    const double padding = 0.28 * 20;

    int right = 0;
    const QList<bool> wide = inkRows(flatten(whiteImage(300, 100), AnnotationDocument{{}, {note}}), &right);
    EXPECT_EQ(bands(wide), 1);
    // A third of the unwrapped line, so it includes a share of the two spaces and is slightly more
    // than a bare word. Measuring it keeps the test independent of the font's actual widths.
    const double oneWord = (right - padding) / 3;

    // Dividing by 300 turns pixels back into a fraction of the image width, which is how the
    // maximum width is stored.
    note.maxWidth = oneWord * 1.6 / 300;  // room for one word, not two
    const QList<bool> narrow = inkRows(flatten(whiteImage(300, 100), AnnotationDocument{{}, {note}}), &right);
    EXPECT_EQ(bands(narrow), 3);
    EXPECT_LE(right, padding + note.maxWidth * 300);
    // The lower bound shows that a line still holds nearly a whole word, so the text was not
    // squeezed into something narrower.
    EXPECT_GT(right, padding + oneWord * 0.8);
}

}  // namespace
}  // namespace tolva
