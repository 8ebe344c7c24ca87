// x11-layouts: single
// x11-wms: openbox xfwm4
//
// Every alert of the running program asks the window manager for the same
// frame, whether it is a message box ("Nothing to pin") or an alert of our
// own layout (Quick Start, a long text): the same window type, the same
// Motif hints without minimise or maximise, the same transient-for and a
// fixed size. The window manager's answer, the actions it allows, is then
// the same for both too, and never includes maximising or resizing. xfwm4
// honours the Motif hints and leaves minimising out as well; openbox allows
// minimising every dialog whatever its hints say, and draws the buttons of
// its title layout on every dialog (the photograph shows them; only the
// close button and the title do anything there besides minimising). The
// title bars of both alerts land in artefacts/alert-title-bars-<wm>.png.
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <xcb/xcb.h>

#include "core/app_settings.h"
#include "core/hotkey_action.h"
#include "platform/x11/x11_window_list.h"
#include "x11/support/foreign_window.h"
#include "x11/support/screenshot_artefacts.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/waiting.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

// Motif hint bits (the flags, functions and decorations words).
constexpr std::uint32_t kMwmFunctionsFlag = 1u << 0;
constexpr std::uint32_t kMwmDecorationsFlag = 1u << 1;
constexpr std::uint32_t kMwmFuncAll = 1u << 0;
constexpr std::uint32_t kMwmFuncMinimize = 1u << 3;
constexpr std::uint32_t kMwmFuncMaximize = 1u << 4;
constexpr std::uint32_t kMwmDecorAll = 1u << 0;
constexpr std::uint32_t kMwmDecorMinimize = 1u << 5;
constexpr std::uint32_t kMwmDecorMaximize = 1u << 6;

// What a window asks of the window manager, and what the window manager
// allows it, read from the server as another program would.
struct WindowHints {
    QStringList types;                 // _NET_WM_WINDOW_TYPE, in order
    std::vector<std::uint32_t> motif;  // _MOTIF_WM_HINTS
    bool transient = false;            // WM_TRANSIENT_FOR is set
    bool fixedSize = false;            // WM_NORMAL_HINTS: minimum == maximum
    QStringList allowed;               // _NET_WM_ALLOWED_ACTIONS, sorted
    QRect titleBar;                    // root coordinates
};

class XReader {
public:
    XReader() : c_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~XReader() { xcb_disconnect(c_); }

    WindowHints read(xcb_window_t w, const QRect& frame) {
        WindowHints h;
        for (std::uint32_t a : values(w, atom("_NET_WM_WINDOW_TYPE"))) h.types << name(a);
        h.motif = values(w, atom("_MOTIF_WM_HINTS"));
        h.transient = !values(w, XCB_ATOM_WM_TRANSIENT_FOR).empty();
        // WM_NORMAL_HINTS: flags, four unused words, then the minimum and
        // the maximum size.
        const std::vector<std::uint32_t> size = values(w, XCB_ATOM_WM_NORMAL_HINTS);
        constexpr std::uint32_t kMinSize = 1u << 4, kMaxSize = 1u << 5;
        h.fixedSize = size.size() >= 9 && (size[0] & kMinSize) && (size[0] & kMaxSize) && size[5] == size[7] &&
                      size[6] == size[8];
        for (std::uint32_t a : values(w, atom("_NET_WM_ALLOWED_ACTIONS"))) h.allowed << name(a);
        h.allowed.sort();
        // The title bar: the frame above the client window.
        auto* at = xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr);
        if (at) h.titleBar = QRect(frame.left(), frame.top(), frame.width(), at->dst_y - frame.top());
        std::free(at);
        return h;
    }

private:
    xcb_atom_t atom(const char* n) {
        auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(strlen(n)), n), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    QString name(xcb_atom_t a) {
        auto* r = xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, a), nullptr);
        QString n;
        if (r) n = QString::fromLatin1(xcb_get_atom_name_name(r), xcb_get_atom_name_name_length(r));
        std::free(r);
        return n;
    }
    std::vector<std::uint32_t> values(xcb_window_t w, xcb_atom_t property) {
        auto* r = xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                                         nullptr);
        std::vector<std::uint32_t> out;
        if (r && r->format == 32) {
            const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
            out.assign(v, v + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
        return out;
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
};

// Our shown window titled `title`, once the window manager has framed it
// and said what it allows.
std::optional<ListedWindow> shownAlert(const QString& title) {
    for (const ListedWindow& w : X11WindowList().frontToBack()) {
        if (w.className != QStringLiteral("Tarnwick") || w.hidden || w.name != title) continue;
        XReader x;
        const WindowHints h = x.read(w.id, w.frame.toRect());
        if (!h.allowed.isEmpty() && h.titleBar.height() > 0) return w;
    }
    return std::nullopt;
}

std::optional<ListedWindow> alertTitled(const QString& title) {
    std::optional<ListedWindow> found;
    waitFor([&] { return (found = shownAlert(title)).has_value(); });
    return found;
}

class AlertFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // xfwm4 keeps Ctrl+Alt+D for itself: the alert that says so is not
        // one of those looked at here.
        seedSettings([](AppSettings& s) { s.setCombo(std::nullopt, HotkeyAction::screenDraw); });
        ASSERT_TRUE(program.startAndWaitUntilStarted()) << program.output().toStdString();
    }

    // Reads the alert's hints and keeps a photograph of its title bar, then
    // answers it with Return.
    WindowHints readAndAnswer(const QString& title, const QString& shotName) {
        const std::optional<ListedWindow> alert = alertTitled(title);
        if (!alert) {
            ADD_FAILURE() << "no alert titled " << title.toStdString() << "\n" << program.output().toStdString();
            return {};
        }
        XReader x;
        const WindowHints hints = x.read(alert->id, alert->frame.toRect());
        photographDesktop(shotName);
        titleBars.push_back(QImage(artefactPath(shotName)).copy(hints.titleBar));
        EXPECT_TRUE(activateWithXdotool(alert->id));
        EXPECT_TRUE(waitFor([&] { return activeWindow() == alert->id; }));
        EXPECT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        EXPECT_TRUE(waitFor([&] { return !shownAlert(title).has_value(); }));
        return hints;
    }

    TarnwickProcess program;
    std::vector<QImage> titleBars;
};

// Where the window manager minimises an alert all the same (openbox, from
// its title bar's button or a request like this one), it is back on screen
// at once and still takes its answer.
TEST_F(AlertFrameTest, AnAlertTheWindowManagerMinimisesComesBack) {
    EXPECT_EQ(TarnwickProcess::runOnce({QStringLiteral("/nonexistent/picture.png")}), 0);
    const std::optional<ListedWindow> alert = alertTitled(QStringLiteral("Nothing to pin"));
    ASSERT_TRUE(alert.has_value()) << program.output().toStdString();
    ASSERT_TRUE(xdotool(args({"windowminimize", QString::number(alert->id)})));
    if (qEnvironmentVariable("TOLVA_X11_WM") == QStringLiteral("openbox")) {
        EXPECT_TRUE(
            program.waitForOutput(QStringLiteral("was minimised by the window manager; shown again"), 5000))
            << program.output().toStdString();
    }
    ASSERT_TRUE(waitFor([&] { return shownAlert(QStringLiteral("Nothing to pin")).has_value(); }))
        << "the alert stayed minimised";
    EXPECT_TRUE(activateWithXdotool(alert->id));
    EXPECT_TRUE(waitFor([&] { return activeWindow() == alert->id; }));
    EXPECT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    EXPECT_TRUE(waitFor([&] { return !shownAlert(QStringLiteral("Nothing to pin")).has_value(); }));
}

TEST_F(AlertFrameTest, AMessageBoxAndAnAlertOfOurOwnLayoutAskForTheSameFrameAndGetTheSameActions) {
    // A message box: the running program has nothing to pin from a file
    // that does not exist.
    EXPECT_EQ(TarnwickProcess::runOnce({QStringLiteral("/nonexistent/picture.png")}), 0);
    const WindowHints messageBox = readAndAnswer(QStringLiteral("Nothing to pin"), QStringLiteral("alert-frame-1.png"));

    // An alert of our own layout: Quick Start, run from the command palette.
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+l")}));
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Command palette shown"), 5000)) << program.output().toStdString();
    ASSERT_TRUE(waitFor([] {
        for (const ListedWindow& w : X11WindowList().frontToBack())
            if (w.name == QStringLiteral("Tarnwick Actions")) return activeWindow() == w.id;
        return false;
    })) << "the palette does not have the keyboard";
    ASSERT_TRUE(xdotool(args({"type", "--delay", "30", "quick start"})));
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Command palette shows 1 of")))
        << program.output().toStdString();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    const WindowHints ownLayout = readAndAnswer(QStringLiteral("Quick start"), QStringLiteral("alert-frame-2.png"));

    const QString wm = qEnvironmentVariable("TOLVA_X11_WM");
    for (const WindowHints* h : {&messageBox, &ownLayout}) {
        SCOPED_TRACE(h == &messageBox ? "message box" : "own layout");
        ASSERT_FALSE(h->types.isEmpty());
        EXPECT_EQ(h->types.first(), QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG"));
        EXPECT_TRUE(h->transient);
        EXPECT_TRUE(h->fixedSize);
        ASSERT_GE(h->motif.size(), 3u);
        EXPECT_TRUE(h->motif[0] & kMwmFunctionsFlag);
        EXPECT_TRUE(h->motif[0] & kMwmDecorationsFlag);
        EXPECT_EQ(h->motif[1] & (kMwmFuncAll | kMwmFuncMinimize | kMwmFuncMaximize), 0u) << h->motif[1];
        EXPECT_EQ(h->motif[2] & (kMwmDecorAll | kMwmDecorMinimize | kMwmDecorMaximize), 0u) << h->motif[2];
        const QString allowed = h->allowed.join(QLatin1Char(' '));
        EXPECT_TRUE(h->allowed.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"))) << allowed.toStdString();
        EXPECT_TRUE(h->allowed.contains(QStringLiteral("_NET_WM_ACTION_MOVE"))) << allowed.toStdString();
        for (const char* never : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                                  "_NET_WM_ACTION_RESIZE"})
            EXPECT_FALSE(h->allowed.contains(QLatin1String(never))) << never << " in " << allowed.toStdString();
        if (wm == QStringLiteral("xfwm4")) {
            EXPECT_FALSE(h->allowed.contains(QStringLiteral("_NET_WM_ACTION_MINIMIZE"))) << allowed.toStdString();
        }
    }
    EXPECT_EQ(messageBox.types, ownLayout.types);
    EXPECT_EQ(messageBox.motif, ownLayout.motif);
    EXPECT_EQ(messageBox.allowed, ownLayout.allowed);

    // Both title bars, one above the other, for a person to compare.
    ASSERT_EQ(titleBars.size(), 2u);
    const int width = std::max(titleBars[0].width(), titleBars[1].width());
    QImage both(width, titleBars[0].height() + titleBars[1].height() + 8, QImage::Format_RGB32);
    both.fill(Qt::black);
    QPainter p(&both);
    p.drawImage(0, 0, titleBars[0]);
    p.drawImage(0, titleBars[0].height() + 8, titleBars[1]);
    p.end();
    EXPECT_TRUE(both.save(artefactPath(QStringLiteral("alert-title-bars-%1.png").arg(wm))));
}

}  // namespace
}  // namespace tolva::test
