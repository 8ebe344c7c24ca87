// Global shortcuts against a real X server: grabs, lock keys, other clients'
// grabs, keyboard mapping changes and auto-repeat, driven by xdotool.
#include <cstdlib>
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QWidget>

#include "app/hotkey_manager.h"
#include "core/key_code_names.h"
#include "platform/qt_scheduler.h"
#include "platform/x11/mac_key_table.h"
#include "platform/x11/x11_fn_key_source.h"
#include "platform/x11/x11_global_hotkeys.h"
#include "platform/x11/x11_keyboard_map.h"
#include "x11/support/other_key_client.h"
#include "x11/support/waiting.h"

namespace tolva {
namespace {

using A = HotkeyAction;

using test::OtherKeyClient;
using test::waitFor;

// Key presses sent by xdotool pass through the X server to the program's grabs, and HotkeyManager
// reports the matching action to onAction, which the tests collect in `fired`. A second X client,
// `other`, looks from outside: its own attempt to grab a key fails with an access error while the
// shortcut is held and succeeds once it is free. Keys are named by Mac key codes, which the
// keyboard map turns into the server's keycodes. The lock keys, modifier map and keycodes belong
// to the server and outlast a test, so they are put back, and `other` has to reload its keyboard
// after each mapping change.
void xdotool(const QStringList& args) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0) << args.join(' ').toStdString();
}

// The X error code BadAccess, which a grab gets when another client already holds the same key and
// modifiers; 0 means the grab succeeded.
constexpr int kBadAccess = 10;

class GlobalHotkeysX11Test : public ::testing::Test {
protected:
    GlobalHotkeysX11Test() {
        manager = std::make_unique<HotkeyManager>(backend, fnKeys, scheduler, nullptr);
        manager->onAction = [this](HotkeyAction a) { fired.push_back(a); };
    }
    ~GlobalHotkeysX11Test() override {
        // Goes first because `fired` is declared after the manager and would otherwise be
        // destroyed before it, while the callback still writes there.
        manager.reset();
        // Runs also after a failed assertion, so that a lock left on does not carry over into the
        // next test.
        setLock(QStringLiteral("Num_Lock"), other.keyboard().numLockMask(), false);
        setLock(QStringLiteral("Caps_Lock"), XCB_MOD_MASK_LOCK, false);
        other.ungrabAll();
    }

    HotkeyManager::Bindings defaults() {
        HotkeyManager::Bindings b;
        for (const auto& [a, c] : HotkeyAction::defaultCombos()) b.emplace(a, c);
        return b;
    }

    void setLock(const QString& key, std::uint16_t mask, bool on) {
        // A lock key toggles, so it is pressed only when the state differs; pressing it regardless
        // would turn an already set lock off. With a mask of 0 the lock reads as off, and asking
        // for on would fail in the wait below.
        if (((other.pointerModifiers() & mask) != 0) == on) return;
        xdotool({QStringLiteral("key"), key});
        ASSERT_TRUE(waitFor([&] { return ((other.pointerModifiers() & mask) != 0) == on; }));
    }

    // Presses the keys and waits until the action arrives; a marker press
    // after it proves that nothing else (a second delivery) came in between.
    void pressAndExpect(const QString& keys, HotkeyAction expected) {
        fired.clear();
        xdotool({QStringLiteral("key"), keys});
        ASSERT_TRUE(waitFor([&] { return !fired.empty(); })) << keys.toStdString() << " did not arrive";
        // The marker needs closeAllPins to keep its default binding, so a test that changes
        // bindings and then calls this helper must leave that one in place.
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+x")});  // closeAllPins
        ASSERT_TRUE(waitFor([&] { return fired.size() >= 2; }));
        // Compares the whole list, so a double delivery shows: it would give snip, snip instead of
        // snip, closeAllPins.
        EXPECT_EQ(fired, (std::vector<HotkeyAction>{expected, A::closeAllPins})) << keys.toStdString();
    }

    X11GlobalHotkeys backend;
    X11FnKeySource fnKeys;
    QtScheduler scheduler;
    std::unique_ptr<HotkeyManager> manager;
    std::vector<HotkeyAction> fired;
    OtherKeyClient other;
};

TEST_F(GlobalHotkeysX11Test, SnipArrivesWithEveryLockKeyState) {
    manager->registerBindings(defaults());
    ASSERT_TRUE(manager->failedActions().empty());
    const std::uint16_t numLock = other.keyboard().numLockMask();
    ASSERT_NE(numLock, 0);

    // The presses up to the last setLock cover the four lock states in turn: none, Num, Num with
    // Caps, Caps alone. The server matches a grab's modifiers exactly, lock bits included, so a
    // shortcut grabbed only without locks would be lost in the other three.
    pressAndExpect(QStringLiteral("ctrl+alt+s"), A::snip);
    setLock(QStringLiteral("Num_Lock"), numLock, true);
    pressAndExpect(QStringLiteral("ctrl+alt+s"), A::snip);
    setLock(QStringLiteral("Caps_Lock"), XCB_MOD_MASK_LOCK, true);
    pressAndExpect(QStringLiteral("ctrl+alt+s"), A::snip);
    setLock(QStringLiteral("Num_Lock"), numLock, false);
    pressAndExpect(QStringLiteral("ctrl+alt+s"), A::snip);
    setLock(QStringLiteral("Caps_Lock"), XCB_MOD_MASK_LOCK, false);

    // The modifiers must match exactly: Shift makes it another shortcut.
    pressAndExpect(QStringLiteral("ctrl+alt+shift+s"), A::livePin);
    pressAndExpect(QStringLiteral("ctrl+alt+l"), A::commandLauncher);
}

TEST_F(GlobalHotkeysX11Test, ShortcutHeldByAnotherClientFails) {
    // Code 1 is the S key. Only the variant without lock keys is taken here, yet the manager has
    // to report the whole shortcut as failed.
    ASSERT_EQ(other.grab(1, XCB_MOD_MASK_CONTROL | other.keyboard().altMask()), 0);
    manager->registerBindings(defaults());
    EXPECT_EQ(manager->failedActions(), std::vector<HotkeyAction>{A::snip});
    EXPECT_FALSE(manager->idFor(A::snip));

    // The other variants of the refused shortcut were released, the rest works.
    const std::uint16_t ctrlAltNum =
        XCB_MOD_MASK_CONTROL | other.keyboard().altMask() | other.keyboard().numLockMask();
    EXPECT_EQ(other.grab(1, ctrlAltNum), 0);
    pressAndExpect(QStringLiteral("ctrl+alt+o"), A::ocrRegion);
}

TEST_F(GlobalHotkeysX11Test, UnregisteringFreesEveryGrab) {
    manager->registerBindings(defaults());
    const std::uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | other.keyboard().altMask();
    const std::uint16_t num = other.keyboard().numLockMask();
    // `other` probes the variant without locks and the one with both; each must be refused while
    // the manager holds S.
    EXPECT_EQ(other.grab(1, ctrlAlt), kBadAccess);
    EXPECT_EQ(other.grab(1, ctrlAlt | num | XCB_MOD_MASK_LOCK), kBadAccess);

    manager->unregisterAll();
    for (std::uint16_t locks :
         {std::uint16_t(0), std::uint16_t(XCB_MOD_MASK_LOCK), num, std::uint16_t(num | XCB_MOD_MASK_LOCK)}) {
        // Four lock states by two keys, S (1) and L (37), make eight grabs. A single variant left
        // behind by unregisterAll() would be refused here.
        EXPECT_EQ(other.grab(1, ctrlAlt | locks), 0) << locks;
        EXPECT_EQ(other.grab(37, ctrlAlt | locks), 0) << locks;
    }
}

TEST_F(GlobalHotkeysX11Test, RegisteringAfterASettingsChangeReplacesTheOldGrabs) {
    HotkeyManager::Bindings bindings = defaults();
    manager->registerBindings(bindings);
    // Bit 1 is Control and bit 8 is Command, which is the Super key on X, hence ctrl+super+o
    // below.
    bindings[A::snip] = KeyCombo(31, ModifierSet(8 | 1));  // ⌃⌘O
    bindings.erase(A::ocrRegion);
    // There is no unregisterAll() in between: registering again has to drop the earlier grabs by
    // itself.
    manager->registerBindings(bindings);
    ASSERT_TRUE(manager->failedActions().empty());

    const std::uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | other.keyboard().altMask();
    const std::uint16_t ctrlSuper = XCB_MOD_MASK_CONTROL | other.keyboard().superMask();
    EXPECT_EQ(other.grab(1, ctrlAlt), 0);   // old ⌃⌥S is free
    EXPECT_EQ(other.grab(31, ctrlAlt), 0);  // removed ⌃⌥O is free
    EXPECT_EQ(other.grab(31, ctrlSuper), kBadAccess);
    // The two probes that succeeded left `other` holding those keys, so they are given back before
    // real presses are sent.
    other.ungrabAll();
    pressAndExpect(QStringLiteral("ctrl+super+o"), A::snip);
}

TEST_F(GlobalHotkeysX11Test, AutoRepeatFiresOnce) {
    manager->registerBindings(defaults());
    ASSERT_EQ(QProcess::execute(QStringLiteral("xset"), {"r", "on"}), 0);
    // Repeat starts after 60 ms and runs at 50 a second, so the 600 ms hold below produces about
    // 27 repeats, none of which may fire the action again.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xset"), {"r", "rate", "60", "50"}), 0);
    fired.clear();
    xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+s")});
    ASSERT_TRUE(waitFor([&] { return !fired.empty(); }));
    // Keep the key down well past the repeat delay.
    waitFor([] { return false; }, 600);
    xdotool({QStringLiteral("keyup"), QStringLiteral("s")});
    xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt")});
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+x")});
    // Waits for the marker to be last and not just for two entries, so that repeats delivered
    // before it are all in the list compared next.
    ASSERT_TRUE(waitFor([&] { return fired.size() >= 2 && fired.back() == A::closeAllPins; }));
    EXPECT_EQ(fired, (std::vector<HotkeyAction>{A::snip, A::closeAllPins}));
    // A fresh press after the release fires again.
    pressAndExpect(QStringLiteral("ctrl+alt+s"), A::snip);
}

TEST_F(GlobalHotkeysX11Test, GrabsFollowAModifierMapChange) {
    manager->registerBindings(defaults());
    // Move Num Lock from its usual modifier to Mod3.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xmodmap"),
                                {"-e", "remove mod2 = Num_Lock", "-e", "add mod3 = Num_Lock"}),
              0);
    // `other` keeps its own copy of the mapping, and its masks stay the old ones until it is
    // reloaded.
    other.reloadKeyboard();
    ASSERT_EQ(other.keyboard().numLockMask(), XCB_MOD_MASK_3);
    const std::uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | other.keyboard().altMask();
    // The grabs are renewed with the new Num Lock modifier.
    ASSERT_TRUE(waitFor([&] {
        // Until the manager has renewed its grabs this probe succeeds, and then it would itself
        // block the manager. It is therefore released at once and tried again until it is refused.
        const int e = other.grab(1, ctrlAlt | XCB_MOD_MASK_3);
        if (e == 0) other.ungrabAll();
        return e == kBadAccess;
    }));
    setLock(QStringLiteral("Num_Lock"), XCB_MOD_MASK_3, true);
    pressAndExpect(QStringLiteral("ctrl+alt+s"), A::snip);
    setLock(QStringLiteral("Num_Lock"), XCB_MOD_MASK_3, false);
    ASSERT_EQ(QProcess::execute(QStringLiteral("xmodmap"),
                                {"-e", "remove mod3 = Num_Lock", "-e", "add mod2 = Num_Lock"}),
              0);
    other.reloadKeyboard();
}

TEST_F(GlobalHotkeysX11Test, GrabsFollowANewKeyboard) {
    HotkeyManager::Bindings bindings = defaults();
    // An arrow key is bound because its keycode differs between the two keycode sets.
    bindings[A::placementMode] = KeyCombo(123, ModifierSet(3));  // ⌃⌥←
    manager->registerBindings(bindings);
    ASSERT_TRUE(manager->failedActions().empty());
    const auto before = other.keyboard().keycode(123);
    // Other keycodes: the arrow keys move to other numbers.
    ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), {"-keycodes", "xfree86+aliases(qwerty)"}), 0);
    other.reloadKeyboard();
    const auto after = other.keyboard().keycode(123);
    ASSERT_TRUE(before && after);
    // If the number had stayed the same, the old grab would satisfy the wait below and nothing
    // would be proved.
    ASSERT_NE(*before, *after);
    const std::uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | other.keyboard().altMask();
    // The probe uses the new keycode, so a refusal means that the manager has moved its grab
    // there.
    ASSERT_TRUE(waitFor([&] {
        const int e = other.grab(123, ctrlAlt);
        if (e == 0) other.ungrabAll();
        return e == kBadAccess;
    }));
    pressAndExpect(QStringLiteral("ctrl+alt+Left"), A::placementMode);
    pressAndExpect(QStringLiteral("ctrl+alt+s"), A::snip);
    ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), {"-keycodes", "evdev+aliases(qwerty)"}), 0);
    other.reloadKeyboard();
}

TEST_F(GlobalHotkeysX11Test, FnAloneIsAFailedRegistration) {
    // Bit 16 is Fn, which has no X modifier. Both Fn alone (code 63) and Fn with Control therefore
    // fail, while the plain Control and Alt shortcut still registers.
    manager->registerBindings({{A::calendar, KeyCombo(63, ModifierSet::function)},
                               {A::notes, KeyCombo(45, ModifierSet(16 | 1))},
                               {A::snip, KeyCombo(1, ModifierSet(3))}});
    // The comparison depends on order: notes is expected before calendar, unlike in the list
    // above.
    EXPECT_EQ(manager->failedActions(), (std::vector<HotkeyAction>{A::notes, A::calendar}));
    EXPECT_FALSE(manager->fnAction());
    EXPECT_TRUE(manager->idFor(A::snip));
}

// The physical key of each named Mac code gives, on a US keyboard, the
// character or key its display name shows.
TEST(MacKeyTableX11Test, NamedCodesResolveToTheKeysTheyName) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // Disconnects also when an assertion leaves the test early.
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> guard(c, xcb_disconnect);
    const X11KeyboardMap keyboard = X11KeyboardMap::load(c);
    ASSERT_TRUE(keyboard.isValid());
    xcb_key_symbols_t* syms = xcb_key_symbols_alloc(c);

    // Keysyms for names that are symbols or words. Those of single characters and of F1 to F12 are
    // worked out in the loop instead.
    const std::map<QString, xcb_keysym_t> named = {
        {QStringLiteral("↩"), 0xff0d}, {QStringLiteral("⇥"), 0xff09}, {QStringLiteral("Space"), 0x20},
        {QStringLiteral("⌫"), 0xff08}, {QStringLiteral("⎋"), 0xff1b}, {QStringLiteral("Help"), 0xff63},
        {QStringLiteral("↖"), 0xff50}, {QStringLiteral("⇞"), 0xff55}, {QStringLiteral("⌦"), 0xffff},
        {QStringLiteral("↘"), 0xff57}, {QStringLiteral("⇟"), 0xff56}, {QStringLiteral("←"), 0xff51},
        {QStringLiteral("↑"), 0xff52}, {QStringLiteral("→"), 0xff53}, {QStringLiteral("↓"), 0xff54},
    };
    int checked = 0;
    for (const auto& [code, name] : KeyCodeNames::names()) {
        // Fn is skipped because there is no X key to look up for it.
        if (code == KeyCombo::functionKeyCode) continue;
        SCOPED_TRACE(name.toStdString());
        const auto kc = keyboard.keycode(code);
        ASSERT_TRUE(kc) << MacKeyTable::xkbKeyName(code);
        // The mapping must also work backwards, from the keycode to the same Mac code.
        EXPECT_EQ(keyboard.macKeyCode(*kc), code);
        xcb_keysym_t expected = 0;
        if (named.contains(name)) {
            expected = named.at(name);
        } else if (name.size() == 1) {
            // Column 0 is the key without Shift, so the letter is lowered first; a Latin-1 keysym
            // equals its character code, so S is expected as 0x73.
            expected = name.toLower().at(0).unicode();
        } else if (name.startsWith('F') && name.mid(1).toInt() <= 12) {
            // F1 gives 0xffbe and F12 gives 0xffc9.
            expected = 0xffbe + name.mid(1).toInt() - 1;  // F1…F12 (F13 and up carry vendor keysyms here)
        } else {
            // Names without a known keysym have still had their keycode checked in both
            // directions; they are just not counted.
            continue;
        }
        EXPECT_EQ(xcb_key_symbols_get_keysym(syms, *kc, 0), expected);
        ++checked;
    }
    // Guards against names silently falling through to the skip above: 74 keysyms must really have
    // been compared.
    EXPECT_EQ(checked, 78 - 4);
    xcb_key_symbols_free(syms);

    // The default keyboard of the test server: Alt on Mod1, Super on Mod4, Num Lock on Mod2.
    EXPECT_EQ(keyboard.altMask(), XCB_MOD_MASK_1);
    EXPECT_EQ(keyboard.superMask(), XCB_MOD_MASK_4);
    EXPECT_EQ(keyboard.numLockMask(), XCB_MOD_MASK_2);
    // 15 sets the four bits for Control, Alt, Shift and Super, and each must appear in the mask.
    EXPECT_EQ(keyboard.modifierMask(ModifierSet(15)),
              XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4);
    // 17 is Control with the Fn bit 16; as Fn has no X modifier, the result is empty rather than
    // Control alone.
    EXPECT_FALSE(keyboard.modifierMask(ModifierSet(17)));
}

// The snip overlay grabs the keyboard while the shortcut is still held, so
// the key's release reaches our overlay window and not the root; the next
// press of the shortcut must still arrive.
TEST_F(GlobalHotkeysX11Test, ReleaseTakenByOurOwnKeyboardGrabDoesNotSwallowTheNextPress) {
    manager->registerBindings(defaults());
    QWidget grabber;
    grabber.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    grabber.setGeometry(10, 10, 40, 40);
    // Takes the keyboard from inside the callback, while the shortcut's keys are still down.
    manager->onAction = [&](HotkeyAction a) {
        fired.push_back(a);
        grabber.show();
        grabber.grabKeyboard();
    };
    fired.clear();
    xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+s")});
    ASSERT_TRUE(waitFor([&] { return !fired.empty(); }));
    // Both conditions are Qt's own view of the grab; the event processing that follows gives the
    // server time to act on it.
    ASSERT_TRUE(waitFor([&] { return grabber.isVisible() && QWidget::keyboardGrabber() == &grabber; }));
    // Let the grab reach the server before the keys go up.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt+s")});
    // Lets the releases arrive while the grab is still in place; letting go of the keyboard
    // earlier could send them elsewhere and miss the case tested.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    grabber.releaseKeyboard();
    grabber.hide();
    // Put back before the next press, which would otherwise show the window and grab the keyboard
    // again, keeping the marker press from its shortcut.
    manager->onAction = [this](HotkeyAction a) { fired.push_back(a); };
    pressAndExpect(QStringLiteral("ctrl+alt+s"), A::snip);
}

}  // namespace
}  // namespace tolva
