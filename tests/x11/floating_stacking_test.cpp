// x11-layouts: single
// x11-wms: openbox i3 kwin
//
// A pin and the notepad stay above another program's window when that one
// takes the focus, again and again, also under i3, which ignores the
// "above" state of a window, and under KWin, which would hide a program's
// utility windows while another program is active; the focus stays with the
// program the user chose.
#include <gtest/gtest.h>

#include "x11/support/foreign_window.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/waiting.h"
#include "x11/support/window_tree.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

std::uint32_t visibleWindow(const QString& title) {
    return xdotoolOutput({"search", "--onlyvisible", "--name", "^" + title + "$"})
        .section('\n', 0, 0)
        .toUInt();
}

TEST(FloatingStackingX11Test, APinAndTheNotepadStayAboveAFocusedFloatingWindow) {
    seedSettings();
    TarnwickProcess app;
    ASSERT_TRUE(startWithAPinnedPicture(app, QSize(300, 200), QStringLiteral("stacking-pin.png")))
        << app.output().toStdString();
    std::uint32_t pin = 0;
    ASSERT_TRUE(waitFor([&] { return (pin = visibleWindow(QStringLiteral("Pin [0-9]+"))) != 0; }));
    ASSERT_TRUE(xdotool(args({"key", "ctrl+alt+n"})));
    std::uint32_t notes = 0;
    ASSERT_TRUE(waitFor([&] { return (notes = visibleWindow(QStringLiteral("Notes"))) != 0; }))
        << app.output().toStdString();

    // Floating under i3 too (its test configuration floats foreign windows),
    // and over the whole screen, so it covers both.
    auto editor = ForeignWindow::spawn(QStringLiteral("Editor"), QRect(20, 20, 1800, 1000));
    ASSERT_TRUE(editor);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(activateWithXdotool(editor->window()));
        ASSERT_TRUE(waitFor([&] { return activeWindow() == editor->window(); }));
        EXPECT_TRUE(waitFor([&] {
            const int below = stackingIndex(editor->window());
            return stackingIndex(pin) > below && stackingIndex(notes) > below;
        })) << "pin "
            << stackingIndex(pin) << ", notepad " << stackingIndex(notes) << ", editor "
            << stackingIndex(editor->window());
        EXPECT_EQ(activeWindow(), editor->window()) << "the focus stays with the program chosen";
        // KWin hides a program's utility windows a moment after another
        // program takes the focus, unless they stand on their own.
        EXPECT_FALSE(waitFor([&] { return visibleWindow(QStringLiteral("Notes")) != notes; }, 1000))
            << "the notepad was hidden";
        EXPECT_NE(visibleWindow(QStringLiteral("Pin [0-9]+")), 0u) << "the pin was hidden";
        // Back to the notepad, so that the editor's next activation raises
        // it again.
        ASSERT_TRUE(activateWithXdotool(notes));
        ASSERT_TRUE(waitFor([&] { return activeWindow() == notes; }));
    }
    EXPECT_TRUE(app.terminate(5000));
}

}  // namespace
}  // namespace tolva::test
