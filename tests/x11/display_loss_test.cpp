// x11-layouts: single
//
// The X server dies a moment after an edit, before the edit's save was due:
// the program ends (Qt ends it on the broken connection), and what was typed
// in the notepad and drawn on the screen is on disk, as a SIGTERM at that
// moment would have left it. Each case runs the program on an X server of the
// test's own, which it kills.
#include <functional>
#include <optional>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include "x11/support/own_x_server.h"
#include "x11/support/program_windows.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

TEST(DisplayLossX11Test, AnEditWaitingToBeSavedIsWrittenWhenTheXServerDies) {
    struct Case {
        const char* name;
        // Makes the edit with real input; false when it could not.
        std::function<bool(TarnwickProcess&)> edit;
        // What the program logs once the edit waits for its save.
        const char* waiting;
        std::function<void()> expectSaved;
    };
    const Case cases[] = {
        {"a key typed in the notepad",
         [](TarnwickProcess&) {
             return !openWithLink(QStringLiteral("tarnwick://notes"), QStringLiteral("Notes")).isEmpty() &&
                    xdotool({"type", "k"});
         },
         "Notes edited: saved in", [] { EXPECT_EQ(noteBytes(), QByteArray("k")); }},
        {"a stroke drawn on the screen",
         [](TarnwickProcess& app) {
             return xdotool({"key", "ctrl+alt+d"}) &&
                    app.waitForOutput(QStringLiteral("Screen drawing overlay shown")) &&
                    dragPointer({300, 400}, {700, 400}, 8);
         },
         "Screen drawing changed: saved in",
         [] { EXPECT_EQ(storedStrokes(), std::optional<std::size_t>(1)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seedSettings();
        QFile::remove(notesFile());
        QFile::remove(drawingFile());
        OwnXServer server;
        ASSERT_TRUE(server.start());
        TarnwickProcess app;
        ASSERT_TRUE(app.startAndWaitUntilStarted()) << app.output().toStdString();
        ASSERT_TRUE(c.edit(app)) << app.output().toStdString();
        // The edit reached the program; its save is due in a third of a second.
        ASSERT_TRUE(app.waitForOutput(QLatin1String(c.waiting))) << app.output().toStdString();
        server.kill();
        ASSERT_TRUE(app.waitForExit(10000)) << app.output().toStdString();
        EXPECT_TRUE(app.output().contains(QStringLiteral("The X11 connection broke")))
            << app.output().toStdString();
        c.expectSaved();
    }
}

}  // namespace
}  // namespace tolva::test
