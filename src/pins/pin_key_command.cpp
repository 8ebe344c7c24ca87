/*
 * Maps a Ctrl key press on a pin to a command: the key code is first reduced to one character,
 * which a switch turns into the command, and an empty result means the key is not the pin's.
 */
#include "pins/pin_key_command.h"

namespace tolva {

namespace {

// The character a key types without modifiers, lower-cased; 0 for keys that
// type none.
char keyCharacter(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return char('a' + (key - Qt::Key_A));
    // The other printable ASCII key codes equal their character, so Key_Plus gives '+'; Escape and
    // the arrows lie far above this range and give 0.
    if (key > 0x20 && key < 0x7f) return char(key);
    return 0;
}

}  // namespace

std::optional<PinKeyCommand> pinKeyCommand(int key, Qt::KeyboardModifiers modifiers, bool editingText) {
    if (!(modifiers & Qt::ControlModifier)) return std::nullopt;
    const char c = keyCharacter(key);
    if (c == 0) return std::nullopt;
    if (editingText) return c == 's' ? std::optional(PinKeyCommand::save) : std::nullopt;
    switch (c) {
        case 's':
            return PinKeyCommand::save;
        case 'c':
            return PinKeyCommand::copyImage;
        case 'z':
            return (modifiers & Qt::ShiftModifier) ? PinKeyCommand::redo : PinKeyCommand::undo;
        case '+':
        case '=':
            return PinKeyCommand::zoomIn;
        case '-':
        case '_':
            return PinKeyCommand::zoomOut;
        case '0':
            return PinKeyCommand::zoomToFit;
        case '9':
            return PinKeyCommand::zoomToActualSize;
        default:
            return std::nullopt;
    }
}

}  // namespace tolva
