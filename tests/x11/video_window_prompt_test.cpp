// x11-layouts: single
// x11-wms: openbox xfwm4 i3
//
// The real program's video window and its link prompt, through real clicks
// and keys: the page stays on screen however the prompt ends (its pixels
// read back from the screen), and the notepad opened while the prompt is up
// comes above the video window with the keyboard, and gives it back to the
// prompt when it closes.
#include <gtest/gtest.h>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRect>

#include "harness/test_environment.h"
#include "media/media_toolbar_view.h"
#include "x11/support/one_page_server.h"
#include "x11/support/program_windows.h"
#include "x11/support/screen_colour.h"
#include "x11/support/seeded_settings.h"
#include "x11/support/tarnwick_process.h"
#include "x11/support/video_window.h"
#include "x11/support/waiting.h"
#include "x11/support/window_tree.h"
#include "x11/support/xdotool.h"

namespace tolva::test {
namespace {

constexpr QRgb kRed = 0xffe01010;
constexpr QRgb kGreen = 0xff10c010;
const QString kPrompt = QStringLiteral("Watch a video");

QByteArray pageIn(QRgb colour) {
    return "<html><body style='margin:0;background:" + QColor(colour).name().toLatin1() +
           "'><p>&nbsp;</p></body></html>";
}

class VideoWindowPromptX11Test : public testing::Test {
protected:
    void SetUp() override {
        // Fully opaque: the page's own colour is what reaches the screen.
        // xfwm4 holds Ctrl+Alt+D itself: unbound, it brings no alert that
        // the prompt would queue behind.
        seedSettings([](AppSettings& s) {
            s.media.opacity = 1.0;
            s.setCombo(std::nullopt, HotkeyAction::screenDraw);
        });
        ASSERT_NO_FATAL_FAILURE(startWithTheVideoWindow(program, red.url(), window));
        frame = windowGeometry(window);
        ASSERT_FALSE(frame.isEmpty());
        ASSERT_TRUE(showsPage(kRed)) << describe(averageAt(onPage())) << "\n"
                                     << program.output().toStdString();
    }

    // Well below the bars, on the page.
    QPoint onPage() const { return QPoint(frame.center().x(), frame.bottom() - frame.height() / 4); }

    bool showsPage(QRgb colour, int timeoutMs = 20000) {
        return waitFor([&] { return near(averageAt(onPage()), colour, 24); }, timeoutMs);
    }

    // Clicks the toolbar's link button and waits for the prompt to have
    // the keyboard; its window, or an empty string and why in `failure`.
    QString openPrompt() {
        constexpr int side = MediaToolbarView::kButtonSide;
        // The bar sits 4 px in; its fourth button, 5 px from its start.
        const QPoint link = frame.topLeft() + QPoint(4 + 5 + 3 * (side + 2) + side / 2, 4 + 16);
        if (!xdotool(args({"mousemove", link.x(), link.y(), "click", 1}))) return fail("the click failed");
        QString prompt;
        if (!waitFor([&] { return !(prompt = visibleWindow(kPrompt)).isEmpty(); })) return fail("no prompt");
        if (!waitFor([&] { return xdotoolOutput({"getwindowfocus"}) == prompt; }))
            return fail("the keyboard is with " + xdotoolOutput({"getwindowfocus"}) + ", not the prompt " +
                        prompt);
        return prompt;
    }
    void notepadOverThePrompt(const QString& typed);
    QString fail(const QString& why) {
        failure = why.toStdString() + "\n" + program.output().toStdString();
        return {};
    }

    OnePageServer red{pageIn(kRed)};
    OnePageServer green{pageIn(kGreen)};
    TarnwickProcess program;
    QString window;
    QRect frame;
    std::string failure;
};

TEST_F(VideoWindowPromptX11Test, ThePageStaysOnScreenHoweverTheLinkPromptEnds) {
    const struct {
        const char* ending;
        QStringList keys;  // what the user types into the prompt
        bool watch;        // a new link was given
    } cases[] = {
        {"Escape", {"Escape"}, false},
        {"Cancel", {"Tab", "Tab", "space"}, false},  // the field, Watch, then Cancel
        {"Watch", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ending);
        ASSERT_FALSE(openPrompt().isEmpty()) << failure;
        if (c.watch) {
            // The field's text is selected: typing replaces it.
            ASSERT_TRUE(xdotool({"type", "--delay", "20", green.url()}));
            ASSERT_TRUE(xdotool({"key", "Return"}));
        }
        for (const QString& key : c.keys) ASSERT_TRUE(xdotool({"key", key}));
        ASSERT_TRUE(waitFor([] { return visibleWindow(kPrompt).isEmpty(); }))
            << program.output().toStdString();
        if (c.watch) {
            ASSERT_TRUE(waitFor([&] { return green.hits > 0; }, 20000));
        }
        frame = windowGeometry(window);
        const QRgb expected = c.watch ? kGreen : kRed;
        EXPECT_TRUE(showsPage(expected))
            << "saw " << describe(averageAt(onPage())) << ", expected " << describe(expected) << "\n"
            << program.output().toStdString();
    }
    // A reload by its key still shows the page.
    const int before = green.hits;
    ASSERT_TRUE(xdotool({"key", "ctrl+r"}));
    ASSERT_TRUE(waitFor([&] { return green.hits > before; }, 20000)) << program.output().toStdString();
    EXPECT_TRUE(showsPage(kGreen)) << describe(averageAt(onPage()));
    ASSERT_TRUE(program.terminate(5000));
}

// The notepad opened over the prompt by its shortcut comes above the video
// window with the keyboard; closed by its shortcut, it gives the keyboard
// back to the prompt, which stands above the video window again.
void VideoWindowPromptX11Test::notepadOverThePrompt(const QString& typed) {
    // Another program on the desktop, in front before the prompt opens: a
    // window manager left to choose may give it the keyboard.
    QProcess other;
    other.start(QStringLiteral("xterm"),
                {"-title", "Other program", "-geometry", "40x10+20+400", "-e", "sleep", "600"});
    ASSERT_TRUE(other.waitForStarted(5000));
    QString otherWindow;
    ASSERT_TRUE(
        waitFor([&] { return !(otherWindow = visibleWindow(QStringLiteral("Other program"))).isEmpty(); }));
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", otherWindow}));
    const QString prompt = openPrompt();
    ASSERT_FALSE(prompt.isEmpty()) << failure;
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+n"}));
    QString notes;
    ASSERT_TRUE(waitFor([&] { return !(notes = visibleWindow(QStringLiteral("Notes"))).isEmpty(); }))
        << program.output().toStdString();
    EXPECT_TRUE(waitFor([&] { return xdotoolOutput({"getwindowfocus"}) == notes; }))
        << "the keyboard is with " << xdotoolOutput({"getwindowfocus"}).toStdString() << ", the notepad is "
        << notes.toStdString();
    EXPECT_GT(stackingIndex(notes.toUInt()), stackingIndex(window.toUInt()));
    EXPECT_GT(stackingIndex(notes.toUInt()), stackingIndex(prompt.toUInt()));
    // What is typed goes into the notepad in sight.
    ASSERT_TRUE(xdotool({"type", "--delay", "20", typed}));
    EXPECT_TRUE(waitFor([&] { return noteBytes().contains(typed.toUtf8()); })) << noteBytes().toStdString();
    // The prompt still waits for its answer.
    EXPECT_FALSE(visibleWindow(kPrompt).isEmpty());

    // The notepad closed by its shortcut: the keyboard goes back to the
    // prompt, which stands above the video window.
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+n"}));
    ASSERT_TRUE(waitFor([] { return visibleWindow(QStringLiteral("Notes")).isEmpty(); }))
        << program.output().toStdString();
    EXPECT_TRUE(waitFor([&] { return xdotoolOutput({"getwindowfocus"}) == prompt; }))
        << "the keyboard is with " << xdotoolOutput({"getwindowfocus"}).toStdString() << ", the prompt is "
        << prompt.toStdString();
    EXPECT_GT(stackingIndex(prompt.toUInt()), stackingIndex(window.toUInt()));
    other.kill();
    other.waitForFinished(2000);
}

TEST_F(VideoWindowPromptX11Test, TheNotepadOpenedWhileThePromptIsUpComesAboveTheVideoWindowWithTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(notepadOverThePrompt(QStringLiteral("above")));
    ASSERT_TRUE(program.terminate(5000));
}

TEST_F(VideoWindowPromptX11Test, WithPinsOnScreenThePromptAndTheNotepadTakeTheKeyboardAndStayInSight) {
    // Pins float above other windows, kept there by us where the window
    // manager does not (i3).
    for (const char* name : {"prompt-pin-1.png", "prompt-pin-2.png"}) {
        QImage picture(QSize(160, 120), QImage::Format_RGB32);
        picture.fill(QColor(30, 120, 200));
        const QString file = QDir(sandboxRoot()).filePath(QString::fromLatin1(name));
        ASSERT_TRUE(picture.save(file));
        const qsizetype before = program.output().count(QStringLiteral("Presented pin at"));
        ASSERT_EQ(TarnwickProcess::runOnce({file}), 0);
        ASSERT_TRUE(waitFor([&] {
            return program.output().count(QStringLiteral("Presented pin at")) > before;
        })) << program.output().toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(notepadOverThePrompt(QStringLiteral("pinned")));
    // The video window's shortcut closes it, and its prompt with it.
    ASSERT_TRUE(xdotool({"key", "ctrl+alt+v"}));
    EXPECT_TRUE(waitFor([] { return visibleWindow(kPrompt).isEmpty(); })) << program.output().toStdString();
    ASSERT_TRUE(program.terminate(5000));
}

}  // namespace
}  // namespace tolva::test
