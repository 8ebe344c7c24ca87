// Registering all eighteen default shortcuts as X key grabs (four lock-key
// variants each, sent together and then checked), beside two baselines: one
// bare round trip to the server, and the same grabs checked one at a time.
// Target: under 50 ms for the whole registration. Needs an X display, e.g.
//   tests/x11/run-under-x.sh -- build/test/bench/hotkey_registration_bench
#include <cstdlib>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include "app/hotkey_manager.h"
#include "platform/fake/fake_scheduler.h"
#include "platform/x11/x11_fn_key_source.h"
#include "platform/x11/x11_global_hotkeys.h"
#include "platform/x11/x11_keyboard_map.h"

namespace {

using namespace tolva;

xcb_connection_t* connection() {
    static xcb_connection_t* c = [] {
        xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(conn)) {
            xcb_disconnect(conn);
            return static_cast<xcb_connection_t*>(nullptr);
        }
        return conn;
    }();
    return c;
}

xcb_window_t root(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

HotkeyManager::Bindings defaults() {
    HotkeyManager::Bindings b;
    for (const auto& [action, combo] : HotkeyAction::defaultCombos()) b.emplace(action, combo);
    return b;
}

void BM_BaselineRoundTrip(benchmark::State& state) {
    xcb_connection_t* c = connection();
    if (!c) return state.SkipWithError("no X display");
    for (auto _ : state) std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}
BENCHMARK(BM_BaselineRoundTrip)->Unit(benchmark::kMicrosecond);

// The same 72 grabs, each checked before the next is sent, then released.
void BM_BaselineGrabsCheckedOneByOne(benchmark::State& state) {
    xcb_connection_t* c = connection();
    if (!c) return state.SkipWithError("no X display");
    const X11KeyboardMap keyboard = X11KeyboardMap::load(c);
    const std::uint16_t num = keyboard.numLockMask();
    for (auto _ : state) {
        for (const auto& [action, combo] : HotkeyAction::defaultCombos()) {
            const auto kc = keyboard.keycode(combo.keyCode);
            const auto mods = keyboard.modifierMask(combo.modifiers);
            for (std::uint16_t locks : {std::uint16_t(0), std::uint16_t(XCB_MOD_MASK_LOCK), num,
                                        std::uint16_t(num | XCB_MOD_MASK_LOCK)}) {
                std::free(
                    xcb_request_check(c, xcb_grab_key_checked(c, 0, root(c), *mods | locks, *kc,
                                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
            }
        }
        xcb_ungrab_key(c, XCB_GRAB_ANY, root(c), XCB_MOD_MASK_ANY);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
}
BENCHMARK(BM_BaselineGrabsCheckedOneByOne)->Unit(benchmark::kMillisecond);

// What the program does at start-up and after every shortcut change: release
// the previous set, then register the whole map.
void BM_RegisterAllDefaults(benchmark::State& state) {
    xcb_connection_t* c = connection();
    if (!c) return state.SkipWithError("no X display");
    X11GlobalHotkeys hotkeys(c);
    X11FnKeySource fnKeys;
    FakeScheduler scheduler;  // no delay runs during a registration
    HotkeyManager manager(hotkeys, fnKeys, scheduler, nullptr);
    const HotkeyManager::Bindings bindings = defaults();
    for (auto _ : state) {
        manager.registerBindings(bindings);
        if (!manager.failedActions().empty()) return state.SkipWithError("a default shortcut was refused");
    }
    manager.invalidate();
}
BENCHMARK(BM_RegisterAllDefaults)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
