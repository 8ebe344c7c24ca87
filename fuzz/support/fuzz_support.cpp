#include "support/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QSaveFile>
#include <QTemporaryDir>

namespace tolva::fuzz {

namespace {

QTemporaryDir* root() {
    // /dev/shm keeps the file traffic of file-based targets off the disk.
    static QTemporaryDir* dir = [] {
        const QString base =
            QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        auto* d = new QTemporaryDir(base + QStringLiteral("/tolva-fuzz-XXXXXX"));
        if (!d->isValid()) {
            std::fprintf(stderr, "fuzz: no temporary folder\n");
            std::abort();
        }
        return d;
    }();
    return dir;
}

}  // namespace

void failed(const char* what, const char* condition, const char* file, int line) {
    std::fprintf(stderr, "\n==fuzz property failed: %s\n  (%s at %s:%d)\n", what, condition, file, line);
    std::fflush(stderr);
    std::abort();
}

QString freshFolder() {
    const QString path = root()->path() + QStringLiteral("/work");
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(bytes) == bytes.size();
}

std::optional<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

QStringList filesStartingWith(const QString& folder, const QString& prefix) {
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(prefix)) found << QDir(folder).filePath(name);
    return found;
}

std::optional<nlohmann::ordered_json> parseJson(const QByteArray& bytes) {
    auto parsed =
        nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

}  // namespace tolva::fuzz

// Before the first input: the offscreen Qt platform, a home and XDG folders
// of the run's own (nothing a target does reaches the user's files), one
// application object for the targets that paint or decode images, and the
// same font on every machine.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    using namespace tolva::fuzz;
    const QString home = root()->path() + QStringLiteral("/home");
    QDir().mkpath(home);
    qputenv("HOME", QFile::encodeName(home));
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = home + QLatin1Char('/') + QString::fromLatin1(name).toLower();
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, QFile::encodeName(dir));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's warnings about odd input would flood the fuzzer's output.
    qputenv("QT_LOGGING_RULES", "*=false");
    static QApplication* app = new QApplication(*argc, *argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    (void)app;
    return 0;
}

// Fontconfig keeps its caches to the end of the process on purpose; they are
// not leaks of ours. Built in, so a reproduction needs no environment.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
