#include "platform/linux/program_module.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

#include <QFile>
#include <QLibrary>

namespace tolva {

namespace {

#ifndef MADV_PAGEOUT
#define MADV_PAGEOUT 21
#endif

struct Mapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    bool writable = false;
    // Pages of it this process has written (copies of its own).
    long anonymousKb = 0;
    QString path;
};

// The file mappings of this process; with `detailed`, from smaps, with what
// of each was written.
std::vector<Mapping> mappings(bool detailed = false) {
    std::vector<Mapping> out;
    QFile maps(detailed ? QStringLiteral("/proc/self/smaps") : QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return out;
    bool inFile = false;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        // start-end perms offset dev inode path, then (smaps) "Field: n kB"
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.isEmpty()) continue;
        if (fields[0].endsWith(':')) {
            if (inFile && fields[0] == "Anonymous:" && fields.size() > 1) out.back().anonymousKb = fields[1].toLong();
            continue;
        }
        inFile = false;
        if (fields.size() < 6 || !fields[5].startsWith('/')) continue;
        const QList<QByteArray> range = fields[0].split('-');
        if (range.size() != 2) continue;
        Mapping m;
        m.start = std::uintptr_t(range[0].toULongLong(nullptr, 16));
        m.end = std::uintptr_t(range[1].toULongLong(nullptr, 16));
        m.writable = fields[1].contains('w');
        m.path = QString::fromLocal8Bit(fields.mid(5).join(' '));
        out.push_back(std::move(m));
        inFile = true;
    }
    return out;
}

}  // namespace

ProgramModule::ProgramModule(QStringList paths) : paths_(std::move(paths)) {}

ProgramModule::~ProgramModule() = default;

std::vector<QString> ProgramModule::mappedFiles() {
    std::vector<QString> files;
    for (const Mapping& m : mappings()) files.push_back(m.path);
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

bool ProgramModule::isOpen() const { return library_ != nullptr; }

void* ProgramModule::open(const char* symbol, QStringList* problems) {
    if (library_) return reinterpret_cast<void*>(library_->resolve(symbol));
    const std::vector<QString> before = mappedFiles();
    for (const QString& path : paths_) {
        if (!QFile::exists(path)) continue;
        auto library = std::make_unique<QLibrary>(path);
        if (!library->load()) {
            if (problems) *problems << library->errorString();
            continue;
        }
        if (QFunctionPointer entry = library->resolve(symbol)) {
            library_ = std::move(library);
            ++opened_;
            before_ = before;
            return reinterpret_cast<void*>(entry);
        }
        library->unload();
        if (problems) *problems << QStringLiteral("%1 has no entry point").arg(path);
    }
    return nullptr;
}

void ProgramModule::close() {
    if (!library_) return;
    library_->unload();
    library_.reset();
    // What stayed mapped of the libraries that came in while the module was
    // open (its own, and those its work loaded later, such as plug-ins)
    // gives its pages back. A part never written (code, constants) is the
    // file's own pages: dropped, they are read in again as they were, also
    // where another process maps them too. A part written once (relocated
    // constants) can only be paged out; a library's data stays.
    // Those that stayed mapped from an earlier opening were there before
    // this one, so every opening adds to what the module brought.
    const std::vector<Mapping> now = mappings(true);
    for (const Mapping& m : now)
        if (!std::binary_search(before_.begin(), before_.end(), m.path)) brought_.push_back(m.path);
    std::sort(brought_.begin(), brought_.end());
    brought_.erase(std::unique(brought_.begin(), brought_.end()), brought_.end());
    for (const Mapping& m : now) {
        if (m.writable || !std::binary_search(brought_.begin(), brought_.end(), m.path)) continue;
        madvise(reinterpret_cast<void*>(m.start), m.end - m.start,
                m.anonymousKb == 0 ? MADV_DONTNEED : MADV_PAGEOUT);
    }
    before_.clear();
}

}  // namespace tolva
