/*
 * Hands memory back to the system in stages as the program goes quiet. A buffer returning to the
 * pool, or a window being hidden once windows are watched, restarts the timers. The short period
 * empties the pool, runs its callbacks and trims the heap; the longer ones run callbacks of their
 * own, and the long one also drops file pages touched since the idle set was noted. Apart from
 * that, the allocator's process-wide thresholds are switched under one mutex, and fresh buffers
 * can be populated ahead of use, on other threads if wanted.
 */
#include "platform/linux/memory_return.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <system_error>

#include <QApplication>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QEvent>
#include <QLoggingCategory>
#include <QPixmapCache>
#include <QPointer>
#include <QWidget>

namespace tolva {

namespace {

Q_LOGGING_CATEGORY(lcMemory, "com.brellin.tarnwick.app", QtInfoMsg)

// The C library's defaults; a mapping threshold set by the program also
// keeps the library from raising either after large frees.
constexpr int kMmapThreshold = 128 * 1024;
constexpr int kTrimThreshold = 128 * 1024;

// Guards the two values below together with the mallopt calls that depend on them, since HeapKept
// may come and go on any thread.
std::mutex keptMutex;
int keptCount = 0;
bool largeBlocksReturned = false;

}  // namespace

void MemoryReturn::returnLargeBlocksOnFree() {
    // Setting the threshold also stops the C library from raising it after
    // each large free, which is what lets freed image buffers pile up in
    // the heap.
    std::lock_guard lock(keptMutex);
    // Recorded even while a HeapKept lives: the threshold is then left alone, and the last
    // HeapKept to go applies it.
    largeBlocksReturned = true;
    if (keptCount == 0) mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
}

MemoryReturn::HeapKept::HeapKept() {
    std::lock_guard lock(keptMutex);
    // Only the step from 0 to 1 changes the settings; nested ones just count.
    if (keptCount++ > 0) return;
    // The largest the library takes: its heaps are at most 64 MB.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
}

MemoryReturn::HeapKept::~HeapKept() {
    std::lock_guard lock(keptMutex);
    // With two alive, the first to go takes the count from 2 to 1 and changes nothing; the second
    // restores the thresholds.
    if (--keptCount > 0) return;
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    if (largeBlocksReturned) mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
}

void MemoryReturn::trimHeap() { malloc_trim(0); }

void MemoryReturn::populate(void* addr, std::size_t bytes) {
    if (!addr || !bytes) return;
    static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // madvise takes only a page-aligned start, so it is rounded down and the length grows to
    // match: with 4096-byte pages, 0x100 bytes at 0x1234 become 0x334 bytes from 0x1000.
    // Populating leaves contents as they are, so neighbours on the first page are unharmed.
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(addr) & ~(page - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(addr) + bytes;
    madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

MemoryReturn::PopulateAside::PopulateAside(void* addr, std::size_t bytes, std::size_t parts,
                                           std::function<void()> first) {
    if (!addr || !bytes || !parts) return;
    static const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    // Rounded up to whole pages, so slices of a page-aligned buffer share no page. 10000 bytes in
    // 2 parts with 4096-byte pages: 5000 becomes 8192, giving slices of 8192 and 1808 bytes.
    const std::size_t part = (bytes / parts + page - 1) / page * page;
    auto* start = static_cast<char*>(addr);
    try {
        for (std::size_t at = 0; at < bytes; at += part) {
            // Everything is captured by value, so moving the object does not disturb running
            // threads. Each has its own copy of `first`, but the copies may run at the same time.
            threads_.emplace_back([p = start + at, n = std::min(part, bytes - at), first] {
                if (first) first();
                populate(p, n);
            });
        }
    } catch (const std::system_error&) {
        // The threads started take their slices; the rest is faulted in
        // where it is first written.
    }
}

MemoryReturn::PopulateAside& MemoryReturn::PopulateAside::operator=(PopulateAside&& other) noexcept {
    if (this != &other) {
        // Joined before being replaced: destroying a std::thread that is still joinable ends the
        // program.
        finish();
        threads_ = std::move(other.threads_);
    }
    return *this;
}

void MemoryReturn::PopulateAside::finish() {
    for (std::thread& t : threads_) t.join();
    // Emptied so that running() turns false and a second call, such as the destructor's, finds
    // nothing to join.
    threads_.clear();
}

MemoryReturn::MemoryReturn(ImageBufferPool& pool, IScheduler& scheduler, double seconds, double longSeconds,
                           double longestSeconds)
    : pool_(pool),
      release_(scheduler),
      longRelease_(scheduler),
      longestRelease_(scheduler),
      noteIdle_(scheduler),
      seconds_(seconds),
      longSeconds_(longSeconds),
      longestSeconds_(longestSeconds) {
    // A buffer may come back on the capture thread: the wait restarts on
    // ours.
    QPointer<MemoryReturn> self(this);
    pool_.setOnReturn([self] {
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self) self->restartQuietPeriod();
            },
            Qt::QueuedConnection);
    });
}

MemoryReturn::~MemoryReturn() {
    pool_.setOnReturn(nullptr);
    // The application object may already be gone when this is destroyed.
    if (watchingWindows_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void MemoryReturn::restartQuietPeriod() {
    release_.start(seconds_, [this] { quietPeriodEnded(); });
    // A pending idle note counts too, as the set may be noted before the long period ends.
    if (longReleases_.empty() && !idleFiles_.hasIdleSet() && !noteIdle_.isPending()) return;
    longRelease_.start(longSeconds_, [this] { longQuietPeriodEnded(); });
    if (!longestReleases_.empty())
        longestRelease_.start(longestSeconds_, [this] { longestQuietPeriodEnded(); });
}

void MemoryReturn::longestQuietPeriodEnded() {
    for (const auto& release : longestReleases_) release();
    qCDebug(lcMemory, "Longest quiet period over");
}

void MemoryReturn::longQuietPeriodEnded() {
    for (const auto& release : longReleases_) release();
    trimHeap();
    // Last, so that what the releases touched goes too.
    QElapsedTimer timer;
    timer.start();
    const std::size_t bytes = idleFiles_.releaseSinceIdle();
    qCDebug(lcMemory,
            "Long quiet period over; handed back %zu kB of file pages touched since idle in %lld ms",
            bytes / 1024, static_cast<long long>(timer.elapsed()));
}

void MemoryReturn::noteIdleSetAfter(double seconds) {
    // The first call wins: later ones neither move the pending note nor replace a set already
    // noted.
    if (idleFiles_.hasIdleSet() || noteIdle_.isPending()) return;
    noteIdle_.start(seconds, [this] {
        QElapsedTimer timer;
        timer.start();
        idleFiles_.noteIdleSet();
        qCDebug(lcMemory, "Noted the file pages of the idle program in %lld ms",
                static_cast<long long>(timer.elapsed()));
    });
}

void MemoryReturn::quietPeriodEnded() {
    pool_.releaseIdle();
    for (const auto& release : releases_) release();
    if (watchingWindows_) {
        releaseHiddenWindowBuffers();
        // Styles and icons keep what they drew there; it is drawn again
        // when next needed.
        QPixmapCache::clear();
    }
    // After all the releases, because a trim can only return what is already free.
    trimHeap();
}

// Callbacks run in the order added and are never removed, so what they capture must stay valid as
// long as this object. They must not add another to the same list while it is being run through.
void MemoryReturn::alsoRelease(std::function<void()> release) { releases_.push_back(std::move(release)); }

void MemoryReturn::alsoReleaseAfterLongQuiet(std::function<void()> release) {
    longReleases_.push_back(std::move(release));
}

void MemoryReturn::alsoReleaseAfterLongestQuiet(std::function<void()> release) {
    longestReleases_.push_back(std::move(release));
}

void MemoryReturn::watchWindows() {
    // Without an application nothing is marked, so a later call can still succeed.
    if (watchingWindows_ || !QCoreApplication::instance()) return;
    watchingWindows_ = true;
    QCoreApplication::instance()->installEventFilter(this);
}

bool MemoryReturn::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees events of all kinds of objects, so the widget check must come before the
    // cast. Child widgets hiding inside a window do not count.
    if (event->type() == QEvent::Hide && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow())
        restartQuietPeriod();
    return false;
}

void MemoryReturn::releaseHiddenWindowBuffers() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) continue;
        QBackingStore* store = window->backingStore();
        // Skips stores that are empty or already shrunk: 800 x 600 is cut to 1 x 1 once and passed
        // over from then on.
        if (!store || store->size().width() * store->size().height() <= 1) continue;
        store->resize(QSize(1, 1));
    }
}

}  // namespace tolva
