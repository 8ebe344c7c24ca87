/*
 * Checks the undo history's limits on count and bytes and how undo and redo hand pictures to each
 * other. The caller holds the current picture: it pushes it before an edit and passes it to undo
 * or redo, which keeps it for the opposite direction and returns the one to show. Each test
 * picture carries its number in its colour, so the tests can tell which ones survived.
 */
#include <gtest/gtest.h>

#include "screenshot/screenshot_undo_history.h"

namespace tolva {
namespace {

// The number is stored as the red value, so it must stay within 0 to 255. The colour is opaque, so
// premultiplying does not alter it.
QImage picture(int id, int side = 4) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgb(id, 0, 0));
    return image;
}

int idOf(const QImage& image) { return qRed(image.pixel(0, 0)); }

TEST(ScreenshotUndoHistoryTest, KeepsTheSixteenNewestPicturesAndRedoGivesBackWhatUndoTook) {
    ScreenshotUndoHistory history;
    QImage current = picture(0);
    // Pushes pictures 0 to 16 and leaves 17 as the current one. The seventeenth push drops picture
    // 0.
    for (int i = 1; i <= 17; ++i) {
        history.push(current);
        current = picture(i);
    }
    EXPECT_EQ(history.undoCount(), 16);
    std::vector<int> seen;
    while (auto previous = history.undo(current)) {
        current = *previous;
        seen.push_back(idOf(current));
    }
    EXPECT_EQ(seen.size(), 16u);
    EXPECT_EQ(seen.back(), 1);  // picture 0 is gone
    // An undo with nothing left must not store the current picture for redo, or the redo below
    // would return 1 instead of 2.
    EXPECT_FALSE(history.undo(current));
    auto next = history.redo(current);
    ASSERT_TRUE(next);
    EXPECT_EQ(idOf(*next), 2);
    EXPECT_EQ(history.undoCount(), 1);
}

TEST(ScreenshotUndoHistoryTest, ANewEditForgetsWhatWasTakenBack) {
    ScreenshotUndoHistory history;
    history.push(picture(1));
    auto previous = history.undo(picture(2));
    ASSERT_TRUE(previous);
    EXPECT_TRUE(history.canRedo());
    history.push(*previous);
    EXPECT_FALSE(history.canRedo());
}

TEST(ScreenshotUndoHistoryTest, TheByteBudgetDropsTheOldestButAlwaysKeepsTheNewest) {
    const std::int64_t one = picture(0, 100).sizeInBytes();
    // A 100 × 100 picture takes 40,000 bytes, so the budget is 120,000. After five pushes only 3,
    // 4 and 5 remain, well under the limit of 16.
    ScreenshotUndoHistory history(16, 3 * one);
    for (int i = 1; i <= 5; ++i) history.push(picture(i, 100));
    EXPECT_EQ(history.undoCount(), 3);
    EXPECT_LE(history.undoBytes(), 3 * one);
    auto previous = history.undo(picture(9, 100));
    ASSERT_TRUE(previous);
    EXPECT_EQ(idOf(*previous), 5);

    // The budget is below the size of a single picture, yet the newest is kept so that the last
    // edit can still be undone.
    ScreenshotUndoHistory tight(16, one / 2);
    tight.push(picture(7, 100));
    tight.push(picture(8, 100));
    EXPECT_EQ(tight.undoCount(), 1);
    EXPECT_EQ(idOf(*tight.undo(picture(9, 100))), 8);
}

}  // namespace
}  // namespace tolva
