/*
 * Exercises undo and redo over whole documents. Each perform applies a function to the current
 * document and records one step, while undo and redo move between recorded states and return
 * whether they could. The tests add numbered strokes, so the number of the last stroke tells which
 * state is current. They also cover the limit on steps, the loss of redo steps after a new change,
 * and resetting.
 */
#include <gtest/gtest.h>

#include "core/annotation_history.h"

namespace tolva {
namespace {

// Adds the stroke number n (its single point encodes n, so documents are told
// apart by content).
void addNumbered(AnnotationDocument& d, int n) {
    d.addStroke(
        {QUuid::createUuid(), {{double(n), 0}}, AnnotationColor::Red, 0.01, AnnotationStrokeKind::freehand});
}

// Returns 0 for an empty document, so the tests number their strokes from 1 where the two must be
// told apart.
int lastNumber(const AnnotationDocument& d) {
    return d.strokes.isEmpty() ? 0 : int(d.strokes.last().points[0].x);
}

TEST(AnnotationHistoryTest, StartsWithTheGivenDocumentAndNoSteps) {
    AnnotationDocument start;
    addNumbered(start, 7);
    AnnotationHistory h(start, 50);
    EXPECT_EQ(h.document(), start);
    EXPECT_EQ(h.limit(), 50);
    EXPECT_FALSE(h.canUndo());
    EXPECT_FALSE(h.canRedo());
    // With no step to take, undo and redo return false and leave the document alone, so calling
    // them without asking canUndo or canRedo first is allowed.
    EXPECT_FALSE(h.undo());
    EXPECT_FALSE(h.redo());
    EXPECT_EQ(h.document(), start);
}

TEST(AnnotationHistoryTest, UndoStackKeepsAtMostTheLimit) {
    struct Case {
        int limit;
        int performs;
        int effectiveLimit;
    };
    // A limit below 1 is raised to 1, so at least one change can be undone even for 0 or -5.
    const Case cases[] = {{50, 51, 50}, {50, 50, 50}, {3, 10, 3}, {0, 4, 1}, {-5, 4, 1}, {1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << ", performs " << c.performs);
        AnnotationHistory h(AnnotationDocument{}, c.limit);
        EXPECT_EQ(h.limit(), c.effectiveLimit);
        for (int n = 1; n <= c.performs; ++n) h.perform([n](AnnotationDocument& d) { addNumbered(d, n); });
        EXPECT_EQ(lastNumber(h.document()), c.performs);

        // For a limit of 3 and 10 changes, 3 undos are possible. They lead back to the document
        // with 7 strokes, and 3 redos return to 10.
        const int reachable = std::min(c.performs, c.effectiveLimit);
        for (int i = 0; i < reachable; ++i) ASSERT_TRUE(h.undo()) << "undo " << i;
        EXPECT_FALSE(h.canUndo());
        EXPECT_FALSE(h.undo());
        // The oldest reachable state: the one after the first dropped change.
        EXPECT_EQ(h.document().strokes.size(), c.performs - reachable);
        EXPECT_EQ(lastNumber(h.document()), c.performs - reachable);

        // Redo walks all the way back; the two stacks never exceed the limit together.
        for (int i = 0; i < reachable; ++i) ASSERT_TRUE(h.redo()) << "redo " << i;
        EXPECT_FALSE(h.canRedo());
        EXPECT_FALSE(h.redo());
        EXPECT_EQ(lastNumber(h.document()), c.performs);
    }
}

// The 51st change pushes out the oldest snapshot, which is the empty starting document. The 50
// left lead back only as far as the document with one stroke.
TEST(AnnotationHistoryTest, FiftyOneChangesOnTheEmptyDocumentLeaveFiftyStepsAndLoseTheEmptyDocument) {
    AnnotationHistory h(AnnotationDocument{}, 50);
    for (int n = 1; n <= 51; ++n) h.perform([n](AnnotationDocument& d) { addNumbered(d, n); });
    int undos = 0;
    while (h.undo()) ++undos;
    EXPECT_EQ(undos, 50);
    EXPECT_EQ(h.document().strokes.size(), 1) << "the document after the first change";
    EXPECT_FALSE(h.document().isEmpty());
}

TEST(AnnotationHistoryTest, UndoThenRedoRestoresTheDocument) {
    AnnotationHistory h(AnnotationDocument{}, 50);
    h.perform([](AnnotationDocument& d) { addNumbered(d, 1); });
    // This edits a point in place, deep inside nested lists, instead of adding a stroke. A
    // snapshot sharing its data with the live document would show 0.5 after the undo as well.
    h.perform([](AnnotationDocument& d) { d.strokes[0].points[0].y = 0.5; });
    const AnnotationDocument afterMove = h.document();

    ASSERT_TRUE(h.undo());
    EXPECT_EQ(h.document().strokes[0].points[0].y, 0) << "the snapshot is independent of the edited document";
    EXPECT_TRUE(h.canRedo());
    ASSERT_TRUE(h.redo());
    EXPECT_EQ(h.document(), afterMove);
    EXPECT_TRUE(h.canUndo());
}

// After the undo the document holds stroke 1, and the new change makes it 1 and 3. Undoing again
// must give 1, with stroke 2 no longer reachable in either direction.
TEST(AnnotationHistoryTest, PerformAfterUndoDropsTheRedoSteps) {
    AnnotationHistory h(AnnotationDocument{}, 50);
    h.perform([](AnnotationDocument& d) { addNumbered(d, 1); });
    h.perform([](AnnotationDocument& d) { addNumbered(d, 2); });
    ASSERT_TRUE(h.undo());
    ASSERT_TRUE(h.canRedo());
    h.perform([](AnnotationDocument& d) { addNumbered(d, 3); });
    EXPECT_FALSE(h.canRedo());
    EXPECT_FALSE(h.redo());
    EXPECT_EQ(lastNumber(h.document()), 3);
    ASSERT_TRUE(h.undo());
    EXPECT_EQ(lastNumber(h.document()), 1);
}

// A step is recorded per call without comparing the documents, so code that wants no step for an
// empty change must not call perform.
TEST(AnnotationHistoryTest, AChangeThatDoesNothingIsStillOneStep) {
    AnnotationHistory h(AnnotationDocument{}, 50);
    h.perform([](AnnotationDocument&) {});
    EXPECT_TRUE(h.canUndo());
    EXPECT_TRUE(h.undo());
    EXPECT_FALSE(h.canUndo());
}

TEST(AnnotationHistoryTest, ResetForgetsEveryStepAndKeepsTheLimit) {
    AnnotationHistory h(AnnotationDocument{}, 2);
    h.perform([](AnnotationDocument& d) { addNumbered(d, 1); });
    h.perform([](AnnotationDocument& d) { addNumbered(d, 2); });
    // Leaves one step on each side, so that the checks after the reset show both the undo and the
    // redo steps being cleared.
    ASSERT_TRUE(h.undo());
    AnnotationDocument stored;
    addNumbered(stored, 9);
    h.reset(stored);
    EXPECT_EQ(h.document(), stored);
    EXPECT_FALSE(h.canUndo());
    EXPECT_FALSE(h.canRedo());
    EXPECT_EQ(h.limit(), 2);
}

}  // namespace
}  // namespace tolva
