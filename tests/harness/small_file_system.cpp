/*
 * Forks a child that enters its own mount namespace, mounts a size-limited tmpfs there and then
 * waits. The child reports over the `ready` pipe, and the constructor blocks until that report or
 * end of file arrives. The `hold` pipe keeps the child, and with it the mount, alive until the
 * destructor closes it. The test reaches the files through the child's entry in /proc, and `root_`
 * is set only when every step worked.
 */
#include "harness/small_file_system.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>

namespace tolva::test {

namespace {

// Between fork and exit the child runs system calls only: the test process
// has threads, and nothing else is safe there.
bool writeText(const char* path, const QByteArray& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // One write for the whole text: the kernel takes an id map in a single write, so a partial one
    // counts as failure.
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

// Never returns, and leaves by _exit so that the parent's exit handlers and static destructors do
// not run in the child. The byte arrays are built before the fork, because allocating here could
// hang on a lock another thread held.
[[noreturn]] void runChild(int ready, int hold, const QByteArray& mountPoint, const QByteArray& options,
                           const QByteArray& uidMap, const QByteArray& gidMap, bool asRoot) {
    const auto fail = [ready](int step) {
        // Reads errno before the write below can change it.
        const int code[2] = {step, errno};
        (void)!::write(ready, code, sizeof code);
        ::_exit(1);
    };
    if (asRoot) {
        if (::unshare(CLONE_NEWNS) != 0) fail(1);
    } else {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) fail(1);
        // An unprivileged process may write gid_map only after setgroups is denied, so this comes
        // first. Its result is not checked.
        writeText("/proc/self/setgroups", "deny");
        if (!writeText("/proc/self/uid_map", uidMap)) fail(2);
        if (!writeText("/proc/self/gid_map", gidMap)) fail(3);
    }
    // Nothing mounted here may reach the machine's own namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail(4);
    if (::mount("tarnwick-test", mountPoint.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0)
        fail(5);
    // Step 0 means success; the parent waits for exactly these two ints.
    const int code[2] = {0, 0};
    (void)!::write(ready, code, sizeof code);
    // Held until the test closes its end of the pipe (or ends).
    char byte;
    while (::read(hold, &byte, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
}

}  // namespace

SmallFileSystem::SmallFileSystem(int kibibytes) {
    if (!mountPoint_.isValid()) {
        reason_ = QStringLiteral("no temporary folder");
        return;
    }
    const QByteArray mountPoint = QFile::encodeName(mountPoint_.path());
    // For 256 this gives "size=256k,mode=0755".
    const QByteArray options = "size=" + QByteArray::number(kibibytes) + "k,mode=0755";
    // For user 1000 this is "0 1000 1": id 0 inside the namespace stands for 1000 outside, for a
    // single id.
    const QByteArray uidMap = "0 " + QByteArray::number(::geteuid()) + " 1";
    const QByteArray gidMap = "0 " + QByteArray::number(::getegid()) + " 1";
    // Root can mount without a user namespace, so the child then skips the id maps.
    const bool asRoot = ::geteuid() == 0;
    int ready[2];
    int hold[2];
    // Close-on-exec keeps the pipe ends out of programs that the test starts; a stray copy of the
    // write end of `hold` would keep the child waiting.
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    if (::pipe2(hold, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    child_ = ::fork();
    if (child_ == 0) {
        ::close(ready[0]);
        ::close(hold[1]);
        runChild(ready[1], hold[0], mountPoint, options, uidMap, gidMap, asRoot);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    hold_ = hold[1];
    // These values stay in place if the child ends without reporting or the fork fails. The read
    // then meets end of file, and the reason falls back to the general one.
    int code[2] = {-1, 0};
    ssize_t n;
    do {
        n = ::read(ready[0], code, sizeof code);
    } while (n < 0 && errno == EINTR);
    ::close(ready[0]);
    if (child_ < 0 || n != ssize_t(sizeof code) || code[0] != 0) {
        // Indexed by the step numbers that runChild passes to `fail`, so the two must change
        // together. Step 2 with EPERM reads "a user id map is not allowed here", followed by the
        // system's error text.
        static const char* const kSteps[] = {"",
                                             "a private mount namespace",
                                             "a user id map",
                                             "a group id map",
                                             "private mounts",
                                             "mounting a tmpfs"};
        const int step = code[0] >= 1 && code[0] <= 5 ? code[0] : 0;
        reason_ = step ? QStringLiteral("%1 is not allowed here (%2)")
                             .arg(QLatin1String(kSteps[step]), QString::fromLocal8Bit(std::strerror(code[1])))
                       : QStringLiteral("the helper process did not start");
        return;
    }
    // The mount is visible only in the child's namespace. For child 4321 and folder /tmp/x the
    // path is /proc/4321/root/tmp/x.
    root_ = QStringLiteral("/proc/%1/root%2").arg(child_).arg(mountPoint_.path());
}

SmallFileSystem::~SmallFileSystem() {
    // Close before waiting: the child exits only once its read on `hold` ends, so the other order
    // would wait forever.
    if (hold_ >= 0) ::close(hold_);
    if (child_ > 0) {
        while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

bool SmallFileSystem::fill() {
    if (!isAvailable()) return false;
    // Opened for appending and not truncated, so a second call goes on from what the first one
    // wrote.
    const int fd = ::open(QFile::encodeName(root_ + QStringLiteral("/.filler")).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const QByteArray block(4096, 'f');
    bool full = false;
    // Ends only on an error. A short write still counts as progress, and the next round meets the
    // refusal. At 256 KiB at most 64 full blocks fit.
    for (;;) {
        const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Another error, such as EIO, ends the loop too but leaves the result false.
            full = errno == ENOSPC;
            break;
        }
    }
    // What a block left over still takes, in smaller pieces.
    for (int i = 0; i < 4096 && full; ++i)
        if (::write(fd, "f", 1) != 1) break;
    ::close(fd);
    return full;
}

// `fill` has closed its descriptor by now, so removing the name frees the space at once.
void SmallFileSystem::release() {
    if (isAvailable()) ::unlink(QFile::encodeName(root_ + QStringLiteral("/.filler")).constData());
}

}  // namespace tolva::test
