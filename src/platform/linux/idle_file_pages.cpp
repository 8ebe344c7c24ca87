#include "platform/linux/idle_file_pages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include <QFile>

namespace tolva {

namespace {

// /proc/self/pagemap: one 64-bit entry a page.
constexpr std::uint64_t kPresent = 1ull << 63;
// The page is the file's own page (or shared memory), not a private copy.
constexpr std::uint64_t kFilePage = 1ull << 61;
// Read in pieces, so that a large mapping needs no large buffer.
constexpr std::size_t kEntriesARead = 4096;

std::uintptr_t pageSize() {
    static const std::uintptr_t size = std::uintptr_t(sysconf(_SC_PAGESIZE));
    return size;
}

struct FileMapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    std::uint64_t offset = 0;
    std::uint64_t inode = 0;
};

// The mappings of regular files this process cannot write. Devices, shared
// memory (memfd, SysV, /dev/shm) and deleted files are left out: their pages
// are not a file's to read in again, or not ours to judge.
std::vector<FileMapping> readOnlyFileMappings() {
    std::vector<FileMapping> out;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // start-end perms offset dev inode path
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || !fields[5].startsWith('/')) continue;
        const QByteArray& perms = fields[1];
        if (perms.size() < 4 || perms[1] == 'w') continue;
        const QByteArray path = fields.mid(5).join(' ');
        if (path.startsWith("/dev/") || path.startsWith("/memfd:") || path.startsWith("/SYSV") ||
            path.endsWith("(deleted)"))
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        FileMapping m;
        m.start = std::uintptr_t(range.value(0).toULongLong(nullptr, 16));
        m.end = std::uintptr_t(range.value(1).toULongLong(nullptr, 16));
        m.offset = fields[2].toULongLong(nullptr, 16);
        m.inode = fields[4].toULongLong();
        if (m.inode == 0 || m.end <= m.start) continue;
        out.push_back(m);
    }
    return out;
}

// The pagemap entries of [start, end), pages in order; empty if unreadable.
class PageMap {
public:
    PageMap() : fd_(::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC)) {}
    ~PageMap() {
        if (fd_ >= 0) ::close(fd_);
    }
    PageMap(const PageMap&) = delete;
    PageMap& operator=(const PageMap&) = delete;

    std::vector<std::uint64_t> entries(std::uintptr_t start, std::uintptr_t end) const {
        std::vector<std::uint64_t> out;
        if (fd_ < 0) return out;
        const std::size_t pages = (end - start) / pageSize();
        out.resize(pages);
        for (std::size_t done = 0; done < pages;) {
            const std::size_t count = std::min(kEntriesARead, pages - done);
            const off_t at = off_t((start / pageSize() + done) * sizeof(std::uint64_t));
            const ssize_t read = ::pread(fd_, out.data() + done, count * sizeof(std::uint64_t), at);
            if (read <= 0) return {};
            done += std::size_t(read) / sizeof(std::uint64_t);
        }
        return out;
    }

private:
    int fd_;
};

}  // namespace

bool IdleFilePages::isResident(const void* address) {
    const auto page = reinterpret_cast<std::uintptr_t>(address) & ~(pageSize() - 1);
    const std::vector<std::uint64_t> entry = PageMap().entries(page, page + pageSize());
    return !entry.empty() && (entry[0] & kPresent);
}

void IdleFilePages::noteIdleSet() {
    const PageMap pageMap;
    idle_.clear();
    for (const FileMapping& m : readOnlyFileMappings()) {
        Mapping noted{m.start, m.end, m.offset, m.inode, {}};
        const std::vector<std::uint64_t> entries = pageMap.entries(m.start, m.end);
        noted.resident.resize(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) noted.resident[i] = (entries[i] & kPresent) != 0;
        idle_.push_back(std::move(noted));
    }
    std::sort(idle_.begin(), idle_.end(),
              [](const Mapping& a, const Mapping& b) { return a.start < b.start; });
    noted_ = true;
}

std::size_t IdleFilePages::releaseSinceIdle() {
    if (!noted_) return 0;
    const PageMap pageMap;
    const std::uintptr_t page = pageSize();
    std::size_t released = 0;
    for (const FileMapping& m : readOnlyFileMappings()) {
        const std::vector<std::uint64_t> entries = pageMap.entries(m.start, m.end);
        if (entries.empty()) continue;
        // Whether page `i` of this mapping was resident at idle: the same
        // file at the same place then (a library closed and opened again
        // elsewhere is new).
        auto wasIdle = [&](std::size_t i) {
            const std::uintptr_t address = m.start + i * page;
            auto it = std::upper_bound(idle_.begin(), idle_.end(), address,
                                       [](std::uintptr_t a, const Mapping& n) { return a < n.start; });
            if (it == idle_.begin()) return false;
            const Mapping& n = *std::prev(it);
            if (address >= n.end || n.inode != m.inode) return false;
            if (n.start - n.offset != m.start - m.offset) return false;
            return bool(n.resident[(address - n.start) / page]);
        };
        std::size_t runStart = 0, runLength = 0;
        auto flush = [&] {
            if (runLength == 0) return;
            if (madvise(reinterpret_cast<void*>(m.start + runStart * page), runLength * page,
                        MADV_DONTNEED) == 0)
                released += runLength * page;
            runLength = 0;
        };
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const bool handBack = (entries[i] & kPresent) && (entries[i] & kFilePage) && !wasIdle(i);
            if (!handBack) {
                flush();
                continue;
            }
            if (runLength == 0) runStart = i;
            ++runLength;
        }
        flush();
    }
    return released;
}

}  // namespace tolva
