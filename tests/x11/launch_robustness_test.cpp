// x11-layouts: single
//
// The real program against what a hostile or unlucky user throws at its
// launches: connections that send half a frame and hold on, a flood of
// launches with files that cannot be pinned, more files than one pinning
// takes, floods of video toggles by links and by keys, file names that are
// no UTF-8 text, and temporaries left by writes a kill cut short.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include <gtest/gtest.h>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QUrl>
#include <QtEndian>

#include "app/single_instance.h"
#include "core/atomic_file.h"
#include "core/local_path.h"
#include "core/notes_file_store.h"
#include "harness/descriptor_limit.h"
#include "harness/test_environment.h"
#include "platform/linux/ini_defaults_store.h"
#include "platform/x11/x11_window_list.h"
#include "screendraw/screen_drawing_store.h"
#include "support/app_info.h"
#include "x11/support/foreign_window.h"
#include "x11/support/program_windows.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/selection_owner.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/xclip_owner.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

QString socketPath() { return qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/tarnwick.socket"); }

// A connection to the running program's launch socket; -1 when none.
int connectToProgram() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath());
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

bool sendAll(int fd, const QByteArray& bytes) {
    return ::send(fd, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

QByteArray header(quint32 length) {
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(length, bytes.data());
    return bytes;
}

std::vector<ListedWindow> ourWindows() {
    std::vector<ListedWindow> out;
    for (const ListedWindow& w : X11WindowList().frontToBack())
        if (w.className == QStringLiteral("Tarnwick") && !w.hidden && !w.overrideRedirect) out.push_back(w);
    return out;
}

// 2,000 connections that send a frame's length and a few bytes and hold on
// do not keep a real launch from being answered at once.
TEST(LaunchRobustnessX11Test, HeldHalfFramesNeverKeepARealLaunchWaiting) {
    seedSettings();
    TarnwickProcess first;
    ASSERT_TRUE(first.startAndWaitUntilStarted()) << first.output().toStdString();
    const int count = std::min(2000, raiseDescriptorLimit() - 100);
    ASSERT_GT(count, 500);
    std::vector<int> held;
    for (int i = 0; i < count; ++i) {
        const int fd = connectToProgram();
        ASSERT_GE(fd, 0) << i;
        ASSERT_TRUE(sendAll(fd, header(100) + "abc"));
        held.push_back(fd);
    }
    QElapsedTimer clock;
    clock.start();
    QString out;
    EXPECT_EQ(TarnwickProcess::runOnce({"tarnwick://media/hide"}, 10000, &out), 0) << out.toStdString();
    std::printf("a launch behind %d held connections took %lld ms\n", count, qlonglong(clock.elapsed()));
    EXPECT_TRUE(first.waitForOutput(QStringLiteral("handleDeepLink \"tarnwick://media/hide\"")))
        << first.output().toStdString();
    for (int fd : held) ::close(fd);
    EXPECT_TRUE(first.terminate(2000));
}

// Thousands of launches naming files that cannot be pinned, sent while the
// first alert is up: one alert lists them, and SIGTERM ends the program at
// once.
TEST(LaunchRobustnessX11Test, AFloodOfRefusedLaunchesShowsOneAlertAndQuitsAtOnce) {
    seedSettings();
    TarnwickProcess first;
    ASSERT_TRUE(first.startAndWaitUntilStarted()) << first.output().toStdString();
    const int count = 3000;
    for (int i = 0; i < count; ++i) {
        const InstanceMessage m{{}, {QStringLiteral("/nowhere/missing-%1.png").arg(i)}};
        const int fd = connectToProgram();
        ASSERT_GE(fd, 0) << i;
        const timeval wait{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
        ASSERT_TRUE(sendAll(fd, m.encode()));
        char answer = 0;
        ASSERT_EQ(::recv(fd, &answer, 1, 0), 1) << i;
        // What the program says is read as it goes: a full pipe would stop it.
        if (i % 20 == 0) first.waitForOutput(QStringLiteral("<nothing>"), 1);
        EXPECT_EQ(answer, '1');
        ::close(fd);
    }
    ASSERT_TRUE(first.waitForOutput(QStringLiteral("Files that could not be pinned: %1").arg(count), 60000))
        << first.output().right(2000).toStdString();
    ASSERT_TRUE(waitUntil([] { return ourWindows().size() == 1; })) << ourWindows().size() << " windows";
    EXPECT_EQ(ourWindows().front().name, QStringLiteral("Nothing to pin"));

    QElapsedTimer clock;
    clock.start();
    first.sendTerminate();
    ASSERT_TRUE(first.waitForExit(10000)) << "still running after SIGTERM";
    std::printf("SIGTERM with %d refusals in one alert ended the program in %lld ms\n", count,
                qlonglong(clock.elapsed()));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
}

// 300 pictures named in one launch give the 50 pins one pinning takes, and
// an alert says the other 250 were left out; the same files from a second
// launch while it is up add their 250 to it. Copied as files and pinned from
// the clipboard, they are told the same way.
TEST(LaunchRobustnessX11Test, MoreFilesThanOnePinningTakesSayHowManyWereLeftOut) {
    seedSettings();
    QStringList files;
    QImage image(16, 12, QImage::Format_RGB32);
    for (int i = 0; i < 300; ++i) {
        image.fill(QColor::fromHsv(i % 360, 200, 220));
        files << sandboxRoot() + QStringLiteral("/picture-%1.png").arg(i);
        ASSERT_TRUE(image.save(files.back()));
    }
    // The one such alert of ours is up, with this title (the pins are
    // windows of ours too).
    const auto alertTitled = [](const QString& title) {
        int alerts = 0;
        bool titled = false;
        for (const ListedWindow& w : ourWindows()) {
            if (!w.name.endsWith(QStringLiteral(" left out"))) continue;
            ++alerts;
            titled = titled || w.name == title;
        }
        return alerts == 1 && titled;
    };
    TarnwickProcess first;
    ASSERT_TRUE(first.start(files));
    EXPECT_TRUE(waitUntil([&] { return alertTitled(QStringLiteral("250 files were left out")); }, 20000))
        << first.output().right(2000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return first.output().count(QStringLiteral("Presented pin at")) == 50; }))
        << first.output().count(QStringLiteral("Presented pin at")) << " pins";

    QString out;
    ASSERT_EQ(TarnwickProcess::runOnce(files, 10000, &out), 0) << out.toStdString();
    EXPECT_TRUE(waitUntil([&] { return alertTitled(QStringLiteral("500 files were left out")); }, 20000))
        << first.output().right(2000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return first.output().count(QStringLiteral("Presented pin at")) == 100; }))
        << first.output().count(QStringLiteral("Presented pin at")) << " pins";

    const QString alert = visibleWindow(QStringLiteral("500 files were left out"));
    ASSERT_FALSE(alert.isEmpty());
    ASSERT_TRUE(activateWithXdotool(alert.toUInt()));
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == alert.toUInt(); }));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(waitUntil([] { return visibleWindow(QStringLiteral("500 files were left out")).isEmpty(); }));
    QByteArray uris;
    for (const QString& f : files) uris += QUrl::fromLocalFile(f).toEncoded() + "\r\n";
    QFile list(sandboxRoot() + QStringLiteral("/copied-files"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly) && list.write(uris) == uris.size());
    list.close();
    XclipOwner owner(list.fileName(), QStringLiteral("text/uri-list"));
    ASSERT_TRUE(owner.started());
    ASSERT_TRUE(waitUntil([] { return selectionOwner("CLIPBOARD") != 0; }));
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+shift+v"}));
    EXPECT_TRUE(waitUntil([&] { return alertTitled(QStringLiteral("250 files were left out")); }, 20000))
        << first.output().right(2000).toStdString();
    EXPECT_TRUE(waitUntil([&] { return first.output().count(QStringLiteral("Presented pin at")) == 150; }))
        << first.output().count(QStringLiteral("Presented pin at")) << " pins";
    EXPECT_TRUE(first.terminate(2000));
}

// With no link to watch yet, 50 tarnwick://media/toggle links, and then 5
// presses of the video shortcut, each bring one "Watch a video" prompt:
// once it is dismissed, no other follows.
TEST(LaunchRobustnessX11Test, AFloodOfVideoTogglesAsksForALinkOnce) {
    seedSettings();
    TarnwickProcess first;
    ASSERT_TRUE(first.startAndWaitUntilStarted()) << first.output().toStdString();
    const QString kPrompt = QStringLiteral("Watch a video");
    const QString kToggle = QStringLiteral("handleDeepLink \"tarnwick://media/toggle\"");
    for (const bool byKeys : {false, true}) {
        SCOPED_TRACE(byKeys ? "Ctrl+Alt+V" : "links");
        if (byKeys) {
            for (int i = 0; i < 5; ++i) ASSERT_TRUE(xdotool({"key", "ctrl+alt+v"}));
        } else {
            for (int i = 0; i < 50; ++i)
                ASSERT_EQ(TarnwickProcess::runOnce({"tarnwick://media/toggle"}, 10000), 0);
            ASSERT_TRUE(waitUntil([&] { return first.output().count(kToggle) == 50; }, 10000))
                << first.output().right(2000).toStdString();
        }
        // The prompt holds the keyboard: every press before the Escape
        // below has reached the program by then.
        QString prompt;
        ASSERT_TRUE(waitUntil(
            [&] {
                prompt = visibleWindow(kPrompt);
                return !prompt.isEmpty() && xdotoolOutput({"getwindowfocus"}) == prompt;
            },
            10000))
            << first.output().right(2000).toStdString();
        ASSERT_TRUE(xdotool({"key", "Escape"}));
        ASSERT_TRUE(waitUntil([&] { return visibleWindow(kPrompt) != prompt; }, 10000));
        // A prompt waiting behind the first one shows as the first one goes,
        // before the notepad the link below opens.
        const QString notes = openWithLink(QStringLiteral("tarnwick://notes"), QStringLiteral("Notes"));
        ASSERT_FALSE(notes.isEmpty()) << first.output().right(2000).toStdString();
        ASSERT_TRUE(visibleWindow(kPrompt).isEmpty()) << "another prompt followed the dismissed one";
        ASSERT_EQ(TarnwickProcess::runOnce({"tarnwick://notes"}, 10000), 0);
        ASSERT_TRUE(waitUntil([] { return visibleWindow(QStringLiteral("Notes")).isEmpty(); }, 10000));
    }
    EXPECT_TRUE(first.terminate(2000));
}

// A file whose name is no UTF-8 text is pinned when named on the command
// line, and when a second launch names one.
TEST(LaunchRobustnessX11Test, AFileNameThatIsNoUtf8TextIsPinned) {
    seedSettings();
    const QByteArray folder = QFile::encodeName(sandboxRoot());
    const QByteArray picture = folder + "/latin1-\xe9.png";
    const QByteArray text = folder + "/notes-\xe9\xff.txt";
    const QString scratch = sandboxRoot() + QStringLiteral("/scratch.png");
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(scratch));
    ASSERT_EQ(::rename(QFile::encodeName(scratch).constData(), picture.constData()), 0);
    const int fd = ::open(text.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "a note", 6), 6);
    ::close(fd);

    TarnwickProcess first;
    ASSERT_TRUE(first.startWithBytes({picture}));
    ASSERT_TRUE(first.waitForOutput(QStringLiteral("Presented pin at"), 10000))
        << first.output().toStdString();
    QString out;
    EXPECT_EQ(TarnwickProcess::runOnceWithBytes({text}, 10000, &out), 0) << out.toStdString();
    EXPECT_TRUE(
        waitUntil([&] { return first.output().count(QStringLiteral("Presented pin at")) == 2; }, 10000))
        << first.output().toStdString();
    EXPECT_FALSE(first.output().contains(QStringLiteral("does not exist"))) << first.output().toStdString();
    for (const ListedWindow& w : ourWindows()) EXPECT_NE(w.name, QStringLiteral("Nothing to pin"));
    EXPECT_TRUE(first.terminate(2000));
    ::unlink(picture.constData());  // names QTemporaryDir cannot remove
    ::unlink(text.constData());
}

// Sets the file's modification time `seconds` back.
void age(const QString& path, int seconds) {
    const timespec when{std::time(nullptr) - seconds, 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

void writeFile(const QString& path, qsizetype size) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(size, 'p')), size);
}

// Partial files a kill -9 left in the middle of writes go at the next start,
// also a moment after the kill: a write holds a lock on its temporary as
// long as it lives. The settings' scratch files carry no lock: a young one
// stays until it is old.
TEST(LaunchRobustnessX11Test, TemporariesOfWritesAKillCutShortGoAtTheNextStart) {
    seedSettings();
    const QString notes = NotesFileStore::defaultUrl(AppInfo::bundleIdentifier()).toLocalFile();
    const auto beside = [](const QString& file, const char* name) {
        return QFileInfo(file).absolutePath() + QLatin1Char('/') + QLatin1String(name);
    };
    const int old = AtomicFile::kStaleAfterSeconds + 60;
    const QStringList stale = {beside(notes, ".notes.txt.Ab3dE6gH.new"),
                               beside(ScreenDrawingStore::defaultPath(), ".screen-drawing.json.Xy7uI8oP.new"),
                               beside(IniDefaultsStore::standardPath(), ".defaults.ini.Qw3eR4tY.new"),
                               beside(IniDefaultsStore::standardPath(), ".defaults.ini.new-4kx9a")};
    for (const QString& path : stale) {
        writeFile(path, 4 * 1024 * 1024);
        age(path, old);
    }
    const QString fresh = beside(notes, ".notes.txt.Fr3shOne.new");
    writeFile(fresh, 100);
    const QString freshScratch = beside(IniDefaultsStore::standardPath(), ".defaults.ini.new-fr3sh");
    writeFile(freshScratch, 100);
    const QString foreign = beside(notes, ".notes.txt.backup");
    writeFile(foreign, 100);
    age(foreign, old);

    TarnwickProcess first;
    ASSERT_TRUE(first.startAndWaitUntilStarted()) << first.output().toStdString();
    EXPECT_TRUE(first.output().contains(QStringLiteral("Removed 5 temporary file(s)")))
        << first.output().toStdString();
    for (const QString& path : stale) EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_TRUE(QFileInfo::exists(freshScratch));
    EXPECT_TRUE(QFileInfo::exists(foreign));
    EXPECT_TRUE(first.terminate(2000));
    QFile::remove(freshScratch);
    QFile::remove(foreign);
}

// The notes and the drawing live in a folder of the user's alone, also one
// an earlier version made open to others.
TEST(LaunchRobustnessX11Test, TheDataFolderIsPrivateToItsOwner) {
    seedSettings();
    const QString folder = QFileInfo(ScreenDrawingStore::defaultPath()).absolutePath();
    QDir().mkpath(folder);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    TarnwickProcess app;
    ASSERT_TRUE(app.startAndWaitUntilStarted()) << app.output().toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(app.output().contains(QStringLiteral("is now private to its owner")))
        << app.output().toStdString();
    EXPECT_TRUE(app.terminate(2000));
}

}  // namespace
}  // namespace tolva::test
