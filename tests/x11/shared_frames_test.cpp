// The MIT-SHM frame segment on a real server, on its own: what each quiet
// spell leaves of it on either side, and when it is used again.
#include <sys/shm.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include <gtest/gtest.h>
#include <QFile>

#include "platform/x11/x11_grab_connection.h"
#include "platform/x11/x11_shared_frames.h"
#include "x11/support/waiting.h"

namespace tolva {
namespace {

// How many processes have segment `id` attached and how many of its bytes
// are resident, as the kernel lists it; nothing once it is gone.
struct SegmentState {
    long attached = 0, resident = 0;
};
std::optional<SegmentState> segmentState(int id) {
    QFile list(QStringLiteral("/proc/sysvipc/shm"));
    if (!list.open(QIODevice::ReadOnly)) return std::nullopt;
    // key shmid perms size cpid lpid nattch uid gid cuid cgid atime dtime ctime rss swap
    for (const QByteArray& line : list.readAll().split('\n').mid(1)) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 15 && f[1].toInt() == id) return SegmentState{f[6].toLong(), f[14].toLong()};
    }
    return std::nullopt;
}

constexpr std::size_t kMiB = std::size_t(1) << 20;

class SharedFramesX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.alive());
        ASSERT_TRUE(server.shmAvailable);
    }

    // Fresh frames with a frame segment of `bytes`, every page written as a
    // pass leaves it; its System V id.
    int filledFrames(std::size_t bytes) {
        frames.emplace(server);
        EXPECT_TRUE(frames->prepareFrames(bytes));
        if (!frames->frames()) return -1;
        std::memset(frames->frames()->addr, 0x5a, frames->frames()->size);
        return frames->frames()->id;
    }

    QImage readInto() {
        const auto read = frames->sendIntoFrames(server.root(), QRect(0, 0, 64, 64));
        EXPECT_TRUE(read);
        QString error;
        QImage image = read ? frames->finishIntoFrames(*read, &error) : QImage();
        EXPECT_FALSE(image.isNull()) << error.toStdString();
        return image;
    }

    X11GrabConnection server{nullptr};
    std::optional<X11SharedFrames> frames;
};

TEST_F(SharedFramesX11Test, AfterTheLongestQuietTheServerKeepsOnlyTheFirstFewMiB) {
    const struct {
        const char* story;
        std::size_t bytes;
        long kept;
    } cases[] = {
        {"a segment larger than what is kept loses the rest", 32 * kMiB,
         long(X11SharedFrames::kServerKeepsBytes)},
        {"a segment smaller than that is kept whole", 4 * kMiB, long(4 * kMiB)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const int id = filledFrames(c.bytes);
        ASSERT_GE(id, 0);
        ASSERT_TRUE(frames->keepFramesInServerOnly());
        ASSERT_TRUE(test::waitFor([&] {
            const auto s = segmentState(id);
            return s && s->attached == 1;
        })) << "the server did not keep the segment alone";
        EXPECT_EQ(segmentState(id)->resident, long(c.bytes)) << "pages went before the longest quiet";

        ASSERT_TRUE(frames->releaseServerFrames());
        const auto s = segmentState(id);
        ASSERT_TRUE(s) << "the server let go of the whole segment";
        EXPECT_EQ(s->attached, 1);
        EXPECT_EQ(s->resident, c.kept);
        // A second longest quiet changes nothing.
        EXPECT_TRUE(frames->releaseServerFrames());
        EXPECT_EQ(segmentState(id)->resident, c.kept);

        // The next pass maps the kept segment here again.
        ASSERT_TRUE(frames->prepareFrames(c.bytes));
        EXPECT_EQ(frames->frames()->id, id);
        EXPECT_EQ(segmentState(id)->attached, 2);
    }
}

TEST_F(SharedFramesX11Test, ThePassAfterAQuietSpellUsesTheKeptSegmentOnlyWhereItFits) {
    const struct {
        const char* story;
        std::size_t next;
        bool same;
    } cases[] = {
        {"a pass of the same size reads into it", 8 * kMiB, true},
        {"a smaller pass reads into it", 2 * kMiB, true},
        {"a larger pass gets a fresh segment and the kept one goes", 12 * kMiB, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.story);
        const int id = filledFrames(8 * kMiB);
        ASSERT_TRUE(frames->keepFramesInServerOnly());
        ASSERT_TRUE(frames->prepareFrames(c.next));
        EXPECT_EQ(frames->frames()->id == id, c.same);
        if (!c.same) {
            EXPECT_TRUE(test::waitFor([&] { return !segmentState(id); })) << "the kept segment stayed";
        }
    }
}

TEST_F(SharedFramesX11Test, ASegmentAnImageLivesInStaysAndServesThePassAfterTheImageGoes) {
    const int first = filledFrames(4 * kMiB);
    QImage kept = readInto();
    EXPECT_FALSE(frames->keepFramesInServerOnly()) << "let go of a segment an image lives in";
    EXPECT_EQ(segmentState(first)->attached, 2);

    // The next pass, while that image lives (a scrolling capture compares
    // it with the next), reads into a second segment.
    ASSERT_TRUE(frames->prepareFrames(4 * kMiB));
    const int second = frames->frames()->id;
    EXPECT_NE(second, first);
    const QImage next = readInto();
    kept = QImage();
    // The pass after that, while the second one's image lives, reads into
    // the first again rather than into a third.
    ASSERT_TRUE(frames->prepareFrames(4 * kMiB));
    EXPECT_EQ(frames->frames()->id, first);
}

}  // namespace
}  // namespace tolva
