/*
 * Checks the login item that is kept as a desktop entry in an autostart folder. Registering writes
 * the entry, status() judges what is on disk, and unregistering deletes it. The tests that write
 * work in temporary folders, parse the entry with DesktopEntry and, where gio is installed, start
 * a small script through that launcher too. Entries with altered contents and a folder that cannot
 * be made cover the other states.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "harness/test_environment.h"
#include "platform/linux/desktop_entry.h"
#include "platform/linux/xdg_autostart_login_item.h"

namespace tolva {
namespace {

using Status = ILoginItem::Status;

// A stand-in for the program at a path full of characters that need quoting
// (a "%" is left out: GLib's launcher looks the program up before undoubling
// it); running it leaves a marker file.
QString makeProgram(const QTemporaryDir& dir, const QString& marker) {
    // Quotes, a dollar sign, backquotes, a backslash and spaces all have a meaning in an Exec line
    // or a shell, so a missed escape would change the path or split it.
    const QString folder = dir.filePath(QStringLiteral("it's \"my\" $HOME `x` back\\slash"));
    QDir().mkpath(folder);
    const QString program = folder + QStringLiteral("/tarn wick");
    QFile f(program);
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    // The script has to be closed before it is run: this flushes its text, and Linux refuses to
    // execute a file still open for writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return program;
}

TEST(XdgAutostartLoginItemTest, LivesInTheUsersAutostartFolder) {
    EXPECT_EQ(XdgAutostartLoginItem::standardPath(),
              test::sandboxRoot() + QStringLiteral("/config/autostart/tarnwick.desktop"));
}

TEST(XdgAutostartLoginItemTest, RegisteringWritesAnEntryThatStartsTheProgramAndRemovingDeletesIt) {
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("started"));
    const QString program = makeProgram(dir, marker);
    // The autostart folder does not exist yet, so registering has to create it.
    XdgAutostartLoginItem item(program, dir.filePath(QStringLiteral("autostart/tarnwick.desktop")));

    EXPECT_EQ(item.status(), Status::notRegistered);
    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), Status::enabled);

    QFile entry(item.entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const auto keys = DesktopEntry::mainGroup(entry.readAll());
    EXPECT_EQ(keys.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(keys.value(QStringLiteral("Name")), QStringLiteral("Tarnwick"));
    // The program's path holds spaces, so getting it back as a single argument shows that the
    // quoting and its undoing match.
    EXPECT_EQ(DesktopEntry::execArguments(keys.value(QStringLiteral("Exec"))), QStringList{program});

    // A desktop's own launcher reads the entry and starts exactly our program.
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (!gio.isEmpty()) {
        EXPECT_EQ(QProcess::execute(gio, {QStringLiteral("launch"), item.entryPath()}), 0);
        // The launcher can return before the script has run, so the marker is polled for, up to
        // 200 times 10 ms, about 2 s.
        for (int i = 0; i < 200 && !QFile::exists(marker); ++i) QThread::msleep(10);
        EXPECT_TRUE(QFile::exists(marker)) << "the launcher did not start the program";
    }

    EXPECT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_FALSE(QFile::exists(item.entryPath()));
    EXPECT_EQ(item.status(), Status::notRegistered);
    EXPECT_EQ(item.unregisterItem(), std::nullopt);  // nothing there: nothing to do
}

TEST(XdgAutostartLoginItemTest, ReadsTheStatusOfEntriesTheSessionChanged) {
    QTemporaryDir dir;
    const QString program = makeProgram(dir, dir.filePath(QStringLiteral("m")));
    const QString path = dir.filePath(QStringLiteral("tarnwick.desktop"));
    // A properly quoted command for the right program, so in the first three cases only the extra
    // keys decide the status.
    const QString exec = DesktopEntry::execValue({program});
    const struct {
        QString contents;
        Status expected;
    } cases[] = {
        {QStringLiteral("[Desktop Entry]\nExec=%1\n").arg(exec), Status::enabled},
        {QStringLiteral("[Desktop Entry]\nExec=%1\nHidden=true\n").arg(exec), Status::requiresApproval},
        {QStringLiteral("[Desktop Entry]\nExec=%1\nX-GNOME-Autostart-enabled=false\n").arg(exec),
         Status::requiresApproval},
        {QStringLiteral("[Desktop Entry]\nExec=/old/place/tarnwick\n"), Status::notFound},
        {QStringLiteral("[Desktop Entry]\nExec=\"/unterminated\n"), Status::notFound},
    };
    // One item serves all the cases: it is made before the files are written, so status() has to
    // read the file anew each time.
    XdgAutostartLoginItem item(program, path);
    for (const auto& c : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.contents.toUtf8());
        f.close();
        EXPECT_EQ(item.status(), c.expected) << c.contents.toStdString();
    }
    // Registering again replaces a switched-off or stale entry.
    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), Status::enabled);
}

TEST(XdgAutostartLoginItemTest, AFolderThatCannotBeWrittenIsReportedAndChangesNothing) {
    QTemporaryDir dir;
    // "autostart" is a file here, so nothing can be written below it (even
    // for root).
    const QString blocker = dir.filePath(QStringLiteral("autostart"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    XdgAutostartLoginItem item(QStringLiteral("/usr/bin/tarnwick"), blocker + QStringLiteral("/tarnwick.desktop"));
    const auto failure = item.registerItem();
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->contains(QStringLiteral("tarnwick.desktop"))) << failure->toStdString();
    // No entry came into being, so this is notRegistered and not notFound, which stands for an
    // entry whose command does not lead to the program.
    EXPECT_EQ(item.status(), Status::notRegistered);
    EXPECT_TRUE(QFileInfo(blocker).isFile());
}

}  // namespace
}  // namespace tolva
