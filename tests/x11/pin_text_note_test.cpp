// x11-layouts: side
//
// Text notes typed into a pin's canvas with the real keyboard and pointer
// (xdotool on a real X server with a window manager): the commit keys, the
// line break, Escape, and a click that ends the editing.
#include <memory>

#include <gtest/gtest.h>
#include <QProcess>
#include <QTest>

#include "common/floating_snip_panel.h"
#include "common/pin_text_editor.h"
#include "pins/pin_canvas_view.h"
#include "platform/screen_space.h"
#include "support/foreign_window.h"
#include "x11/support/xdotool.h"

namespace tolva {
namespace {

using test::args;
using test::xdotool;

// Runs a canvas in a floating panel at a known screen position and feeds it real pointer and key
// events through xdotool. Those events reach the program asynchronously, so the helpers poll for a
// visible result before the next step depends on it. A test opens an editor with a click, types,
// ends the editing with a key or another click, then compares the notes stored in the canvas
// history. Helpers that assert can only return from themselves, which is why the tests wrap the
// calls that open, type and click in ASSERT_NO_FATAL_FAILURE.
class PinTextNoteX11Test : public testing::Test {
protected:
    void SetUp() override {
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(0xff2050c0);
        const QRect area(300, 250, 400, 300);
        panel = std::make_unique<FloatingSnipPanel>(ScreenSpace::current().toModel(area));
        canvas = new PinCanvasView(image, {400, 300});
        panel->setContentView(canvas);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        // Placed again once mapped: the window manager may place a new
        // window by its own rules first.
        panel->setFrame(ScreenSpace::current().toModel(area));
        // Clicks are aimed through mapToGlobal, so the canvas origin must have settled at (300,
        // 250) before any test computes a screen position.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return canvas->mapToGlobal(QPoint(0, 0)) == area.topLeft(); }, 5000));
        canvas->setTool(PinTool::text);
    }

    void clickAt(QPointF p) {
        // With the canvas origin at (300, 250), the canvas point (60, 60) becomes (360, 310) on
        // the screen.
        const QPoint g = canvas->mapToGlobal(p.toPoint());
        ASSERT_TRUE(xdotool({"mousemove", QString::number(g.x()), QString::number(g.y()), "click", "1"}));
    }
    void openEditorAt(QPointF p) {
        clickAt(p);
        // An existing editor is not enough: xdotool's keys go to whatever holds the focus, so
        // typing earlier could lose characters.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return canvas->textEditor() && canvas->textEditor()->hasFocus(); }, 5000))
            << "an editor with the keyboard focus";
    }
    void type(const QString& text) {
        ASSERT_NE(canvas->textEditor(), nullptr);
        // Counting from the present length lets this work on a reopened note too: "Hello\nworld"
        // has 11 characters, so typing "!" waits for 12.
        const qsizetype before = canvas->textEditor()->toPlainText().size();
        ASSERT_TRUE(xdotool({"type", "--delay", "15", text}));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The editor is fetched anew on each poll, so one that closes meanwhile gives a
                // timeout instead of a stale pointer.
                return canvas->textEditor() &&
                       canvas->textEditor()->toPlainText().size() == before + text.size();
            },
            5000));
    }
    void key(const QString& keys) { ASSERT_TRUE(xdotool({"key", keys})); }
    bool waitClosed() {
        return QTest::qWaitFor([&] { return !canvas->isEditingText(); }, 5000);
    }
    // Reads committed notes only; text still in an open editor is not in the document.
    QStringList texts() const {
        QStringList out;
        for (const AnnotationText& t : canvas->history().document().texts) out << t.text;
        return out;
    }

    std::unique_ptr<FloatingSnipPanel> panel;
    PinCanvasView* canvas = nullptr;
};

TEST_F(PinTextNoteX11Test, TheKeyboardTypesCommitsAndCancelsNotes) {
    ASSERT_NO_FATAL_FAILURE(openEditorAt({60, 60}));
    ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("Hello")));
    key(QStringLiteral("shift+Return"));
    ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("world")));
    key(QStringLiteral("KP_Enter"));
    ASSERT_TRUE(waitClosed()) << "keypad Enter commits";
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Hello\nworld")});

    // This point falls on the first note, so the click reopens it, and "!" is expected at the end
    // of its text instead of in a second note.
    ASSERT_NO_FATAL_FAILURE(openEditorAt({70, 65}));
    ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("!")));
    key(QStringLiteral("ctrl+Return"));
    ASSERT_TRUE(waitClosed()) << "Ctrl+Return commits";
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Hello\nworld!")});

    // Cancelling an edit of an existing note must drop "zzz" yet keep the note with its last
    // committed text.
    ASSERT_NO_FATAL_FAILURE(openEditorAt({70, 65}));
    ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("zzz")));
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitClosed()) << "Escape cancels";
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Hello\nworld!")});

    // A click elsewhere on the picture commits and starts nothing.
    ASSERT_NO_FATAL_FAILURE(openEditorAt({200, 200}));
    ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("second")));
    ASSERT_NO_FATAL_FAILURE(clickAt({300, 250}));
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("Hello\nworld!"), QStringLiteral("second")}));
    // Checked again because the text tool is still set, and the click that committed must not have
    // opened a new editor.
    EXPECT_FALSE(canvas->isEditingText());
}

// Switching to another application leaves the note open; the first click
// back into the editor places the caret where it lands, and typing goes on.
TEST_F(PinTextNoteX11Test, AWindowSwitchKeepsTheEditorOpenForTheFirstClickBack) {
    ASSERT_NO_FATAL_FAILURE(openEditorAt({60, 60}));
    ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("Hello world")));

    // This window starts at x 900 while the pin ends at 700, so it never covers the place clicked
    // later.
    auto other = test::ForeignWindow::spawn(QStringLiteral("Other"), QRect(900, 100, 300, 200));
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(test::activateWithXdotool(other->window()));
    // Waits for both the window manager's active window and Qt's own state, as Qt learns of the
    // change through a later event.
    ASSERT_TRUE(
        test::waitUntil([&] { return test::activeWindow() == other->window() && !panel->isActiveWindow(); }));
    ASSERT_TRUE(canvas->isEditingText()) << "a window switch does not end the editing";
    EXPECT_TRUE(texts().isEmpty());

    PinTextEditor* editor = canvas->textEditor();
    const AnnotationTextLayout& layout = editor->textLayout();
    const QTextLine line = layout.layout->lineAt(0);
    // cursorToX(5) is the gap after "Hello" in layout units; the factor scales it to the editor's
    // size, and half the line height aims at the middle of the line.
    const QPointF afterHello =
        editor->textOrigin() + QPointF(line.cursorToX(5), line.y() + line.height() / 2) * layout.factor;
    const QPoint g = editor->mapToGlobal(afterHello.toPoint());
    ASSERT_TRUE(xdotool({"mousemove", QString::number(g.x()), QString::number(g.y()), "click", "1"}));
    ASSERT_TRUE(test::waitUntil([&] { return editor->hasFocus() && editor->textCursor().position() == 5; }))
        << "caret at " << editor->textCursor().position();

    // The comma shows that typing resumes at the clicked caret: at the end of the text it would
    // give "Hello world," instead.
    ASSERT_NO_FATAL_FAILURE(type(QStringLiteral(",")));
    key(QStringLiteral("KP_Enter"));
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Hello, world")});
}

}  // namespace
}  // namespace tolva
