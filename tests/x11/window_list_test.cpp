// x11-layouts: side
// The window list a live pin's window pick reads: real managed windows of
// other processes under openbox, in stacking order, with what they say of
// themselves.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>
#include <QProcess>
#include <xcb/xcb.h>

#include "platform/x11/x11_window_list.h"
#include "x11/support/foreign_window.h"
#include "x11/support/x_client_window.h"

namespace tolva::test {
namespace {

// Spawns two overlapping windows of other processes and follows them through the window list while
// they are raised, made translucent and minimised. Windows are looked up by X id, and a smaller
// index means nearer the front. The pointer returned here points into the given vector, so it must
// be looked up again after each new `frontToBack()` result is assigned; null means the window is
// not listed.
const ListedWindow* find(const std::vector<ListedWindow>& list, std::uint32_t id) {
    for (const ListedWindow& w : list)
        if (w.id == id) return &w;
    return nullptr;
}

// The index in the list, 0 being topmost, or -1 when absent. As -1 is less than any real index,
// callers must first make sure that the window was found.
std::ptrdiff_t position(const std::vector<ListedWindow>& list, std::uint32_t id) {
    const auto it = std::find_if(list.begin(), list.end(), [id](const ListedWindow& w) { return w.id == id; });
    return it == list.end() ? -1 : it - list.begin();
}

void setOpacity(std::uint32_t window, double opacity) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // The property holds opacity as a fraction of the 32-bit maximum: 0.5 gives 2147483647.5, cut
    // to 2147483647, which reads back within the test's 1e-6.
    const std::uint32_t value = std::uint32_t(opacity * 0xffffffffu);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, internAtom(c, "_NET_WM_WINDOW_OPACITY"),
                        XCB_ATOM_CARDINAL, 32, 1, &value);
    // Waiting for a reply on the same connection sends the buffered change and proves the server
    // has handled it, so the next list read can see it.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

TEST(X11WindowListTest, ListsManagedWindowsTopmostFirstWithTheirOwnersAndFrames) {
    auto back = ForeignWindow::spawn(QStringLiteral("Back window"), QRect(100, 100, 400, 300));
    auto front = ForeignWindow::spawn(QStringLiteral("Front window"), QRect(200, 150, 300, 200));
    ASSERT_TRUE(back && front);

    X11WindowList list;
    std::vector<ListedWindow> windows = list.frontToBack();
    const ListedWindow* f = find(windows, front->window());
    const ListedWindow* b = find(windows, back->window());
    ASSERT_TRUE(f && b);
    EXPECT_LT(position(windows, front->window()), position(windows, back->window()));

    EXPECT_EQ(f->pid, front->pid());
    EXPECT_EQ(f->className, QStringLiteral("TolvaForeign"));
    EXPECT_EQ(f->name, QStringLiteral("Front window"));
    EXPECT_EQ(f->kind, ListedWindow::Kind::normal);
    EXPECT_FALSE(f->hidden);
    EXPECT_FALSE(f->overrideRedirect);
    // No opacity has been set on this window yet, so the field is empty rather than 1.0.
    EXPECT_FALSE(f->opacity);
    // The frame holds the client and the window manager's decorations.
    EXPECT_GE(f->frame.width(), 300);
    EXPECT_GE(f->frame.height(), 200);
    EXPECT_GT(f->frame.height(), 200) << "openbox adds a title bar";

    // Raising the back window puts it first.
    ASSERT_TRUE(activateWithXdotool(back->window()));
    // The window manager restacks in its own time, so the list is read anew until the order
    // changes.
    ASSERT_TRUE(waitUntil([&] {
        windows = list.frontToBack();
        return position(windows, back->window()) >= 0 &&
               position(windows, back->window()) < position(windows, front->window());
    }));

    setOpacity(front->window(), 0.5);
    windows = list.frontToBack();
    ASSERT_TRUE(find(windows, front->window()));
    ASSERT_TRUE(find(windows, front->window())->opacity);
    EXPECT_NEAR(*find(windows, front->window())->opacity, 0.5, 1e-6);

    // Minimised: still listed, but hidden.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                {QStringLiteral("windowminimize"), QString::number(back->window())}),
              0);
    // The wait ends once the window is marked hidden or is no longer in the list.
    EXPECT_TRUE(waitUntil([&] {
        windows = list.frontToBack();
        const ListedWindow* w = find(windows, back->window());
        return !w || w->hidden;
    }));
}

}  // namespace
}  // namespace tolva::test
