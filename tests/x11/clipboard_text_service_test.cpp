// x11-layouts: single
//
// Plain-text copy on a real X server: another client (xclip) takes the
// CLIPBOARD with HTML after a Ctrl+C typed through xdotool; the program sees
// the key without grabbing it, replaces the HTML by its text and shows the
// toast.
#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/fake/fake_scheduler.h"
#include "platform/qt_clipboard.h"
#include "platform/x11/x11_key_down_monitor.h"
#include "support/clipboard_text_service.h"
#include "support/foreign_window.h"
#include "support/hud.h"

namespace tolva {
namespace {

// Runs a command while Qt keeps serving the clipboard (the program may own
// it); its standard output, or nothing when it failed.
std::optional<QByteArray> run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000)) return std::nullopt;
    if (!test::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000)) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
    return process.readAllStandardOutput();
}

class ClipboardTextServiceX11Test : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeScheduler clock;
    QtClipboard clipboard;
    X11KeyDownMonitor keys;
    HUD hud{clock, [] { return true; }, [] { return QPoint(100, 100); }};
    ClipboardTextService service{[] { return true; }, keys, clipboard, clock, hud};

    // Another client takes the clipboard offering only `type`.
    bool offer(const QString& type, const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("contents"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.write(bytes);
        file.close();
        const auto before = clipboard.changeCount();
        if (!run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                           QStringLiteral("-t"), type, QStringLiteral("-i"), path}))
            return false;
        return test::waitUntil([&] { return clipboard.changeCount() != before; });
    }
    // Ctrl+C typed on the keyboard, wherever the focus is; true once the
    // program has seen it (its check is then pending).
    bool pressCtrlC() {
        if (!run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+c")})) return false;
        return test::waitUntil([&] { return clock.pendingCount() > 0; });
    }
    QByteArray targets() {
        return run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                             QStringLiteral("-o"), QStringLiteral("-t"), QStringLiteral("TARGETS")})
            .value_or(QByteArray());
    }
};

TEST_F(ClipboardTextServiceX11Test, CopiedHtmlBecomesPlainText) {
    service.start();
    ASSERT_TRUE(keys.isRunning());
    ASSERT_TRUE(pressCtrlC());
    ASSERT_TRUE(offer(QStringLiteral("text/html"), "<p><b>Bold</b> and <i>plain</i></p>"));
    clock.advance(ClipboardTextService::kCopyDelay);

    EXPECT_TRUE(hud.isOnScreen());
    EXPECT_EQ(hud.message(), QStringLiteral("Formatting removed"));
    const QByteArray offered = targets();
    EXPECT_FALSE(offered.contains("text/html")) << offered.constData();
    EXPECT_EQ(run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                            QStringLiteral("-o")}),
              QByteArray("Bold and plain"));
}

TEST_F(ClipboardTextServiceX11Test, PlainTextIsLeftAlone) {
    service.start();
    ASSERT_TRUE(pressCtrlC());
    ASSERT_TRUE(offer(QStringLiteral("text/plain"), "just text"));
    clock.advance(ClipboardTextService::kCopyDelay + ClipboardTextService::kOwnerChangeWait);
    EXPECT_FALSE(hud.isOnScreen());
    EXPECT_EQ(run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                            QStringLiteral("-o")}),
              QByteArray("just text"));
}

}  // namespace
}  // namespace tolva
