#pragma once

#include <functional>
#include <vector>

#include <QObject>

#include "core/image_buffer_pool.h"
#include "platform/scheduler.h"

namespace tolva {

// How this process gives memory back to the system. Image buffers (pins,
// captures, flattened copies) come and go in sizes of hundreds of kilobytes
// to tens of megabytes; the C library's default keeps many of them in its
// heap after they are freed, where the resident set never shrinks again.
class MemoryReturn final : public QObject {
    Q_OBJECT
public:
    // Every allocation of 128 KB or more becomes a mapping of its own, which
    // goes back to the system the moment it is freed. Once, early in main().
    static void returnLargeBlocksOnFree();
    // Hands back what the heap keeps free.
    static void trimHeap();

    // While one lives, freed blocks of every size stay in the heap for the
    // next allocation instead of going back to the system at once: a text
    // recogniser's read allocates and frees large blocks by the hundred,
    // which otherwise cost some five hundred page faults every read. What
    // the heap keeps then goes back with the next trim (the program trims
    // once a quiet period passes). Any thread; they nest.
    class HeapKept {
    public:
        HeapKept();
        ~HeapKept();
        HeapKept(const HeapKept&) = delete;
        HeapKept& operator=(const HeapKept&) = delete;
    };
    // Gives the pages of [addr, addr + bytes) to this process in one call,
    // before they are written: a fresh buffer of tens of megabytes otherwise
    // takes a page fault per page, which costs more than the painting itself
    // (tens of microseconds each in a virtual machine). Nothing where the
    // kernel cannot (before Linux 5.14).
    static void populate(void* addr, std::size_t bytes);

    // Frees the idle buffers of `pool` (and trims the heap) once `seconds`
    // pass without a buffer coming back to it: buffers are reused while
    // snips follow each other and given back when the program goes quiet.
    // Both must outlive this object; it must live on the GUI thread.
    MemoryReturn(ImageBufferPool& pool, IScheduler& scheduler, double seconds = kQuietSeconds);
    ~MemoryReturn() override;

    static constexpr double kQuietSeconds = 8;

    // Starts the quiet period again now (e.g. when the last pin closed).
    void restartQuietPeriod();
    // Also runs `release` at the end of each quiet period (other buffers
    // kept for reuse, such as the grabber's shared-memory segment).
    void alsoRelease(std::function<void()> release);

private:
    ImageBufferPool& pool_;
    std::vector<std::function<void()>> releases_;
    ScheduledTask release_;
    double seconds_;
};

}  // namespace tolva
