/*
 * Drives the fake clock by hand and checks which callbacks have run after each step. Time moves
 * only through advance(), so the results do not depend on the machine's speed.
 */
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/fake_scheduler.h"

namespace tolva {
namespace {

TEST(FakeSchedulerTest, RunsTasksInDueOrderOnlyWhenTimeAdvances) {
    FakeScheduler s;
    std::vector<int> ran;
    s.schedule(0.3, [&] { ran.push_back(3); });
    s.schedule(0.1, [&] { ran.push_back(1); });
    // Due at the same moment as the task before it, so the order of scheduling decides: 1, then 2.
    s.schedule(0.1, [&] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty());
    s.advance(0.1);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    s.advance(0.25);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_DOUBLE_EQ(s.now(), 0.35);
}

TEST(FakeSchedulerTest, TasksScheduledWhileAdvancingRunWithinTheStep) {
    FakeScheduler s;
    int count = 0;
    std::function<void()> tick = [&] {
        ++count;
        s.schedule(0.1, tick);
    };
    s.schedule(0.1, tick);
    // The ticks fall at 0.1, 0.2 and 0.3; the next, at 0.4, lies beyond the step and stays
    // pending.
    s.advance(0.35);
    EXPECT_EQ(count, 3);
}

TEST(ScheduledTaskTest, RestartingDebouncesAndDestroyingCancels) {
    FakeScheduler s;
    int fired = 0;
    {
        ScheduledTask task(s);
        for (int i = 0; i < 10; ++i) {
            // Each start replaces the pending one. Only 0.1 passes between restarts, so the delay
            // of 0.35 never runs out inside the loop.
            task.start(0.35, [&] { ++fired; });
            s.advance(0.1);
        }
        EXPECT_EQ(fired, 0);
        s.advance(0.35);
        EXPECT_EQ(fired, 1);
        EXPECT_FALSE(task.isPending());
        // Still pending when the block ends; the destructor cancels it, so advancing by 5 fires
        // nothing.
        task.start(1, [&] { ++fired; });
    }
    s.advance(5);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(s.pendingCount(), 0u);
}

}  // namespace
}  // namespace tolva
