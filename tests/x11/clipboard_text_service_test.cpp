// x11-layouts: single
//
// Plain-text copy on a real X server: another client (xclip) takes the
// CLIPBOARD with HTML after a Ctrl+C typed through xdotool; the program sees
// the key without grabbing it, replaces the HTML by its text and shows the
// toast.
#include <atomic>
#include <cstdlib>
#include <map>
#include <thread>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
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

xcb_atom_t intern(xcb_connection_t* c, const QByteArray& name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, name.size(), name.constData()), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

// Another program owning the CLIPBOARD with several targets at once (xclip
// offers only one), served from a thread of its own so that the program
// under test can read it synchronously.
class MultiTargetOwner {
public:
    explicit MultiTargetOwner(std::map<QByteArray, QByteArray> targets) : c_(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        clipboard_ = intern(c_, "CLIPBOARD");
        targetsAtom_ = intern(c_, "TARGETS");
        for (auto& [name, bytes] : targets) targets_[intern(c_, name)] = bytes;
        xcb_set_selection_owner(c_, window_, clipboard_, XCB_CURRENT_TIME);
        xcb_flush(c_);
        thread_ = std::thread([this] { serve(); });
    }
    ~MultiTargetOwner() {
        stop_ = true;
        // Wake the thread with an event to our own window.
        xcb_client_message_event_t wake{};
        wake.response_type = XCB_CLIENT_MESSAGE;
        wake.window = window_;
        wake.format = 32;
        xcb_send_event(c_, 0, window_, 0, reinterpret_cast<const char*>(&wake));
        xcb_flush(c_);
        thread_.join();
        xcb_disconnect(c_);
    }

private:
    void serve() {
        while (!stop_) {
            xcb_generic_event_t* e = xcb_wait_for_event(c_);
            if (!e) return;
            if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST) answer(*reinterpret_cast<xcb_selection_request_event_t*>(e));
            std::free(e);
        }
    }
    void answer(const xcb_selection_request_event_t& request) {
        xcb_atom_t property = request.property == XCB_ATOM_NONE ? xcb_atom_t(request.target) : request.property;
        if (request.target == targetsAtom_) {
            std::vector<xcb_atom_t> list{targetsAtom_};
            for (const auto& [atom, bytes] : targets_) list.push_back(atom);
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                std::uint32_t(list.size()), list.data());
        } else if (auto it = targets_.find(request.target); it != targets_.end()) {
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                                std::uint32_t(it->second.size()), it->second.constData());
        } else {
            property = XCB_ATOM_NONE;
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        xcb_send_event(c_, 0, request.requestor, 0, reinterpret_cast<const char*>(&notify));
        xcb_flush(c_);
    }

    xcb_connection_t* c_;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = 0;
    xcb_atom_t targetsAtom_ = 0;
    std::map<xcb_atom_t, QByteArray> targets_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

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
    // Read and converted off the GUI thread.
    ASSERT_TRUE(test::waitUntil([&] { return !service.isBusy(); }));

    EXPECT_TRUE(hud.isOnScreen());
    EXPECT_EQ(hud.message(), QStringLiteral("Formatting removed"));
    const QByteArray offered = targets();
    EXPECT_FALSE(offered.contains("text/html")) << offered.constData();
    EXPECT_EQ(run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                            QStringLiteral("-o")}),
              QByteArray("Bold and plain"));
}

TEST_F(ClipboardTextServiceX11Test, ACopyKeyReadAfterItsModifierWasLetGoStillCounts) {
    service.start();
    ASSERT_TRUE(keys.isRunning());
    // The whole of Ctrl+C, press and release, happens before the program
    // reads any of it, as when its thread is busy for a moment.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+c")}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return clock.pendingCount() > 0; })) << "the copy was not seen";
}

TEST_F(ClipboardTextServiceX11Test, PlainTextIsLeftAlone) {
    service.start();
    ASSERT_TRUE(pressCtrlC());
    ASSERT_TRUE(offer(QStringLiteral("text/plain"), "just text"));
    clock.advance(ClipboardTextService::kCopyDelay + ClipboardTextService::kOwnerChangeWait);
    ASSERT_TRUE(test::waitUntil([&] { return !service.isBusy(); }));
    EXPECT_FALSE(hud.isOnScreen());
    EXPECT_EQ(run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                            QStringLiteral("-o")}),
              QByteArray("just text"));
}

TEST_F(ClipboardTextServiceX11Test, ContentMarkedAsConcealedIsLeftAlone) {
    service.start();
    ASSERT_TRUE(pressCtrlC());
    const auto before = clipboard.changeCount();
    MultiTargetOwner owner({{"text/html", "<b>secret</b>"}, {"x-kde-passwordManagerHint", "secret"}});
    ASSERT_TRUE(test::waitUntil([&] { return clipboard.changeCount() != before; }));
    clock.advance(ClipboardTextService::kCopyDelay + ClipboardTextService::kOwnerChangeWait);
    ASSERT_TRUE(test::waitUntil([&] { return !service.isBusy(); }));
    EXPECT_FALSE(hud.isOnScreen());
    const QByteArray offered = targets();
    EXPECT_TRUE(offered.contains("text/html")) << offered.constData();
    EXPECT_TRUE(offered.contains("x-kde-passwordManagerHint")) << offered.constData();
}

}  // namespace
}  // namespace tolva
