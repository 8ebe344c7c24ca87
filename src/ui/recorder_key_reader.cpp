/*
 * Translates Qt key events into Mac key codes and modifier sets. A reader made by
 * forCurrentKeyboard carries the X keyboard map if one could be loaded; macKeyCode prefers that
 * map and otherwise uses a fixed table of Qt keys.
 */
#include "ui/recorder_key_reader.h"

#include <QGuiApplication>

namespace tolva {

RecorderKeyReader RecorderKeyReader::forCurrentKeyboard() {
    RecorderKeyReader reader;
    // The native interface is null when Qt runs on a platform other than X11. The reader then
    // keeps an empty map_, as it does when the loaded map is invalid.
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (xcb_connection_t* c = x11->connection()) {
            X11KeyboardMap map = X11KeyboardMap::load(c);
            if (map.isValid()) reader.map_ = std::move(map);
        }
    }
    return reader;
}

std::optional<std::uint32_t> RecorderKeyReader::macKeyCode(const QKeyEvent& event) const {
    // X keycodes fit in eight bits, and 0 means that the event carries no native code. Once the
    // map is asked its answer is final; the Qt table is not tried afterwards.
    if (map_ && event.nativeScanCode() > 0 && event.nativeScanCode() < 256)
        return map_->macKeyCode(xcb_keycode_t(event.nativeScanCode()));
    return macKeyCodeOfQtKey(event.key());
}

ModifierSet RecorderKeyReader::modifiers(Qt::KeyboardModifiers m) {
    ModifierSet set;
    if (m & Qt::ControlModifier) set.insert(ModifierSet::control);
    if (m & Qt::AltModifier) set.insert(ModifierSet::option);
    if (m & Qt::ShiftModifier) set.insert(ModifierSet::shift);
    if (m & Qt::MetaModifier) set.insert(ModifierSet::command);
    return set;
}

// The table below gives modifiers the codes 55, 56, 58 and 59, inside this range, while Escape at
// 53 lies just under it.
bool RecorderKeyReader::isModifierKey(std::uint32_t code) { return code >= 54 && code <= 63; }

std::optional<std::uint32_t> RecorderKeyReader::macKeyCodeOfQtKey(int key) {
    // The Mac key codes of the letters A–Z and the digits 0–9.
    static const std::uint32_t letters[26] = {0,  11, 8,  2,  14, 3, 5,  4,  34, 38, 40, 37, 46,
                                              45, 31, 35, 12, 15, 1, 17, 32, 9,  13, 7,  16, 6};
    static const std::uint32_t digits[10] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
    // Qt numbers the letters consecutively, so the offset from A is the index: B is 1 and gives
    // 11.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return letters[key - Qt::Key_A];
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return digits[key - Qt::Key_0];
    switch (key) {
        case Qt::Key_Space:
            return 49;
        case Qt::Key_Escape:
            return 53;
        case Qt::Key_Backspace:
            return 51;
        case Qt::Key_Delete:
            return 117;
        case Qt::Key_Shift:
            return 56;
        case Qt::Key_Control:
            return 59;
        case Qt::Key_Alt:
            return 58;
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
            return 55;
        default:
            return std::nullopt;
    }
}

}  // namespace tolva
