/*
 * Saves small images through ScreenshotEditorIO::write and then looks at the disk: either the file
 * has the encoding its name asked for, or the save failed and the old bytes are unchanged. write
 * returns an optional error, so an empty result means success and ASSERT_FALSE is the check for a
 * good save. The fixture gives each test its own temporary folder and a short text that plays the
 * old file. Failures are produced for real, through permissions, a file-size limit, a missing file
 * and a loop of links, so a process-wide setting has to be put back before its test ends.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include "screenshot/screenshot_editor_io.h"

namespace tolva {
namespace {

using Target = ScreenshotEditorIO::Target;

QImage picture(QColor color = Qt::red, QSize size = QSize(64, 48)) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// A file that cannot be opened gives an empty array, which differs from `original`, so a lost file
// fails the comparison too.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function that returns void. When it fails it leaves put alone, and the
// calling test runs on.
void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Runs `write` as an ordinary user: root ignores permissions, so under root
// it runs in a child process that has given them up.
std::optional<ScreenshotEditorIOError> writeUnprivileged(
    const std::function<std::optional<ScreenshotEditorIOError>()>& write) {
    if (::geteuid() != 0) return write();
    // The child works on a copy of the parent's memory, so `write` can use what it captured, but
    // its result has to come back as an exit status.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user id is no longer root, setgid would be refused.
        // Status 3 keeps this failure apart from the results of the save.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        // _exit skips the exit handlers and the flushing of buffers copied from the parent, which
        // could otherwise print test output twice.
        const auto error = write();
        ::_exit(!error ? 0 : *error == ScreenshotEditorIOError::writeFailed ? 1 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // EXPECT rather than ASSERT, because this function returns a value.
    EXPECT_TRUE(WIFEXITED(status));
    switch (WEXITSTATUS(status)) {
        case 0:
            return std::nullopt;
        case 1:
            return ScreenshotEditorIOError::writeFailed;
        case 2:
            return ScreenshotEditorIOError::unsupportedFormat;
    }
    // Status 3 ends up here. The nullopt below would read as a successful save, so the failure has
    // to be recorded first.
    ADD_FAILURE() << "the child could not give up root";
    return std::nullopt;
}

// The reader tests the file's bytes, so this tells what was really encoded. A file it cannot read
// gives an empty name.
QByteArray formatOf(const QString& path) { return QImageReader(path).format(); }

class ScreenshotEditorIOTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    const QByteArray original = QByteArrayLiteral("the original screenshot bytes");
};

TEST_F(ScreenshotEditorIOTest, TheFormatFollowsTheFileNamesExtension) {
    struct Case {
        const char* name;
        std::optional<QByteArray> format;
    };
    for (const Case& c :
         {Case{"a.png", "png"}, Case{"a.PNG", "png"}, Case{"a.jpg", "jpeg"}, Case{"a.JPEG", "jpeg"},
          Case{"a", "png"}, Case{"a.bmp", "bmp"}, Case{"a.txt", std::nullopt}, Case{"a.pdf", std::nullopt}})
        EXPECT_EQ(ScreenshotEditorIO::formatFor(QString::fromUtf8(c.name)), c.format) << c.name;

    ASSERT_FALSE(ScreenshotEditorIO::write(picture(), path("copy.jpg")));
    EXPECT_EQ(formatOf(path("copy.jpg")), "jpeg");
    ASSERT_FALSE(ScreenshotEditorIO::write(picture(), path("copy.png")));
    EXPECT_EQ(formatOf(path("copy.png")), "png");
    // PNG loses nothing, so the colour can be compared exactly; the JPEG copy is checked for its
    // format alone.
    EXPECT_EQ(QImage(path("copy.png")).pixel(3, 3), qRgb(255, 0, 0));
}

TEST_F(ScreenshotEditorIOTest, AFileNamedForNoWritableImageTypeIsLeftUntouched) {
    put(path("notes.txt"), original);
    EXPECT_EQ(ScreenshotEditorIO::write(picture(), path("notes.txt"), Target::existingFile),
              ScreenshotEditorIOError::unsupportedFormat);
    EXPECT_EQ(contents(path("notes.txt")), original);
    EXPECT_EQ(description(ScreenshotEditorIOError::unsupportedFormat),
              QStringLiteral("The file format is not supported."));
}

TEST_F(ScreenshotEditorIOTest, SavingOverASymbolicLinkWritesItsTargetAndKeepsTheLinkAndPermissions) {
    // The target gets a folder of its own, so the file count at the end sees the shot and not the
    // link.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("real")));
    const QString target = path("real/shot.png");
    put(target, original);
    // Mode 0640 differs from the usual 0600 or 0644 of a newly made file, so finding it after the
    // save shows that it was carried over.
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(QFile::link(target, path("link.png")));

    ASSERT_FALSE(ScreenshotEditorIO::write(picture(Qt::blue), path("link.png"), Target::existingFile));
    EXPECT_TRUE(QFileInfo(path("link.png")).isSymLink());
    EXPECT_EQ(QImage(target).pixel(1, 1), qRgb(0, 0, 255));
    // The "User" flags repeat the owner's for us; compare the mode bits.
    EXPECT_EQ(int(QFile::permissions(target)) & 0xF0FF,
              int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(ScreenshotEditorIOTest, AFailedSaveLeavesTheOriginalByteIdentical) {
    // A read-only folder, for a user the folder binds.
    const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                     QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                     QFile::ExeOther;
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::ExeOther;
    // A temporary folder is open to its owner alone. The unprivileged child must be able to pass
    // through it, or the save would fail for the wrong reason.
    QFile::setPermissions(dir.path(), all);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    const QString locked = path("locked/shot.png");
    put(locked, original);
    // The file itself is writable by everyone, which leaves the folder as the one obstacle.
    QFile::setPermissions(locked, all);
    QFile::setPermissions(path("locked"), readOnly);
    const QImage image = picture();
    EXPECT_EQ(
        writeUnprivileged([&] { return ScreenshotEditorIO::write(image, locked, Target::existingFile); }),
        ScreenshotEditorIOError::writeFailed);
    EXPECT_EQ(contents(locked), original);
    // Writable again, so that the temporary folder can be removed with its contents.
    QFile::setPermissions(path("locked"), all);

    // A read-only file in a writable folder.
    put(path("readonly.png"), original);
    // Renaming a new file over this one would need write access to the folder alone, so the
    // refusal has to come from the file's own mode.
    QFile::setPermissions(path("readonly.png"), QFile::ReadOwner);
    EXPECT_EQ(ScreenshotEditorIO::write(picture(), path("readonly.png"), Target::existingFile),
              ScreenshotEditorIOError::writeFailed);
    EXPECT_EQ(contents(path("readonly.png")), original);
}

TEST_F(ScreenshotEditorIOTest, SavingOverAFileThatVanishedFailsInsteadOfRecreatingIt) {
    EXPECT_EQ(ScreenshotEditorIO::write(picture(), path("gone.png"), Target::existingFile),
              ScreenshotEditorIOError::writeFailed);
    EXPECT_FALSE(QFileInfo::exists(path("gone.png")));
    // A copy may go to a new name.
    EXPECT_FALSE(ScreenshotEditorIO::write(picture(), path("gone.png"), Target::anyFile));
    EXPECT_TRUE(QFileInfo::exists(path("gone.png")));
}

TEST_F(ScreenshotEditorIOTest, AFullDiskLeavesTheOriginalByteIdentical) {
    // The file-size limit makes every write beyond it fail with EFBIG, as a
    // full disk would fail it.
    put(path("shot.png"), original);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process; ignored, the signal leaves the write to
    // return its error.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    // Lowering the soft limit alone lets the process raise it again afterwards. The 29 original
    // bytes were written before this and fit within 512.
    tiny.rlim_cur = 512;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    // Varied pixels compress badly, so the encoded image is sure to pass 512 bytes; a flat colour
    // might fit.
    QImage noisy(400, 300, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x)
            noisy.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
    // The result is kept and checked after the limit is lifted, since a test report written to a
    // file would fall under the limit too.
    const auto error = ScreenshotEditorIO::write(noisy, path("shot.png"), Target::existingFile);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(error, ScreenshotEditorIOError::writeFailed);
    EXPECT_EQ(contents(path("shot.png")), original);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(ScreenshotEditorIOTest, ALoopOfLinksIsRefused) {
    // The first link dangles until the second is made; then a.png leads to b.png and back again.
    ASSERT_TRUE(QFile::link(path("b.png"), path("a.png")));
    ASSERT_TRUE(QFile::link(path("a.png"), path("b.png")));
    EXPECT_FALSE(ScreenshotEditorIO::resolvedPath(path("a.png")));
    EXPECT_EQ(ScreenshotEditorIO::write(picture(), path("a.png")), ScreenshotEditorIOError::writeFailed);
}

}  // namespace
}  // namespace tolva
