#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tolva {

// The pages of files (libraries, fonts, data) this process has in its
// resident set while idle, and a way to hand back the others. A feature used
// once touches megabytes of Qt, ICU and font files that the idle program
// never needs again; those pages stay mapped in the process until the kernel
// runs short of memory. Handing back a page of a file this process has
// never written loses nothing: it stays in the page cache and comes back on
// the next touch as a minor fault.
//
// Only mappings this process cannot write (code, constants, read-only data
// files) are touched, and of them only pages that are still the file's own:
// a page written before it was made read-only (relocated constants) is a
// private copy and stays. Not thread-safe; the GUI thread owns it.
class IdleFilePages {
public:
    // Notes which file pages are resident now (the idle set).
    void noteIdleSet();
    bool hasIdleSet() const { return noted_; }
    // Hands back the resident file pages that were not in the idle set; the
    // bytes handed back. Nothing before the idle set is noted.
    std::size_t releaseSinceIdle();

    // Whether the page at `address` is in this process's resident set now.
    static bool isResident(const void* address);

private:
    struct Mapping {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        std::uint64_t offset = 0;
        std::uint64_t inode = 0;
        // One flag a page: resident when the idle set was noted.
        std::vector<bool> resident;
    };
    std::vector<Mapping> idle_;
    bool noted_ = false;
};

}  // namespace tolva
