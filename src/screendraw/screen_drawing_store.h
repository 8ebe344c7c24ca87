#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "core/annotation_document.h"
#include "platform/scheduler.h"

namespace tolva {

// Why the stored drawing could not be written; the detail is the system's
// own text.
struct ScreenDrawingSaveError {
    enum class Kind { folder, encoding, write, remove, moveAside };
    Kind kind = Kind::write;
    QString detail;
    QString message() const;
};

// Keeps the screen drawing across launches in "screen-drawing.json": the
// document in memory, written 0.35 s after the last change and at once on
// flush(); the file is removed while the drawing is empty.
//
// A file that exists but cannot be read or decoded is never overwritten or
// deleted: the drawing starts empty, and the first write of a non-empty
// drawing first moves the file aside as "<name>.unreadable-<date>".
class ScreenDrawingStore {
public:
    static constexpr double kSaveDelay = 0.35;
    // While saving fails, it is tried again this often (and on every change).
    static constexpr double kRetryDelay = 10;

    // "screen-drawing.json" in the folder named after the bundle identifier
    // in the user's data folder ($XDG_DATA_HOME, else ~/.local/share).
    static QString defaultPath();

    // Loads the drawing at once; any failure gives the empty drawing.
    ScreenDrawingStore(QString filePath, IScheduler& scheduler);

    const QString& filePath() const { return filePath_; }
    const AnnotationDocument& document() const { return document_; }
    // True while an unreadable file waits to be moved aside.
    bool hasUnreadableFile() const { return unreadable_; }
    bool isSavePending() const { return saveTask_.isPending(); }
    bool isSaveFailing() const { return failing_; }

    // Stores a different document and schedules a save; an equal one changes
    // nothing.
    void update(const AnnotationDocument& document);
    void scheduleSave();
    // Writes now; nothing on success. Failures are logged and reported
    // through onSaveFailed once for each run of failures (again only after a
    // save worked in between); the drawing in memory stays and is written
    // again every kRetryDelay until that works.
    std::optional<ScreenDrawingSaveError> write();
    // Cancels the pending save and writes now.
    std::optional<ScreenDrawingSaveError> flush();

    std::function<void(const ScreenDrawingSaveError&)> onSaveFailed;

private:
    std::optional<ScreenDrawingSaveError> writeFile();
    std::optional<ScreenDrawingSaveError> moveAside();

    QString filePath_;
    IScheduler& scheduler_;
    AnnotationDocument document_;
    bool unreadable_ = false;
    bool failing_ = false;
    ScheduledTask saveTask_;
};

}  // namespace tolva
