#include "platform/linux/memory_return.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <QBackingStore>
#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWidget>

#include "platform/fake/fake_scheduler.h"
#include "platform/screen_grabber.h"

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

// Whether a block of `bytes` allocated now is a mapping of its own (given
// back the moment it is freed) rather than a piece of the heap.
bool comesAsItsOwnMapping(std::size_t bytes) {
    const std::size_t before = mallinfo2().hblkhd;
    // Through a volatile pointer, so that the compiler keeps the pair.
    void* volatile block = std::malloc(bytes);
    const bool mapped = mallinfo2().hblkhd > before;
    std::free(block);
    return mapped;
}

constexpr std::size_t kLarge = 4 * 1024 * 1024;

// A large block that no free piece of the heap can hold. The library serves
// a request from a free piece large enough before anything else, whatever
// its mapping threshold, and what earlier code in this process freed decides
// which pieces are free: asked for more than all the heap's free memory
// together, only the threshold decides.
std::size_t largerThanTheHeapsFreeMemory() { return mallinfo2().fordblks + kLarge; }

TEST(MemoryReturnTest, LargeBlocksStayInTheHeapWhileAReadKeepsItAndGoBackOnFreeAgainAfter) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator takes no C library settings";
#endif
    MemoryReturn::returnLargeBlocksOnFree();
    EXPECT_TRUE(comesAsItsOwnMapping(largerThanTheHeapsFreeMemory()));
    {
        const MemoryReturn::HeapKept outer;
        EXPECT_FALSE(comesAsItsOwnMapping(kLarge));
        {
            const MemoryReturn::HeapKept nested;
            EXPECT_FALSE(comesAsItsOwnMapping(kLarge));
        }
        EXPECT_FALSE(comesAsItsOwnMapping(kLarge)) << "the outer one still keeps it";
    }
    // What the heap kept goes back with the next trim; blocks are mappings
    // of their own from then on.
    MemoryReturn::trimHeap();
    EXPECT_TRUE(comesAsItsOwnMapping(largerThanTheHeapsFreeMemory()));
}

// A window hidden starts the quiet period; at its end a window still hidden
// gives its drawing buffer back (one left shown keeps its own), and gets one
// of its size again when it is next shown. What waits for the long quiet
// goes only after it, counted from the last hide.
TEST(MemoryReturnTest, HiddenWindowsGiveTheirDrawingBuffersBackAfterTheQuietPeriod) {
    ImageBufferPool pool;
    FakeScheduler scheduler;
    MemoryReturn memory(pool, scheduler, 8, 30, 100);
    int longReleases = 0, longestReleases = 0;
    memory.alsoReleaseAfterLongQuiet([&] { ++longReleases; });
    memory.alsoReleaseAfterLongestQuiet([&] { ++longestReleases; });
    memory.watchWindows();
    const auto shown = [](QWidget& w) {
        w.show();
        w.repaint();
        QCoreApplication::processEvents();
    };
    QWidget panel;
    panel.resize(400, 300);
    shown(panel);
    QWidget other;
    other.resize(200, 100);
    shown(other);
    ASSERT_TRUE(panel.backingStore());
    ASSERT_EQ(panel.backingStore()->size(), QSize(400, 300));

    panel.hide();
    scheduler.advance(7);
    EXPECT_EQ(panel.backingStore()->size(), QSize(400, 300)) << "kept for a quick return";
    scheduler.advance(2);
    EXPECT_EQ(panel.backingStore()->size(), QSize(1, 1));
    EXPECT_EQ(other.backingStore()->size(), QSize(200, 100)) << "a shown window keeps its buffer";
    EXPECT_EQ(longReleases, 0);
    scheduler.advance(22);
    EXPECT_EQ(longReleases, 1);

    shown(panel);
    EXPECT_EQ(panel.backingStore()->size(), QSize(400, 300)) << "a buffer of its size again";
    other.close();
    scheduler.advance(29);
    EXPECT_EQ(longReleases, 1) << "the long wait starts again with every hide";
    scheduler.advance(2);
    EXPECT_EQ(longReleases, 2);
    // The longest wait too, counted from the same last close.
    EXPECT_EQ(longestReleases, 0);
    scheduler.advance(68);
    EXPECT_EQ(longestReleases, 0);
    scheduler.advance(2);
    EXPECT_EQ(longestReleases, 1);
    EXPECT_EQ(longReleases, 2);
}

// A read-only mapping of a fresh file of `pages` pages; null if it fails.
class MappedFile {
public:
    MappedFile(const QString& path, std::size_t pages) : file_(path), bytes_(pages * pageSize()) {
        if (!file_.open(QIODevice::ReadWrite) ||
            file_.write(QByteArray(qsizetype(bytes_), 'x')) != qint64(bytes_) || !file_.flush())
            return;
        void* at = mmap(nullptr, bytes_, PROT_READ, MAP_PRIVATE, file_.handle(), 0);
        if (at != MAP_FAILED) data_ = static_cast<const volatile char*>(at);
    }
    ~MappedFile() {
        if (data_) munmap(const_cast<char*>(data_), bytes_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const volatile char* data() const { return data_; }
    void touch() const { (void)*data_; }
    bool resident() const { return IdleFilePages::isResident(const_cast<const char*>(data_)); }

    static std::size_t pageSize() { return std::size_t(sysconf(_SC_PAGESIZE)); }

private:
    QFile file_;
    std::size_t bytes_;
    const volatile char* data_ = nullptr;
};

// The file pages resident once the program settled are the idle set; a long
// quiet period after use hands back those touched since, not before.
TEST(MemoryReturnTest, TheLongQuietPeriodHandsBackFilePagesTouchedSinceTheProgramSettled) {
    // Two files, not two pages of one: a fault may map a whole run of a
    // file's pages at once (fault-around, large page-cache folios).
    QTemporaryDir dir;
    const MappedFile atStart(dir.filePath(QStringLiteral("settled")), 16);
    const MappedFile inUse(dir.filePath(QStringLiteral("used")), 16);
    ASSERT_TRUE(atStart.data() && inUse.data());

    ImageBufferPool pool;
    FakeScheduler scheduler;
    MemoryReturn memory(pool, scheduler, 8, 30);
    memory.noteIdleSetAfter(5);
    atStart.touch();
    scheduler.advance(5);
    ASSERT_TRUE(memory.hasIdleSet());
    ASSERT_FALSE(inUse.resident()) << "not touched before the program settled";

    inUse.touch();
    memory.restartQuietPeriod();
    scheduler.advance(9);
    EXPECT_TRUE(inUse.resident()) << "kept through the short quiet period";
    scheduler.advance(22);
    EXPECT_FALSE(inUse.resident());
    EXPECT_TRUE(atStart.resident());
}

// Pages taken aside in slices: every page of the range is resident once the
// threads are joined, whatever the range's length against the slices, and
// none past it.
TEST(MemoryReturnTest, PagesTakenAsideCoverTheWholeRangeAndNothingBeyond) {
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    struct Case {
        std::size_t pages;
        std::size_t tailBytes;  // a last page only partly in the range
        std::size_t parts;
    };
    const Case cases[] = {{1, 0, 1}, {1, 0, 4},    {3, 17, 4},    {7, 0, 7},
                          {9, 1, 4}, {1024, 0, 4}, {1025, 100, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.pages << " pages + " << k.tailBytes << " bytes in " << k.parts);
        const std::size_t bytes = k.pages * page + k.tailBytes;
        const std::size_t mapped = (bytes + page - 1) / page * page + 2 * page;
        void* area = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(area, MAP_FAILED);
        // Pages one at a time, whatever the machine's transparent huge
        // pages: a large page would bring its neighbours past the range.
        madvise(area, mapped, MADV_NOHUGEPAGE);
        {
            MemoryReturn::PopulateAside aside(area, bytes, k.parts);
            aside.finish();
            EXPECT_FALSE(aside.running());
        }
        std::vector<unsigned char> resident(mapped / page);
        ASSERT_EQ(mincore(area, mapped, resident.data()), 0);
        const std::size_t inRange = (bytes + page - 1) / page;
        for (std::size_t i = 0; i < resident.size(); ++i)
            EXPECT_EQ(resident[i] & 1, i < inRange ? 1 : 0) << "page " << i;
        munmap(area, mapped);
    }
}

// Pages taken aside after a wait take none before it ends (the X server's
// read they would slow).
TEST(MemoryReturnTest, PagesTakenAsideAfterAWaitTakeNoneBeforeItEnds) {
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = 64 * page;
    void* area = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    const auto residentPages = [&] {
        std::vector<unsigned char> resident(bytes / page);
        EXPECT_EQ(mincore(area, bytes, resident.data()), 0);
        return std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; });
    };
    auto shade = std::make_shared<GrabShade>();
    std::atomic<int> waiting{0};
    MemoryReturn::PopulateAside aside(area, bytes, 4, [shade, &waiting] {
        ++waiting;
        shade->waitRead();
    });
    // Before the threads are joined, however the test ends.
    const auto open = qScopeGuard([&] { shade->markRead(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waiting.load() < 4 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_EQ(waiting.load(), 4) << "each thread waits first";
    EXPECT_EQ(residentPages(), 0);
    EXPECT_TRUE(aside.running());
    shade->markRead();
    aside.finish();
    EXPECT_EQ(residentPages(), 64);
    munmap(area, bytes);
}

}  // namespace
}  // namespace tolva
