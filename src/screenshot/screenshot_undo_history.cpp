/*
 * Two stacks hold the pictures, newest at the back. undo() and redo() each move the caller's
 * current picture onto the opposite stack and hand back the one they take off, so a picture is
 * never held twice. push() ends the redo side and is the call that applies the limits.
 */
#include "screenshot/screenshot_undo_history.h"

#include <algorithm>

namespace tolva {

// A depth of 0 or less becomes 1, so the step just pushed survives the count limit.
ScreenshotUndoHistory::ScreenshotUndoHistory(int depth, std::int64_t byteBudget)
    : depth_(std::max(1, depth)), byteBudget_(byteBudget) {}

void ScreenshotUndoHistory::push(QImage previous) {
    undo_.push_back(std::move(previous));
    redo_.clear();
    trim();
}

std::optional<QImage> ScreenshotUndoHistory::undo(QImage current) {
    if (undo_.empty()) return std::nullopt;
    QImage previous = std::move(undo_.back());
    undo_.pop_back();
    redo_.push_back(std::move(current));
    return previous;
}

std::optional<QImage> ScreenshotUndoHistory::redo(QImage current) {
    if (redo_.empty()) return std::nullopt;
    QImage next = std::move(redo_.back());
    redo_.pop_back();
    undo_.push_back(std::move(current));
    return next;
}

std::int64_t ScreenshotUndoHistory::undoBytes() const {
    std::int64_t bytes = 0;
    for (const QImage& image : undo_) bytes += image.sizeInBytes();
    return bytes;
}

// The oldest steps go first, by count and then by bytes. With a budget of 768 MiB, three pictures
// of 300 MiB total 900, so one goes and 600 remain.
void ScreenshotUndoHistory::trim() {
    while (int(undo_.size()) > depth_) undo_.erase(undo_.begin());
    std::int64_t bytes = undoBytes();
    while (undo_.size() > 1 && bytes > byteBudget_) {
        bytes -= undo_.front().sizeInBytes();
        undo_.erase(undo_.begin());
    }
}

}  // namespace tolva
