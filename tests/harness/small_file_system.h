#pragma once

#include <sys/types.h>

#include <QString>
#include <QTemporaryDir>

namespace tolva::test {

// A real file system of a few hundred KiB that a test may fill, so that
// writes fail as they do on a full disk (ENOSPC from the kernel). It is a
// tmpfs mounted in a private mount namespace held by a child process and
// reached through /proc/<child>/root, so it never shows in the machine's
// own mounts and goes away with the object. Where namespaces or mounting are
// not allowed it is unavailable (tests skip, saying why).
class SmallFileSystem {
public:
    explicit SmallFileSystem(int kibibytes = 256);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool isAvailable() const { return !root_.isEmpty(); }
    QString unavailableReason() const { return reason_; }
    // The file system's top folder, writable by the test.
    QString root() const { return root_; }

    // Takes every free byte; true once a write was refused for lack of space.
    bool fill();
    // Gives the space taken by fill() back.
    void release();

private:
    QTemporaryDir mountPoint_;
    pid_t child_ = -1;
    int hold_ = -1;
    QString root_;
    QString reason_;
};

}  // namespace tolva::test
