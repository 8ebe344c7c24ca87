/*
 * Checks how a note's text is sized, wrapped, coloured and painted for an image and a zoom scale.
 * The font size follows the image height and the wrap width the image width; textLayout breaks the
 * text into lines with these, textSize measures the result, and size adds the padding around it.
 * Whitespace hanging past a full last line gets special attention, both in the renderer's own
 * layout and in an editor document. The fixture swaps the application font for each test and puts
 * it back afterwards.
 */
#include <cmath>

#include <gtest/gtest.h>
#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "core/annotation_text_renderer.h"
#include "harness/test_environment.h"

namespace tolva {
namespace {

// Notes are measured with the application's font; tests use one every machine
// has, so the sizes do not depend on the machine.
class AnnotationTextRendererTest : public testing::Test {
protected:
    void SetUp() override {
        // The old font has to be saved before the new one is set, so that TearDown can restore it
        // for other tests in the same process.
        saved_ = QGuiApplication::font();
        QGuiApplication::setFont(QFont(test::testFontFamily()));
    }
    void TearDown() override { QGuiApplication::setFont(saved_); }

    // With the defaults, a note on the 200 × 100 image has a font of 20 units and wraps at 200.
    static AnnotationText note(const QString& text, double fontSize = 0.2, double maxWidth = 1) {
        return {QUuid::createUuid(), text, {0, 0}, AnnotationColor::Black, fontSize, maxWidth};
    }

    // The width of a single line of text in the note's font at its exact size,
    // measured directly with the font's metrics (at a large size, where whole
    // pixel sizes do not matter, then scaled).
    static double advance(const QString& text, const AnnotationText& n, Size image, double scale = 1) {
        QFont font(test::testFontFamily());
        font.setPixelSize(1000);
        // Weight and hinting must match a note's font, or the advances would differ. Without
        // hinting, advances grow in proportion to the size, which the scaling from 1000 pixels
        // relies on.
        font.setWeight(QFont::DemiBold);
        font.setHintingPreference(QFont::PreferNoHinting);
        return QFontMetricsF(font).horizontalAdvance(text) *
               AnnotationTextRenderer::fontSize(n, image, scale) / 1000;
    }

    QFont saved_;
};

constexpr Size kImage{200, 100};

TEST_F(AnnotationTextRendererTest, FontSizeWrapWidthAndPaddingFollowTheImage) {
    struct Case {
        double fontSize, maxWidth;
        Size image;
        double scale;
        double expectedFont, expectedWrap;
    };
    // For example, 0.1 of a height of 300 gives a font of 30, and 0.5 of a width of 400 a wrap
    // width of 200. With a font of 20 the wrap width cannot go below 60, so 0.05 × 200 = 10 is
    // raised. NaN has to end at the minimums 6 and 18 rather than spread into the layout.
    const Case cases[] = {
        {0.2, 0.4, {200, 100}, 1, 20, 80},   // font from the height, wrap from the width
        {0.2, 0.4, {200, 100}, 2, 40, 160},  // both scale
        {0.1, 0.5, {400, 300}, 1, 30, 200}, {0.05, 0.4, {200, 100}, 1, 6, 80},  // 5 is raised to 6
        {1e-9, 0, {200, 100}, 1, 6, 18},     // tiny font, no width: three font sizes
        {0.2, 0.05, {200, 100}, 1, 20, 60},  // wrap never under three font sizes
        {NAN, NAN, {200, 100}, 1, 6, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "fontSize " << c.fontSize << " maxWidth " << c.maxWidth << " scale " << c.scale);
        const AnnotationText n = note(QStringLiteral("x"), c.fontSize, c.maxWidth);
        EXPECT_DOUBLE_EQ(AnnotationTextRenderer::fontSize(n, c.image, c.scale), c.expectedFont);
        EXPECT_DOUBLE_EQ(AnnotationTextRenderer::wrapWidth(n, c.image, c.scale), c.expectedWrap);
        EXPECT_DOUBLE_EQ(AnnotationTextRenderer::padding(n, c.image, c.scale), 0.28 * c.expectedFont);
        const QFont font = AnnotationTextRenderer::font(n, c.image, c.scale);
        // QFont holds pixel sizes as whole numbers, so the font itself can only be the rounded
        // size.
        EXPECT_EQ(font.pixelSize(), std::lround(c.expectedFont));
        EXPECT_EQ(font.weight(), QFont::DemiBold);
        EXPECT_EQ(font.family(), test::testFontFamily());
    }
}

TEST_F(AnnotationTextRendererTest, AttributesAreTheFontAndTheNoteColour) {
    AnnotationText n = note(QStringLiteral("x"));
    // Four different channels, so that a swapped channel or a lost alpha would show.
    n.color = AnnotationColor{0.2, 0.4, 0.6, 0.5};
    const QTextCharFormat format = AnnotationTextRenderer::attributes(n, kImage, 1);
    EXPECT_EQ(format.font(), AnnotationTextRenderer::font(n, kImage, 1));
    EXPECT_EQ(format.foreground().color(), n.color.toQColor());
}

TEST_F(AnnotationTextRendererTest, BoxColourIsChosenAgainstTheTextColour) {
    const QColor light = QColor::fromRgbF(0.84f, 0.84f, 0.84f, 0.95f);
    const QColor dark = QColor::fromRgbF(0.14f, 0.14f, 0.14f, 0.92f);
    struct Case {
        const char* name;
        AnnotationColor color;
        QColor box;
    };
    // A grey of 0.55 is the first to get the dark box. NaN compares false with everything and
    // still expects dark, so light must be the choice that needs a true comparison. Transparent
    // black gets the same box as opaque black: alpha takes no part.
    const Case cases[] = {
        {"red", AnnotationColor::Red, light},
        {"orange", AnnotationColor::Orange, dark},
        {"yellow", AnnotationColor::Yellow, dark},
        {"green", AnnotationColor::Green, dark},
        {"blue", AnnotationColor::Blue, light},
        {"purple", AnnotationColor::Purple, light},
        {"black", AnnotationColor::Black, light},
        {"white", AnnotationColor::White, dark},
        {"just below", {0.5499, 0.5499, 0.5499, 1}, light},
        {"at the threshold", {0.55, 0.55, 0.55, 1}, dark},
        {"not a number", {NAN, 0, 0, 1}, dark},
        {"transparent black", {0, 0, 0, 0}, light},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnnotationTextRenderer::backgroundColor(c.color), c.box) << c.name;
    }
}

TEST_F(AnnotationTextRendererTest, EmptyTextMeasuresNothing) {
    EXPECT_EQ(AnnotationTextRenderer::textSize(note(QString()), kImage, 1), (Size{0, 0}));
    // No padding is added either; otherwise an empty note would still measure 11.2 units each way.
    EXPECT_EQ(AnnotationTextRenderer::size(note(QString()), kImage, 1), (Size{0, 0}));
}

TEST_F(AnnotationTextRendererTest, OneLineMeasuresItsAdvanceAndLineHeightRoundedUp) {
    AnnotationText n = note(QStringLiteral("Hello, world"));  // 20 units, wraps at 200
    Size text = AnnotationTextRenderer::textSize(n, kImage, 1);
    // The size is rounded up to whole units, so it may exceed the measured advance by almost 1.
    EXPECT_NEAR(text.width, advance(n.text, n, kImage), 1);
    EXPECT_GT(text.height, 20);
    EXPECT_LT(text.height, 20 * 1.4);
    EXPECT_EQ(text.width, std::floor(text.width)) << "whole units";
    EXPECT_EQ(text.height, std::floor(text.height));

    const Size box = AnnotationTextRenderer::size(n, kImage, 1);
    // The padding of 0.28 font sizes lies on both sides, so 11.2 units are added in each
    // direction.
    EXPECT_DOUBLE_EQ(box.width, text.width + 0.56 * 20);
    EXPECT_DOUBLE_EQ(box.height, text.height + 0.56 * 20);
}

TEST_F(AnnotationTextRendererTest, LineBreaksOfEveryKindStartANewLine) {
    const double one = AnnotationTextRenderer::textSize(note(QStringLiteral("ab")), kImage, 1).height;
    struct Case {
        const char* name;
        QString text;
        int lines;
    };
    // The pair of carriage return and newline counts as one break, and a newline at the end opens
    // an empty last line.
    const Case cases[] = {
        {"newline", QStringLiteral("ab\ncd"), 2},
        {"carriage return and newline", QStringLiteral("ab\r\ncd"), 2},
        {"carriage return", QStringLiteral("ab\rcd"), 2},
        {"line separator", QStringLiteral("ab\u2028cd"), 2},
        {"paragraph separator", QStringLiteral("ab\u2029cd"), 2},
        {"trailing newline", QStringLiteral("ab\n"), 2},
        {"blank line between", QStringLiteral("ab\n\ncd"), 3},
    };
    for (const Case& c : cases) {
        const Size size = AnnotationTextRenderer::textSize(note(c.text), kImage, 1);
        // The single line was rounded up by as much as 1 unit, and that error is multiplied by the
        // number of lines.
        EXPECT_NEAR(size.height, c.lines * one, c.lines) << c.name;
    }
}

TEST_F(AnnotationTextRendererTest, TextWrapsAtTheMaximumWidth) {
    const QString word = QStringLiteral("wrap");
    const AnnotationText wide = note(word + QLatin1Char(' ') + word + QLatin1Char(' ') + word, 0.2, 1);
    const Size oneLine = AnnotationTextRenderer::textSize(wide, kImage, 1);

    // Room for one word and a half: each word on its own line.
    AnnotationText narrow = wide;
    // The width is in image units and maxWidth a fraction of the image, hence the division. Two
    // words and a space do not fit into one and a half words, so the text must take three lines.
    narrow.maxWidth = advance(word, wide, kImage) * 1.5 / kImage.width;
    const Size wrapped = AnnotationTextRenderer::textSize(narrow, kImage, 1);
    EXPECT_NEAR(wrapped.height, 3 * oneLine.height, 3);
    EXPECT_NEAR(wrapped.width, advance(word, wide, kImage), 1);

    // A word wider than the line breaks inside the word.
    AnnotationText longWord = note(QStringLiteral("abcdefghijklmnopqrstuvwxyz"), 0.2, 0.5);
    const Size broken = AnnotationTextRenderer::textSize(longWord, kImage, 1);
    // 0.5 of the image width is 100 units, which the 26 letters cannot fit into; the line may not
    // stick out even though there is no space to break at.
    EXPECT_LE(broken.width, 100);
    EXPECT_GE(broken.height, 2 * oneLine.height - 2);
}

TEST_F(AnnotationTextRendererTest, MeasurementsScaleWithTheZoom) {
    const AnnotationText n = note(QStringLiteral("Scaled text wraps the same at every zoom"), 0.1, 0.6);
    const Size at1 = AnnotationTextRenderer::textSize(n, kImage, 1);
    // The font is 10 units high, so a height above 20 means at least two lines. Without a wrap,
    // the comparison below would not show that lines break alike at each zoom.
    EXPECT_GT(at1.height, 20) << "wraps";
    // 1.33 gives a font of 13.3 units, a size that a whole-pixel font cannot have by itself.
    for (const double scale : {2.0, 3.0, 0.75, 1.33}) {
        const Size scaled = AnnotationTextRenderer::textSize(n, kImage, scale);
        // Both sizes were rounded up to whole units, and the rounding at scale 1 is enlarged by
        // the scale.
        EXPECT_NEAR(scaled.width, at1.width * scale, std::max(1.0, scale)) << scale;
        EXPECT_NEAR(scaled.height, at1.height * scale, std::max(1.0, scale)) << scale;
    }
    // The same note in a twice as large image at scale 1 is the same as scale 2.
    EXPECT_EQ(AnnotationTextRenderer::textSize(n, {400, 200}, 1),
              AnnotationTextRenderer::textSize(n, kImage, 2));
}

TEST_F(AnnotationTextRendererTest, ATrailingSpaceHangingPastAFullLineAddsOneLine) {
    const QString full = QStringLiteral("abcd abcd");
    AnnotationText n = note(full, 0.2, 1);
    // The wrap width exactly holds the two words; a space after them does not fit.
    AnnotationText unwrapped = n;
    // A limit of 2000 units keeps the text on one line, whose natural width can then be read.
    unwrapped.maxWidth = 10;
    const auto line = AnnotationTextRenderer::textLayout(unwrapped, kImage, 1);
    // The layout has its own units, and factor converts them to image units. The extra 0.05
    // absorbs rounding so that the two words still fit, yet is far too little for a space.
    n.maxWidth = (line.layout->lineAt(0).naturalTextWidth() * line.factor + 0.05) / kImage.width;
    const Size without = AnnotationTextRenderer::textSize(n, kImage, 1);
    const Size twoLines = AnnotationTextRenderer::textSize(note(QStringLiteral("abcd\nabcd")), kImage, 1);
    // The height checks below tell one line from two only if a second line adds clearly more than
    // the tolerance of 1.
    ASSERT_GT(twoLines.height, without.height + 15);

    struct Case {
        const char* name;
        QString text;
        bool hangs;
    };
    const Case cases[] = {
        {"space", full + QLatin1Char(' '), true}, {"tab", full + QLatin1Char('\t'), true},
        {"em space", full + QChar(0x2003), true}, {"line break", full + QLatin1Char('\n'), false},
        {"no whitespace", full, false},           {"space on a short line", QStringLiteral("abcd "), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnnotationText variant = n;
        variant.text = c.text;
        const AnnotationTextLayout layout = AnnotationTextRenderer::textLayout(variant, kImage, 1);
        EXPECT_EQ(layout.hangingWhitespace, c.hangs);
        // The tolerance of half an image unit is divided by factor because the function measures
        // in layout units.
        EXPECT_EQ(AnnotationTextRenderer::hasHangingTrailingWhitespace(*layout.layout, 0.5 / layout.factor),
                  c.hangs);
        if (c.hangs) {
            EXPECT_NEAR(AnnotationTextRenderer::textSize(variant, kImage, 1).height, twoLines.height, 1);
        } else if (!c.text.endsWith(QLatin1Char('\n'))) {
            // The line break case is left out: it does start a second line, but through the break
            // itself and not through hanging whitespace.
            EXPECT_EQ(AnnotationTextRenderer::textSize(variant, kImage, 1).height, without.height);
        }
    }
    // The emoji takes two UTF-16 units, and the last one must not be mistaken for whitespace.
    EXPECT_FALSE(
        AnnotationTextRenderer::textLayout(note(QStringLiteral("\U0001F600")), kImage, 1).hangingWhitespace);
}

TEST_F(AnnotationTextRendererTest, HangingWhitespaceInAnEditorDocument) {
    const AnnotationText n = note(QStringLiteral("abcd abcd"), 0.2, 1);
    QTextDocument document;
    // A margin would take away from the text width, and the width set below would no longer match
    // the line.
    document.setDocumentMargin(0);
    document.setDefaultFont(AnnotationTextRenderer::font(n, kImage, 1));
    // The document measures on the screen, so its own line gives the width.
    document.setTextWidth(1e4);
    document.setPlainText(n.text);
    // Asking for the size makes the document lay itself out; before that, the block may have no
    // line to read.
    document.documentLayout()->documentSize();
    // A quarter unit of slack lets the two words fit while a following space does not.
    document.setTextWidth(document.lastBlock().layout()->lineAt(0).naturalTextWidth() + 0.25);

    // The last block decides: here it ends in a hanging space, while in the third text the hanging
    // space is followed by a newline and the last block is empty.
    document.setPlainText(QStringLiteral("first line\nabcd abcd "));
    EXPECT_TRUE(AnnotationTextRenderer::hasHangingTrailingWhitespace(document));
    document.setPlainText(QStringLiteral("abcd abcd"));
    EXPECT_FALSE(AnnotationTextRenderer::hasHangingTrailingWhitespace(document));
    document.setPlainText(QStringLiteral("abcd abcd \n"));
    EXPECT_FALSE(AnnotationTextRenderer::hasHangingTrailingWhitespace(document));
    document.setPlainText(QString());
    EXPECT_FALSE(AnnotationTextRenderer::hasHangingTrailingWhitespace(document));
}

TEST_F(AnnotationTextRendererTest, DrawingNeedsTextAndAnActivePainter) {
    QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const QImage blank = image.copy();
    QPainter inactive;
    // A painter without a device is not active, and drawing with it must return without effect.
    AnnotationTextRenderer::draw(inactive, note(QStringLiteral("x")), {0, 0}, kImage, 1);
    {
        // The inner scope ends the painter before the image is compared.
        QPainter painter(&image);
        AnnotationTextRenderer::draw(painter, note(QString()), {0, 0}, kImage, 1);
    }
    EXPECT_EQ(image, blank);
    {
        QPainter painter(&image);
        AnnotationTextRenderer::draw(painter, note(QStringLiteral("x")), {0, 0}, kImage, 1);
    }
    EXPECT_NE(image, blank);
}

}  // namespace
}  // namespace tolva
