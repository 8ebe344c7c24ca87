#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>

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
    ScreenshotThumbnailView& card() { return *thumbnail.panel(); }
    void click(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QPointF releaseAt = {-1, -1}) {
        if (releaseAt.x() < 0) releaseAt = at;
        QMouseEvent press(QEvent::MouseButtonPress, at, card().mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, modifiers);
        QApplication::sendEvent(&card(), &press);
        if (!thumbnail.panel()) return;
        if (releaseAt != at) {
            QMouseEvent move(QEvent::MouseMove, releaseAt, card().mapToGlobal(releaseAt), Qt::NoButton,
                             Qt::LeftButton, modifiers);
            QApplication::sendEvent(&card(), &move);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, releaseAt, card().mapToGlobal(releaseAt),
                            Qt::LeftButton, Qt::NoButton, modifiers);
        QApplication::sendEvent(&card(), &release);
    }

    QImage image{QSize(400, 300), QImage::Format_RGB32};
    FakeScheduler scheduler;
    HUD hud{scheduler, [] { return false; }, [] { return QPoint(10, 10); }};
    C thumbnail{scheduler, hud, QGuiApplication::clipboard()};
    std::vector<QString> edited;
};

TEST_F(ThumbnailTest, ShowingANewCardReplacesTheOldAndACtrlClickCopiesWithoutClosing) {
    thumbnail.show(image, QByteArray("png bytes"), QStringLiteral("/tmp/a.png"), nullptr);
    ScreenshotThumbnailView* first = thumbnail.panel();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(card().size(), QSize(222, 168));  // 213.3 × 160 and the margin
    EXPECT_FALSE(card().testAttribute(Qt::WA_WState_Hidden));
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
    EXPECT_EQ(edited, std::vector<QString>{QStringLiteral("/tmp/b.png")});
}

TEST_F(ThumbnailTest, TheCloseBoxAndSwipesDismissAndANewerCardSurvivesAnOlderSlide) {
    thumbnail.show(image, std::nullopt, QStringLiteral("/tmp/a.png"), nullptr);
    click({double(card().width() - 5), 5});
    EXPECT_EQ(thumbnail.panel(), nullptr);
    EXPECT_TRUE(edited.empty());

    thumbnail.show(image, std::nullopt, QStringLiteral("/tmp/a.png"), nullptr);
    card().addScroll(5, 30);  // vertical: ignored
    card().addScroll(20, 0);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    card().addScroll(20, 0);  // 40 ≥ 34: slides out to the right
    ASSERT_NE(thumbnail.panel(), nullptr);
    scheduler.advance(C::kSlideOutSeconds);
    EXPECT_EQ(thumbnail.panel(), nullptr);

    thumbnail.show(image, std::nullopt, QStringLiteral("/tmp/a.png"), nullptr);
    card().addScroll(-20, 0);
    card().addScroll(-10, 0);
    card().addScroll(-5, 0);
    thumbnail.show(image, std::nullopt, QStringLiteral("/tmp/c.png"), nullptr);
    ScreenshotThumbnailView* newer = thumbnail.panel();
    scheduler.advance(C::kSlideOutSeconds);
    EXPECT_EQ(thumbnail.panel(), newer);
}

}  // namespace
}  // namespace tolva
