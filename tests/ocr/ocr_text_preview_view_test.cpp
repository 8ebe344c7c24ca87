/*
 * Checks the preview's view without its controller: how text and barcodes break into lines, how
 * tall the body becomes, how the translation section opens and closes, and how a sideways drag
 * dismisses. Most tests build a view, act on it directly and read back its lines, heights or child
 * widgets. Two go by pixels instead, counting bands of ink in the body and looking for the tint in
 * the button's symbol. Translation outcomes are fed in by hand, so no service takes part.
 */
#include <gtest/gtest.h>
#include <QFontMetricsF>
#include <QImage>

#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "ocr/ocr_preview_spinner.h"
#include "ocr/ocr_preview_text_layout.h"
#include "support/tolva_theme.h"
#include "ocr/ocr_text_preview_view.h"

namespace tolva {
namespace {

// Has to match the font the view draws its body with, because the width and height checks below
// measure with it.
QFont bodyFont() {
    QFont f;
    f.setPixelSize(12);
    return f;
}

std::unique_ptr<OcrTextPreviewView> viewOf(const QString& text, const QStringList& barcodes = {},
                                           bool canTranslate = false) {
    return std::make_unique<OcrTextPreviewView>(text, barcodes, QStringLiteral("de"), canTranslate,
                                                OcrTextPreviewView::Callbacks{});
}

// The rows of the body that carry ink, as runs of rows: one run per line of
// text drawn.
int inkedRowRuns(OcrTextPreviewView& view) {
    // The body starts 44 px down and is 348 px wide from x = 16, so these numbers have to follow
    // the view's layout.
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    view.render(&image);
    // Sampled 4 px below the body, where no body text is drawn, so the threshold adapts to the
    // background colour. Ink is anything more than 60 grey levels darker.
    const QRgb paper = image.pixel(200, 44 + view.bodyHeight() + 4);
    int runs = 0;
    bool inRun = false;
    for (int y = 44; y < 44 + view.bodyHeight(); ++y) {
        bool ink = false;
        for (int x = 16; x < 16 + 348 && !ink; ++x) ink = qGray(image.pixel(x, y)) < qGray(paper) - 60;
        // A run is counted only where ink follows a blank row. Two lines whose ink touched would
        // therefore count as one.
        if (ink && !inRun) ++runs;
        inRun = ink;
    }
    return runs;
}

TEST(OcrTextPreviewView, EveryLineOfTheTextAndEveryBarcodeStartsALineOfItsOwn) {
    struct Case {
        QString text;
        QStringList barcodes;
        QStringList lines;
    };
    // A blank line is kept, "\r\n" counts as one break, and a newline at the end leaves an empty
    // last line: "one\r\ntwo\n" gives three lines.
    const Case cases[] = {
        {QStringLiteral("Meet on\nThursday"), {}, {QStringLiteral("Meet on"), QStringLiteral("Thursday")}},
        {QStringLiteral("first\n\nthird"), {}, {QStringLiteral("first"), QString(), QStringLiteral("third")}},
        {QStringLiteral("one\r\ntwo\n"), {}, {QStringLiteral("one"), QStringLiteral("two"), QString()}},
        {QString(),
         {QStringLiteral("https://a.example/one"), QStringLiteral("https://b.example/two")},
         {QStringLiteral("https://a.example/one"), QStringLiteral("https://b.example/two")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + c.barcodes.join(u',').toStdString());
        auto view = viewOf(c.text, c.barcodes);
        EXPECT_EQ(view->bodyLines(), c.lines);
    }
    // What is painted: two lines of text are two bands of ink.
    auto view = viewOf(QStringLiteral("Meet on\nThursday"));
    EXPECT_EQ(inkedRowRuns(*view), 2);
}

TEST(OcrTextPreviewView, LongWordsBreakInsideTheBodyWidthAndLoseNoCharacter) {
    // Far wider than the body at 12 px, so it cannot fit on one line and has to break inside the
    // word.
    const QString word = QString(160, u'w');
    const QString text = QStringLiteral("see ") + word + QStringLiteral(" then");
    auto view = viewOf(text);
    const QStringList lines = view->bodyLines();
    ASSERT_GE(lines.size(), 3);
    const QFontMetricsF metrics(bodyFont());
    // The extra half pixel allows for fractional text widths.
    for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), 348.5) << line.toStdString();
    // Spaces are left out on both sides because a break may swallow the one it falls on; every
    // other character has to survive in order.
    EXPECT_EQ(lines.join(QString()).remove(u' '), text.simplified().remove(u' '));
    EXPECT_EQ(lines.first(), QStringLiteral("see")) << "the long word starts a line of its own";
}

TEST(OcrTextPreviewView, TheBodyIsAsHighAsItsLinesUpToItsLimitWhereTheRestIsCut) {
    const double lineSpacing = QFontMetricsF(bodyFont()).height();
    auto three = viewOf(QStringLiteral("a\nb\nc"));
    // The slack of 1 px covers rounding of the fractional line height.
    EXPECT_GE(three->bodyHeight(), int(3 * lineSpacing) - 1) << "three lines measured as three";
    EXPECT_LT(three->bodyHeight(), int(4 * lineSpacing));
    // The 84 px are what surrounds the body: 44 above it, as in inkedRowRuns, and 40 below.
    EXPECT_EQ(three->preferredHeight(), three->bodyHeight() + 84);
    EXPECT_EQ(three->height(), three->preferredHeight());

    QStringList many;
    // More lines than the height limit can hold, so the body has to be cut.
    for (int i = 1; i <= 30; ++i) many << QStringLiteral("line %1").arg(i);
    auto tall = viewOf(many.join(u'\n'));
    EXPECT_EQ(tall->bodyHeight(), OcrTextPreviewView::kMaxBodyHeight);
    const QStringList shown = tall->bodyLines();
    ASSERT_GE(shown.size(), 2);
    EXPECT_LT(shown.size(), 30);
    EXPECT_EQ(shown.first(), QStringLiteral("line 1"));
    // The last line shown carries on with what is left, cut short.
    EXPECT_TRUE(shown.last().startsWith(QStringLiteral("line %1 line").arg(shown.size())))
        << shown.last().toStdString();
    EXPECT_TRUE(shown.last().endsWith(QChar(0x2026)));
    // The same text laid out directly, to confirm that the cut is reported and that the last line
    // ends within the limit, give or take half a pixel.
    const OcrPreviewTextLayout layout(many.join(u'\n'), bodyFont(), 348, OcrTextPreviewView::kMaxBodyHeight);
    EXPECT_TRUE(layout.isCut());
    EXPECT_LE(layout.lines().back().top + layout.lines().back().height, OcrTextPreviewView::kMaxBodyHeight + 0.5);

    // A single short line is raised to the minimum height.
    auto one = viewOf(QStringLiteral("x"));
    EXPECT_EQ(one->bodyHeight(), OcrTextPreviewView::kMinBodyHeight);
}

TEST(OcrTextPreviewView, TheTranslationIsShownLineByLine) {
    auto view = viewOf(QStringLiteral("Good morning\nSee you"), {}, true);
    EXPECT_TRUE(view->translationLines().isEmpty()) << "hidden until asked for";
    view->toggleTranslation();
    EXPECT_EQ(view->translationLines(), QStringList{QStringLiteral("Translating\u2026")});
    view->setTranslationOutcome(QStringLiteral("Guten Morgen\nBis bald"), std::nullopt);
    EXPECT_EQ(view->translationLines(), (QStringList{QStringLiteral("Guten Morgen"), QStringLiteral("Bis bald")}));
    // An error takes the place of the earlier translation instead of being added to it.
    view->setTranslationOutcome({}, QStringLiteral("The translation service is unreachable."));
    EXPECT_EQ(view->translationLines(), QStringList{QStringLiteral("The translation service is unreachable.")});
    view->toggleTranslation();
    EXPECT_TRUE(view->translationLines().isEmpty());
}

TEST(OcrTextPreviewView, TheTranslationSectionIsLaidOutBeforeTheRequestGoesOut) {
    // The request may ask the user first (and wait for the answer): the
    // preview shows its open section meanwhile, never the old layout with
    // the section drawn over the footer.
    OcrTextPreviewView::Callbacks cb;
    // The callbacks are built before the view, so they reach it through this pointer, which must
    // be set before the first toggle.
    OcrTextPreviewView* seen = nullptr;
    struct AtRequest {
        int height;
        int preferred;
        QString button;
        bool popupShown;
        bool spinning;
        int resizes;
    };
    std::optional<AtRequest> atRequest;
    int resizes = 0;
    cb.onResize = [&](QSize) { ++resizes; };
    cb.onTranslate = [&](const QString&) {
        // Copies the state at the moment of the request; reading it after toggleTranslation
        // returned could not show what came first.
        atRequest = AtRequest{seen->height(),      seen->preferredHeight(),
                              seen->translateButton()->text(), !seen->targetPopup()->isHidden(),
                              seen->spinner()->isSpinning(),   resizes};
    };
    OcrTextPreviewView view(QStringLiteral("Good morning"), {}, QStringLiteral("de"), true, cb);
    seen = &view;
    const int closedHeight = view.height();
    view.toggleTranslation();
    ASSERT_TRUE(atRequest.has_value());
    EXPECT_EQ(atRequest->height, closedHeight + OcrTextPreviewView::kTranslationHeight);
    EXPECT_EQ(atRequest->height, atRequest->preferred);
    // Exactly one also means that building the view reported no resize.
    EXPECT_EQ(atRequest->resizes, 1) << "the panel has grown";
    EXPECT_EQ(atRequest->button, QStringLiteral("Hide"));
    EXPECT_TRUE(atRequest->popupShown);
    EXPECT_TRUE(atRequest->spinning);

    // Refused: the section closes again, with its spinner.
    view.abortTranslation();
    EXPECT_EQ(view.height(), closedHeight);
    EXPECT_EQ(view.translateButton()->text(), QStringLiteral("Translate"));
    EXPECT_TRUE(view.spinner()->isHidden());
    EXPECT_FALSE(view.spinner()->isSpinning());
}

TEST(OcrTextPreviewView, TheSpinnerTurnsBesideTheLanguageWhileATranslationRuns) {
    OcrTextPreviewView view(QStringLiteral("Good morning"), {}, QStringLiteral("de"), true, {});
    EXPECT_TRUE(view.spinner()->isHidden());
    view.toggleTranslation();
    EXPECT_FALSE(view.spinner()->isHidden());
    EXPECT_TRUE(view.spinner()->isSpinning());
    const QRect popup = view.targetPopup()->geometry();
    // QRect::right() is the last column inside the rectangle, hence the + 1 before the gap of 8. A
    // popup at x = 16 and 100 px wide has right() = 115, which puts the spinner at x = 124.
    EXPECT_EQ(view.spinner()->geometry(), QRect(popup.right() + 1 + 8, popup.top() + 5, 14, 14));
    view.setTranslationOutcome(QStringLiteral("Guten Morgen"), std::nullopt);
    EXPECT_TRUE(view.spinner()->isHidden());
    EXPECT_FALSE(view.spinner()->isSpinning());
    // Another language: a new request, the spinner again.
    view.selectTarget(QStringLiteral("fr"));
    // The section is still open, so choosing a language is enough to start over; no toggle is
    // needed.
    EXPECT_TRUE(view.spinner()->isSpinning());
    view.setTranslationOutcome({}, QStringLiteral("The translation service is unreachable."));
    EXPECT_FALSE(view.spinner()->isSpinning());
}

TEST(OcrTextPreviewView, ButtonsWearTheirColoursAndTranslateItsSymbol) {
    OcrTextPreviewView view(QStringLiteral("Good morning"), {}, QStringLiteral("de"), true, {});
    const struct {
        QPushButton* button;
        QColor tint;
    } cases[] = {
        {view.actionsButton(), TolvaTheme::appNS()},
        {view.translateButton(), TolvaTheme::translateNS()},
        {view.copyButton(), TolvaTheme::calendarNS()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button->text().toStdString());
        EXPECT_EQ(c.button->palette().color(QPalette::ButtonText), c.tint);
    }
    // The symbol is drawn in the translate colour.
    const QImage symbol = view.translateButton()->icon().pixmap(QSize(16, 16)).toImage();
    ASSERT_FALSE(symbol.isNull());
    bool tinted = false;
    for (int y = 0; y < symbol.height() && !tinted; ++y)
        for (int x = 0; x < symbol.width() && !tinted; ++x) {
            const QColor c = symbol.pixelColor(x, y);
            // Only fully opaque pixels are compared, as those on smoothed edges are partly
            // transparent. One match is enough.
            tinted = c.alpha() == 255 && c.rgb() == TolvaTheme::translateNS().rgb();
        }
    EXPECT_TRUE(tinted);
}

TEST(OcrTextPreviewView, AMouseDragSidewaysDismissesInItsDirectionAndAShortOneDoesNot) {
    struct Case {
        int dx;
        int dy;
        double direction;  // 0: no dismissal
    };
    // A slight slant still counts as sideways. 20 px is too short, and 60 px straight down is far
    // enough but in the wrong direction.
    const Case cases[] = {{60, 3, 1}, {-60, 0, -1}, {20, 0, 0}, {0, 60, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        std::optional<double> dismissed;
        OcrTextPreviewView::Callbacks cb;
        cb.onDismiss = [&](double d) { dismissed = d; };
        OcrTextPreviewView view(QStringLiteral("Good morning"), {}, QStringLiteral("de"), false, cb);
        const QPoint from(150, 60);
        QTest::mousePress(&view, Qt::LeftButton, {}, from);
        // Sent by hand so that the move carries the held left button: a move has no button of its
        // own, only the state of those pressed.
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(c.dx, c.dy)),
                         QPointF(view.mapToGlobal(from + QPoint(c.dx, c.dy))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &move);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, from + QPoint(c.dx, c.dy));
        if (c.direction == 0) {
            EXPECT_FALSE(dismissed.has_value());
        } else {
            ASSERT_TRUE(dismissed.has_value());
            // Only the sign is compared, so the size of the value passed to onDismiss is left
            // open.
            EXPECT_EQ(*dismissed > 0 ? 1 : -1, c.direction);
        }
    }
}

}  // namespace
}  // namespace tolva
