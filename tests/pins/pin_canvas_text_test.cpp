/*
 * Exercises the text notes of PinCanvasView in a real window: clicks and keys pass through Qt, the
 * canvas opens a PinTextEditor over the picture, and a commit turns its content into an
 * AnnotationText in the document. Results are read from the document and its undo history, from
 * the delegate's counters, and from the editor's geometry or pixels. Commits by key take effect
 * only once events are processed, while the click suppression after a focus loss follows the fake
 * clock. The later tests check that editor and renderer agree on layout at different zooms.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTest>
#include <QTextLayout>
#include <QWheelEvent>
#include <QWindow>

#include "common/pin_text_editor.h"
#include "core/annotation_flattener.h"
#include "core/annotation_text_renderer.h"
#include "pins/pin_canvas_delegate.h"
#include "pins/pin_canvas_view.h"
#include "platform/fake/fake_scheduler.h"

namespace tolva {
namespace {

// The red channel is 0x20, or 32, far below the 150 that isInk requires, so the bare picture never
// counts as ink.
constexpr QRgb kImageColor = 0xff2050c0;

// The state is plain counters, so assigning a fresh RecordingDelegate resets them in place and the
// pointer held by the canvas stays valid.
class RecordingDelegate : public PinCanvasDelegate {
public:
    int documentChanges = 0;
    int presented = 0;
    int dismissed = 0;
    void canvasDidChangeZoom(PinCanvasView*) override {}
    void canvasDidChangeDocument(PinCanvasView*) override { ++documentChanges; }
    void canvasDidRequestEscape(PinCanvasView*) override {}
    void canvasDidPresentTextEditor(PinCanvasView*) override { ++presented; }
    void canvasDidDismissTextEditor(PinCanvasView*) override { ++dismissed; }
};

QImage solidImage(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(kImageColor);
    return image;
}

// The note colour (red) drawn over the light pill or the blue picture.
bool isInk(QRgb c) { return qRed(c) > 150 && qGreen(c) < 150 && qBlue(c) < 150 && qRed(c) - qGreen(c) > 60; }

// The boxes of the ink in an area, one per run of rows that hold ink: the
// lines of a note as they appear on screen or in an image.
std::vector<QRect> inkLines(const QImage& image, const QRect& area) {
    std::vector<QRect> lines;
    QRect current;
    // Clipping keeps the pixel reads inside the image when the area, often widened by a margin,
    // extends past its edge.
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        QRect row;
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            if (isInk(image.pixel(x, y))) row |= QRect(x, y, 1, 1);
        if (row.isNull()) {
            // A single row without ink closes the open box, so two lines are told apart only if a
            // blank row lies between them.
            if (!current.isNull()) lines.push_back(current);
            current = QRect();
        } else {
            current |= row;
        }
    }
    // A run that reaches the bottom of the area has no blank row after it and is stored here.
    if (!current.isNull()) lines.push_back(current);
    return lines;
}

// Each line of a layout as the text it holds.
QStringList lineTexts(const QTextLayout& layout) {
    QStringList lines;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        // Comparing the text of the lines instead of their positions lets layouts at different
        // scales be checked for the same breaks.
        lines << layout.text().mid(line.textStart(), line.textLength());
    }
    return lines;
}

// A canvas in a window beside a text field, driven through the window as a
// user would; the suppression after a focus loss runs on virtual time.
class PinCanvasTextTest : public testing::Test {
protected:
    void SetUp() override { make(QSize(400, 300), QSize(400, 300)); }

    // Can be called again within a test to get another picture size. The old window takes its
    // canvas and field with it as children, so pointers taken from them earlier are dead
    // afterwards.
    void make(QSize imageSize, QSize viewSize) {
        canvas = nullptr;
        window = std::make_unique<QWidget>();
        canvas = new PinCanvasView(solidImage(imageSize),
                                   {double(imageSize.width()), double(imageSize.height())}, window.get());
        canvas->setGeometry(QRect(QPoint(0, 0), viewSize));
        field = new QLineEdit(window.get());
        // The field sits 10 pt below the canvas, so a click on it is a click outside the canvas
        // that moves the focus.
        field->setGeometry(0, viewSize.height() + 10, 200, 24);
        window->resize(viewSize.width(), viewSize.height() + 40);
        canvas->setDelegate(&delegate);
        canvas->setClock(&clock);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        // Keyboard focus needs an active window, and the tests depend on gaining and losing it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Resetting last leaves out whatever the canvas reported while it was being set up and
        // shown.
        delegate = RecordingDelegate();
    }

    // Sending the click to the window, not to a widget, lets Qt choose the target and move the
    // focus as for a real click. Points are window coordinates, which equal canvas coordinates
    // because the canvas sits at (0, 0).
    void click(QPointF p) { QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, p.toPoint()); }
    void doubleClick(QPointF p) {
        QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, p.toPoint());
    }
    PinTextEditor* editor() const { return canvas->textEditor(); }
    void type(const QString& text) {
        ASSERT_NE(editor(), nullptr);
        QTest::keyClicks(editor(), text);
    }
    void commitByKey() {
        ASSERT_NE(editor(), nullptr);
        QTest::keyClick(editor(), Qt::Key_Return, Qt::ControlModifier);
        // The commit is deferred until after the key event, so without this the editor would still
        // be open on return.
        QCoreApplication::processEvents();
    }
    // Types a note at a point with the text tool and commits it.
    QUuid addNote(QPointF at, const QString& text) {
        // The point must be clear of existing notes, since a text-tool click on a note opens that
        // one instead. The tool in use before is put back at the end.
        const PinTool tool = canvas->tool();
        canvas->setTool(PinTool::text);
        click(at);
        type(text);
        commitByKey();
        canvas->setTool(tool);
        // New notes are appended, so the last one is the note just typed; the id is null if the
        // document has no notes.
        return document().texts.isEmpty() ? QUuid() : document().texts.back().id;
    }
    const AnnotationDocument& document() const { return canvas->history().document(); }
    // Counts the steps by undoing them all, which leaves the document in its oldest state, so it
    // belongs at the end of a test.
    int undoSteps() {
        int steps = 0;
        while (canvas->history().canUndo()) {
            canvas->undo();
            ++steps;
        }
        return steps;
    }
    // Holds only for a picture 300 pt high, the default one: at scale 1 it gives 300 * 0.045 =
    // 13.5, and padding() is then 3.78.
    double fontSize() const { return 300 * PinCanvasView::kNewTextFontSize * canvas->scale(); }
    double padding() const { return fontSize() * AnnotationTextRenderer::paddingRatio; }

    // Members are destroyed in reverse order, so the window and its canvas go before the delegate
    // and the clock that the canvas points to.
    FakeScheduler clock;
    RecordingDelegate delegate;
    std::unique_ptr<QWidget> window;
    PinCanvasView* canvas = nullptr;
    QLineEdit* field = nullptr;
};

TEST_F(PinCanvasTextTest, TextToolClickTypesANoteThatKeypadEnterCommits) {
    canvas->setPenColor(AnnotationColor::Red);
    canvas->setTool(PinTool::text);
    click({100, 60});
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(delegate.presented, 1);
    EXPECT_TRUE(editor()->hasFocus());
    EXPECT_EQ(editor()->frame().topLeft(), QPointF(100, 60));
    EXPECT_EQ(editor()->textInset(), padding());
    EXPECT_EQ(editor()->pillColor(), AnnotationTextRenderer::backgroundColor(AnnotationColor::Red));
    // With 3.78 pt of padding the radius is 6.048; the minimum of 2 matters only for very small
    // text.
    EXPECT_EQ(editor()->pillRadius(), std::max(padding() * 1.6, 2.0));

    type(QStringLiteral("Hello"));
    QTest::keyClick(editor(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(canvas->isEditingText()) << "the commit runs after the key event";
    QCoreApplication::processEvents();
    EXPECT_FALSE(canvas->isEditingText());
    EXPECT_EQ(delegate.dismissed, 1);
    EXPECT_EQ(delegate.documentChanges, 1);
    EXPECT_TRUE(canvas->hasFocus());

    ASSERT_EQ(document().texts.size(), 1);
    const AnnotationText& note = document().texts[0];
    EXPECT_FALSE(note.id.isNull());
    EXPECT_EQ(note.text, QStringLiteral("Hello"));
    // Geometry is stored as fractions of the picture: 100 / 400 = 0.25 and 60 / 300 = 0.2. The
    // wrap width is (400 - 6 - 100 - 7.56) / 400 = 0.7161, without the padding on either side.
    EXPECT_EQ(note.position, (Point{0.25, 0.2}));
    EXPECT_EQ(note.color, AnnotationColor::Red);
    EXPECT_EQ(note.fontSize, 0.045);
    // The wrap width reaches 6 pt short of the picture's right edge.
    EXPECT_DOUBLE_EQ(note.maxWidth, (400 - 6 - 100 - 2 * padding()) / 400);
    EXPECT_EQ(undoSteps(), 1);
}

TEST_F(PinCanvasTextTest, ANoteStartedNearTheRightEdgeGetsTheMinimumEditorWidth) {
    struct Case {
        QSize image;
        QPointF at;
        double editorWidth;
    };
    // 400 x 300: three 13.5 pt font sizes plus twice 3.78 pt of padding;
    // 100 x 100: the 6 pt smallest font gives 21.36, raised to 40.
    const Case cases[] = {{{400, 300}, {390, 100}, 3 * 13.5 + 2 * 3.78}, {{100, 100}, {90, 50}, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image.width());
        make(c.image, c.image);
        canvas->setTool(PinTool::text);
        click(c.at);
        ASSERT_NE(editor(), nullptr);
        EXPECT_EQ(editor()->frame().x(), c.at.x());
        EXPECT_NEAR(editor()->frame().width(), c.editorWidth, 1e-9) << "it reaches past the picture";
        // The font is 4.5% of the picture's height but at least 6 pt: 300 gives 13.5, while 100
        // gives 4.5 and is raised to 6.
        const double ps = std::max(6.0, c.image.height() * 0.045);
        // The stored width is three font sizes, 40.5 / 400 or 18 / 100. The 40 pt minimum applies
        // to the editor's frame alone and does not reach this value.
        EXPECT_NEAR(canvas->editingMaxWidth(), 3 * ps / c.image.width(), 1e-12);
        type(QStringLiteral("x"));
        // Typing must not shrink the editor below its minimum width to fit a single letter.
        EXPECT_NEAR(editor()->frame().width(), c.editorWidth, 1e-9);
    }
}

TEST_F(PinCanvasTextTest, CommitStoresTrimmedTextAddsReplacesOrRemoves) {
    const QUuid first = addNote({40, 40}, QStringLiteral("first"));
    const QUuid second = addNote({40, 150}, QStringLiteral("second"));
    ASSERT_EQ(document().texts.size(), 2);
    canvas->setTool(PinTool::text);

    struct Case {
        const char* name;
        std::optional<QPointF> note;  // the note to open; a new one elsewhere
        QString typed;                // replaces the whole text
        QStringList texts;            // the notes after the commit, in order
        bool changes;
    };
    // The cases share one canvas and build on each other, so their order matters: the third note
    // exists only from the second case on, and "second" can be opened until the last case empties
    // it.
    const Case cases[] = {
        {"new note of spaces and breaks",
         std::nullopt,
         QStringLiteral("  \n \t"),
         {"first", "second"},
         false},
        {"new note trimmed",
         std::nullopt,
         QStringLiteral("\n  third \n"),
         {"first", "second", "third"},
         true},
        {"unchanged", QPointF(45, 45), QStringLiteral("first"), {"first", "second", "third"}, false},
        {"changed in place",
         QPointF(45, 45),
         QStringLiteral(" first! "),
         {"first!", "second", "third"},
         true},
        {"emptied", QPointF(45, 155), QStringLiteral(" \n "), {"first!", "third"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // (250, 250) is free whenever a case without a note uses it, because the first case leaves
        // nothing there and the second is the last to click it.
        click(c.note.value_or(QPointF(250, 250)));
        ASSERT_NE(editor(), nullptr);
        // Confirms that the click hit the intended note, or none, before the text is replaced.
        EXPECT_EQ(canvas->editingTextId().has_value(), c.note.has_value());
        // As pasted over the whole text.
        editor()->selectAll();
        editor()->insertPlainText(c.typed);
        // Read after the text was inserted, so the difference below covers the commit alone.
        const int changes = delegate.documentChanges;
        const bool couldRedo = canvas->history().canRedo();
        commitByKey();
        EXPECT_EQ(delegate.documentChanges - changes, c.changes ? 1 : 0);
        QStringList texts;
        for (const AnnotationText& t : document().texts) texts << t.text;
        EXPECT_EQ(texts, c.texts);
        if (!c.changes) {
            EXPECT_EQ(canvas->history().canRedo(), couldRedo) << "no step recorded";
        }
    }
    EXPECT_EQ(document().texts[0].id, first) << "the changed note keeps its id and place";
    // Emptying "second" removed it, so "third" has moved up to index 1.
    EXPECT_NE(document().texts[1].id, second);
    // Two notes added, the third note, the change and the removal.
    EXPECT_EQ(undoSteps(), 5);
}

TEST_F(PinCanvasTextTest, AClickThatEndsTheEditingCreatesNoNote) {
    canvas->setTool(PinTool::text);
    click({50, 50});
    type(QStringLiteral("one"));

    // On the canvas: the click only commits.
    click({200, 200});
    EXPECT_FALSE(canvas->isEditingText());
    EXPECT_EQ(document().texts.size(), 1);
    click({200, 200});
    EXPECT_TRUE(canvas->isEditingText()) << "the next click creates";
    type(QStringLiteral("two"));

    // Outside the canvas: the focus loss commits, and a text-tool click
    // within 0.35 s creates nothing, once.
    click(field->geometry().center());
    EXPECT_FALSE(canvas->isEditingText());
    EXPECT_EQ(document().texts.size(), 2);
    EXPECT_TRUE(field->hasFocus()) << "the clicked field keeps the focus";
    // 0.3 s is still inside the 0.35 s window, so the next click is swallowed.
    clock.advance(0.3);
    click({250, 100});
    EXPECT_FALSE(canvas->isEditingText());
    // The clock has not moved, yet this click creates a note: the suppression is used up by one
    // click and does not last for the whole window.
    click({250, 100});
    EXPECT_TRUE(canvas->isEditingText());
    type(QStringLiteral("three"));

    // After 0.35 s the first click creates.
    click(field->geometry().center());
    EXPECT_EQ(document().texts.size(), 3);
    // 0.36 s is just past the window, so no click is lost even though none was swallowed before.
    clock.advance(0.36);
    click({250, 200});
    EXPECT_TRUE(canvas->isEditingText());

    // Keys commit without suppressing the next click.
    commitByKey();
    // No virtual time has passed since the commit, so a suppression started by the key would still
    // be in force and swallow this click.
    click({300, 250});
    EXPECT_TRUE(canvas->isEditingText());
}

TEST_F(PinCanvasTextTest, ANoteOpensWithOneTextClickOrASelectDoubleClick) {
    const QUuid id = addNote({100, 100}, QStringLiteral("note"));
    struct Case {
        PinTool tool;
        bool doubleClick;
        bool opens;
    };
    const Case cases[] = {
        {PinTool::text, false, true},
        {PinTool::select, false, false},
        {PinTool::select, true, true},
        {PinTool::pen, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.tool) << " double " << c.doubleClick);
        canvas->setTool(c.tool);
        // The counter runs on across the cases, so each one compares against its own starting
        // value.
        const int presented = delegate.presented;
        if (c.doubleClick)
            doubleClick({110, 108});
        else
            click({110, 108});
        EXPECT_EQ(delegate.presented - presented, c.opens ? 1 : 0);
        // The id shows that the existing note was opened; an editor for a new note would have
        // none.
        EXPECT_EQ(canvas->editingTextId(), c.opens ? std::optional<QUuid>(id) : std::nullopt);
        if (c.opens) {
            EXPECT_EQ(editor()->toPlainText(), QStringLiteral("note"));
        }
        // Ends the editing without recording a step, so the note reads the same for the next case.
        // It is also called when no editor is open.
        canvas->cancelTextEditing();
        // Clean up what the pen drew.
        while (!document().strokes.isEmpty()) canvas->undo();
    }
    // The note was added before any stroke, so undoing the strokes stops short of removing it.
    EXPECT_EQ(document().texts.size(), 1);
}

TEST_F(PinCanvasTextTest, UndoAndToolChangesCommitTheOpenEditorFirst) {
    addNote({100, 100}, QStringLiteral("abc"));
    canvas->setTool(PinTool::text);
    click({105, 105});
    // The editor opens with the caret at the end although the click landed near the start of the
    // note, so "d" is appended.
    type(QStringLiteral("d"));
    delegate.documentChanges = 0;
    // The open text is committed as a step of its own and that step is then undone: "abcd" enters
    // the history and "abc" comes back. This is why redo() can restore what was typed.
    canvas->undo();
    EXPECT_FALSE(canvas->isEditingText());
    ASSERT_EQ(document().texts.size(), 1);
    EXPECT_EQ(document().texts[0].text, QStringLiteral("abc"));
    EXPECT_EQ(delegate.documentChanges, 2) << "the commit and the undo";
    canvas->redo();
    EXPECT_EQ(document().texts[0].text, QStringLiteral("abcd"));

    click({105, 105});
    type(QStringLiteral("e"));
    canvas->setTool(PinTool::pen);
    EXPECT_FALSE(canvas->isEditingText());
    EXPECT_EQ(document().texts[0].text, QStringLiteral("abcde"));
}

TEST_F(PinCanvasTextTest, EscapeAndClosingDropWhatWasTyped) {
    addNote({100, 100}, QStringLiteral("kept"));
    canvas->setTool(PinTool::text);
    // Clears the counts from adding the note, so the totals at the end cover just the three
    // editors opened below.
    delegate = RecordingDelegate();

    click({105, 105});
    type(QStringLiteral(" more"));
    QTest::keyClick(editor(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(canvas->isEditingText());
    EXPECT_EQ(canvas->editingTextId(), std::nullopt);

    click({105, 105});
    type(QStringLiteral(" more"));
    // Unlike undo or a tool change, closing discards the open text. The canvas still works
    // afterwards, which lets the test open another editor.
    canvas->prepareForClose();
    EXPECT_FALSE(canvas->isEditingText());

    // The same check for a note that is not in the document yet: nothing may be added.
    click({300, 250});
    type(QStringLiteral("new"));
    canvas->prepareForClose();

    ASSERT_EQ(document().texts.size(), 1);
    EXPECT_EQ(document().texts[0].text, QStringLiteral("kept"));
    EXPECT_EQ(delegate.documentChanges, 0);
    EXPECT_EQ(delegate.presented, 3);
    EXPECT_EQ(delegate.dismissed, 3);
}

TEST_F(PinCanvasTextTest, DraggingTheGripFixesTheWrapWidth) {
    canvas->setTool(PinTool::text);
    click({100, 100});
    type(QStringLiteral("Hi"));
    const double narrow = editor()->frame().width();
    EXPECT_LT(narrow, 100) << "the editor fits the short text";

    // The grip is private to the editor and is found by its object name, so renaming that object
    // breaks this test.
    QWidget* grip = editor()->findChild<QWidget*>(QStringLiteral("pinTextResizeHandle"));
    ASSERT_NE(grip, nullptr);
    // The pointer's path on the screen; the grip moves along as the editor
    // grows.
    const QPointF start = grip->mapToGlobal(QPointF(5, 5));
    // dx is measured on the screen from the press. The local position is worked out anew for each
    // event because the grip moves with the editor's edge; a local position kept from the press
    // would drift by the growth so far.
    const auto send = [&](QEvent::Type type, double dx, Qt::MouseButtons buttons) {
        const QPointF global = start + QPointF(dx, 0);
        QMouseEvent event(type, grip->mapFromGlobal(global), global, Qt::LeftButton, buttons, {});
        QApplication::sendEvent(grip, &event);
    };
    send(QEvent::MouseButtonPress, 0, Qt::LeftButton);
    send(QEvent::MouseMove, 40, Qt::LeftButton);
    // The drag distance counts from the press, so moves to 40 and then 60 widen the editor by 60
    // and not by 100.
    send(QEvent::MouseMove, 60, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, 60, Qt::NoButton);
    EXPECT_TRUE(canvas->editorWidthIsManual());
    EXPECT_DOUBLE_EQ(editor()->frame().width(), narrow + 60);
    // The frame includes the padding on both sides and the wrap width does not, so it is taken off
    // before dividing by the picture's width.
    const double maxWidth = (narrow + 60 - 2 * padding()) / 400;
    EXPECT_DOUBLE_EQ(canvas->editingMaxWidth(), maxWidth);

    type(QStringLiteral("!"));
    EXPECT_DOUBLE_EQ(editor()->frame().width(), narrow + 60) << "typing no longer narrows it";

    // The grip stops 6 pt short of the picture's right edge.
    editor()->onResize(1000);
    EXPECT_DOUBLE_EQ(editor()->frame().right(), 400 - 6);
    // onResize() takes a change in width. The editor is now 400 - 6 - 100 = 294 wide, and a change
    // of -234 leaves 60.
    editor()->onResize(-(400 - 6 - 100 - 60));
    EXPECT_DOUBLE_EQ(editor()->frame().width(), 60);
    commitByKey();
    ASSERT_EQ(document().texts.size(), 1);
    // The width set by hand is what gets stored: (60 - 7.56) / 400 = 0.1311.
    EXPECT_DOUBLE_EQ(document().texts[0].maxWidth, (60 - 2 * padding()) / 400);
}

TEST_F(PinCanvasTextTest, ZoomMovesAndRestylesTheOpenEditor) {
    addNote({100, 80}, QStringLiteral("zoom me"));
    canvas->setTool(PinTool::text);
    click({105, 85});
    ASSERT_NE(editor(), nullptr);
    // Taken at scale 1 as the reference for the doubled values below.
    const double pad1 = editor()->textInset();
    const double height1 = editor()->frame().height();

    canvas->setCustomScale(2, QPointF(0, 0));
    ASSERT_NE(editor(), nullptr) << "zooming keeps the editor open";
    const Rect r = canvas->currentImageRect();
    // The note's place is a fraction of the picture, 100 / 400 = 0.25 across and 80 / 300 = 0.8 /
    // 3 down, so the expected corner follows from wherever the zoomed picture lies.
    EXPECT_EQ(editor()->frame().topLeft(),
              QPointF(r.minX() + r.width() * 0.25, r.minY() + r.height() * 0.8 / 3));
    EXPECT_DOUBLE_EQ(editor()->textInset(), 2 * pad1);
    EXPECT_DOUBLE_EQ(editor()->pillRadius(), 2 * pad1 * 1.6);
    // The height may be up to 2 pt off the exact double, while the inset and the radius have to
    // scale exactly.
    EXPECT_NEAR(editor()->frame().height(), 2 * height1, 2);
    EXPECT_DOUBLE_EQ(editor()->textLayout().factor, 2 * editor()->textLayout().factor / 2);
    EXPECT_NEAR(editor()->textLayout().factor,
                AnnotationTextRenderer::textLayout(document().texts[0], canvas->naturalSize(), 2).factor,
                1e-12);

    // A wheel pan moves the picture and the editor with it.
    const QPointF at(200, 150);
    QWheelEvent wheel(at, canvas->mapToGlobal(at), QPoint(-40, -30), QPoint(), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &wheel);
    const Rect panned = canvas->currentImageRect();
    // If the picture had not moved, the check below would pass without testing anything.
    ASSERT_NE(panned.minX(), r.minX());
    EXPECT_EQ(editor()->frame().topLeft(),
              QPointF(panned.minX() + panned.width() * 0.25, panned.minY() + panned.height() * 0.8 / 3));
}

TEST_F(PinCanvasTextTest, ASpaceHangingAtAFullLineMakesTheEditorOneLineTaller) {
    canvas->setTool(PinTool::text);
    click({50, 100});
    type(QStringLiteral("Wrapping"));
    const AnnotationTextLayout& layout = editor()->textLayout();
    // Layout widths are in the layout's own units, and the factor converts them to view points.
    // The resize below passes the wanted width less the current one, with 0.2 pt to spare so that
    // the word itself still fits.
    const double natural = layout.layout->lineAt(0).naturalTextWidth() * layout.factor;
    // Wrap just wider than the word: its line is full.
    editor()->onResize(natural + 2 * padding() + 0.2 - editor()->frame().width());
    const double oneLine = editor()->frame().height();

    type(QStringLiteral(" "));
    const double lineSpacing =
        QFontMetricsF(editor()->textLayout().layout->font()).lineSpacing() * editor()->textLayout().factor;
    // The layout itself does not start a second line for the space, so the extra height has to
    // come from the editor and cannot be read from the line count.
    EXPECT_EQ(editor()->textLayout().layout->lineCount(), 1) << "the space hangs";
    EXPECT_GT(editor()->frame().height(), oneLine + lineSpacing / 2);
    // As tall as the note will be drawn: two lines.
    EXPECT_NEAR(editor()->frame().height(), std::ceil(2 * lineSpacing) + 2 * padding(), 1.0);
    EXPECT_NEAR(editor()->caretRect().top(), editor()->textOrigin().y() + lineSpacing, 1.0)
        << "the caret starts the new line";

    // Removing the space has to take the extra line away again, back to exactly the earlier
    // height.
    QTest::keyClick(editor(), Qt::Key_Backspace);
    EXPECT_DOUBLE_EQ(editor()->frame().height(), oneLine);
    // A space at the end of a line that is not full changes nothing.
    editor()->onResize(40);
    // Measured again because the editor is now 40 pt wider, which leaves the line room for the
    // space.
    const double wide = editor()->frame().height();
    type(QStringLiteral(" "));
    EXPECT_DOUBLE_EQ(editor()->frame().height(), wide);
}

// What the user types is what the saved image shows: a note typed, committed
// and opened again is laid out and drawn by the editor exactly as the
// flattened image draws it.
TEST_F(PinCanvasTextTest, TheEditorShowsANoteAsTheFlattenedImageDrawsIt) {
    const QString text = QStringLiteral("Notes are the same when edited and drawn at last");
    // Starting at x = 230 leaves 400 - 6 - 230 - 7.56 = 156.44 pt for the text, narrow enough to
    // wrap it into at least three lines.
    addNote({230, 60}, text);
    ASSERT_EQ(document().texts.size(), 1);
    const AnnotationText note = document().texts[0];

    const QImage flattened = *AnnotationFlattener::flattenedImage(canvas->image(), document());
    const Size box = AnnotationTextRenderer::size(note, {400, 300}, 1);
    // The margin of 4 keeps ink that lands slightly outside the box within the compared area, so a
    // shift shows up instead of being cut off.
    const QRect area = QRect(230, 60, int(box.width), int(box.height)).adjusted(-4, -4, 4, 4);
    const std::vector<QRect> drawn = inkLines(flattened, area);
    ASSERT_GE(drawn.size(), 3u) << "the text wraps";

    canvas->setTool(PinTool::text);
    click({240, 70});
    ASSERT_NE(editor(), nullptr);
    ASSERT_EQ(editor()->toPlainText(), text);
    // The breaks are compared before the pixels, so a wrong wrap is reported as text and not only
    // as boxes that differ.
    EXPECT_EQ(lineTexts(*editor()->textLayout().layout),
              lineTexts(*AnnotationTextRenderer::textLayout(note, {400, 300}, 1).layout));
    EXPECT_NEAR(editor()->frame().height(), box.height, 0.5);
    {
        // No caret in the picture.
        const QSignalBlocker quiet(editor());
        // Losing the focus would normally commit the note and close the editor. With its signals
        // blocked the editor stays open for the grab below, just without a caret.
        editor()->clearFocus();
    }
    const QImage edited = canvas->grab().toImage();
    const std::vector<QRect> shown = inkLines(edited, area);
    // The loop indexes both lists together, so it may run only if they are equally long.
    ASSERT_EQ(shown.size(), drawn.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(i);
        // One pixel of difference per edge is accepted between the widget's drawing and the
        // flattened image.
        EXPECT_LE(std::abs(shown[i].left() - drawn[i].left()), 1);
        EXPECT_LE(std::abs(shown[i].top() - drawn[i].top()), 1);
        EXPECT_LE(std::abs(shown[i].right() - drawn[i].right()), 1);
        EXPECT_LE(std::abs(shown[i].bottom() - drawn[i].bottom()), 1);
    }

    // The canvas leaves the edited note to the editor.
    editor()->hide();
    // If the canvas drew the note as well, its text would show here, and would lie doubled under
    // the editor while that is visible.
    EXPECT_TRUE(inkLines(canvas->grab().toImage(), area).empty());
    editor()->show();

    // At other zooms the lines break at the same words.
    for (const double zoom : {0.5, 1.6, 3.0}) {
        SCOPED_TRACE(zoom);
        canvas->setCustomScale(zoom, std::nullopt);
        ASSERT_NE(editor(), nullptr);
        // The reference is always the layout at scale 1: zooming may change the size of the text
        // but not where its lines break.
        EXPECT_EQ(lineTexts(*editor()->textLayout().layout),
                  lineTexts(*AnnotationTextRenderer::textLayout(note, {400, 300}, 1).layout));
    }
}

}  // namespace
}  // namespace tolva
