/*
 * Drives a real, shown PinTextEditor with synthetic key, mouse, input-method and focus events and
 * checks the text, the caret and the callbacks that follow. The fixture gives the editor a
 * layouter that wraps text in a 200 x 200 image, so caret tests can compare the editor with the
 * same layout it draws from. Commit and cancel are expected on a later turn of the event loop, so
 * those tests check once right after the key and again after processEvents(). Resize steps,
 * signals and geometry are checked directly after the call that causes them.
 */
#include <memory>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>

#include "common/pin_text_editor.h"
#include "core/annotation_text_renderer.h"

namespace tolva {
namespace {

// A note laid out the way a host would: 20 px text wrapping at 120 px.
AnnotationText sampleNote(const QString& text) {
    AnnotationText note;
    note.text = text;
    // Both sizes are fractions of the image side: 0.1 of kImage's 200 gives the 20 px, and 0.6 of
    // 200 gives the 120 px. Changing kImage therefore changes where the sample text wraps.
    note.fontSize = 0.1;
    note.maxWidth = 0.6;
    return note;
}

constexpr Size kImage{200, 200};

class PinTextEditorTest : public testing::Test {
protected:
    void SetUp() override {
        editor = std::make_unique<PinTextEditor>();
        editor->setTextLayouter([](const QString& text) {
            return AnnotationTextRenderer::textLayout(sampleNote(text), kImage, 1);
        });
        editor->setTextInset(5);
        editor->setFrame(QRectF(0, 0, 150, 80));
        editor->setPlainText(QStringLiteral("ab"));
        editor->moveCursor(QTextCursor::End);
        editor->show();
        // A fatal failure in SetUp keeps the test body from running, so no test sends events to a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    }

    // Delivers the event synchronously and straight to the target, without hit testing, so a
    // position outside the widget still arrives there. As Qt defines it, `button` is the one that
    // caused the event and `buttons` is what is held afterwards: a move passes NoButton with the
    // left button held, and a release passes the left button with nothing held.
    void sendMouse(QWidget* target, QEvent::Type type, QPointF local, Qt::MouseButtons buttons,
                   Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {}) {
        QMouseEvent event(type, local, target->mapToGlobal(local), button, buttons, mods);
        QCoreApplication::sendEvent(target, &event);
    }

    // Found by object name, so the name must match the one the editor gives its handle. The result
    // is null when there is no such child.
    QWidget* grip() const { return editor->findChild<QWidget*>(QStringLiteral("pinTextResizeHandle")); }

    std::unique_ptr<PinTextEditor> editor;
};

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    // False leaves both std::function members empty. The key must then still be swallowed, leaving
    // the text as it was.
    bool withCallbacks;
    QString textAfter;
    int commits;
    int cancels;
};

TEST_F(PinTextEditorTest, KeysInsertLineBreaksOrCommitOrCancelAfterTheEvent) {
    const QString br = QStringLiteral("ab\n");
    const QString ab = QStringLiteral("ab");
    const KeyCase cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, true, br, 0, 0},
        {"Shift+Return", Qt::Key_Return, Qt::ShiftModifier, true, br, 0, 0},
        {"Alt+Return", Qt::Key_Return, Qt::AltModifier, true, br, 0, 0},
        {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, true, ab, 1, 0},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true, ab, 1, 0},
        {"Shift+keypad Enter", Qt::Key_Enter, Qt::KeypadModifier | Qt::ShiftModifier, true, ab, 1, 0},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, true, ab, 0, 1},
        {"Ctrl+Return without onCommit", Qt::Key_Return, Qt::ControlModifier, false, ab, 0, 0},
        {"keypad Enter without onCommit", Qt::Key_Enter, Qt::KeypadModifier, false, ab, 0, 0},
        {"Escape without onCancel", Qt::Key_Escape, Qt::NoModifier, false, ab, 0, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The Return rows add a line break, so every row starts again from "ab" with the caret at
        // its end.
        editor->setPlainText(ab);
        editor->moveCursor(QTextCursor::End);
        int commits = 0;
        int cancels = 0;
        // The lambdas refer to counters that live for one pass of the loop. Events are processed
        // before the pass ends, so a deferred call finds them alive, and the next pass replaces
        // the lambdas.
        editor->onCommit = c.withCallbacks ? std::function<void()>([&] { ++commits; }) : nullptr;
        editor->onCancel = c.withCallbacks ? std::function<void()>([&] { ++cancels; }) : nullptr;

        QTest::keyClick(editor.get(), c.key, c.mods);
        // Never inside the key event.
        EXPECT_EQ(commits, 0);
        EXPECT_EQ(cancels, 0);
        // The deferred callback runs here. Without this call the counts would stay at 0.
        QCoreApplication::processEvents();
        EXPECT_EQ(editor->toPlainText(), c.textAfter);
        EXPECT_EQ(commits, c.commits);
        EXPECT_EQ(cancels, c.cancels);
    }
}

TEST_F(PinTextEditorTest, AHostMayDestroyTheEditorInItsCommitCallback) {
    // The callback deletes the editor itself, so the fixture has to give up ownership first, or
    // its unique_ptr would delete the same object again.
    PinTextEditor* raw = editor.release();
    bool committed = false;
    raw->onCommit = [&] {
        // Set before the delete, because the editor owns onCommit and the captures may be
        // destroyed with it.
        committed = true;
        delete raw;
    };
    QTest::keyClick(raw, Qt::Key_Return, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(committed);
}

TEST_F(PinTextEditorTest, AnEditorGoneBeforeItsTurnRunsNoCallback) {
    int commits = 0;
    editor->onCommit = [&] { ++commits; };
    QTest::keyClick(editor.get(), Qt::Key_Enter, Qt::KeypadModifier);
    // The key has already asked for a commit, but the event loop has not run yet. Destroying the
    // editor at this point must drop the pending call.
    editor.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(commits, 0);
}

TEST_F(PinTextEditorTest, GripReportsEveryDragStepAndLeavesTheCaretAlone) {
    std::vector<double> steps;
    editor->onResize = [&](double dx) { steps.push_back(dx); };
    QWidget* handle = grip();
    ASSERT_NE(handle, nullptr);
    // SetUp leaves the caret at the end, which is also where a press in the lower right corner
    // would put it. From the start, a press that leaked through to the text would show as a moved
    // caret.
    editor->moveCursor(QTextCursor::Start);
    const int caret = editor->textCursor().position();

    // Each step is the horizontal distance from the previous event, not from the press: 7 to 17
    // gives 10, 17 to 12 gives -5, and 12 to -8 gives -20. The change of y from 7 to 9 is not
    // reported, and -8 lies left of the grip, so the drag must go on outside it.
    sendMouse(handle, QEvent::MouseButtonPress, {7, 7}, Qt::LeftButton);
    sendMouse(handle, QEvent::MouseMove, {17, 7}, Qt::LeftButton, Qt::NoButton);
    sendMouse(handle, QEvent::MouseMove, {12, 9}, Qt::LeftButton, Qt::NoButton);
    sendMouse(handle, QEvent::MouseMove, {-8, 9}, Qt::LeftButton, Qt::NoButton);
    sendMouse(handle, QEvent::MouseButtonRelease, {-8, 9}, Qt::NoButton);
    EXPECT_EQ(steps, (std::vector<double>{10, -5, -20}));
    EXPECT_EQ(editor->textCursor().position(), caret);
    EXPECT_FALSE(editor->textCursor().hasSelection());

    // A plain click reports nothing.
    steps.clear();
    sendMouse(handle, QEvent::MouseButtonPress, {7, 7}, Qt::LeftButton);
    sendMouse(handle, QEvent::MouseButtonRelease, {7, 7}, Qt::NoButton);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(editor->textCursor().position(), caret);
}

TEST_F(PinTextEditorTest, GripSitsOnePointInsideTheLowerRightCornerAndNeverOutside) {
    struct Case {
        QSizeF size;
        QRect grip;
    };
    // The grip is 15 wide and ends 1 before the edge, so x is the width less 16 and y is the
    // height less 16, neither below 0. 150 x 80 gives 134 and 64; a width of 12 would give -4 and
    // is held at 0; 16 x 16 gives exactly 0, 0.
    const Case cases[] = {
        {{150, 80}, {134, 64, 15, 15}},
        {{12, 80}, {0, 64, 15, 15}},
        {{150, 10}, {134, 0, 15, 15}},
        {{16, 16}, {0, 0, 15, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
        editor->setFrame(QRectF(QPointF(0, 0), c.size));
        EXPECT_EQ(grip()->geometry(), c.grip);
    }
}

TEST_F(PinTextEditorTest, ClicksPlaceTheCaretOnTheLinesThatAreShown) {
    // Wraps at 120 px into several lines; the text field's own wrapping at
    // the widget's 300 px would break elsewhere. Which words share a line depends
    // on the font, so the lines are read from the layout.
    editor->setFrame(QRectF(0, 0, 300, 120));
    editor->setPlainText(QStringLiteral("alpha beta gamma delta epsilon zeta eta theta"));
    const AnnotationTextLayout& layout = editor->textLayout();
    ASSERT_GE(layout.layout->lineCount(), 3) << "the second line is not the last";
    const QTextLine second = layout.layout->lineAt(1);
    // The wrapped line without the space that ends it.
    const QString secondLine = layout.layout->text().mid(second.textStart(), second.textLength() - 1);
    ASSERT_EQ(layout.layout->text().at(second.textStart() + second.textLength() - 1), QLatin1Char(' '));

    // Just right of the second line's first character.
    const double x = second.cursorToX(second.textStart() + 1) * layout.factor;
    // Line positions are in the layout's own units. The factor turns them into editor units, and
    // textOrigin() then shifts them to where the text begins in the viewport. Half the height aims
    // at the middle of the line, clear of its neighbours.
    const double y = (second.y() + second.height() / 2) * layout.factor;
    const QPointF click = editor->textOrigin() + QPointF(x + 0.5, y);
    sendMouse(editor->viewport(), QEvent::MouseButtonPress, click, Qt::LeftButton);
    sendMouse(editor->viewport(), QEvent::MouseButtonRelease, click, Qt::NoButton);
    EXPECT_EQ(editor->textCursor().position(), second.textStart() + 1);

    // The caret is drawn where the layout puts that position.
    const QRectF caret = editor->caretRect();
    // The expected x leaves out the 0.5 added to the click: the caret belongs on the boundary
    // between characters, not at the point clicked.
    EXPECT_NEAR(caret.x(), editor->textOrigin().x() + x, 0.01);
    EXPECT_NEAR(caret.y(), editor->textOrigin().y() + second.y() * layout.factor, 0.01);

    // Down from the first line lands on the second line of the layout.
    editor->moveCursor(QTextCursor::Start);
    QTest::keyClick(editor.get(), Qt::Key_Down);
    EXPECT_EQ(editor->textCursor().position(), second.textStart());
    // End stops before the space that ends the wrapped line.
    QTest::keyClick(editor.get(), Qt::Key_End);
    EXPECT_EQ(editor->textCursor().position(), second.textStart() + second.textLength() - 1);
    // Starts from where End left the caret, so the selection runs back to the start of the wrapped
    // line and leaves out its final space.
    QTest::keyClick(editor.get(), Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(editor->textCursor().selectedText(), secondLine);
}

TEST_F(PinTextEditorTest, AnInputMethodsCompositionIsShownAtTheCaretUntilItIsCommitted) {
    editor->setPlainText(QStringLiteral("ab"));
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(1);
    editor->setTextCursor(cursor);
    // Created after the text and caret are set, so it counts only what the composition causes.
    QSignalSpy shown(editor.get(), &PinTextEditor::shownTextChanged);

    // The cursor attribute puts the caret after the first composed character. The composition
    // starts at position 1, so the caret is at 1 + 1 = 2 in "axyb", between x and y.
    QInputMethodEvent compose(QStringLiteral("xy"), {{QInputMethodEvent::Cursor, 1, 1}});
    QCoreApplication::sendEvent(editor.get(), &compose);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("ab")) << "not part of the text yet";
    EXPECT_EQ(editor->shownText(), QStringLiteral("axyb"));
    EXPECT_EQ(editor->textLayout().layout->text(), QStringLiteral("axyb")) << "drawn where it will go";
    EXPECT_GE(shown.count(), 1);
    const QTextLine line = editor->textLayout().layout->lineAt(0);
    EXPECT_NEAR(editor->caretRect().x(),
                editor->textOrigin().x() + line.cursorToX(2) * editor->textLayout().factor, 0.01)
        << "the caret inside the composition";

    // This event carries no composition text, which ends the composition, and its commit string
    // goes in at the caret. The capitals show that the final text comes from the commit string and
    // not from the earlier "xy".
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("XY"));
    QCoreApplication::sendEvent(editor.get(), &commit);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("aXYb"));
    EXPECT_EQ(editor->shownText(), QStringLiteral("aXYb"));
    EXPECT_EQ(editor->textLayout().layout->text(), QStringLiteral("aXYb"));
}

TEST_F(PinTextEditorTest, OnlyAFocusChangeInsideTheApplicationEndsTheEditing) {
    struct Case {
        Qt::FocusReason reason;
        bool ends;
    };
    // Switching to another window or opening a popup, such as a context menu, also takes the focus
    // away, but the user may come back to the same note, so those two reasons must not end the
    // editing.
    const Case cases[] = {
        {Qt::MouseFocusReason, true},         {Qt::TabFocusReason, true},    {Qt::OtherFocusReason, true},
        {Qt::ActiveWindowFocusReason, false}, {Qt::PopupFocusReason, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.reason));
        // A new spy for each reason starts its count at 0. The event is sent by hand, so the
        // widget's real focus is not moved between rows.
        QSignalSpy ended(editor.get(), &PinTextEditor::editingFinished);
        QFocusEvent out(QEvent::FocusOut, c.reason);
        QCoreApplication::sendEvent(editor.get(), &out);
        EXPECT_EQ(ended.count(), c.ends ? 1 : 0);
    }
}

}  // namespace
}  // namespace tolva
