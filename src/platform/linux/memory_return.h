#pragma once

#include <functional>
#include <thread>
#include <vector>

#include <QObject>

#include "core/image_buffer_pool.h"
#include "platform/linux/idle_file_pages.h"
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
    // populate() in `parts` slices, each on a thread of its own, while the
    // caller goes on: a fresh page costs the kernel some microseconds, and
    // a display of them taken side by side is ready sooner. Each thread runs
    // `first` (when given) before it starts, such as a wait for work the
    // pages would slow. Joined by finish() or the destructor; where no
    // thread can be started the pages are left to whoever touches them
    // first. The memory must outlive it.
    class PopulateAside {
    public:
        PopulateAside() = default;
        PopulateAside(void* addr, std::size_t bytes, std::size_t parts, std::function<void()> first = {});
        ~PopulateAside() { finish(); }
        PopulateAside(PopulateAside&& other) noexcept = default;
        PopulateAside& operator=(PopulateAside&& other) noexcept;
        void finish();
        bool running() const { return !threads_.empty(); }

    private:
        std::vector<std::thread> threads_;
    };

    // Frees the idle buffers of `pool` (and trims the heap) once `seconds`
    // pass without a buffer coming back to it: buffers are reused while
    // snips follow each other and given back when the program goes quiet.
    // What is worth keeping between uses a little further apart goes once
    // `longSeconds` have passed (see `alsoReleaseAfterLongQuiet`).
    // Both must outlive this object; it must live on the GUI thread.
    MemoryReturn(ImageBufferPool& pool, IScheduler& scheduler, double seconds = kQuietSeconds,
                 double longSeconds = kLongQuietSeconds, double longestSeconds = kLongestQuietSeconds);
    ~MemoryReturn() override;

    static constexpr double kQuietSeconds = 8;
    static constexpr double kLongQuietSeconds = 30;
    // Users take snips minutes apart: what costs a snip most when made
    // afresh stays that long, not for the rest of the run.
    static constexpr double kLongestQuietSeconds = 180;
    // How long a panel that is built again on its next opening (palette,
    // calendar, settings) stays hidden before it goes, widgets and window.
    static constexpr double kHiddenPanelSeconds = 20;

    // Starts the quiet period again now (e.g. when the last pin closed).
    void restartQuietPeriod();
    // Also runs `release` at the end of each quiet period (other buffers
    // kept for reuse, such as the grabber's scratch shared-memory segments).
    void alsoRelease(std::function<void()> release);
    // Also runs `release` once the program has been quiet for the long
    // period (the grabber's segment of monitor images, kept so that snips a
    // few seconds apart need no fresh memory, not for the rest of the run).
    void alsoReleaseAfterLongQuiet(std::function<void()> release);
    // Also runs `release` once the program has been quiet for the longest
    // period (the X server's side of that segment).
    void alsoReleaseAfterLongestQuiet(std::function<void()> release);
    // Every window of this process that is hidden or closed starts the quiet
    // period too; at its end the drawing buffers of windows still hidden (a
    // panel kept for its next showing) go back, and the cache of drawn
    // pictures is emptied. Once, on the GUI thread, with a QApplication.
    void watchWindows();
    // Notes the file pages resident `seconds` from now (the program settled
    // after its start) as the idle set; from then on each long quiet period
    // also hands back the pages of files touched since (code, data and fonts
    // a feature used once), which the next use reads in again from the page
    // cache. Once.
    void noteIdleSetAfter(double seconds);
    bool hasIdleSet() const { return idleFiles_.hasIdleSet(); }
    // Gives back the drawing buffers of the top-level windows now hidden; a
    // window gets a buffer of its size again when it is next shown.
    static void releaseHiddenWindowBuffers();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void quietPeriodEnded();
    void longQuietPeriodEnded();
    void longestQuietPeriodEnded();

    ImageBufferPool& pool_;
    std::vector<std::function<void()>> releases_;
    std::vector<std::function<void()>> longReleases_;
    std::vector<std::function<void()>> longestReleases_;
    ScheduledTask release_;
    ScheduledTask longRelease_;
    ScheduledTask longestRelease_;
    ScheduledTask noteIdle_;
    IdleFilePages idleFiles_;
    double seconds_;
    double longSeconds_;
    double longestSeconds_;
    bool watchingWindows_ = false;
};

}  // namespace tolva
