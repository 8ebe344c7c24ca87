/*
 * Moves document snapshots between two stacks around the current document. Undo and redo mirror
 * each other: each parks the current document on the other stack before taking one back.
 */
#include "core/annotation_history.h"

#include <algorithm>

namespace tolva {

AnnotationHistory::AnnotationHistory(AnnotationDocument document, int limit)
    : document_(std::move(document)), limit_(std::max(limit, 1)) {}

void AnnotationHistory::recordStep() {
    undoStack_.push_back(document_);
    while (undoStack_.size() > static_cast<std::size_t>(limit_)) undoStack_.pop_front();
    // A new change starts a new branch, so undone steps no longer follow from the current
    // document.
    redoStack_.clear();
}

bool AnnotationHistory::undo() {
    if (undoStack_.empty()) return false;
    redoStack_.push_back(std::move(document_));
    document_ = std::move(undoStack_.back());
    undoStack_.pop_back();
    return true;
}

bool AnnotationHistory::redo() {
    if (redoStack_.empty()) return false;
    undoStack_.push_back(std::move(document_));
    document_ = std::move(redoStack_.back());
    redoStack_.pop_back();
    return true;
}

void AnnotationHistory::reset(AnnotationDocument document) {
    document_ = std::move(document);
    undoStack_.clear();
    redoStack_.clear();
}

}  // namespace tolva
