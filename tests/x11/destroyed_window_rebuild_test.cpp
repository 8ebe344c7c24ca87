// x11-layouts: single
//
// The notepad, the translator, the settings window, the command palette, the
// welcome tour and the mini calendar destroyed by another program (as
// `xdotool windowclose` does, behind the toolkit's back) open again at the
// next asking, with a new window that takes the keyboard; the program says
// nothing of the failing requests on the window that went. A drawing or a
// pin destroyed so goes as if closed: the drawing's key starts a new one,
// the next pin takes the pin's place and comparing finds one pin only.
#include <functional>

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include "harness/test_environment.h"
#include "x11/support/foreign_window.h"
#include "x11/support/program_windows.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/waiting.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

// The window of exactly `title` once a second start (as the desktop's
// launcher does) showed it with the keyboard, or an empty string.
QString openBySecondStart(const QString& title) {
    if (TarnwickProcess::runOnce({}) != 0) return {};
    QString window;
    waitFor([&] { return !(window = visibleWindow(title)).isEmpty() && activeWindow() == window.toUInt(); });
    return !window.isEmpty() && activeWindow() == window.toUInt() ? window : QString();
}

// Runs the one action of the command palette that `filter` leaves, as a
// user types it.
bool runFromPalette(TarnwickProcess& program, const char* filter) {
    const QString shown = QStringLiteral("Command palette shows 1 of");
    const qsizetype before = program.output().count(shown);
    if (!xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+l")})) return false;
    if (!waitFor([] {
            const QString palette = visibleWindow(QStringLiteral("Tarnwick Actions"));
            return !palette.isEmpty() && activeWindow() == palette.toUInt();
        }))
        return false;
    if (!xdotool({"type", "--delay", "30", QString::fromLatin1(filter)})) return false;
    if (!waitFor([&] { return program.output().count(shown) > before; })) return false;
    return xdotool({QStringLiteral("key"), QStringLiteral("Return")});
}

bool closeWithKey(const char* key) { return xdotool({QStringLiteral("key"), QString::fromLatin1(key)}); }

bool closeByWindowManager(const QString& title) {
    return QProcess::execute(QStringLiteral("wmctrl"), {"-F", "-c", title}) == 0;
}

TEST(DestroyedWindowRebuildX11Test, ThePanelAnotherProgramDestroyedOpensAgainAtTheNextAsking) {
    seedSettings();
    TarnwickProcess program;
    ASSERT_TRUE(program.startAndWaitUntilStarted());
    const auto byLink = [](const char* link) {
        return [link](const QString& title) { return openWithLink(QString::fromLatin1(link), title); };
    };
    const auto byKey = [](const char* key) {
        return [key](const QString& title) {
            if (!xdotool({QStringLiteral("key"), QString::fromLatin1(key)})) return QString();
            QString window;
            waitFor([&] {
                return !(window = visibleWindow(title)).isEmpty() && activeWindow() == window.toUInt();
            });
            return !window.isEmpty() && activeWindow() == window.toUInt() ? window : QString();
        };
    };
    const auto fromPalette = [&program](const char* filter) {
        return [&program, filter](const QString& title) {
            if (!runFromPalette(program, filter)) return QString();
            QString window;
            waitFor([&] {
                return !(window = visibleWindow(title)).isEmpty() && activeWindow() == window.toUInt();
            });
            return !window.isEmpty() && activeWindow() == window.toUInt() ? window : QString();
        };
    };
    const struct {
        const char* title;
        std::function<QString(const QString&)> open;
        std::function<bool(const QString&)> close;
    } panels[] = {
        {"Notes", byLink("tarnwick://notes"), [](const QString&) { return closeWithKey("ctrl+w"); }},
        {"Translate", byLink("tarnwick://translate"), [](const QString&) { return closeWithKey("ctrl+w"); }},
        {"Tarnwick Settings", openBySecondStart, closeByWindowManager},
        {"Tarnwick Actions", byKey("ctrl+alt+l"), [](const QString&) { return closeWithKey("Escape"); }},
        {"Welcome to Tarnwick", fromPalette("welcome"),
         [](const QString&) { return closeWithKey("Escape"); }},
    };
    for (const auto& p : panels) {
        SCOPED_TRACE(p.title);
        const QString title = QString::fromLatin1(p.title);
        const QString first = p.open(title);
        ASSERT_FALSE(first.isEmpty()) << program.output().toStdString();
        ASSERT_TRUE(xdotool({"windowclose", first}));
        ASSERT_TRUE(program.waitForOutput(
            QStringLiteral("Another program destroyed the window \"%1\"").arg(title), 10000))
            << program.output().toStdString();
        ASSERT_TRUE(waitFor([&] { return visibleWindow(title).isEmpty(); }));

        // Asked for again, a new window shows and takes the keyboard; twice,
        // so the one built again also hides and shows as it should.
        for (int opening = 0; opening < 2; ++opening) {
            const QString again = p.open(title);
            ASSERT_FALSE(again.isEmpty()) << opening << "\n" << program.output().toStdString();
            EXPECT_NE(again, first);
            ASSERT_TRUE(p.close(title));
            ASSERT_TRUE(waitFor([&] { return visibleWindow(title).isEmpty(); }))
                << program.output().toStdString();
        }
    }
    const QString output = program.output();
    EXPECT_FALSE(output.contains(QStringLiteral("XCB error"))) << output.toStdString();
    ASSERT_TRUE(program.terminate(5000));
}

// The mini calendar, opened and closed by its own keys: built again at the
// next Ctrl+Alt+C once another program destroyed its window, however often.
TEST(DestroyedWindowRebuildX11Test, TheCalendarAnotherProgramDestroyedOpensAgainByItsKey) {
    seedSettings();
    TarnwickProcess program;
    ASSERT_TRUE(program.startAndWaitUntilStarted());
    const QString title = QStringLiteral("Mini Calendar");
    const auto openByKey = [&] {
        QString window;
        if (!xdotool({"key", "ctrl+alt+c"})) return window;
        waitFor(
            [&] { return !(window = visibleWindow(title)).isEmpty() && activeWindow() == window.toUInt(); });
        return activeWindow() == window.toUInt() ? window : QString();
    };
    QString shown = openByKey();
    ASSERT_FALSE(shown.isEmpty()) << program.output().toStdString();
    for (int destroyed = 1; destroyed <= 2; ++destroyed) {
        SCOPED_TRACE(destroyed);
        ASSERT_TRUE(xdotool({"windowclose", shown}));
        ASSERT_TRUE(waitFor([&] {
            return program.output().count(
                       QStringLiteral("Another program destroyed the window \"%1\"").arg(title)) == destroyed;
        })) << program.output().toStdString();
        ASSERT_TRUE(waitFor([&] { return visibleWindow(title).isEmpty(); }));

        // A new window, which Escape closes and the key opens again.
        const QString again = openByKey();
        ASSERT_FALSE(again.isEmpty()) << program.output().toStdString();
        EXPECT_NE(again, shown);
        ASSERT_TRUE(xdotool({"key", "Escape"}));
        ASSERT_TRUE(waitFor([&] { return visibleWindow(title).isEmpty(); }))
            << program.output().toStdString();
        shown = openByKey();
        ASSERT_EQ(shown, again) << program.output().toStdString();
    }
    EXPECT_FALSE(program.output().contains(QStringLiteral("XCB error"))) << program.output().toStdString();
    ASSERT_TRUE(program.terminate(5000));
}

// The drawing whose overlay another program destroyed stops, as Escape would
// stop it: its shortcut then starts a new drawing rather than stopping the
// one nobody sees.
TEST(DestroyedWindowRebuildX11Test, TheDrawingAnotherProgramDestroyedStopsAndItsKeyStartsItAgain) {
    seedSettings();
    TarnwickProcess program;
    ASSERT_TRUE(program.startAndWaitUntilStarted());
    const QString title = QStringLiteral("Screen drawing");
    const auto count = [&](const char* line) { return program.output().count(QString::fromLatin1(line)); };
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+d"}));
    QString overlay;
    ASSERT_TRUE(waitFor([&] { return !(overlay = visibleWindow(title)).isEmpty(); }))
        << program.output().toStdString();
    ASSERT_TRUE(xdotool({"windowclose", overlay}));
    ASSERT_TRUE(waitFor([&] { return count("Screen drawing stopped") == 1; }))
        << program.output().toStdString();

    ASSERT_TRUE(xdotool({"key", "ctrl+alt+d"}));
    ASSERT_TRUE(waitFor([&] { return count("Screen drawing started") == 2; }))
        << program.output().toStdString();
    QString again;
    ASSERT_TRUE(waitFor([&] { return !(again = visibleWindow(title)).isEmpty(); }))
        << program.output().toStdString();
    EXPECT_NE(again, overlay);
    EXPECT_EQ(count("Screen drawing stopped"), 1);
    EXPECT_FALSE(program.output().contains(QStringLiteral("XCB error"))) << program.output().toStdString();
    ASSERT_TRUE(program.terminate(5000));
}

// The snip's overlay another program destroyed is not handed to a later
// snip: the next one shows and takes the keyboard, whether Escape ended the
// one whose overlay went or not.
TEST(DestroyedWindowRebuildX11Test, TheSnipOverlayAnotherProgramDestroyedLeavesTheNextSnipWhole) {
    for (const bool escapeFirst : {true, false}) {
        SCOPED_TRACE(escapeFirst ? "Escape first" : "no Escape");
        seedSettings();
        TarnwickProcess program;
        ASSERT_TRUE(program.startAndWaitUntilStarted());
        const auto count = [&](const char* line) {
            return program.output().count(QString::fromLatin1(line));
        };
        // The program's visible window as large as the display: the overlay.
        const auto overlay = [&] {
            const QStringList ours =
                xdotoolOutput({"search", "--onlyvisible", "--pid", QString::number(program.processId())})
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString& w : ours)
                if (windowGeometry(w).size() == QSize(1920, 1080)) return w;
            return QString();
        };
        const auto snip = [&](int times) {
            QString shown;
            return xdotool({"key", "ctrl+alt+s"}) && waitFor([&] {
                       return count("Selection overlay holds the keyboard.") == times &&
                              !(shown = overlay()).isEmpty();
                   })
                       ? shown
                       : QString();
        };
        const QString first = snip(1);
        ASSERT_FALSE(first.isEmpty()) << program.output().toStdString();
        ASSERT_TRUE(xdotool({"windowclose", first}));
        ASSERT_TRUE(waitFor([&] { return overlay().isEmpty(); }));
        if (escapeFirst) {
            ASSERT_TRUE(xdotool({"key", "Escape"}));
            ASSERT_TRUE(waitFor([&] { return count("Selection overlay dismissed.") == 1; }))
                << program.output().toStdString();
        }

        const QString second = snip(2);
        ASSERT_FALSE(second.isEmpty()) << program.output().toStdString();
        EXPECT_NE(second, first);
        // Escape reaches it.
        ASSERT_TRUE(xdotool({"key", "Escape"}));
        EXPECT_TRUE(waitFor([&] { return count("Selection overlay dismissed.") == 2; }))
            << program.output().toStdString();
        EXPECT_FALSE(program.output().contains(QStringLiteral("could not take the keyboard")))
            << program.output().toStdString();
        EXPECT_FALSE(program.output().contains(QStringLiteral("XCB error")))
            << program.output().toStdString();
        ASSERT_TRUE(program.terminate(5000));
    }
}

// A pin another program destroyed goes as closed: the next pin of the same
// picture opens where it stood instead of stepping aside from it, and
// Compare Last Two Pins, from the command palette, finds one pin only.
TEST(DestroyedWindowRebuildX11Test, APinAnotherProgramDestroyedGoesAsClosed) {
    seedSettings();
    TarnwickProcess program;
    ASSERT_TRUE(program.startAndWaitUntilStarted());
    QImage image(QSize(320, 240), QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    const QString file = QDir(sandboxRoot()).filePath(QStringLiteral("destroyed-pin.png"));
    ASSERT_TRUE(image.save(file));
    const QRegularExpression presented(QStringLiteral(R"(Presented pin at (\{\{.*\}\}))"));
    const auto pinFile = [&](int count) {
        if (TarnwickProcess::runOnce({file}) != 0) return QString();
        waitFor([&] { return program.output().count(QStringLiteral("Presented pin at")) == count; });
        QString frame;
        for (auto it = presented.globalMatch(program.output()); it.hasNext();) frame = it.next().captured(1);
        return program.output().count(QStringLiteral("Presented pin at")) == count ? frame : QString();
    };

    const QString firstFrame = pinFile(1);
    ASSERT_FALSE(firstFrame.isEmpty()) << program.output().toStdString();
    QString first;
    ASSERT_TRUE(waitFor([&] { return !(first = visibleWindow(QStringLiteral("Pin 1"))).isEmpty(); }));
    ASSERT_TRUE(xdotool({"windowclose", first}));
    ASSERT_TRUE(
        program.waitForOutput(QStringLiteral("Another program destroyed the window \"Pin 1\""), 10000))
        << program.output().toStdString();
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Closed pin"), 10000)) << program.output().toStdString();

    EXPECT_EQ(pinFile(2).toStdString(), firstFrame.toStdString()) << program.output().toStdString();
    ASSERT_TRUE(waitFor([] { return !visibleWindow(QStringLiteral("Pin 2")).isEmpty(); }));

    ASSERT_TRUE(runFromPalette(program, "compare")) << program.output().toStdString();
    EXPECT_TRUE(waitFor([] { return !visibleWindow(QStringLiteral("Two pins are needed")).isEmpty(); }))
        << program.output().toStdString();
    EXPECT_TRUE(visibleWindow(QStringLiteral("Compare Pins")).isEmpty()) << "the destroyed pin was compared";
    EXPECT_FALSE(program.output().contains(QStringLiteral("XCB error"))) << program.output().toStdString();
    ASSERT_TRUE(program.terminate(5000));
}

}  // namespace
}  // namespace tolva::test
