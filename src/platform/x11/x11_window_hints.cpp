#include "platform/x11/x11_window_hints.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <algorithm>

#include <xcb/xcb.h>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QWindow>

#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

#include "platform/x11/x11_connection.h"
#include "platform/x11/xcb_reply.h"

namespace tolva {

namespace {

constexpr uint32_t kAllDesktops = 0xFFFFFFFF;
constexpr uint32_t kNetWmStateRemove = 0;
constexpr uint32_t kNetWmStateAdd = 1;
constexpr uint32_t kSourceApplication = 1;

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, uint16_t(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    free(reply);
    return atom;
}

void sendRootMessage(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                     const uint32_t (&data)[5]) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = type;
    for (int i = 0; i < 5; ++i) ev.data.data32[i] = data[i];
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
}

Q_LOGGING_CATEGORY(lcHints, "com.brellin.tarnwick.window", QtInfoMsg)

std::vector<xcb_atom_t> atomsOf(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    auto reply = xcbOwn(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 64), nullptr));
    if (!reply || reply->format != 32) return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<xcb_atom_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

bool isMapped(xcb_connection_t* c, xcb_window_t window) {
    auto a = xcbOwn(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return a && a->map_state != XCB_MAP_STATE_UNMAPPED;
}

// Puts the hints on: as properties the window manager reads when the window
// is mapped, or as requests to the window manager once it is. With
// `onlyMissing`, a request goes out only for a hint the window lacks.
void applyStickyHints(QWindow* window, bool onlyMissing) {
    xcb_connection_t* c = programX11Connection();
    if (!window || !c) return;
    const auto id = xcb_window_t(window->winId());

    const xcb_atom_t desktop = internAtom(c, "_NET_WM_DESKTOP");
    const xcb_atom_t state = internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t states[] = {internAtom(c, "_NET_WM_STATE_STICKY"),
                                 internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 internAtom(c, "_NET_WM_STATE_SKIP_PAGER")};

    if (!isMapped(c, id)) {
        // Before mapping, the window manager reads the properties; Qt merges
        // its own states into those already there.
        const std::vector<xcb_atom_t> present = atomsOf(c, id, state, XCB_ATOM_ATOM);
        std::vector<xcb_atom_t> missing;
        for (xcb_atom_t a : states)
            if (std::find(present.begin(), present.end(), a) == present.end()) missing.push_back(a);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
        if (!missing.empty())
            xcb_change_property(c, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, uint32_t(missing.size()),
                                missing.data());
        xcb_flush(c);
        return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::vector<xcb_atom_t> present = atomsOf(c, id, state, XCB_ATOM_ATOM);
    const auto has = [&](xcb_atom_t a) { return std::find(present.begin(), present.end(), a) != present.end(); };
    const std::vector<xcb_atom_t> onDesktop = atomsOf(c, id, desktop, XCB_ATOM_CARDINAL);
    const bool everyDesktop = !onDesktop.empty() && onDesktop.front() == kAllDesktops;
    if (!onlyMissing || !everyDesktop)
        sendRootMessage(c, root, id, desktop, {kAllDesktops, kSourceApplication, 0, 0, 0});
    if (!onlyMissing || !has(states[0]))
        sendRootMessage(c, root, id, state, {kNetWmStateAdd, states[0], 0, kSourceApplication, 0});
    if (!onlyMissing || !has(states[1]) || !has(states[2]))
        sendRootMessage(c, root, id, state, {kNetWmStateAdd, states[1], states[2], kSourceApplication, 0});
    xcb_flush(c);
}

// A window shown without taking the focus is one some window managers
// (KWin) flag as demanding attention, so task bars flash it. None of ours
// asks for that: the flag is taken off again once the window is mapped.
void withdrawAttentionDemand(QWindow* window) {
    xcb_connection_t* c = programX11Connection();
    if (!window || !c) return;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t state = internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t demands = internAtom(c, "_NET_WM_STATE_DEMANDS_ATTENTION");
    const std::vector<xcb_atom_t> present = atomsOf(c, id, state, XCB_ATOM_ATOM);
    if (std::find(present.begin(), present.end(), demands) == present.end()) return;
    qCDebug(lcHints, "The window manager marked \"%s\" as demanding attention; taking it off",
            qUtf8Printable(window->title()));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    sendRootMessage(c, root, id, state, {kNetWmStateRemove, demands, 0, kSourceApplication, 0});
    xcb_flush(c);
}

// Qt makes a tool window without a parent transient for its whole program
// (WM_TRANSIENT_FOR its client leader). KWin hides such utility windows a
// moment after another program takes the focus, where an earlier window of
// ours counts as their main window: the second pin, the notepad opened
// beside a pin. Ours float on their own, so that tie is undone once the
// window is mapped; a window made transient for a window of its own keeps it.
void standAlone(QWindow* window) {
    xcb_connection_t* c = programX11Connection();
    if (!window || !c) return;
    const auto id = xcb_window_t(window->winId());
    const std::vector<xcb_atom_t> transientFor = atomsOf(c, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
    if (transientFor.empty()) return;
    const std::vector<xcb_atom_t> leader = atomsOf(c, id, internAtom(c, "WM_CLIENT_LEADER"), XCB_ATOM_WINDOW);
    if (leader.empty() || leader.front() != transientFor.front()) return;
    xcb_delete_property(c, id, XCB_ATOM_WM_TRANSIENT_FOR);
    xcb_flush(c);
}

// Lives on the window and puts the hints on again on every showing.
class StickyUtilityKeeper final : public QObject, private QAbstractNativeEventFilter {
public:
    explicit StickyUtilityKeeper(QWindow* window) : QObject(window), window_(window) {
        setObjectName(QStringLiteral("tolva-sticky-utility"));
        window->installEventFilter(this);
        if (xcb_connection_t* c = programX11Connection()) stateAtom_ = internAtom(c, "_NET_WM_STATE");
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~StickyUtilityKeeper() override {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    }

    void stopWatchingPosition() { watchPosition_ = false; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) return false;
        switch (event->type()) {
        case QEvent::Show:
            // Sent before the window is mapped.
            applyStickyHints(window_, false);
            mapCheckPending_ = true;
            watchPosition_ = false;
            chosen_ = window_->position();
            chosenNative_ = window_->handle() ? window_->handle()->geometry().topLeft() : chosen_;
            break;
        case QEvent::Expose:
            if (mapCheckPending_ && window_->isExposed()) {
                mapCheckPending_ = false;
                // A window manager that had not yet handled the last hide
                // may have cleared them after they went on.
                applyStickyHints(window_, true);
                withdrawAttentionDemand(window_);
                standAlone(window_);
                if (window_->flags().testFlag(Qt::FramelessWindowHint)) {
                    watchPosition_ = true;
                    corrections_ = 0;
                    sinceMap_.start();
                    keepChosenPosition();
                }
            }
            break;
        case QEvent::Move:
            // Some window managers place a window only after mapping it.
            if (watchPosition_ && sinceMap_.elapsed() < kWatchMs) keepChosenPosition();
            break;
        case QEvent::MouseButtonPress:
            // From here on the user may move it.
            watchPosition_ = false;
            break;
        default:
            break;
        }
        return false;
    }

    // KWin may mark a window of ours as demanding attention later too (a
    // standalone one when another program takes the focus): the mark goes
    // again whenever the window's state changes while it shows.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || stateAtom_ == XCB_ATOM_NONE) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (change->atom != stateAtom_ || change->state != XCB_PROPERTY_NEW_VALUE) return false;
        if (!window_->handle() || change->window != xcb_window_t(window_->winId()) || !window_->isVisible())
            return false;
        withdrawAttentionDemand(window_);
        return false;
    }

private:
    static constexpr int kPositionSlack = 1;
    // How long after the map a move of the window manager's is undone, and
    // how often at most.
    static constexpr int kWatchMs = 1000;
    static constexpr int kMaxCorrections = 3;

    void keepChosenPosition() {
        xcb_connection_t* c = programX11Connection();
        if (!c) return;
        // Where the server has it now: Qt may not have heard yet.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const auto id = xcb_window_t(window_->winId());
        auto t = xcbOwn(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr));
        if (!t) return;
        const QPoint actual(t->dst_x, t->dst_y);
        if ((actual - chosenNative_).manhattanLength() <= kPositionSlack) return;
        if (corrections_ >= kMaxCorrections) {
            watchPosition_ = false;
            qCInfo(lcHints, "The window manager keeps \"%s\" at %d,%d instead of %d,%d",
                   qUtf8Printable(window_->title()), actual.x(), actual.y(), chosenNative_.x(), chosenNative_.y());
            return;
        }
        ++corrections_;
        // Some window managers (fluxbox, i3) place a new window by their own
        // rules; once it is mapped they honour a move the program asks for.
        qCDebug(lcHints, "Window placed at %d,%d by the window manager; moving it to %d,%d", actual.x(), actual.y(),
                chosenNative_.x(), chosenNative_.y());
        const std::vector<xcb_atom_t> extents = atomsOf(c, id, internAtom(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
        const int left = extents.size() >= 4 ? int(extents[0]) : 0;
        const int top = extents.size() >= 4 ? int(extents[2]) : 0;
        // North-west gravity, x and y given, from the application itself;
        // fluxbox does not take a plain configure request here.
        constexpr uint32_t kMoveFlags = 1 | (1u << 8) | (1u << 9) | (kSourceApplication << 12);
        sendRootMessage(c, root, id, internAtom(c, "_NET_MOVERESIZE_WINDOW"),
                        {kMoveFlags, uint32_t(chosenNative_.x() - left), uint32_t(chosenNative_.y() - top), 0, 0});
        xcb_flush(c);
    }

    QWindow* window_;
    xcb_atom_t stateAtom_ = XCB_ATOM_NONE;
    bool mapCheckPending_ = false;
    bool watchPosition_ = false;
    int corrections_ = 0;
    QElapsedTimer sinceMap_;
    QPoint chosen_;
    QPoint chosenNative_;
};

}  // namespace

void X11WindowHints::userTookOver(QWindow* window) {
    if (!window) return;
    if (QObject* keeper = window->findChild<QObject*>(QStringLiteral("tolva-sticky-utility"), Qt::FindDirectChildrenOnly))
        static_cast<StickyUtilityKeeper*>(keeper)->stopWatchingPosition();
}

void X11WindowHints::makeStickyUtility(QWindow* window) {
    if (!window || !programX11Connection()) return;
    applyStickyHints(window, false);
    if (!window->findChild<QObject*>(QStringLiteral("tolva-sticky-utility"), Qt::FindDirectChildrenOnly))
        new StickyUtilityKeeper(window);
}

void X11WindowHints::keepComposited(QWindow* window) {
    xcb_connection_t* c = programX11Connection();
    if (!window || !c) return;
    constexpr uint32_t kNeverBypass = 2;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()),
                        internAtom(c, "_NET_WM_BYPASS_COMPOSITOR"), XCB_ATOM_CARDINAL, 32, 1, &kNeverBypass);
    xcb_flush(c);
}

bool X11WindowHints::reclaimStrayDeactivation(QWindow* window) {
    xcb_connection_t* c = programX11Connection();
    if (!window || !c || !window->isVisible()) return false;
    auto focus = xcbOwn(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!focus || focus->focus != xcb_window_t(window->winId())) return false;
    qCDebug(lcHints, "\"%s\" still has the keyboard focus; it stays active", qUtf8Printable(window->title()));
    QWindowSystemInterface::handleWindowActivated(window, Qt::ActiveWindowFocusReason);
    return true;
}

}  // namespace tolva
