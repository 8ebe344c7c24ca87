/*
 * Drives the floating screenshot card on a fake scheduler and checks its size, its place on
 * screen, its mouse and swipe handling and what it puts on the clipboard. The fixture shows a
 * card, sends it mouse events directly or calls its scroll handler, then reads the results from
 * the panel pointer, the HUD message, the clipboard and the list of edited paths. A null panel
 * means that no card is left. Slides end only when a test advances the scheduler, so the state
 * halfway through one can be checked too.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "platform/fake/fake_scheduler.h"
#include "screenshot/screenshot_thumbnail_controller.h"
#include "screenshot/screenshot_thumbnail_view.h"
#include "support/hud.h"

namespace tolva {
namespace {

using C = ScreenshotThumbnailController;

TEST(ScreenshotThumbnailSizeTest, ShrinksToFitButNeverBelowTheMinimum) {
    struct Case {
        QSizeF image;
        QSizeF thumbnail;
    };
    // Each picture is scaled by one factor for both sides. 1920 × 1080 takes 240 / 1920 = 0.125,
    // and 1080 × 1920 takes 160 / 1920, giving 90 × 160. The minimum wins over the maximum: 2000 ×
    // 100 would fit as 240 × 12, so it grows until its height is 60 and ends up 1200 wide. A
    // picture with an empty side has no proportions to keep and gets 240 × 150.
    for (const Case& c :
         {Case{{1920, 1080}, {240, 135}}, Case{{1080, 1920}, {90, 160}}, Case{{100, 50}, {120, 60}},
          Case{{50, 50}, {80, 80}}, Case{{2000, 100}, {1200, 60}}, Case{{0, 10}, {240, 150}}}) {
        const QSizeF t = C::thumbnailSize(c.image);
        EXPECT_NEAR(t.width(), c.thumbnail.width(), 1e-9) << c.image.width() << "x" << c.image.height();
        EXPECT_NEAR(t.height(), c.thumbnail.height(), 1e-9) << c.image.width() << "x" << c.image.height();
    }
    // 20 points in from the right and bottom of the available area.
    EXPECT_EQ(C::cardOrigin(QRect(0, 0, 1440, 875), QSize(248, 143)), QPoint(1172, 712));
}

class ThumbnailTest : public ::testing::Test {
protected:
    ThumbnailTest() {
        image.fill(Qt::red);
        thumbnail.onEdit = [this](const QString& path) { edited.push_back(path); };
    }
    // Dereferences the panel, so a card must be on screen. Fetch it anew after anything that may
    // close or replace the card.
    ScreenshotThumbnailView& card() { return *thumbnail.panel(); }
    // Sends a whole click synchronously, so its effects can be checked as soon as it returns. With
    // a different release point a move is sent in between, which makes it a small drag.
    void click(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QPointF releaseAt = {-1, -1}) {
        // A negative x stands for "release where pressed", so a release to the left of the card
        // cannot be asked for.
        if (releaseAt.x() < 0) releaseAt = at;
        QMouseEvent press(QEvent::MouseButtonPress, at, card().mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, modifiers);
        QApplication::sendEvent(&card(), &press);
        // The press may already have removed the card, and card() would then dereference null.
        if (!thumbnail.panel()) return;
        if (releaseAt != at) {
            QMouseEvent move(QEvent::MouseMove, releaseAt, card().mapToGlobal(releaseAt), Qt::NoButton,
                             Qt::LeftButton, modifiers);
            QApplication::sendEvent(&card(), &move);
        }
        // A release names the button that went up, while the set of buttons still held is empty.
        QMouseEvent release(QEvent::MouseButtonRelease, releaseAt, card().mapToGlobal(releaseAt),
                            Qt::LeftButton, Qt::NoButton, modifiers);
        QApplication::sendEvent(&card(), &release);
    }

    QImage image{QSize(400, 300), QImage::Format_RGB32};
    // The scheduler comes before the HUD and the controller because members are built in
    // declaration order and both take it in their constructors.
    FakeScheduler scheduler;
    HUD hud{scheduler, [] { return false; }, [] { return QPoint(10, 10); }};
    C thumbnail{scheduler, hud, QGuiApplication::clipboard()};
    std::vector<QString> edited;
};

TEST_F(ThumbnailTest, ShowingANewCardReplacesTheOldAndACtrlClickCopiesWithoutClosing) {
    thumbnail.show(image, QByteArray("png bytes"), QStringLiteral("/tmp/a.png"), nullptr);
    ScreenshotThumbnailView* first = thumbnail.panel();
    ASSERT_NE(first, nullptr);
    // 400 × 300 is limited by its height: 160 / 300 gives 213.3 × 160. The margin adds 8 to each
    // side, and 221.3 is rounded up to 222.
    EXPECT_EQ(card().size(), QSize(222, 168));  // 213.3 × 160 and the margin
    EXPECT_FALSE(card().testAttribute(Qt::WA_WState_Hidden));
    // No PNG bytes are handed over this time, so the PNG checked on the clipboard below has to be
    // made by the copy itself.
    thumbnail.show(image, std::nullopt, QStringLiteral("/tmp/b.png"), nullptr);
    EXPECT_NE(thumbnail.panel(), first);

    // A movement under 4 points is still a click.
    click({40, 100}, Qt::ControlModifier, {43.9, 100});
    ASSERT_NE(thumbnail.panel(), nullptr);
    EXPECT_EQ(hud.message(), QStringLiteral("Screenshot copied"));
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->hasFormat(QStringLiteral("image/png")));
    EXPECT_EQ(QImage::fromData(copied->data(QStringLiteral("image/png"))).size(), QSize(400, 300));
    EXPECT_TRUE(edited.empty());

    click({40, 100});
    EXPECT_EQ(thumbnail.panel(), nullptr);
    // The single entry also proves that the earlier click with Ctrl did not open the editor.
    EXPECT_EQ(edited, std::vector<QString>{QStringLiteral("/tmp/b.png")});
}

TEST_F(ThumbnailTest, TheCloseBoxAndSwipesDismissAndANewerCardSurvivesAnOlderSlide) {
    thumbnail.show(image, std::nullopt, QStringLiteral("/tmp/a.png"), nullptr);
    // Five points in from the top right corner lies in the close box. The card goes without the
    // scheduler being advanced, and no edit is reported.
    click({double(card().width() - 5), 5});
    EXPECT_EQ(thumbnail.panel(), nullptr);
    EXPECT_TRUE(edited.empty());

    thumbnail.show(image, std::nullopt, QStringLiteral("/tmp/a.png"), nullptr);
    card().addScroll(5, 30);  // vertical: ignored
    card().addScroll(20, 0);
    // 20 is short of the 34 a swipe needs. That nothing is pending also shows that a card left
    // alone has no timer that would close it.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    card().addScroll(20, 0);  // 40 ≥ 34: slides out to the right
    // The panel stays in place while it slides and is cleared only when the slide ends.
    ASSERT_NE(thumbnail.panel(), nullptr);
    scheduler.advance(C::kSlideOutSeconds);
    EXPECT_EQ(thumbnail.panel(), nullptr);

    thumbnail.show(image, std::nullopt, QStringLiteral("/tmp/a.png"), nullptr);
    // Leftward steps add up in the same way: 20 + 10 + 5 = 35 passes 34, so this card is sliding
    // out when the next one is shown.
    card().addScroll(-20, 0);
    card().addScroll(-10, 0);
    card().addScroll(-5, 0);
    thumbnail.show(image, std::nullopt, QStringLiteral("/tmp/c.png"), nullptr);
    ScreenshotThumbnailView* newer = thumbnail.panel();
    // Runs past the end of the older card's slide, which must close only its own card and leave
    // the newer one.
    scheduler.advance(C::kSlideOutSeconds);
    EXPECT_EQ(thumbnail.panel(), newer);
}

TEST_F(ThumbnailTest, TheCardIsAveragedDownAndACopyReadsTheFullPictureAgain) {
    // Stripes two pixels wide: a copy ten times smaller made by sampling
    // (a painter's filtered drawing looks at the two pixels nearest each
    // point) is black and white columns; averaged, every column is grey.
    QImage stripes(2400, 1600, QImage::Format_RGB32);
    for (int y = 0; y < stripes.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(stripes.scanLine(y));
        for (int x = 0; x < stripes.width(); ++x) row[x] = x % 4 < 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    thumbnail.show(stripes, std::nullopt, QStringLiteral("/nowhere/stripes.png"), nullptr);
    const QImage shown = card().image();
    ASSERT_EQ(shown.size(), QSize(240, 160));
    // Ten source columns go into each card column, and six or four of them are white. A plain
    // average is therefore 153 or 102, both within 40 of 128, while a sampled column would be near
    // 0 or 255.
    for (int x = 0; x < shown.width(); ++x)
        EXPECT_NEAR(qGray(shown.pixel(x, shown.height() / 2)), 128, 40) << "column " << x;

    // Given only a smaller picture, the card copies the file's own.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Screenshot.jpg"));
    ASSERT_TRUE(stripes.save(path, "JPEG"));
    // The last argument gives the file's own size, which tells the controller that the picture
    // passed in is a reduced one.
    thumbnail.show(stripes.scaled(480, 320), std::nullopt, path, nullptr, QSize(2400, 1600));
    click({40, 100}, Qt::ControlModifier);
    EXPECT_EQ(hud.message(), QStringLiteral("Screenshot copied"));
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    // Both forms on the clipboard must have the full size, since a program that pastes may take
    // either. JPEG changes pixel values, so only sizes are compared.
    EXPECT_EQ(QImage::fromData(copied->data(QStringLiteral("image/png"))).size(), QSize(2400, 1600));
    EXPECT_EQ(qvariant_cast<QImage>(copied->imageData()).size(), QSize(2400, 1600));
}

}  // namespace
}  // namespace tolva
