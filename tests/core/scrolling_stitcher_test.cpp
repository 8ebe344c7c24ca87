#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "core/scrolling_stitcher.h"
#include "harness/test_environment.h"
#include "harness/test_fonts.h"

namespace tolva {
namespace {

// A page of text-like lines that never repeats: each line has its own words,
// indent and a coloured marker, with blank gaps between lines as on a web page.
QImage textPage(int width, int height, std::uint32_t seed, int blankBandAt = -1, int blankBandHeight = 0) {
    QImage page(width, height, QImage::Format_RGB32);
    std::mt19937 rng(seed);
    if (width < 40) {
        // Too narrow for text: a random shade per row.
        for (int y = 0; y < height; ++y) {
            const QRgb shade = qRgb(int(rng() % 256), int(rng() % 256), 90);
            for (int x = 0; x < width; ++x) page.setPixel(x, y, shade);
        }
        return page;
    }
    page.fill(Qt::white);
    QPainter p(&page);
    QFont font(test::testFontFamily());
    font.setPixelSize(13);
    p.setFont(font);
    const char* words[] = {"stitch", "frame", "scroll", "row",     "signature", "overlap", "canvas",
                           "pixel",  "tall",  "region", "capture", "viewport",  "line",    "page"};
    int line = 0;
    for (int y = 4; y < height; y += 19 + int(rng() % 6), ++line) {
        if (blankBandAt >= 0 && y + 19 > blankBandAt && y < blankBandAt + blankBandHeight) continue;
        QString text = QStringLiteral("%1.").arg(line);
        const int count = 3 + int(rng() % 9);
        for (int i = 0; i < count; ++i) text += QLatin1Char(' ') + QLatin1String(words[rng() % 14]);
        const int indent = 8 + int(rng() % 60);
        p.setPen(QColor::fromHsv(int(rng() % 360), 200, 120));
        p.drawText(indent, y + 14, text);
        p.fillRect(width / 2 + int(rng() % (width / 3)), y + 4, 6 + int(rng() % 30), 8,
                   QColor::fromHsv(int(rng() % 360), 160, 200));
    }
    return page;
}

// Dense content in which neighbouring rows differ a lot, as in a photo.
QImage noisePage(int width, int height, std::uint32_t seed) {
    QImage page(width, height, QImage::Format_RGB32);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < width; ++x) line[x] = qRgb(int(rng() % 256), int(rng() % 256), int(rng() % 256));
    }
    return page;
}

QImage rows(const QImage& page, int top, int height) { return page.copy(0, top, page.width(), height); }

// Pixels that differ between two images of the same size (both compared as
// premultiplied ARGB); -1 when the sizes differ.
long differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    long bad = 0;
    for (int r = 0; r < x.height(); ++r) {
        const auto* lx = reinterpret_cast<const QRgb*>(x.constScanLine(r));
        const auto* ly = reinterpret_cast<const QRgb*>(y.constScanLine(r));
        for (int c = 0; c < x.width(); ++c) bad += lx[c] != ly[c];
    }
    return bad;
}

QImage solid(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

TEST(ScrollingStitcherTest, NoFramesGiveNothingAndOneFrameComesBackUnchanged) {
    EXPECT_FALSE(ScrollingStitcher::stitch({}));

    const QImage only = textPage(300, 200, 1);
    const auto result = ScrollingStitcher::stitch({only});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->frameCount, 1);
    EXPECT_EQ(result->image.cacheKey(), only.cacheKey());
}

TEST(ScrollingStitcherTest, TwoFramesScrolledByAHundredRowsOverlapByFiveHundred) {
    const QImage page = textPage(500, 700, 2);
    const auto result = ScrollingStitcher::stitch({rows(page, 0, 600), rows(page, 100, 600)});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->frameCount, 2);
    EXPECT_EQ(result->image.size(), QSize(500, 700));
    EXPECT_EQ(differingPixels(result->image, page), 0);
}

// Frames cut from one page at known scroll positions join back into the page.
struct ScrollCase {
    const char* name;
    int width;
    int frameHeight;
    std::vector<int> offsets;
    int blankBandAt = -1;
    int blankBandHeight = 0;
};

class ScrollingStitcherScrollTest : public testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollingStitcherScrollTest, RebuildsThePageFromItsFrames) {
    const ScrollCase& c = GetParam();
    const int height = c.offsets.back() + c.frameHeight;
    const QImage page = textPage(c.width, height, 7, c.blankBandAt, c.blankBandHeight);
    std::vector<QImage> frames;
    for (int offset : c.offsets) frames.push_back(rows(page, offset, c.frameHeight));

    const auto result = ScrollingStitcher::stitch(frames);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->frameCount, int(c.offsets.size()));
    EXPECT_EQ(result->image.size(), page.size());
    EXPECT_EQ(differingPixels(result->image, page), 0);
}

INSTANTIATE_TEST_SUITE_P(Offsets, ScrollingStitcherScrollTest,
                         testing::Values(ScrollCase{"EvenSteps", 640, 400, {0, 150, 300, 450, 600}},
                                         ScrollCase{"UnevenSteps", 640, 400, {0, 37, 310, 333, 600, 900}},
                                         ScrollCase{"AlmostAFrame", 480, 300, {0, 255, 510}},
                                         ScrollCase{"FourRows", 480, 300, {0, 4, 8}},
                                         // A long run of blank rows inside the overlap.
                                         ScrollCase{"BlankBandInOverlap", 600, 500, {0, 120, 260}, 230, 180},
                                         ScrollCase{"OnePixelWide", 1, 300, {0, 90, 200}},
                                         ScrollCase{"Wide", 2560, 360, {0, 200, 400}}),
                         [](const testing::TestParamInfo<ScrollCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ScrollingStitcherTest, AFrameTakenWithoutScrollingAddsNothing) {
    // Varied content: no smaller overlap matches, so before this was handled
    // the repeated frame was stacked below in full.
    const QImage page = noisePage(500, 900, 3);
    const auto varied =
        ScrollingStitcher::stitch({rows(page, 0, 600), rows(page, 0, 600), rows(page, 200, 600)});
    ASSERT_TRUE(varied);
    EXPECT_EQ(varied->frameCount, 2);
    EXPECT_EQ(differingPixels(varied->image, rows(page, 0, 800)), 0);

    // A uniform area matches one row short of its height and adds one row.
    const auto uniform = ScrollingStitcher::stitch({solid(300, 200, Qt::gray), solid(300, 200, Qt::gray)});
    ASSERT_TRUE(uniform);
    EXPECT_EQ(uniform->frameCount, 1);
    EXPECT_EQ(uniform->image.height(), 200);
}

TEST(ScrollingStitcherTest, FramesWithNothingInCommonAreStacked) {
    const QImage a = textPage(400, 300, 11);
    const QImage b = solid(400, 250, QColor(20, 20, 20));
    const auto result = ScrollingStitcher::stitch({a, b});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->frameCount, 2);
    ASSERT_EQ(result->image.size(), QSize(400, 550));
    EXPECT_EQ(differingPixels(result->image.copy(0, 0, 400, 300), a), 0);
    EXPECT_EQ(differingPixels(result->image.copy(0, 300, 400, 250), b), 0);
}

// A frame taken after scrolling back up shows what lies above the one before:
// stacked below, it would repeat content in the wrong order. It is never
// placed; a frame that continues the page, repeats it or has nothing in
// common with it is no such frame.
TEST(ScrollingStitcherTest, AFrameScrolledBackUpIsRefused) {
    const QImage page = textPage(500, 1400, 13);
    const QImage noise = noisePage(500, 900, 14);
    struct Case {
        const char* name;
        std::vector<QImage> frames;
        bool refused;
    };
    const Case cases[] = {
        {"up by a hundred rows", {rows(page, 200, 600), rows(page, 100, 600)}, true},
        {"down, then back up", {rows(page, 0, 600), rows(page, 300, 600), rows(page, 150, 600)}, true},
        {"up within dense content", {rows(noise, 300, 500), rows(noise, 100, 500)}, true},
        {"down", {rows(page, 100, 600), rows(page, 200, 600)}, false},
        {"not scrolled", {rows(page, 100, 600), rows(page, 100, 600)}, false},
        {"nothing in common", {rows(page, 0, 300), solid(500, 250, QColor(20, 20, 20))}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScrollingStitcher::scrolledBack(c.frames[c.frames.size() - 2], c.frames.back()), c.refused);
        EXPECT_EQ(!ScrollingStitcher::stitch(c.frames).has_value(), c.refused);
    }
}

TEST(ScrollingStitcherTest, ASkippedFrameIsTheReferenceForTheNext) {
    const QImage page = textPage(500, 1200, 5);
    // The second frame adds 3 rows and is left out; the third overlaps it by
    // 40 rows (found) but the first by only 37 (below the least overlap).
    const auto result =
        ScrollingStitcher::stitch({rows(page, 0, 600), rows(page, 3, 600), rows(page, 563, 600)});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->frameCount, 2);
    EXPECT_EQ(result->image.height(), 600 + 600 - 40);
}

// Rows repeat where their samples differ by at most the threshold on
// average; of the candidates within it, the closest wins, not the first met.
TEST(ScrollingStitcherTest, TheOverlapIsTheClosestCandidateWithinTheThreshold) {
    // Channels of 20..199, so that a brightness offset never clips.
    QImage noise(400, 500, QImage::Format_RGB32);
    std::mt19937 rng(21);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            const int v = 20 + int(rng() % 180);
            noise.setPixel(x, y, qRgb(v, v, v));
        }
    const auto brighter = [](QImage image, int by) {
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb(qRed(line[x]) + by, qGreen(line[x]) + by, qBlue(line[x]) + by);
        }
        return image;
    };
    // A brightness that changes slowly down the page over one fixed pattern
    // of columns: rows a few apart differ by little, so many candidates are
    // within the threshold and only the exact one differs by nothing.
    QImage gradient(400, 500, QImage::Format_RGB32);
    std::vector<int> columns(400);
    for (int& c : columns) c = int(rng() % 40);
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x) {
            const int v = 20 + y / 4 + columns[std::size_t(x)];
            gradient.setPixel(x, y, qRgb(v, v, v));
        }

    struct Case {
        const char* name;
        QImage first, second;
        int height;  // of the stitched image; 800 when nothing overlapped
    };
    const Case cases[] = {
        {"the same rows", rows(noise, 0, 400), rows(noise, 100, 400), 500},
        {"brighter by the threshold", rows(noise, 0, 400), brighter(rows(noise, 100, 400), 14), 500},
        {"brighter by more", rows(noise, 0, 400), brighter(rows(noise, 100, 400), 15), 800},
        {"near rows close too", rows(gradient, 0, 400), rows(gradient, 100, 400), 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = ScrollingStitcher::stitch({c.first, c.second});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->frameCount, 2);
        EXPECT_EQ(result->image.height(), c.height);
    }
    const auto rebuilt = ScrollingStitcher::stitch({rows(gradient, 0, 400), rows(gradient, 100, 400)});
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(differingPixels(rebuilt->image, gradient), 0);
}

TEST(ScrollingStitcherTest, HeightLimitFollowsTheWidth) {
    const std::vector<std::pair<int, int>> cases = {{0, 24000},    {-5, 24000},   {1000, 24000},
                                                    {1667, 23995}, {2000, 20000}, {4000, 10000},
                                                    {20000, 2000}, {20001, 2000}, {100000, 2000}};
    for (const auto& [width, limit] : cases) EXPECT_EQ(ScrollingStitcher::heightLimit(width), limit) << width;
}

TEST(ScrollingStitcherTest, StopsAtTheHeightLimitAndIgnoresEveryLaterFrame) {
    // 2000 pixels wide: at most 20000 rows. Distinct flat frames never overlap.
    std::vector<QImage> frames;
    for (int i = 0; i < 4; ++i) frames.push_back(solid(2000, 4500, QColor(i * 60, i * 60, i * 60)));
    frames.push_back(solid(2000, 4500, QColor(250, 250, 250)));  // would end at 22500
    frames.push_back(solid(2000, 1000, QColor(30, 200, 30)));    // would still fit, but comes later
    const auto result = ScrollingStitcher::stitch(frames);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->frameCount, 4);
    EXPECT_EQ(result->image.size(), QSize(2000, 18000));
}

TEST(ScrollingStitcherTest, ALaterNarrowerFrameIsDrawnAtItsOwnWidthFromTheLeft) {
    const QImage first = textPage(400, 200, 9);
    const QImage narrow = solid(150, 100, QColor(0, 0, 200));
    const auto result = ScrollingStitcher::stitch({first, narrow});
    ASSERT_TRUE(result);
    ASSERT_EQ(result->image.size(), QSize(400, 300));
    EXPECT_EQ(result->image.pixel(0, 250), QColor(0, 0, 200).rgb());
    EXPECT_EQ(result->image.pixel(149, 299), QColor(0, 0, 200).rgb());
    EXPECT_EQ(qAlpha(result->image.pixel(150, 250)), 0);
}

// Lines of text set in DejaVu Sans Mono, loaded from the file
// fonts-dejavu-core installs, one line every kLinePitch rows: the kinds of
// page on which lines differ little, or only near the left edge, outside the
// columns the row signatures sample.
constexpr int kLinePitch = 16;
constexpr int kTextWidth = 480;

QFont monospaceFont() {
    QFont font(test::monoFamily());
    font.setPixelSize(12);
    return font;
}

enum class Text { numbered, codeWithGutter, repeatedHeader, sparse };

QImage textLines(Text kind, int lineCount) {
    QImage page(kTextWidth, lineCount * kLinePitch, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    p.setFont(monospaceFont());
    p.setPen(Qt::black);
    static const char* const code[] = {
        "    total += values[i];", "    if (total > limit)", "        break;", "    ++count;", "",
        "    log(total, count);"};
    for (int i = 0; i < lineCount; ++i) {
        const int number = i + 1;
        const QRect row(0, i * kLinePitch, kTextWidth, kLinePitch);
        const int baseline = row.top() + 12;
        switch (kind) {
            case Text::numbered:
                p.drawText(4, baseline,
                           QStringLiteral("line %1 of the scrolling test, with some words").arg(number));
                break;
            case Text::codeWithGutter:
                // Six statements over and over; only the gutter's numbers change.
                p.fillRect(0, row.top(), 40, kLinePitch, QColor(236, 236, 236));
                p.setPen(QColor(120, 120, 120));
                p.drawText(QRect(0, row.top(), 34, kLinePitch), Qt::AlignRight | Qt::AlignVCenter,
                           QString::number(number));
                p.setPen(QColor(30, 30, 90));
                p.drawText(48, baseline, QLatin1String(code[i % 6]));
                p.setPen(Qt::black);
                break;
            case Text::repeatedHeader:
                // A table whose header row comes back every eight rows.
                if (i % 8 == 0) {
                    p.fillRect(row, QColor(210, 220, 240));
                    p.drawText(4, baseline, QStringLiteral("   # | name        | size  | state"));
                } else {
                    p.drawText(4, baseline, QStringLiteral("%1 | report.txt  | 4 kB  | done").arg(number, 4));
                }
                break;
            case Text::sparse:
                // A short note every nine lines, blank paper between.
                if (i % 9 == 4)
                    p.drawText(40 + (i * 53) % 300, baseline, QStringLiteral("note %1").arg(number));
                break;
        }
    }
    return page;
}

const char* nameOf(Text kind) {
    switch (kind) {
        case Text::numbered:
            return "numbered";
        case Text::codeWithGutter:
            return "code";
        case Text::repeatedHeader:
            return "header";
        case Text::sparse:
            return "sparse";
    }
    return "";
}

// Frames of 18 lines taken at these scroll positions (in rows from the top
// of the text) join back into the text: every line once, in order.
struct TextScrollCase {
    Text kind;
    std::vector<int> offsets;
};

TEST(ScrollingStitcherTest, RebuildsTextWhoseLinesDifferOnlyAtTheEdges) {
    constexpr int kFrameHeight = 18 * kLinePitch;
    constexpr int L = kLinePitch;
    const TextScrollCase cases[] = {
        // Half a page at a time, as `d` in a pager scrolls, across the
        // numbers' change from one digit to two.
        {Text::numbered, {0, 9 * L, 18 * L, 27 * L, 36 * L}},
        // A line at a time, and steps that are no whole number of lines.
        {Text::numbered, {0, L, 2 * L, 10 * L, 11 * L}},
        {Text::numbered, {0, 40, 130, 250, 263}},
        // Steps of the code's own period: every shift by six lines matches
        // outside the gutter.
        {Text::codeWithGutter, {0, 6 * L, 12 * L, 24 * L, 30 * L}},
        {Text::codeWithGutter, {0, 9 * L, 18 * L, 27 * L}},
        // Steps of the header's period, and others.
        {Text::repeatedHeader, {0, 8 * L, 16 * L, 24 * L, 38 * L}},
        {Text::repeatedHeader, {0, 5 * L, 13 * L, 27 * L}},
        // Each overlap holds a note: blank paper alone tells nothing.
        {Text::sparse, {0, 9 * L, 18 * L, 27 * L}},
        {Text::sparse, {0, 7 * L, 20 * L, 31 * L}},
    };
    for (const TextScrollCase& c : cases) {
        SCOPED_TRACE(testing::Message() << nameOf(c.kind) << " at " << testing::PrintToString(c.offsets));
        const QImage text = textLines(c.kind, 60);
        std::vector<QImage> frames;
        for (int offset : c.offsets) frames.push_back(rows(text, offset, kFrameHeight));
        const auto result = ScrollingStitcher::stitch(frames);
        EXPECT_TRUE(result);
        if (!result) continue;
        EXPECT_EQ(result->frameCount, int(c.offsets.size()));
        EXPECT_EQ(differingPixels(result->image, rows(text, 0, c.offsets.back() + kFrameHeight)), 0);
    }
}

// Where no overlap can be found - the text scrolled further than a frame, so
// the signatures' look-alike candidates are all wrong - the frame goes below
// in full, never laid over rows it does not repeat. A frame further up the
// text than the one before is refused: below it, it would put lines out of
// order.
TEST(ScrollingStitcherTest, FramesWithoutAFoundOverlapAreNeverLaidOverOthers) {
    constexpr int kFrameHeight = 18 * kLinePitch;
    constexpr int L = kLinePitch;
    struct Case {
        Text kind;
        int first, second;  // scroll positions
        bool refused;
    };
    const Case cases[] = {
        {Text::numbered, 10 * L, 30 * L, false},      {Text::codeWithGutter, 0, 24 * L, false},
        {Text::repeatedHeader, 0, 24 * L, false},     {Text::sparse, 0, 20 * L, false},
        {Text::numbered, 30 * L, 21 * L, true},       {Text::codeWithGutter, 24 * L, 12 * L, true},
        {Text::repeatedHeader, 24 * L, 16 * L, true}, {Text::sparse, 20 * L, 11 * L, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << nameOf(c.kind) << " from " << c.first << " to " << c.second);
        const QImage text = textLines(c.kind, 60);
        const QImage first = rows(text, c.first, kFrameHeight), second = rows(text, c.second, kFrameHeight);
        EXPECT_EQ(ScrollingStitcher::scrolledBack(first, second), c.refused);
        const auto result = ScrollingStitcher::stitch({first, second});
        EXPECT_EQ(result.has_value(), !c.refused);
        if (!result) continue;
        EXPECT_EQ(result->frameCount, 2);
        EXPECT_EQ(result->image.size(), QSize(kTextWidth, 2 * kFrameHeight));
        if (result->image.size() != QSize(kTextWidth, 2 * kFrameHeight)) continue;
        EXPECT_EQ(differingPixels(result->image.copy(0, 0, kTextWidth, kFrameHeight), first), 0);
        EXPECT_EQ(differingPixels(result->image.copy(0, kFrameHeight, kTextWidth, kFrameHeight), second), 0);
    }
}

// The same text captured twice without scrolling adds nothing, although
// every whole-line shift of it looks the same to the signatures.
TEST(ScrollingStitcherTest, ATextFrameTakenWithoutScrollingAddsNothing) {
    for (Text kind : {Text::numbered, Text::codeWithGutter, Text::repeatedHeader, Text::sparse}) {
        SCOPED_TRACE(nameOf(kind));
        const QImage text = textLines(kind, 60);
        const QImage frame = rows(text, 12 * kLinePitch, 18 * kLinePitch);
        const ScrollingStitcher::Join j = ScrollingStitcher::join(frame, frame);
        EXPECT_EQ(j.kind, ScrollingStitcher::Join::nothingNew);
        const auto result = ScrollingStitcher::stitch({frame, frame});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->frameCount, 1);
    }
}

// --- Frames scrolled by nearly a whole frame, or past it -------------------

// A page with the rows where its text lies, so that a test can tell which
// overlaps hold a whole line.
struct LaidOutPage {
    QImage image;
    std::vector<std::pair<int, int>> lines;  // rows [first, end) of each line's ink
};

LaidOutPage numberedPage(int lineCount) {
    LaidOutPage page{textLines(Text::numbered, lineCount), {}};
    for (int i = 0; i < lineCount; ++i) page.lines.emplace_back(i * kLinePitch, (i + 1) * kLinePitch);
    return page;
}

// The GPL as a reader sees it: proportional type, paragraphs, blank lines.
LaidOutPage prosePage(int height) {
    QFile file(QStringLiteral("/usr/share/common-licenses/GPL-3"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QTextDocument doc;
    QFont font(test::testFontFamily());
    font.setPixelSize(13);
    doc.setDefaultFont(font);
    doc.setPlainText(QString::fromUtf8(file.readAll()));
    doc.setTextWidth(kTextWidth - 40);
    LaidOutPage page{QImage(kTextWidth, height, QImage::Format_RGB32), {}};
    page.image.fill(Qt::white);
    QPainter p(&page.image);
    p.translate(20, 0);
    doc.drawContents(&p, QRectF(0, 0, kTextWidth - 40, height));
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block.text().trimmed().isEmpty()) continue;
        const QPointF at = doc.documentLayout()->blockBoundingRect(block).topLeft();
        QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QRectF r = layout->lineAt(i).rect().translated(at);
            page.lines.emplace_back(int(std::floor(r.top())), int(std::ceil(r.bottom())));
        }
    }
    return page;
}

// A settings page on a light grey background: rows 44 apart, each with its
// own label, the same switch on the right and the same rule below it, and an
// empty band of 160 rows after every five rows, before a section heading:
// long stretches of rows of one colour, and rows that repeat exactly.
LaidOutPage settingsPage(int height) {
    LaidOutPage page{QImage(kTextWidth, height, QImage::Format_RGB32), {}};
    page.image.fill(QColor(242, 242, 242));
    QPainter p(&page.image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(test::testFontFamily());
    font.setPixelSize(13);
    p.setFont(font);
    const char* words[] = {"window", "sound", "start", "pins", "shortcuts", "tray", "updates", "text"};
    int y = 20;
    for (int item = 0; y + 44 <= height; ++item) {
        if (item > 0 && item % 5 == 0) {
            y += 160;
            p.setPen(QColor(90, 90, 90));
            p.drawText(24, y + 18, QStringLiteral("Section %1").arg(item / 5 + 1));
            page.lines.emplace_back(y + 4, y + 24);
            y += 30;
            if (y + 44 > height) break;
        }
        p.setPen(QColor(30, 30, 30));
        p.drawText(24, y + 26,
                   QStringLiteral("Option %1: %2 and %3")
                       .arg(item + 1)
                       .arg(words[item % 8])
                       .arg(words[(item * 3 + 1) % 8]));
        page.lines.emplace_back(y + 12, y + 32);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 130, 220));
        p.drawRoundedRect(QRectF(kTextWidth - 70, y + 12, 40, 20), 10, 10);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(kTextWidth - 50, y + 14, 16, 16));
        p.fillRect(24, y + 43, kTextWidth - 24, 1, QColor(215, 215, 215));
        y += 44;
    }
    return page;
}

// A list of messages 24 rows apart on white, each under the same tinted band
// of five rows with an accent at its left: the band's rows, which hold no
// text, repeat exactly at every message.
LaidOutPage listPage(int height) {
    LaidOutPage page{QImage(kTextWidth, height, QImage::Format_RGB32), {}};
    page.image.fill(Qt::white);
    QPainter p(&page.image);
    QFont font(test::testFontFamily());
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(QColor(40, 40, 40));
    for (int y = 0, n = 1; y + 24 <= height; y += 24, ++n) {
        p.fillRect(0, y, kTextWidth, 5, QColor(228, 236, 248));
        p.fillRect(8, y, 3, 5, QColor(60, 110, 200));
        p.drawText(24, y + 18,
                   QStringLiteral("Message %1 from the build, %2 lines").arg(n).arg(n * 37 % 101));
        page.lines.emplace_back(y + 6, y + 22);
    }
    return page;
}

bool rowsAreBlank(const QImage& image, int first, int end) {
    for (int y = first; y < end; ++y)
        for (int x = 1; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, y)) return false;
    return true;
}

// Two frames of 18.5 lines (296 rows), the second scrolled by every distance
// from one row to past the first frame: the stitched pair is the page, every
// line once and in order, or the second frame is refused (no overlap could be
// confirmed), never stacked wrongly. Frames scrolled past, and frames whose
// rows in common are blank, are refused (on the list, a few rows past the
// frame, the first frame's last rows and the second's first can be the same
// band); an overlap holding a whole line of text (a whole labelled row), or
// of at least the least overlap the signatures search (40 rows) on text,
// joins. On the numbered lines every scroll by whole lines up to 18 joins:
// 18 leave half a line in common.
TEST(ScrollingStitcherTest, FramesScrolledByAnyDistanceJoinExactlyOrAreRefused) {
    constexpr int kFrameHeight = 18 * kLinePitch + kLinePitch / 2;
    struct Case {
        const char* name;
        LaidOutPage page;
        int top;  // of the first frame
        bool text;
    };
    const Case cases[] = {
        {"numbered lines", numberedPage(60), 3 * kLinePitch, true},
        {"numbered lines, cut mid-line", numberedPage(60), 3 * kLinePitch + 5, true},
        {"prose", prosePage(1400), 437, true},
        // The first frame ends in the empty band; then in a labelled row.
        {"settings", settingsPage(1400), 34, false},
        {"settings, further down", settingsPage(1400), 300, false},
        // The first frame ends with a band.
        {"list", listPage(1400), 10 * 24 + 21, false},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.page.image.isNull()) << c.name;
        const QImage first = rows(c.page.image, c.top, kFrameHeight);
        int joined = 0, refused = 0;
        for (int d = 1; d <= kFrameHeight + 24; ++d) {
            SCOPED_TRACE(testing::Message() << c.name << ", scrolled by " << d << " rows");
            const QImage second = rows(c.page.image, c.top + d, kFrameHeight);
            const ScrollingStitcher::Join j = ScrollingStitcher::join(first, second);
            const int overlap = kFrameHeight - d;
            if (d < 4) {
                EXPECT_EQ(j.kind, ScrollingStitcher::Join::nothingNew);
                continue;
            }
            const bool blank = rowsAreBlank(c.page.image, c.top + d, c.top + kFrameHeight);
            if (overlap <= 0 || blank) {
                EXPECT_EQ(j.kind, ScrollingStitcher::Join::noOverlap);
                EXPECT_EQ(j.addedRows, kFrameHeight);
                refused += j.kind == ScrollingStitcher::Join::noOverlap;
                continue;
            }
            const bool wholeLine = std::any_of(c.page.lines.begin(), c.page.lines.end(), [&](auto line) {
                return line.first >= c.top + d && line.second <= c.top + kFrameHeight;
            });
            const bool mustJoin =
                wholeLine || (c.text && overlap >= 40) || (c.page.lines.size() == 60 && d % kLinePitch == 0);
            if (j.kind == ScrollingStitcher::Join::noOverlap) {
                EXPECT_FALSE(mustJoin);
                ++refused;
                continue;
            }
            ASSERT_EQ(j.kind, ScrollingStitcher::Join::below);
            EXPECT_EQ(j.addedRows, d);
            const auto result = ScrollingStitcher::stitch({first, second});
            ASSERT_TRUE(result);
            EXPECT_EQ(result->frameCount, 2);
            EXPECT_EQ(differingPixels(result->image, rows(c.page.image, c.top, kFrameHeight + d)), 0);
            ++joined;
        }
        // Both outcomes were met.
        EXPECT_GT(joined, 0) << c.name;
        EXPECT_GT(refused, 0) << c.name;
    }
}

// Two frames scrolled far apart, the first ending in a blank gap and the
// second starting with another one: the only rows that match are blank,
// which match anywhere, so the second frame is refused, whether the gaps are
// fewer rows than the least overlap searched (12 of 150-row frames) or as
// many (40 of 320-row frames, where no other overlap comes near).
TEST(ScrollingStitcherTest, BlankRowsInCommonProveNothing) {
    QImage page = noisePage(400, 1600, 23);
    QPainter(&page).fillRect(0, 200, 400, 12, Qt::white);
    QPainter(&page).fillRect(0, 600, 400, 12, Qt::white);
    QPainter(&page).fillRect(0, 900, 400, 60, Qt::white);
    QPainter(&page).fillRect(0, 1200, 400, 40, Qt::white);
    struct Case {
        const char* name;
        QImage first, second;
    };
    const Case cases[] = {
        {"small gaps", rows(page, 62, 150), rows(page, 600, 150)},
        // Where the gap is the overlap it proves nothing either.
        {"a small gap in common", rows(page, 62, 150), rows(page, 200, 150)},
        {"gaps of the least overlap", rows(page, 960 - 320, 320), rows(page, 1200, 320)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollingStitcher::join(c.first, c.second).kind, ScrollingStitcher::Join::noOverlap)
            << c.name;
}

// A real document, laid out as a reader would see it, cut into frames at
// irregular scroll positions.
TEST(ScrollingStitcherTest, RebuildsARealLongPage) {
    QFile file(QStringLiteral("/usr/share/common-licenses/GPL-3"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QTextDocument doc;
    QFont font(test::testFontFamily());
    font.setPixelSize(13);
    doc.setDefaultFont(font);
    doc.setPlainText(QString::fromUtf8(file.readAll()));
    doc.setTextWidth(720);
    const int height = 5200;
    QImage page(760, height, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        p.translate(20, 0);
        doc.drawContents(&p, QRectF(0, 0, 720, height));
    }

    const std::vector<int> offsets = {0, 310, 640, 700, 1180, 1500, 1990, 2400, 2800, 3350, 3900, 4420, 4600};
    std::vector<QImage> frames;
    for (int offset : offsets) frames.push_back(rows(page, offset, 600));
    const auto result = ScrollingStitcher::stitch(frames);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->frameCount, int(offsets.size()));
    EXPECT_EQ(differingPixels(result->image, rows(page, 0, 5200)), 0);
}

// --- What does not scroll with the content --------------------------------

// A terminal's screen over the numbered lines: `padding` rows of the paper's
// white above and below, an optional header of 30 rows, the text rows
// `offset` ... and an optional status line of one line at the bottom, as a
// pager shows it (the file's path in reverse video across the screen at
// first, then a colon and the cursor).
struct Screen {
    int padding = 0;
    bool header = false;
    bool status = false;
};

constexpr int kScreenTextRows = 18 * kLinePitch;

QImage statusLine(bool first) {
    QImage line(kTextWidth, kLinePitch, QImage::Format_RGB32);
    line.fill(Qt::white);
    QPainter p(&line);
    p.setFont(monospaceFont());
    if (first) {
        p.fillRect(0, 0, kTextWidth, kLinePitch, Qt::black);
        p.setPen(Qt::white);
        p.drawText(4, 12, QStringLiteral("/tmp/a-folder-of-the-test/and-another/numbered-lines.txt"));
    } else {
        p.setPen(Qt::black);
        p.drawText(4, 12, QStringLiteral(":"));
        p.fillRect(11, 1, 7, kLinePitch - 2, Qt::black);  // the cursor
    }
    return line;
}

QImage headerBand() {
    QImage band(kTextWidth, 30, QImage::Format_RGB32);
    band.fill(QColor(222, 228, 240));
    QPainter p(&band);
    p.setFont(monospaceFont());
    p.setPen(QColor(40, 40, 80));
    p.drawText(8, 20, QStringLiteral("Build log - 60 lines"));
    return band;
}

QImage screenOf(const QImage& text, int offset, const Screen& s, bool firstStatus) {
    std::vector<QImage> parts;
    if (s.padding > 0) parts.push_back(solid(kTextWidth, s.padding, Qt::white));
    if (s.header) parts.push_back(headerBand());
    parts.push_back(rows(text, offset, kScreenTextRows));
    if (s.status) parts.push_back(statusLine(firstStatus));
    if (s.padding > 0) parts.push_back(solid(kTextWidth, s.padding, Qt::white));
    int height = 0;
    for (const QImage& part : parts) height += part.height();
    QImage out(kTextWidth, height, QImage::Format_RGB32);
    QPainter p(&out);
    int y = 0;
    for (const QImage& part : parts) {
        p.drawImage(0, y, part);
        y += part.height();
    }
    return out;
}

// Rows that stay where they are while the text scrolls (padding, a header, a
// pager's status line) appear once in the result, where they are on the
// screen, and never over the text: every line once, in order, to its last
// row (the descenders that a frame laid from its own top used to cover).
TEST(ScrollingStitcherTest, RowsFixedOnTheScreenAppearOnceWhereTheyAre) {
    constexpr int L = kLinePitch;
    struct Case {
        const char* name;
        Screen screen;
        std::vector<int> offsets;
    };
    const Case cases[] = {
        {"padding, half a page at a time", {2, false, false}, {0, 9 * L, 18 * L, 27 * L, 36 * L}},
        {"padding, uneven steps", {2, false, false}, {0, 40, 130, 250, 263}},
        {"a header", {0, true, false}, {0, 9 * L, 18 * L, 27 * L}},
        {"a header, a line at a time", {0, true, false}, {0, L, 2 * L, 10 * L}},
        {"padding and a status line", {2, false, true}, {0, 9 * L, 18 * L, 27 * L, 36 * L}},
        {"a status line, a line at a time", {0, false, true}, {0, L, 2 * L, 3 * L, 13 * L}},
        {"all of them", {3, true, true}, {0, 5 * L, 17 * L, 30 * L}},
    };
    const QImage text = textLines(Text::numbered, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QImage> frames;
        for (std::size_t k = 0; k < c.offsets.size(); ++k)
            frames.push_back(screenOf(text, c.offsets[k], c.screen, k == 0));
        const auto result = ScrollingStitcher::stitch(frames);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->frameCount, int(frames.size()));

        // The bands of the first screen at the top, the text, the bands of
        // the last screen at the bottom.
        const Screen& s = c.screen;
        const int above = s.padding + (s.header ? 30 : 0);
        const int below = s.padding + (s.status ? L : 0);
        const int textRows = c.offsets.back() + kScreenTextRows;
        ASSERT_EQ(result->image.size(), QSize(kTextWidth, above + textRows + below));
        EXPECT_EQ(differingPixels(result->image.copy(0, 0, kTextWidth, above),
                                  frames.front().copy(0, 0, kTextWidth, above)),
                  0);
        for (int n = 0; n < textRows / L; ++n)
            EXPECT_EQ(
                differingPixels(result->image.copy(0, above + n * L, kTextWidth, L), rows(text, n * L, L)), 0)
                << "line " << n + 1;
        EXPECT_EQ(differingPixels(result->image.copy(0, above + textRows, kTextWidth, below),
                                  frames.back().copy(0, above + kScreenTextRows, kTextWidth, below)),
                  0);
    }
}

// A list whose overlay scroll indicator (3 columns at the right edge, 60 rows
// long, where the scroll position puts it) shows in every frame after the
// first: the rest of each frame confirms where it lies, so every frame
// joins. The text of numbered lines, which differs only near the left edge,
// still joins where it matches to the edge.
TEST(ScrollingStitcherTest, AnIndicatorAtTheEdgeDoesNotStopAJoin) {
    constexpr int kHeight = 400, kStep = 92;
    const LaidOutPage list = listPage(kHeight + 8 * kStep);
    const int width = list.image.width();
    std::vector<QImage> frames;
    for (int k = 0; k <= 8; ++k) {
        QImage frame = rows(list.image, k * kStep, kHeight);
        if (k > 0)
            QPainter(&frame).fillRect(width - 5, 10 + k * (kHeight - 80) / 8, 3, 60, QColor(90, 90, 90));
        frames.push_back(frame);
    }
    for (std::size_t k = 1; k < frames.size(); ++k) {
        const ScrollingStitcher::Join j = ScrollingStitcher::join(frames[k - 1], frames[k]);
        EXPECT_EQ(j.kind, ScrollingStitcher::Join::below) << "frame " << k;
        EXPECT_EQ(j.addedRows, kStep) << "frame " << k;
    }
    const auto result = ScrollingStitcher::stitch(frames);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->frameCount, int(frames.size()));
    ASSERT_EQ(result->image.height(), list.image.height());
    EXPECT_EQ(differingPixels(result->image.copy(0, 0, width - 16, list.image.height()),
                              list.image.copy(0, 0, width - 16, list.image.height())),
              0);
}

// A frame whose rows in common with the last are there but partly redrawn
// (a third of the rows in common redrawn) is refused as changed, not as
// scrolled too far: scrolling back would not mend it. Scrolled past the
// last frame, it is scrolled too far.
TEST(ScrollingStitcherTest, AFrameThatChangedIsToldApartFromOneScrolledTooFar) {
    const LaidOutPage prose = prosePage(1400);
    ASSERT_FALSE(prose.image.isNull());
    const QImage first = rows(prose.image, 100, 400);
    QImage changed = rows(prose.image, 200, 400);
    QPainter(&changed).fillRect(100, 0, 280, 100, QColor(30, 90, 160));
    EXPECT_EQ(ScrollingStitcher::join(first, changed).kind, ScrollingStitcher::Join::changed);
    EXPECT_EQ(ScrollingStitcher::join(first, rows(prose.image, 560, 400)).kind,
              ScrollingStitcher::Join::noOverlap);
}

}  // namespace
}  // namespace tolva
