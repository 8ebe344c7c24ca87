/*
 * Checks which pin command a key press stands for, given the key, its modifiers and whether a note
 * is being edited. pinKeyCommand() needs just these three values, so one table covers it without a
 * widget, and std::nullopt means that the press is not a pin command.
 */
#include <gtest/gtest.h>

#include "pins/pin_key_command.h"

namespace tolva {
namespace {

TEST(PinKeyCommand, Table) {
    using C = PinKeyCommand;
    constexpr auto ctrl = Qt::ControlModifier;
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool editingText;
        std::optional<C> expected;
    };
    // Shift tells redo from undo, and Alt makes no difference to saving. Plus and Underscore come
    // with Shift because Qt reports the shifted character as the key: on a US keyboard, Shift and
    // = arrive as Key_Plus.
    const std::vector<Case> cases = {
        {Qt::Key_S, ctrl, false, C::save},
        {Qt::Key_S, ctrl | Qt::AltModifier, false, C::save},
        {Qt::Key_C, ctrl, false, C::copyImage},
        {Qt::Key_Z, ctrl, false, C::undo},
        {Qt::Key_Z, ctrl | Qt::ShiftModifier, false, C::redo},
        {Qt::Key_Plus, ctrl | Qt::ShiftModifier, false, C::zoomIn},
        {Qt::Key_Equal, ctrl, false, C::zoomIn},
        {Qt::Key_Minus, ctrl, false, C::zoomOut},
        {Qt::Key_Underscore, ctrl | Qt::ShiftModifier, false, C::zoomOut},
        {Qt::Key_0, ctrl, false, C::zoomToFit},
        {Qt::Key_9, ctrl, false, C::zoomToActualSize},
        {Qt::Key_X, ctrl, false, std::nullopt},
        {Qt::Key_F1, ctrl, false, std::nullopt},
        // Without Ctrl nothing is the pin's.
        {Qt::Key_S, Qt::NoModifier, false, std::nullopt},
        {Qt::Key_S, Qt::AltModifier | Qt::ShiftModifier, false, std::nullopt},
        // A note being edited keeps every key but saving.
        {Qt::Key_S, ctrl, true, C::save},
        {Qt::Key_Z, ctrl, true, std::nullopt},
        {Qt::Key_C, ctrl, true, std::nullopt},
        {Qt::Key_Equal, ctrl, true, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pinKeyCommand(c.key, c.modifiers, c.editingText), c.expected)
            << "key " << c.key << " modifiers " << int(c.modifiers) << " editing " << c.editingText;
}

}  // namespace
}  // namespace tolva
