#pragma once

#include <deque>
#include <utility>

#include "core/annotation_document.h"

namespace tolva {

// Undo and redo for one document. Every change goes through perform(), which
// records exactly one step (even when the change leaves the document as it
// was); the undo stack keeps at most `limit` snapshots, dropping the oldest.
// Snapshots share unchanged strokes with the current document, so a step
// costs one entry per stroke, not per point.
class AnnotationHistory {
public:
    // A limit below 1 is raised to 1.
    AnnotationHistory(AnnotationDocument document, int limit);

    const AnnotationDocument& document() const { return document_; }
    int limit() const { return limit_; }
    bool canUndo() const { return !undoStack_.empty(); }
    bool canRedo() const { return !redoStack_.empty(); }

    // Records one undo step, then applies change(AnnotationDocument&) to the
    // current document.
    template <class Change>
    void perform(Change&& change) {
        recordStep();
        std::forward<Change>(change)(document_);
    }

    // Both return false and change nothing when there is no step to take.
    bool undo();
    bool redo();

    // Makes the document current and forgets every step; not undoable.
    void reset(AnnotationDocument document);

private:
    void recordStep();

    AnnotationDocument document_;
    std::deque<AnnotationDocument> undoStack_;
    std::deque<AnnotationDocument> redoStack_;
    int limit_;
};

}  // namespace tolva
