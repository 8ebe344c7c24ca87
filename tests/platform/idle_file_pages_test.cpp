#include "platform/linux/idle_file_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

namespace tolva {
namespace {

const std::size_t kPage = std::size_t(sysconf(_SC_PAGESIZE));
// Far more than the kernel maps around a fault (16 pages), so that the
// touch of one page says nothing of the others.
constexpr std::size_t kPages = 64;

// A file of `kPages` pages, each filled with `fill`, mapped into this
// process (unmapped with it).
class MappedFile {
public:
    MappedFile(const QTemporaryDir& dir, const char* name, char fill, int protection = PROT_READ) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(int(kPages * kPage), fill));
        file.close();
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        void* at = mmap(nullptr, kPages * kPage, protection, MAP_PRIVATE, file.handle(), 0);
        EXPECT_NE(at, MAP_FAILED);
        bytes_ = static_cast<char*>(at);
    }
    ~MappedFile() { munmap(bytes_, kPages * kPage); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    char* page(std::size_t i) const { return bytes_ + i * kPage; }
    // Reads a byte of page `i`, which brings it into the resident set.
    char touch(std::size_t i) const { return *static_cast<volatile char*>(page(i)); }
    bool resident(std::size_t i) const { return IdleFilePages::isResident(page(i)); }

private:
    char* bytes_ = nullptr;
};

TEST(IdleFilePagesTest, HandsBackOnlyTheFilePagesTouchedSinceIdle) {
    QTemporaryDir dir;
    IdleFilePages pages;
    MappedFile idle(dir, "idle", 'i');
    MappedFile later(dir, "later", 'l');
    idle.touch(0);
    pages.noteIdleSet();

    later.touch(0);
    later.touch(40);
    MappedFile opened(dir, "opened", 'o');  // a library loaded by a feature
    opened.touch(20);
    ASSERT_TRUE(later.resident(0) && later.resident(40) && opened.resident(20));

    EXPECT_GE(pages.releaseSinceIdle(), 3 * kPage);
    EXPECT_TRUE(idle.resident(0)) << "the idle program's pages stay";
    EXPECT_FALSE(later.resident(0));
    EXPECT_FALSE(later.resident(40));
    EXPECT_FALSE(opened.resident(20));
    // Read in again as they were.
    EXPECT_EQ(later.touch(40), 'l');
    EXPECT_EQ(opened.touch(20), 'o');
    EXPECT_TRUE(later.resident(40));
}

TEST(IdleFilePagesTest, NeverHandsBackWhatThisProcessWrote) {
    QTemporaryDir dir;
    IdleFilePages pages;
    EXPECT_EQ(pages.releaseSinceIdle(), 0u) << "nothing before the idle set is noted";
    MappedFile relocated(dir, "relocated", 'f', PROT_READ | PROT_WRITE);
    MappedFile writable(dir, "writable", 'w', PROT_READ | PROT_WRITE);
    pages.noteIdleSet();

    // Written, then made read-only, as the loader does with relocated
    // constants: the written page is a private copy the file cannot give
    // back.
    std::memset(relocated.page(0), 'X', kPage);
    relocated.touch(40);
    ASSERT_EQ(mprotect(relocated.page(0), kPages * kPage, PROT_READ), 0);
    // A mapping that may still be written at any moment is left alone.
    writable.touch(0);

    pages.releaseSinceIdle();
    EXPECT_TRUE(relocated.resident(0));
    EXPECT_EQ(relocated.touch(0), 'X');
    EXPECT_EQ(relocated.page(0)[kPage - 1], 'X');
    EXPECT_FALSE(relocated.resident(40)) << "its pages never written go";
    EXPECT_TRUE(writable.resident(0));
}

}  // namespace
}  // namespace tolva
