#include "platform/linux/program_module.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>

namespace tolva {
namespace {

// The text-recognition module of this build: it brings Tesseract, which the
// C library keeps mapped once loaded.
const QString kModule = QStringLiteral(TOLVA_OCR_MODULE);

// Calls `each` with the start, end and resident and written kilobytes of every
// mapping of this process whose file name contains `library` and that is not
// writable (code and constants).
void forEachReadOnlyMapping(const char* library,
                            const std::function<void(std::uintptr_t, std::uintptr_t, long, long)>& each) {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    ASSERT_TRUE(smaps.open(QIODevice::ReadOnly));
    bool ours = false;
    std::uintptr_t start = 0, end = 0;
    long rss = 0;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 2) continue;
        if (f[0].contains('-') && !f[0].endsWith(':')) {
            ours = f.size() > 5 && f[5].contains(library) && !f[1].contains('w');
            start = std::uintptr_t(f[0].split('-')[0].toULongLong(nullptr, 16));
            end = std::uintptr_t(f[0].split('-')[1].toULongLong(nullptr, 16));
        } else if (ours && f[0] == "Rss:") {
            rss = f[1].toLong();
        } else if (ours && f[0] == "Anonymous:") {
            each(start, end, rss, f[1].toLong());
        }
    }
}

// Resident kilobytes of `library`'s pages never written.
long cleanResidentKb(const char* library) {
    long total = 0;
    forEachReadOnlyMapping(library, [&](std::uintptr_t, std::uintptr_t, long rss, long anonymous) {
        if (anonymous == 0) total += rss;
    });
    return total;
}

// Reads a byte of every page of `library`'s code and constants, as running
// it would.
void touch(const char* library) {
    const long page = sysconf(_SC_PAGESIZE);
    forEachReadOnlyMapping(library, [&](std::uintptr_t start, std::uintptr_t end, long, long) {
        for (std::uintptr_t p = start; p < end; p += std::uintptr_t(page))
            (void)*reinterpret_cast<const volatile char*>(p);
    });
}

bool mapped(const QString& path) {
    const std::vector<QString> files = ProgramModule::mappedFiles();
    return std::find(files.begin(), files.end(), QFileInfo(path).canonicalFilePath()) != files.end();
}

// The first path that holds the module opens it; closing unmaps the module
// and hands back the pages of the library it brought, which stays mapped, at
// the first closing and at every later one (the library was there before the
// later openings).
TEST(ProgramModuleTest, ClosingHandsBackTheLibrariesTheModuleBroughtAtEveryOpening) {
    ProgramModule module({QStringLiteral("/nonexistent/tarnwick-ocr.so"), kModule});
    EXPECT_FALSE(module.isOpen());
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        QStringList problems;
        ASSERT_NE(module.open("tolva_ocr_backend", &problems), nullptr) << problems.join("; ").toStdString();
        EXPECT_TRUE(problems.isEmpty()) << "a path with nothing there is no problem";
        EXPECT_TRUE(module.isOpen());
        EXPECT_TRUE(mapped(kModule));
        touch("libtesseract");
        ASSERT_GT(cleanResidentKb("libtesseract"), 1024);

        module.close();
        EXPECT_FALSE(module.isOpen());
        EXPECT_FALSE(mapped(kModule));
        EXPECT_EQ(cleanResidentKb("libtesseract"), 0);
    }
    EXPECT_EQ(module.timesOpened(), 2);

    QStringList problems;
    EXPECT_EQ(module.open("no_such_entry", &problems), nullptr);
    EXPECT_FALSE(module.isOpen());
    EXPECT_EQ(problems.size(), 1);
}

}  // namespace
}  // namespace tolva
