#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <QImage>

namespace tolva {

// The screenshot editor's earlier and taken-back pictures. The undo side
// keeps at most `depth` pictures and, besides that, at most `byteBudget`
// bytes of pixels (always the newest picture, whatever its size): a very
// large screenshot keeps fewer steps instead of exhausting memory.
class ScreenshotUndoHistory {
public:
    static constexpr int kDefaultDepth = 16;
    static constexpr std::int64_t kDefaultByteBudget = std::int64_t(768) * 1024 * 1024;

    explicit ScreenshotUndoHistory(int depth = kDefaultDepth, std::int64_t byteBudget = kDefaultByteBudget);

    // `previous` is replaced by a new picture: it becomes the newest undo
    // step and every taken-back picture is forgotten.
    void push(QImage previous);
    // The picture before `current`, which becomes redoable; none when there
    // is nothing to undo.
    std::optional<QImage> undo(QImage current);
    std::optional<QImage> redo(QImage current);

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    int undoCount() const { return int(undo_.size()); }
    int redoCount() const { return int(redo_.size()); }
    std::int64_t undoBytes() const;

private:
    void trim();

    int depth_;
    std::int64_t byteBudget_;
    std::vector<QImage> undo_;
    std::vector<QImage> redo_;
};

}  // namespace tolva
