// x11-layouts: single
//
// The application menu's key equivalents reach only the windows that take
// them, with real keys through the X server into the real program: in the
// screen drawing Ctrl+Z and Ctrl+Shift+Z undo and redo the drawing's own
// strokes, and Ctrl+W and Ctrl+M leave the drawing overlay, a pin and the
// welcome window and the placement wheel as they were.
#include <optional>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "core/annotation_document.h"
#include "core/rect.h"
#include "platform/linux/ini_defaults_store.h"
#include "platform/screen_space.h"
#include "x11/support/foreign_window.h"
#include "x11/support/program_windows.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/waiting.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

QString run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(10000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A managed window the window manager shows normally: mapped, not iconic.
bool shownNormally(std::uint32_t window) {
    return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)})
               .contains(QStringLiteral("IsViewable")) &&
           run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("WM_STATE")})
               .contains(QStringLiteral("Normal"));
}

bool clipboardHoldsAnImage() {
    return run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"),
                                         QStringLiteral("-t"), QStringLiteral("TARGETS")})
        .contains(QStringLiteral("image/png"));
}

TEST(MenuKeysX11Test, TheDrawingUndoesWithItsOwnKeysAndKeepsItsOverlay) {
    seedSettings();
    QFile::remove(drawingFile());
    TarnwickProcess app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Started Tarnwick"), 10000)) << app.output().toStdString();
    ASSERT_TRUE(xdotool(args({"key", "ctrl+alt+d"})));
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Screen drawing overlay shown"))) << app.output().toStdString();

    ASSERT_TRUE(dragPointer({300, 400}, {700, 400}, 8));
    ASSERT_TRUE(waitFor([] { return storedStrokes() == 1u; }));
    ASSERT_TRUE(xdotool(args({"key", "ctrl+z"})));
    EXPECT_TRUE(waitFor([] { return storedStrokes() == 0u; })) << "Ctrl+Z undoes the stroke";
    ASSERT_TRUE(xdotool(args({"key", "ctrl+shift+z"})));
    EXPECT_TRUE(waitFor([] { return storedStrokes() == 1u; })) << "Ctrl+Shift+Z redoes it";

    // Neither closes nor minimises the overlay: it still takes a stroke,
    // and Escape still stops the drawing.
    ASSERT_TRUE(xdotool(args({"key", "ctrl+w"})));
    ASSERT_TRUE(xdotool(args({"key", "ctrl+m"})));
    ASSERT_TRUE(dragPointer({300, 600}, {700, 600}, 8));
    EXPECT_TRUE(waitFor([] { return storedStrokes() == 2u; })) << "the overlay is gone";
    EXPECT_FALSE(app.output().contains(QStringLiteral("Screen drawing stopped")));
    ASSERT_TRUE(xdotool(args({"key", "Escape"})));
    EXPECT_TRUE(app.waitForOutput(QStringLiteral("Screen drawing stopped")));
    EXPECT_TRUE(app.terminate(5000));
}

TEST(MenuKeysX11Test, APinKeepsItsWindowOnCtrlWAndCtrlM) {
    seedSettings();
    TarnwickProcess app;
    ASSERT_TRUE(startWithAPinnedPicture(app, QSize(320, 240), QStringLiteral("menu-keys-pin.png"))) << app.output().toStdString();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral(R"(Presented pin at \{\{(-?\d+), (-?\d+)\}, \{(\d+), (\d+)\}\})"))
            .match(app.output());
    ASSERT_TRUE(m.hasMatch()) << app.output().toStdString();
    const QRect frame = ScreenSpace::current().toQtAligned(
        Rect(m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()));

    // A click gives the pin the keyboard.
    const QPoint inside = frame.center();
    ASSERT_TRUE(xdotool(args({"mousemove", inside.x(), inside.y()})));
    const auto ours = [&](std::uint32_t window) {
        return window != 0 &&
               run(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), QString::number(window)})
                       .trimmed()
                       .toLongLong() == app.processId();
    };
    // The pin may not be mapped yet at the first click: click again, far
    // enough apart never to make a double click.
    std::uint32_t pin = 0;
    bool focused = false;
    for (int attempt = 0; attempt < 5 && !focused; ++attempt) {
        ASSERT_TRUE(xdotool(args({"click", 1})));
        focused = waitFor([&] { return ours(pin = activeWindow()); }, 2000);
    }
    ASSERT_TRUE(focused) << "the pin never took the focus";

    ASSERT_TRUE(xdotool(args({"key", "ctrl+m"})));
    ASSERT_TRUE(xdotool(args({"key", "ctrl+w"})));
    // The pin's own Ctrl+C, pressed after them, shows they were handled.
    ASSERT_TRUE(xdotool(args({"key", "ctrl+c"})));
    ASSERT_TRUE(waitFor(clipboardHoldsAnImage)) << "the pin did not copy its image";
    EXPECT_TRUE(shownNormally(pin));
    EXPECT_EQ(activeWindow(), pin);
    EXPECT_TRUE(app.terminate(5000));
}

TEST(MenuKeysX11Test, TheWelcomeWindowKeepsItsWindowOnCtrlWAndCtrlM) {
    QFile::remove(IniDefaultsStore::standardPath());
    TarnwickProcess app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Welcome step 1 of 3"), 10000)) << app.output().toStdString();
    std::uint32_t welcome = 0;
    ASSERT_TRUE(waitFor([&] {
        welcome = xdotoolOutput({"search", "--onlyvisible", "--name", "^Welcome to Tarnwick$"})
                      .section('\n', 0, 0)
                      .toUInt();
        return welcome != 0 && activeWindow() == welcome;
    }));
    ASSERT_TRUE(xdotool(args({"key", "ctrl+m"})));
    ASSERT_TRUE(xdotool(args({"key", "ctrl+w"})));
    // Return, pressed after them, still moves the tour on.
    ASSERT_TRUE(xdotool(args({"key", "--clearmodifiers", "Return"})));
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Welcome step 2 of 3"))) << app.output().toStdString();
    EXPECT_TRUE(shownNormally(welcome));
    EXPECT_TRUE(app.terminate(5000));
}

// The wheel opened from the palette (click mode) stays with its controller:
// after Ctrl+W and Ctrl+M a click still places the window.
TEST(MenuKeysX11Test, ThePlacementWheelKeepsItsWindowOnCtrlWAndCtrlM) {
    seedSettings();
    TarnwickProcess app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Started Tarnwick"), 10000)) << app.output().toStdString();
    auto editor = ForeignWindow::spawn(QStringLiteral("Editor"), QRect(300, 300, 500, 400));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(activateWithXdotool(editor->window()));
    ASSERT_TRUE(waitFor([&] { return activeWindow() == editor->window(); }));

    ASSERT_TRUE(xdotool(args({"mousemove", 960, 540})));
    ASSERT_TRUE(xdotool(args({"key", "ctrl+alt+l"})));
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Command palette shown"))) << app.output().toStdString();
    ASSERT_TRUE(xdotool(args({"type", "--delay", "30", "place"})));
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Command palette shows 1 of"))) << app.output().toStdString();
    ASSERT_TRUE(xdotool(args({"key", "Return"})));
    ASSERT_TRUE(app.waitForOutput(QStringLiteral("Placement wheel shown"))) << app.output().toStdString();

    ASSERT_TRUE(xdotool(args({"key", "ctrl+w"})));
    ASSERT_TRUE(xdotool(args({"key", "ctrl+m"})));
    ASSERT_TRUE(xdotool(args({"mousemove", 1100, 540})));
    ASSERT_TRUE(xdotool(args({"mousemove", 1160, 540})));
    ASSERT_TRUE(xdotool(args({"click", 1})));
    EXPECT_TRUE(app.waitForOutput(QStringLiteral("Applied "))) << app.output().toStdString();
    EXPECT_TRUE(app.waitForOutput(QStringLiteral("Placement wheel closed"))) << app.output().toStdString();
    EXPECT_EQ(app.output().count(QStringLiteral("Placement wheel closed")), 1);
    EXPECT_TRUE(app.terminate(5000));
}

}  // namespace
}  // namespace tolva::test
