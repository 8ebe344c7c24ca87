#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "capture/selection_overlay_view.h"

namespace tolva {
namespace {

struct Recorder : SelectionOverlayViewDelegate {
    int begins = 0, cancels = 0;
    std::vector<QRectF> selections;
    std::vector<QPointF> clicks;
    void selectionViewDidBeginSelection(SelectionOverlayView&) override { ++begins; }
    void selectionViewDidSelect(SelectionOverlayView&, const QRectF& r) override { selections.push_back(r); }
    void selectionViewDidClickAt(SelectionOverlayView&, const QPointF& p) override { clicks.push_back(p); }
    void selectionViewDidCancel(SelectionOverlayView&) override { ++cancels; }
};

void mouse(QWidget& w, QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::LeftButton) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, pos, w.mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                  Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

// A frozen screen of 800 x 600 pixels, every one different from its
// neighbours.
QImage gradientScreen() {
    QImage screen(800, 600, QImage::Format_RGB32);
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) screen.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    return screen;
}

// The largest difference of one colour channel between `a` and `b` over
// `area`, and where.
struct Difference {
    int amount = 0;
    QPoint at;
};
Difference largestDifference(const QImage& a, const QImage& b, QRect area) {
    Difference worst;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            if (d > worst.amount) worst = {d, {x, y}};
        }
    return worst;
}

void drag(QWidget& w, QPointF from, QPointF to) {
    mouse(w, QEvent::MouseButtonPress, from);
    mouse(w, QEvent::MouseMove, to);
    mouse(w, QEvent::MouseButtonRelease, to);
}

void key(QWidget& w, int k) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

class SelectionOverlayViewTest : public ::testing::Test {
protected:
    // A 400 x 300 point display at scale 2.
    SelectionOverlayViewTest() : view(display, QImage(800, 600, QImage::Format_RGB32)) {
        view.setDelegate(&rec);
    }

    DisplayGeometry display{7, Rect(0, 0, 400, 300), Rect(0, 0, 400, 300), 2};
    Recorder rec;
    SelectionOverlayView view;
};

TEST_F(SelectionOverlayViewTest, DragReportsTheSpannedRectangleKeptInsideTheView) {
    EXPECT_EQ(view.pixelScale(), QSizeF(2, 2));
    drag(view, {350, 250}, {50, 100});
    ASSERT_EQ(rec.selections.size(), 1u);
    EXPECT_EQ(rec.selections[0], QRectF(50, 100, 300, 150));
    EXPECT_EQ(rec.begins, 1);
    // The reported selection stays drawn.
    EXPECT_EQ(view.selectionRect(), QRectF(50, 100, 300, 150));

    drag(view, {300, 200}, {900, -50});
    ASSERT_EQ(rec.selections.size(), 2u);
    EXPECT_EQ(rec.selections[1], QRectF(300, 0, 100, 200));
}

TEST_F(SelectionOverlayViewTest, ASmallDragIsClearedAndCountsAsAClickOnlyWhenAllowed) {
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        rec = Recorder();
        view.setAllowsWindowClick(allowed);
        drag(view, {100, 10}, {111, 290});
        EXPECT_TRUE(rec.selections.empty());
        EXPECT_FALSE(view.selectionRect());
        const std::vector<QPointF> expected =
            allowed ? std::vector<QPointF>{QPointF(111, 290)} : std::vector<QPointF>();
        EXPECT_EQ(rec.clicks, expected);
    }
}

TEST_F(SelectionOverlayViewTest, ReturnDoubleClickEscapeAndRightClick) {
    key(view, Qt::Key_Return);
    EXPECT_TRUE(rec.selections.empty());

    drag(view, {10, 10}, {60, 60});
    ASSERT_EQ(rec.selections.size(), 1u);
    key(view, Qt::Key_Enter);
    EXPECT_EQ(rec.selections.size(), 2u);
    mouse(view, QEvent::MouseButtonDblClick, {30, 30});
    EXPECT_EQ(rec.selections.size(), 3u);
    EXPECT_EQ(rec.begins, 1);

    // Escape and a right click cancel, even in the middle of a drag.
    mouse(view, QEvent::MouseButtonPress, {100, 100});
    mouse(view, QEvent::MouseMove, {150, 150});
    key(view, Qt::Key_Escape);
    mouse(view, QEvent::MouseButtonPress, {100, 100}, Qt::RightButton);
    EXPECT_EQ(rec.cancels, 2);

    // Without a usable selection a double click starts a new drag.
    view.clearSelection();
    mouse(view, QEvent::MouseButtonDblClick, {30, 30});
    EXPECT_TRUE(view.isDragging());
    EXPECT_EQ(view.anchorPoint(), QPointF(30, 30));
}

TEST_F(SelectionOverlayViewTest, SizeReadoutCountsImagePixelsAndStaysInView) {
    EXPECT_EQ(view.sizeReadoutText(QRectF(0, 0, 100, 50)), QStringLiteral("200 \u00d7 100"));
    EXPECT_EQ(view.sizeReadoutText(QRectF(0, 0, 10.25, 0.25)), QStringLiteral("21 \u00d7 1"));

    // Below the selection when there is room.
    const QRectF below = view.sizeReadoutBox(QRectF(20, 20, 100, 50));
    EXPECT_DOUBLE_EQ(below.top(), 76);
    EXPECT_DOUBLE_EQ(below.left(), 20);
    // Above it when the selection ends 20 points above the bottom.
    const QRectF above = view.sizeReadoutBox(QRectF(20, 100, 100, 180));
    EXPECT_DOUBLE_EQ(above.bottom(), 94);
    // Pushed left at the right edge, ending at the view's edge.
    const QRectF right = view.sizeReadoutBox(QRectF(390, 20, 10, 20));
    EXPECT_DOUBLE_EQ(right.right(), 400);
    EXPECT_LT(right.left(), 390);
}

TEST_F(SelectionOverlayViewTest, DrawsDimmedImageWithTheSelectionUndimmed) {
    QImage white(800, 600, QImage::Format_RGB32);
    white.fill(Qt::white);
    SelectionOverlayView v(display, white);
    v.resize(400, 300);
    drag(v, {100, 150}, {300, 280});
    const QImage shot = v.grab().toImage();
    const QColor dim = shot.pixelColor(10, 290);
    EXPECT_NEAR(dim.red(), 115, 2);  // white under black at 0.55
    EXPECT_EQ(shot.pixelColor(200, 200), QColor(Qt::white));
    // The hint is gone once there is a selection; the outline is drawn.
    EXPECT_NE(shot.pixelColor(100, 200), QColor(Qt::white));
}

// What a capture lays over the darkened screen before the view paints is the
// hint the view then paints: the same pixels at the same place, at every
// pixel ratio, for both texts.
TEST_F(SelectionOverlayViewTest, TheHintMarkIsWhatThePaintDrawsOverTheDimmedScreen) {
    const QImage screen = gradientScreen();
    for (const double ratio : {1.0, 1.5, 2.0}) {
        for (const bool windowClicks : {false, true}) {
            SCOPED_TRACE(
                QStringLiteral("ratio %1, window clicks %2").arg(ratio).arg(windowClicks).toStdString());
            SelectionOverlayView v(display, screen);
            v.resize(400, 300);
            v.setInstructionText(SelectionOverlayView::instructionTextFor(windowClicks));
            const QSize device = (QSizeF(v.size()) * ratio).toSize();
            QImage painted(device, QImage::Format_RGB32);
            painted.setDevicePixelRatio(ratio);
            v.render(&painted);
            // The screen darkened as the server does it, then the mark over it.
            QImage expected(device, QImage::Format_RGB32);
            expected.setDevicePixelRatio(ratio);
            {
                QPainter p(&expected);
                p.drawImage(QRectF(0, 0, 400, 300), screen, QRectF(screen.rect()));
                p.fillRect(QRectF(0, 0, 400, 300), QColor(0, 0, 0, 140));
            }
            expected.setDevicePixelRatio(1);
            painted.setDevicePixelRatio(1);
            QPoint at;
            const QImage mark =
                SelectionOverlayView::instructionHintMark(400, ratio, v.instructionText(), &at);
            ASSERT_FALSE(mark.isNull());
            ASSERT_EQ(mark.format(), QImage::Format_ARGB32_Premultiplied);
            const QRect place(at, mark.size());
            EXPECT_TRUE(place.contains((v.instructionHintBox().center() * ratio).toPoint()));
            EXPECT_TRUE(QRect(QPoint(0, 0), device).contains(place));
            {
                QPainter p(&expected);
                p.drawImage(at, mark);
            }
            const Difference worst = largestDifference(painted, expected, place.adjusted(-3, -3, 3, 3));
            EXPECT_LE(worst.amount, 3) << "at " << worst.at.x() << "," << worst.at.y();
            // The box itself is in the mark, not only its text.
            const QPoint inside = (v.instructionHintBox().topLeft() * ratio).toPoint() + QPoint(4, 4) * ratio;
            EXPECT_GT(qAlpha(mark.pixel(inside - at)), 100);
        }
    }
}

// The crosshair a capture lays over the darkened screen, in a few small
// pieces repeated along its lines, is the one the view then paints where it
// first shows the pointer: the whole view matches, hint and all, at every
// pixel ratio and wherever the pointer is, its edges included.
TEST_F(SelectionOverlayViewTest, TheCrosshairPiecesAreWhatThePaintDrawsAtThePointer) {
    const QImage screen = gradientScreen();
    const QSize view(400, 300);
    for (const double ratio : {1.0, 1.25, 1.5, 2.0}) {
        const QSize device = (QSizeF(view) * ratio).toSize();
        for (const QPoint pointer :
             {QPoint(0, 0), QPoint(137, 91), QPoint(1, device.height() / 2),
              QPoint(device.width() - 1, device.height() - 1), QPoint(device.width() / 2, 1)}) {
            SCOPED_TRACE(QStringLiteral("ratio %1, pointer %2,%3")
                             .arg(ratio)
                             .arg(pointer.x())
                             .arg(pointer.y())
                             .toStdString());
            SelectionOverlayView v(display, screen);
            v.resize(view);
            v.setPointer(QPointF(pointer) / ratio);
            QImage painted(device, QImage::Format_RGB32);
            painted.setDevicePixelRatio(ratio);
            v.render(&painted);
            painted.setDevicePixelRatio(1);

            QImage expected(device, QImage::Format_RGB32);
            expected.setDevicePixelRatio(ratio);
            {
                QPainter p(&expected);
                p.drawImage(QRectF(QPointF(0, 0), QSizeF(view)), screen, QRectF(screen.rect()));
                p.fillRect(QRectF(QPointF(0, 0), QSizeF(view)), QColor(0, 0, 0, 140));
            }
            expected.setDevicePixelRatio(1);
            const std::vector<GrabShade::Piece> pieces =
                SelectionOverlayView::crosshairPieces(view, ratio, pointer);
            ASSERT_FALSE(pieces.empty());
            {
                QPainter p(&expected);
                for (const GrabShade::Piece& piece : pieces) {
                    ASSERT_EQ(piece.image.format(), QImage::Format_ARGB32_Premultiplied);
                    // A few bytes each through the connection.
                    EXPECT_LE(piece.image.width() * piece.image.height(), 16 * 16);
                    const QSize w = piece.image.size();
                    for (int ty = 0; ty < piece.tiled.height(); ty += w.height())
                        for (int tx = 0; tx < piece.tiled.width(); tx += w.width())
                            p.drawImage(piece.at + QPoint(tx, ty), piece.image,
                                        QRect(0, 0, std::min(w.width(), piece.tiled.width() - tx),
                                              std::min(w.height(), piece.tiled.height() - ty)));
                }
                QPoint at;
                const QImage hint =
                    SelectionOverlayView::instructionHintMark(view.width(), ratio, v.instructionText(), &at);
                p.drawImage(at, hint);
            }
            const Difference worst = largestDifference(painted, expected, QRect(QPoint(0, 0), device));
            EXPECT_LE(worst.amount, 3) << "at " << worst.at.x() << "," << worst.at.y();
            // Not two views without a crosshair: its light column runs
            // through the bottom row, by the pointer (unless it rounds to
            // the point past the last).
            if (std::round(pointer.x() / ratio) >= view.width()) continue;
            int lightest = 0;
            for (int x = std::max(0, pointer.x() - 3); x <= std::min(device.width() - 1, pointer.x() + 3);
                 ++x)
                lightest = std::max(lightest, qRed(painted.pixel(x, device.height() - 1)));
            EXPECT_GT(lightest, 200);
        }
    }
    // Nothing where the pointer is not in the view.
    for (const QPoint outside : {QPoint(-1, 5), QPoint(5, -1), QPoint(400, 5), QPoint(5, 300)})
        EXPECT_TRUE(SelectionOverlayView::crosshairPieces(view, 1, outside).empty())
            << outside.x() << "," << outside.y();
}

}  // namespace
}  // namespace tolva
