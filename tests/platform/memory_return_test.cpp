#include "platform/linux/memory_return.h"

#include <thread>

#include <gtest/gtest.h>
#include <QCoreApplication>

#include "platform/fake/fake_scheduler.h"

namespace tolva {
namespace {

constexpr QSize kDisplay(1600, 900);

void deliverQueuedCalls() { QCoreApplication::processEvents(); }

TEST(MemoryReturnTest, IdleBuffersGoBackOnlyAfterAQuietPeriodThatEachReturnRestarts) {
    ImageBufferPool pool;
    FakeScheduler scheduler;
    MemoryReturn memory(pool, scheduler, 8);
    int segmentReleases = 0;
    memory.alsoRelease([&] { ++segmentReleases; });

    pool.image(kDisplay, QImage::Format_RGB32);  // dropped at once
    deliverQueuedCalls();
    scheduler.advance(5);
    EXPECT_GT(pool.idleBytes(), 0u) << "kept for the next snip";

    // A second capture reuses it and gives it back from the capture thread.
    std::thread([&] { pool.image(kDisplay, QImage::Format_RGB32); }).join();
    deliverQueuedCalls();
    scheduler.advance(5);
    EXPECT_GT(pool.idleBytes(), 0u) << "the quiet period starts again with each return";
    EXPECT_EQ(segmentReleases, 0);
    scheduler.advance(3.5);
    EXPECT_EQ(pool.idleBytes(), 0u);
    EXPECT_EQ(segmentReleases, 1);

    // A buffer still in use is never taken away.
    QImage held = pool.image(kDisplay, QImage::Format_RGB32);
    memory.restartQuietPeriod();
    scheduler.advance(10);
    EXPECT_EQ(pool.bytesInUse(), std::size_t(1600) * 900 * 4);
    held.fill(Qt::red);
    EXPECT_EQ(held.pixel(3, 3), QColor(Qt::red).rgb());
}

}  // namespace
}  // namespace tolva
