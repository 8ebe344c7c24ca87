#pragma once

#include <map>
#include <set>
#include <vector>

#include <xcb/xcb.h>
#include <QAbstractNativeEventFilter>
#include <QObject>

#include "platform/global_hotkeys.h"
#include "platform/x11/x11_keyboard_map.h"

class QTimer;

namespace tolva {

// Global shortcuts as passive key grabs on the root window, one grab per
// combination of the lock keys (Caps Lock, Num Lock) so that a shortcut works
// whatever their state. A combination another client holds is refused by the
// server (BadAccess). Presses are read in a native event filter on the
// application's own X connection, as are the presses that reach a window of
// ours holding the keyboard; the grabs are renewed when the keyboard mapping
// changes. A key counts as held from its press to its release, which the raw
// input events report wherever the release went (asked for only while one of
// the shortcuts is held).
class X11GlobalHotkeys final : public QObject, public IGlobalHotkeys, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Uses the application's X connection (presses arrive only there). When
    // the application does not run on X11, install() and every registration
    // fail with HotkeyStatus::noDisplay.
    explicit X11GlobalHotkeys(QObject* parent = nullptr);
    // Uses a connection of the caller's; presses are not delivered (for
    // measuring registrations).
    X11GlobalHotkeys(xcb_connection_t* connection, QObject* parent = nullptr);
    ~X11GlobalHotkeys() override;

    int install(std::function<void(std::uint32_t)> onPress) override;
    void uninstall() override;
    std::vector<int> registerHotKeys(const std::vector<Request>& requests) override;
    void unregisterAll() override;

private:
    struct Grab {
        std::uint32_t id = 0;
        KeyCombo combo;
        xcb_keycode_t keycode = 0;
        std::uint16_t modifiers = 0;
        std::vector<std::uint16_t> masks;  // modifiers with each lock-key variant
        bool takesKeyboard = false;
    };

    // Reads the keyboard mapping and where the keyboard extension's events
    // start, on the first registration: until then no key is grabbed, and
    // the program's start does not wait for either.
    void prepare();
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    bool handleKey(const xcb_key_press_event_t* event, bool press);
    void keyboardChanged();
    void selectRawReleases(bool on);
    // A shortcut's key, now held, has its release watched: raw releases are
    // selected while any is held.
    void watchRelease(xcb_keycode_t keycode);
    void released(xcb_keycode_t keycode);
    void regrabAll();
    std::vector<std::uint16_t> lockVariants(std::uint16_t modifiers) const;
    std::vector<int> grab(const std::vector<Request>& requests);
    void ungrab(const Grab& grab);
    void sync();
    // Lets the keys a press of a shortcut held back go on (to whoever has
    // the keyboard now).
    void releaseHeldKeys();

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    std::uint8_t xkbFirstEvent_ = 0;
    std::uint8_t xinputOpcode_ = 0;
    X11KeyboardMap keyboard_;
    std::vector<Grab> grabs_;
    std::function<void(std::uint32_t)> onPress_;
    bool prepared_ = false;
    bool filterInstalled_ = false;
    bool regrabQueued_ = false;
    bool releasesSelected_ = false;
    // Auto-repeat: keys whose press fired and that were not released since,
    // and the time of each key's last release (a repeated press comes with
    // the same time as the release the server makes up before it).
    std::set<xcb_keycode_t> held_;
    std::map<xcb_keycode_t, xcb_timestamp_t> lastRelease_;
    // Keys are held back after a press of a shortcut that takes the keyboard.
    bool keysHeldBack_ = false;
    QTimer* heldKeysTimer_ = nullptr;
};

}  // namespace tolva
