/*
 * Takes a snapshot of a display's keyboard and answers lookups from it without asking the server
 * again. load() gets the XKB keymap first, because both the key names and the search for Alt,
 * Super and Num Lock depend on it, and then walks the core modifier map. A snapshot does not
 * follow later mapping changes, so the caller has to load a new one. modifierMask() turns a
 * ModifierSet into X bits from the masks found, or tells why it cannot.
 */
#include "platform/x11/x11_keyboard_map.h"

#include <cstdlib>
#include <memory>

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/x11/mac_key_table.h"

namespace tolva {
namespace {

struct ContextDeleter {
    void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct KeymapDeleter {
    void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};

// The keysyms a keycode gives in the first layout, at any level.
bool keyHasSym(xkb_keymap* keymap, xkb_keycode_t kc, std::initializer_list<xkb_keysym_t> wanted) {
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, kc, 0);
    for (xkb_level_index_t level = 0; level < levels; ++level) {
        // Will point into the keymap's own memory, so it is not freed here.
        const xkb_keysym_t* syms = nullptr;
        const int n = xkb_keymap_key_get_syms_by_level(keymap, kc, 0, level, &syms);
        for (int i = 0; i < n; ++i) {
            for (xkb_keysym_t w : wanted) {
                if (syms[i] == w) return true;
            }
        }
    }
    return false;
}

}  // namespace

X11KeyboardMap X11KeyboardMap::load(xcb_connection_t* c) {
    X11KeyboardMap map;
    // This and the early returns below hand back an empty map whose isValid() is false.
    if (!c || xcb_connection_has_error(c)) return map;
    // xkbcommon needs the extension set up on this connection before the device and keymap calls
    // below.
    if (!xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr,
                                     nullptr)) {
        return map;
    }
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(c);
    if (device < 0) return map;
    // The keymap comes from the server, so the context needs neither the include paths nor the
    // environment's layout names.
    std::unique_ptr<xkb_context, ContextDeleter> context(xkb_context_new(
        static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES)));
    if (!context) return map;
    std::unique_ptr<xkb_keymap, KeymapDeleter> keymap(
        xkb_x11_keymap_new_from_device(context.get(), c, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return map;

    for (const auto& [macCode, name] : MacKeyTable::entries()) {
        const xkb_keycode_t kc = xkb_keymap_key_by_name(keymap.get(), name);
        // Core X keycodes run from 8 to 255; a larger XKB keycode would be cut to a wrong one by
        // the cast below.
        if (kc == XKB_KEYCODE_INVALID || kc < 8 || kc > 255) continue;
        map.keycodes_.emplace(macCode, static_cast<xcb_keycode_t>(kc));
        // emplace keeps the first entry, so if two Mac codes name one key, the reverse lookup
        // gives the earlier in the table.
        map.macCodes_.emplace(static_cast<xcb_keycode_t>(kc), macCode);
    }

    // The modifier bits each key sets, and which of Mod1…Mod5 carry Alt,
    // Super and NumLock on this display.
    xcb_get_modifier_mapping_reply_t* reply =
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    if (reply) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        for (int mod = 0; mod < 8; ++mod) {
            const auto bit = static_cast<std::uint16_t>(1u << mod);
            for (int k = 0; k < perModifier; ++k) {
                // The reply is eight rows of perModifier slots. With 4 per row, Mod4 (mod 6) has
                // slots 24 to 27 and bit 0x40.
                const xcb_keycode_t kc = codes[mod * perModifier + k];
                // Zero marks an unused slot.
                if (kc == 0) continue;
                // Added rather than assigned, since a key may be listed under several modifiers.
                map.keyModifiers_[kc] |= bit;
                if (mod < 3) continue;  // Shift, Lock and Control are fixed
                // The lowest of Mod1 to Mod5 with a matching key wins; later rows leave a mask
                // already found alone.
                if (!map.altMask_ && keyHasSym(keymap.get(), kc, {XKB_KEY_Alt_L, XKB_KEY_Alt_R}))
                    map.altMask_ = bit;
                if (!map.superMask_ && keyHasSym(keymap.get(), kc, {XKB_KEY_Super_L, XKB_KEY_Super_R}))
                    map.superMask_ = bit;
                if (!map.numLockMask_ && keyHasSym(keymap.get(), kc, {XKB_KEY_Num_Lock}))
                    map.numLockMask_ = bit;
            }
        }
        // xcb allocates replies with malloc and leaves them to the caller to free.
        std::free(reply);
    }
    map.valid_ = true;
    return map;
}

std::optional<xcb_keycode_t> X11KeyboardMap::keycode(std::uint32_t macKeyCode) const {
    const auto it = keycodes_.find(macKeyCode);
    if (it == keycodes_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::uint32_t> X11KeyboardMap::macKeyCode(xcb_keycode_t keycode) const {
    const auto it = macCodes_.find(keycode);
    if (it == macCodes_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::uint16_t> X11KeyboardMap::modifierMask(ModifierSet m, MaskError* error) const {
    const auto fail = [error](MaskError e) -> std::optional<std::uint16_t> {
        if (error) *error = e;
        return std::nullopt;
    };
    if (error) *error = MaskError::none;
    // Tested first, so this error is the one reported even when another modifier is unmapped as
    // well.
    if (m.contains(ModifierSet::function)) return fail(MaskError::function);
    std::uint16_t mask = 0;
    if (m.contains(ModifierSet::control)) mask |= XCB_MOD_MASK_CONTROL;
    if (m.contains(ModifierSet::shift)) mask |= XCB_MOD_MASK_SHIFT;
    if (m.contains(ModifierSet::option)) {
        // Going on with a zero mask would silently drop the modifier, and the shortcut would match
        // without it.
        if (!altMask_) return fail(MaskError::unmapped);
        mask |= altMask_;
    }
    if (m.contains(ModifierSet::command)) {
        if (!superMask_) return fail(MaskError::unmapped);
        mask |= superMask_;
    }
    return mask;
}

std::uint16_t X11KeyboardMap::shortcutModifiers() const {
    // With Alt on 0x08 and Super on 0x40 this is 0x04 | 0x01 | 0x08 | 0x40 = 0x4d.
    return XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | altMask_ | superMask_;
}

}  // namespace tolva
