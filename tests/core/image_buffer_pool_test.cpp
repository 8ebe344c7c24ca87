/*
 * Checks a pool that lends image buffers and takes them back once the last image sharing a buffer
 * is gone. The byte counters for lent and idle memory show where a buffer is, and comparing data
 * pointers shows whether it was used again. The tests also cover what is left out of the pool, the
 * limit on idle memory, and images that outlive the pool or are dropped on another thread.
 */
#include "core/image_buffer_pool.h"

#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace tolva {
namespace {

constexpr QSize kDisplay(1600, 900);
// Both formats requested at this size take 4 bytes per pixel, which makes 5,760,000 bytes. The
// cast comes first so that the product is computed as size_t.
constexpr std::size_t kDisplayBytes = std::size_t(1600) * 900 * 4;

TEST(ImageBufferPoolTest, TheNextImageOfASimilarSizeWritesIntoTheBufferOfTheLastOneDropped) {
    ImageBufferPool pool;
    const uchar* first = nullptr;
    {
        QImage a = pool.image(kDisplay, QImage::Format_RGB32);
        ASSERT_FALSE(a.isNull());
        a.fill(Qt::red);
        // Read through constBits(), because bits() would detach a shared image and give another
        // address.
        first = a.constBits();
        EXPECT_EQ(pool.bytesInUse(), kDisplayBytes);
        QImage shared = a;  // a copy keeps the buffer lent
        a = QImage();
        EXPECT_EQ(pool.idleBytes(), 0u);
    }
    EXPECT_EQ(pool.idleBytes(), kDisplayBytes);
    EXPECT_EQ(pool.bytesInUse(), 0u);

    QImage b = pool.image(QSize(1600, 820), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(b.constBits(), first) << "a slightly smaller image reuses the buffer";
    EXPECT_EQ(b.size(), QSize(1600, 820));
    EXPECT_EQ(b.bytesPerLine(), 1600 * 4);
    b.fill(Qt::blue);  // writable in place
    // Had the image counted as read-only or shared, filling it would have moved it to a new
    // allocation and changed this pointer.
    EXPECT_EQ(b.constBits(), first);
    EXPECT_EQ(b.pixel(10, 10), QColor(Qt::blue).rgb());
    EXPECT_EQ(pool.idleBytes(), 0u);
}

TEST(ImageBufferPoolTest, BuffersFarLargerThanAskedSmallImagesAndOtherFormatsAreNotPooled) {
    ImageBufferPool pool;
    pool.image(QSize(4000, 3000), QImage::Format_RGB32);  // dropped at once: kept
    ASSERT_EQ(pool.idleBytes(), std::size_t(4000) * 3000 * 4);
    QImage smaller = pool.image(kDisplay, QImage::Format_RGB32);
    EXPECT_EQ(pool.idleBytes(), std::size_t(4000) * 3000 * 4) << "48 MB kept for a 6 MB image";

    QImage small = pool.image(QSize(100, 100), QImage::Format_RGB32);
    QImage other = pool.image(kDisplay, QImage::Format_RGB888);
    EXPECT_FALSE(small.isNull());
    EXPECT_EQ(other.format(), QImage::Format_RGB888);
    // Still includes the buffer behind `smaller`, so the count must stay the same, not drop to
    // zero, when the two unpooled images go.
    const std::size_t before = pool.bytesInUse();
    small = QImage();
    other = QImage();
    EXPECT_EQ(pool.bytesInUse(), before);
    EXPECT_EQ(pool.idleBytes(), std::size_t(4000) * 3000 * 4);
    EXPECT_TRUE(pool.image(QSize(0, 10), QImage::Format_RGB32).isNull());
    // Without a pool, the static helper still gives an image of the requested size.
    EXPECT_TRUE(ImageBufferPool::make(nullptr, kDisplay, QImage::Format_RGB32).size() == kDisplay);
}

TEST(ImageBufferPoolTest, ReleasingIdleBuffersAndTheBoundOnWhatIsKept) {
    ImageBufferPool pool;
    int returned = 0;
    pool.setOnReturn([&] { ++returned; });
    {
        // Holding all five images at once prevents reuse, so five separate buffers exist. They
        // total 335,544,320 bytes and come back together when the vector goes out of scope; the
        // callback runs for each, including those that are not kept.
        std::vector<QImage> many;
        // 5 × 64 MB: more than is ever kept.
        for (int i = 0; i < 5; ++i) many.push_back(pool.image(QSize(4096, 4096), QImage::Format_RGB32));
    }
    EXPECT_EQ(returned, 5);
    EXPECT_LE(pool.idleBytes(), ImageBufferPool::kMostKept);
    EXPECT_GT(pool.idleBytes(), 0u);
    pool.releaseIdle();
    EXPECT_EQ(pool.idleBytes(), 0u);
}

TEST(ImageBufferPoolTest, ImagesOutliveThePoolAndComeBackFromOtherThreads) {
    auto pool = std::make_unique<ImageBufferPool>();
    QImage made;
    // Joining at once makes the write to `made` visible here and ensures that the thread is done
    // with the pool.
    std::thread([&] { made = pool->image(kDisplay, QImage::Format_RGB32); }).join();
    made.fill(Qt::green);
    QImage kept = made;
    // Moves one of the two references into the thread and drops it there; the other keeps the
    // buffer lent.
    std::thread([moved = std::move(made)]() mutable { moved = QImage(); }).join();
    EXPECT_EQ(pool->bytesInUse(), kDisplayBytes) << "still held by `kept`";
    pool.reset();
    EXPECT_EQ(kept.pixel(0, 0), QColor(Qt::green).rgb());
    kept = QImage();  // frees the buffer; must not touch the gone pool
}

}  // namespace
}  // namespace tolva
